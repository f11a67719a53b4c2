#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "gl/GL.h"

namespace quillo::gl {

// How a sampler reads a texture; filled by the caller.
struct SamplerStateDesc {
  std::string name;  // debug label of the sampler
  GLint wrapS = GL_REPEAT;
  GLint wrapT = GL_REPEAT;
  GLint wrapR = GL_REPEAT;
  GLint minFilter = GL_LINEAR;
  GLint magFilter = GL_LINEAR;
  bool anisotropic = false;  // the driver's maximum anisotropy, when the extension is there
  bool compare = false;      // depth comparison
  GLint compareFunc = GL_LEQUAL;
  bool useBorderColor = false;
  std::array<float, 4> borderColor{0.0f, 0.0f, 0.0f, 0.0f};
};

// Owns one GL sampler object configured once from its description (move-only; a move leaves the
// source without a name). The first sampler also creates the process-wide default sampler (GL's
// default parameters), bound wherever a texture has no sampler of its own; it lives as long as the
// process. Render thread only.
class SamplerState {
public:
  explicit SamplerState(const SamplerStateDesc& desc);
  ~SamplerState();
  SamplerState(SamplerState&& other) noexcept;
  SamplerState& operator=(SamplerState&& other) noexcept;
  SamplerState(const SamplerState&) = delete;
  SamplerState& operator=(const SamplerState&) = delete;

  GLuint getSamplerId() const { return m_samplerId; }
  const SamplerStateDesc& getDesc() const { return m_desc; }

  // 0 until the first SamplerState has been constructed; binding 0 unbinds samplers.
  static GLuint getDefaultSampler();
  static std::size_t getLiveSamplerCount();

private:
  void applyParameters();

  GLuint m_samplerId = 0;
  SamplerStateDesc m_desc;
};

}  // namespace quillo::gl
