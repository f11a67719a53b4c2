#pragma once

#include <array>
#include <memory>

#include <glm/mat4x4.hpp>

#include "gl/Framebuffer.h"
#include "gl/MeshBinding.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"

namespace pryden {

class TextureHandle;

// The specular light of the environment: the equirectangular environment converted to a cube map
// and filtered with GGX importance sampling for increasing roughness, one roughness per mip level
// (0 at level 0, 1 at the last). Owns its cube, shaders, samplers, framebuffer and the unit cube it
// draws. Render thread with the context current.
class PrefilteredEnvironment {
public:
  PrefilteredEnvironment();
  ~PrefilteredEnvironment();
  PrefilteredEnvironment(const PrefilteredEnvironment&) = delete;
  PrefilteredEnvironment& operator=(const PrefilteredEnvironment&) = delete;

  // Creates the GL objects and an empty cube of that face size (the scene passes 128). False when a
  // shader does not build (logged); the object then filters nothing.
  [[nodiscard]] bool initialize(int width, int height);
  // Rebuilds the prefiltered cube from the environment; no handle or texture empties it.
  void update(const std::shared_ptr<TextureHandle>& environment);
  // A cube map of face size 8 * floor(width / (8 pi)) with mipmaps; empty for no texture and for
  // images too narrow to give a face (below 26 pixels).
  std::shared_ptr<quillo::gl::Texture> convertEquirectToCubemap(const quillo::gl::Texture* equirect);
  void prefilter(const quillo::gl::Texture& environmentCube, quillo::gl::Texture& targetCube);

  // Null when there is no environment.
  const quillo::gl::Texture* getPrefilteredCube() const { return m_prefilteredCube.get(); }
  const glm::mat4& getCaptureProjection() const { return m_captureProjection; }
  static int getFaceSize(int equirectWidth);
  // Looks towards +X, -X, +Y, -Y, +Z, -Z in the order of the cube faces.
  static const std::array<glm::mat4, 6>& getCaptureViews();
  static std::unique_ptr<quillo::gl::Texture> createCube(int faceSize, const char* label);

private:
  void drawCubeFaces(quillo::gl::Shader& shader, const quillo::gl::Texture& target, int level);

  glm::mat4 m_captureProjection{1.0f};
  quillo::gl::Framebuffer m_framebuffer;
  std::unique_ptr<quillo::gl::Shader> m_equirectToCubeShader;
  std::unique_ptr<quillo::gl::Texture> m_prefilteredCube;
  std::unique_ptr<quillo::gl::Shader> m_prefilterShader;
  std::unique_ptr<quillo::gl::SamplerState> m_cubeSampler;
  std::unique_ptr<quillo::gl::SamplerState> m_equirectSampler;
  std::unique_ptr<quillo::gl::MeshBinding> m_cube;
};

}  // namespace pryden
