#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "gl/GL.h"

namespace kalvo::test {

// Samples a 2D texture with texture() at given coordinates in a compute shader, so tests see what
// shaders see (swizzles, filters, samplers). Level 0 is sampled: compute has no derivatives.
class TexelProbe {
public:
  TexelProbe();
  ~TexelProbe();
  TexelProbe(const TexelProbe&) = delete;
  TexelProbe& operator=(const TexelProbe&) = delete;

  // The texture on unit 0 with the given sampler (0: the texture's own parameters).
  std::vector<glm::vec4> sample(GLuint texture, const std::vector<glm::vec2>& coordinates, GLuint sampler = 0);

private:
  GLuint m_program = 0;
  GLuint m_buffer = 0;
};

// Level 0 of a texture as floats (all four channels).
std::vector<glm::vec4> readTexels(GLuint texture, int width, int height, int depth = 1);

}  // namespace kalvo::test
