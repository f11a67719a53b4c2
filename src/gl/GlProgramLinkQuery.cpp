/*
 * Polls a program's link without waiting, or reports it complete when neither parallel-compile
 * extension is present.
 */
#include "gl/IProgramLinkQuery.h"

namespace quillo::gl {

bool GlProgramLinkQuery::isLinkComplete(GLuint program) {
  if (!GLEW_ARB_parallel_shader_compile && !GLEW_KHR_parallel_shader_compile) {
    return true;
  }
  GLint status = 0;
  glGetProgramiv(program, GL_COMPLETION_STATUS_ARB, &status);
  return status == GL_TRUE;
}

}  // namespace quillo::gl
