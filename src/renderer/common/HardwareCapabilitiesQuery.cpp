/*
 * Reads compute and texture limits from the current GL context into a capabilities record. Each
 * helper writes a field only for a positive answer, so a limit the driver does not report keeps
 * the record's initial value.
 */
#include "renderer/common/HardwareCapabilitiesQuery.h"

#include "gl/GL.h"

namespace pryden {

namespace {

void queryIndexed(GLenum parameter, GLuint axis, std::uint32_t& field) {
  // A failing GL query leaves its output untouched, so starting from 0 makes failure look like no
  // answer.
  GLint value = 0;
  glGetIntegeri_v(parameter, axis, &value);
  if (value > 0) {
    field = static_cast<std::uint32_t>(value);
  }
}

void query(GLenum parameter, std::int32_t& field) {
  GLint value = 0;
  glGetIntegerv(parameter, &value);
  if (value > 0) {
    field = value;
  }
}

}  // namespace

HardwareCapabilities queryHardwareCapabilities() {
  HardwareCapabilities hardware;
  // Work group limits are indexed per axis: 0 is x, 1 is y, 2 is z.
  for (GLuint axis = 0; axis < 3; ++axis) {
    queryIndexed(GL_MAX_COMPUTE_WORK_GROUP_COUNT, axis, hardware.maxComputeWorkGroupCount[axis]);
    queryIndexed(GL_MAX_COMPUTE_WORK_GROUP_SIZE, axis, hardware.maxComputeWorkGroupSize[axis]);
  }
  query(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, hardware.maxComputeWorkGroupInvocations);
  query(GL_MAX_TEXTURE_IMAGE_UNITS, hardware.maxTextureImageUnits);
  query(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, hardware.maxCombinedTextureImageUnits);
  return hardware;
}

}  // namespace pryden
