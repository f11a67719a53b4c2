#pragma once

#include <memory>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class SamplerState;
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class BufferedRenderTarget;
class IMediaScene;
class IVolumetricLightingProvider;
class PrydenScene;
struct RenderOperationContext;
class RenderBufferHandle;
class SamplerCache;

// What the background of one frame is made of: the render settings' environment switches, the
// scene settings' background colour and image projection, and the scene's textures (not owned;
// null when missing).
struct SkyboxSettings {
  bool replaceBackground = false;
  float environmentRotation = 0.0f;  // radians about +y
  float blurFactor = 0.0f;
  glm::vec3 color{0.0f};
  float opacity = 1.0f;
  bool hasBackgroundObject = false;
  glm::vec2 tiling{1.0f};
  glm::vec2 offset{0.0f};
  glm::vec2 repeat{1.0f};
  bool isTileEnabled = true;
  bool isSeamlessRepeat = true;
  const quillo::gl::Texture* backgroundTexture = nullptr;
  const quillo::gl::Texture* prefilteredEnvironment = nullptr;

  // The render scene's background and environment as the frame draws them.
  static SkyboxSettings fromScene(const PrydenScene& scene);
};

// Draws what lies behind the scene into the "Skybox" target: the pre-filtered environment cube
// when it replaces the background (perspective cameras only), else the background image through
// its texture projection, else the plain background colour and opacity; participating media then
// darken it by their transmittance. composite lays the lit opaque image (premultiplied alpha) over
// that background into the "Skybox composite buffer". The targets are made and sized by the
// renderer; the samplers belong to the sampler cache, which must outlive the pass. Keeps no
// per-frame state. Render thread only.
class SkyboxPass {
public:
  SkyboxPass();
  ~SkyboxPass();
  SkyboxPass(const SkyboxPass&) = delete;
  SkyboxPass& operator=(const SkyboxPass&) = delete;

  void initialize(SamplerCache& samplers);
  void reloadShaders();
  void release();

  // The participating media that darken the background; not owned, all three set or none.
  struct Media {
    IVolumetricLightingProvider* provider = nullptr;
    const IMediaScene* scene = nullptr;
    const RenderOperationContext* operation = nullptr;
  };

  // Draws the background into the target; returns its colour attachment 0.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> render(const SkyboxSettings& settings,
                                                           const quillo::cg::Camera& camera, const Media& media,
                                                           BufferedRenderTarget& target);
  // The opaque image over the background into the target; an empty handle, and the target left
  // untouched, without an opaque image.
  [[nodiscard]] std::shared_ptr<RenderBufferHandle> composite(const quillo::gl::Texture* opaque,
                                                              const std::shared_ptr<RenderBufferHandle>& skybox,
                                                              BufferedRenderTarget& target);

  // The environment's rotation about +y as the skybox and indirect-light shaders take it.
  static glm::mat3 environmentMatrix(float rotation);

  quillo::gl::Shader* getSkyboxShader() const { return m_skyboxShader.get(); }
  quillo::gl::Shader* getCopyShader() const { return m_copyShader.get(); }
  quillo::gl::Shader* getWrappedCopyShader() const { return m_wrappedCopyShader.get(); }
  quillo::gl::Shader* getExtinctionShader() const { return m_extinctionShader.get(); }

private:
  void renderEnvironment(const SkyboxSettings& settings, const quillo::cg::Camera& camera, int width, int height);
  void renderBackgroundImage(const SkyboxSettings& settings, const quillo::cg::Camera& camera);
  void renderExtinction(const quillo::cg::Camera& camera, const Media& media);

  std::unique_ptr<quillo::gl::Shader> m_skyboxShader;
  std::unique_ptr<quillo::gl::Shader> m_copyShader;
  std::unique_ptr<quillo::gl::Shader> m_wrappedCopyShader;
  std::unique_ptr<quillo::gl::Shader> m_extinctionShader;
  const quillo::gl::SamplerState* m_environmentSampler = nullptr;
  const quillo::gl::SamplerState* m_linearSampler = nullptr;
  const quillo::gl::SamplerState* m_trilinearSampler = nullptr;
};

}  // namespace pryden
