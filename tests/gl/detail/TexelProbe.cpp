/*
 * Brings texture contents back to the CPU as floats, either through a compute shader that samples
 * like any other shader or directly from level 0. The constructor builds one program and one
 * buffer, and each sample() call refills that buffer with coordinates, dispatches, and reads the
 * results from the same place. A GL context must be current for all of it, destruction included.
 */
#include "detail/TexelProbe.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace kalvo::test {

namespace {

// Each element is both input and output: xy holds the coordinate until the sampled colour
// overwrites it. With a group size of 1 the group id is the element index, so no two invocations
// share an element.
const char* kSource = R"(#version 450
layout(local_size_x = 1) in;
layout(binding = 0) uniform sampler2D uTexture;
layout(std430, binding = 0) buffer Probe { vec4 values[]; };
void main() {
  uint i = gl_WorkGroupID.x;
  values[i] = texture(uTexture, values[i].xy);
}
)";

}  // namespace

TexelProbe::TexelProbe() {
  const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
  glShaderSource(shader, 1, &kSource, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  EXPECT_TRUE(ok) << "probe shader did not compile";
  m_program = glCreateProgram();
  glAttachShader(m_program, shader);
  glLinkProgram(m_program);
  glDeleteShader(shader);
  glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
  EXPECT_TRUE(ok) << "probe program did not link";
  glCreateBuffers(1, &m_buffer);
}

TexelProbe::~TexelProbe() {
  glDeleteBuffers(1, &m_buffer);
  glDeleteProgram(m_program);
}

std::vector<glm::vec4> TexelProbe::sample(GLuint texture, const std::vector<glm::vec2>& coordinates, GLuint sampler) {
  std::vector<glm::vec4> values;
  for (const glm::vec2& c : coordinates) {
    // Padded to four floats, which matches the 16-byte stride of a std430 vec4 array and leaves
    // room for the result.
    values.emplace_back(c.x, c.y, 0.0f, 0.0f);
  }
  const auto bytes = static_cast<GLsizeiptr>(values.size() * sizeof(glm::vec4));
  glNamedBufferData(m_buffer, bytes, values.data(), GL_DYNAMIC_READ);
  glUseProgram(m_program);
  glBindTextureUnit(0, texture);
  glBindSampler(0, sampler);
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, m_buffer);
  glDispatchCompute(static_cast<GLuint>(values.size()), 1, 1);
  // Without this barrier the read below could miss the shader's writes.
  glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
  glGetNamedBufferSubData(m_buffer, 0, bytes, values.data());
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
  glBindSampler(0, 0);
  glBindTextureUnit(0, 0);
  glUseProgram(0);
  return values;
}

std::vector<glm::vec4> readTexels(GLuint texture, int width, int height, int depth) {
  // Sizes must be those of level 0. Texel (x, y, z) ends up at (z * height + y) * width + x.
  std::vector<glm::vec4> texels(static_cast<std::size_t>(width * height * depth));
  glGetTextureImage(texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * sizeof(glm::vec4)),
                    texels.data());
  return texels;
}

}  // namespace kalvo::test
