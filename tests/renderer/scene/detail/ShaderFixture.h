/*
 * Compiles programs from the shader files and reads uniforms and texture bindings back from GL, so
 * that a test can compare what was uploaded with what it expects. A test builds a program, lets
 * the code under test set its uniforms, then asks for them by name; each uniform getter finds its
 * uniform through location(). The getters query the program object directly, so it need not be the
 * one in use. Failures are non-fatal expectations, and the test runs on after them.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "gl/Shader.h"
#include "support/SourceDataGLTest.h"

namespace pryden::test {

// A GL test whose data root is the source tree, with readers for the uniforms of a program.
class ShaderFixture : public kalvo::test::SourceDataGLTest {
protected:
  // GL only marks a program for deletion while it is in use, so it is released first, before the
  // base class tears down.
  void TearDown() override {
    glUseProgram(0);
    SourceDataGLTest::TearDown();
  }

  // Returns the shader even when compiling failed; the test is then marked as failed under the
  // shader's name but continues with a program that is not ready.
  static std::unique_ptr<quillo::gl::Shader> build(const std::string& name, const quillo::gl::ShaderFiles& files,
                                                   const quillo::gl::MacroDefinitions& definitions = {}) {
    auto shader = quillo::gl::Shader::create(name, files, definitions, {});
    EXPECT_TRUE(quillo::gl::Shader::loadAndCompile(shader.get(), true)) << name;
    EXPECT_TRUE(shader->isReady()) << name;
    return shader;
  }
  static std::unique_ptr<quillo::gl::Shader> buildPrimitiveGbuffer() {
    quillo::gl::ShaderFiles files;
    files.vertexFile = "data/PolygonObject/gbuffer.vs";
    files.fragmentFile = "data/PolygonObject/gbuffer.fs";
    return build("Primitive GbufferShader", files, {{"DISABLE_TESSELLATION", "1"}});
  }

  // With tessellation stages in the program, GL accepts only GL_PATCHES as the draw mode.
  static std::unique_ptr<quillo::gl::Shader> buildTessellatedGbuffer() {
    quillo::gl::ShaderFiles files;
    files.vertexFile = "data/PolygonObject/gbuffer.vs";
    files.fragmentFile = "data/PolygonObject/gbuffer.fs";
    files.tessControlFile = "data/PolygonObject/gbuffer.cs";
    files.tessEvaluationFile = "data/PolygonObject/gbuffer.es";
    return build("Tessellated GbufferShader", files);
  }

  // GL returns -1 for a misspelt name and also for a uniform the linker dropped as unused.
  // Querying location -1 then writes nothing, so the getter returns its start value, such as
  // -12345 from getInt().
  static GLint location(const quillo::gl::Shader& shader, const std::string& name) {
    const GLint at = glGetUniformLocation(shader.getProgram(), name.c_str());
    EXPECT_GE(at, 0) << name << " is not an active uniform";
    return at;
  }
  static GLint getInt(const quillo::gl::Shader& shader, const std::string& name) {
    GLint value = -12345;
    glGetUniformiv(shader.getProgram(), location(shader, name), &value);
    return value;
  }
  static GLuint getUint(const quillo::gl::Shader& shader, const std::string& name) {
    GLuint value = 12345;
    glGetUniformuiv(shader.getProgram(), location(shader, name), &value);
    return value;
  }
  static float getFloat(const quillo::gl::Shader& shader, const std::string& name) {
    float value = -12345.0f;
    glGetUniformfv(shader.getProgram(), location(shader, name), &value);
    return value;
  }
  // GL writes as many floats as the uniform's declared type has, whatever the target holds. The
  // getter must match that type: a vec4 read here would write past the end of `v`.
  static glm::vec2 getVec2(const quillo::gl::Shader& shader, const std::string& name) {
    glm::vec2 v(-1.0f);
    glGetUniformfv(shader.getProgram(), location(shader, name), &v.x);
    return v;
  }
  static glm::vec3 getVec3(const quillo::gl::Shader& shader, const std::string& name) {
    glm::vec3 v(-1.0f);
    glGetUniformfv(shader.getProgram(), location(shader, name), &v.x);
    return v;
  }
  static glm::vec4 getVec4(const quillo::gl::Shader& shader, const std::string& name) {
    glm::vec4 v(-1.0f);
    glGetUniformfv(shader.getProgram(), location(shader, name), &v.x);
    return v;
  }
  // GL hands matrices back column by column, which is also glm's layout, so no transpose is
  // needed. The start value has -1 on the diagonal and 0 elsewhere.
  static glm::mat3 getMat3(const quillo::gl::Shader& shader, const std::string& name) {
    glm::mat3 m(-1.0f);
    glGetUniformfv(shader.getProgram(), location(shader, name), &m[0][0]);
    return m;
  }
  static glm::mat4 getMat4(const quillo::gl::Shader& shader, const std::string& name) {
    glm::mat4 m(-1.0f);
    glGetUniformfv(shader.getProgram(), location(shader, name), &m[0][0]);
    return m;
  }
  // Takes the plain unit number, not GL_TEXTURE0 + unit, and leaves the active unit unchanged. It
  // sees the 2D target only and returns 0 when nothing is bound there.
  static GLuint boundTexture(int unit) {
    GLint name = 0;
    glGetIntegeri_v(GL_TEXTURE_BINDING_2D, static_cast<GLuint>(unit), &name);
    return static_cast<GLuint>(name);
  }
};

}  // namespace pryden::test
