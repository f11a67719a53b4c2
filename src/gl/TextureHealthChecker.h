#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "gl/GL.h"

namespace quillo::gl {

class SamplerState;
class Shader;
class Texture;

// What a check found; also the exact layout of the checker program's result buffer (1544 bytes).
struct TextureNanInfStats {
  std::uint32_t nanCount = 0;
  std::uint32_t infCount = 0;
  // Texel coordinates (x, y, z) of the first 64 NaN and the first 64 infinite texels.
  std::array<std::array<std::uint32_t, 3>, 64> firstNanTexels{};
  std::array<std::array<std::uint32_t, 3>, 64> firstInfTexels{};
};
static_assert(sizeof(TextureNanInfStats) == 1544, "shared with the GLSL buffer layout");

// Counts NaN and infinite texels of 2D and 3D textures on the GPU with the compute program
// "data/Debug/TextureHealthChecker.comp". Owns the program and its result buffer; the sampler is
// borrowed and must outlive the checker's use. Render thread only; a check blocks until the GPU
// has finished it (a debugging aid, not for every frame of a release build).
class TextureHealthChecker {
public:
  TextureHealthChecker();
  ~TextureHealthChecker();
  TextureHealthChecker(TextureHealthChecker&& other) noexcept;
  TextureHealthChecker& operator=(TextureHealthChecker&& other) noexcept;
  TextureHealthChecker(const TextureHealthChecker&) = delete;
  TextureHealthChecker& operator=(const TextureHealthChecker&) = delete;

  // Loads the program (its link may finish later) and creates the buffer; may be repeated.
  // False (logged) when the program cannot be built.
  [[nodiscard]] bool initialize(const SamplerState* sampler);
  // All zeros for no texture, an unsupported target, a texture larger than the dispatch limits or
  // a program that is not ready.
  TextureNanInfStats checkTextureForNanInf(const Texture* texture);
  void release();

private:
  std::array<GLint, 3> m_maxWorkGroups{0, 0, 0};
  GLuint m_resultBuffer = 0;
  const SamplerState* m_sampler = nullptr;
  std::unique_ptr<Shader> m_shader;
};

}  // namespace quillo::gl
