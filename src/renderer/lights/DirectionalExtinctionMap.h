#pragma once

#include <memory>

#include <glm/mat4x4.hpp>

#include "base/cg/BoundingBox.h"
#include "renderer/lights/IExtinctionmap.h"
#include "renderer/lights/VolumetricsDispatchSettings.h"

namespace quillo::cg {
class Camera;
}
namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class FramebufferObject;
struct MediaShaders;

// The extinction map of a directional light, over the box its volumetric fit gives in the light's
// space: extension passes integrate each volumetric cascade's media into a 2D transmittance buffer
// (data/Volumetrics/directionalExtensionAccumulation.comp), a reverse pass the box beyond the
// cascades (extinctionAccumulation.comp with REVERSE_ACCUMULATION), then the directional pass
// (directionalAccumulation.comp) the box's own media into optical depth with both added in. R16F
// textures of the light's resolution. Owned by the light component. Render thread only.
class DirectionalExtinctionMap : public IExtinctionmap {
public:
  static constexpr const char* kDirectionalName = "Volumetric Directional Accumulation";
  static constexpr const char* kReverseName = "Volumetric Reverse Accumulation";
  static constexpr const char* kExtensionName = "Volumetric Directional Extension Accumulation";

  DirectionalExtinctionMap();
  ~DirectionalExtinctionMap() override;
  DirectionalExtinctionMap(const DirectionalExtinctionMap&) = delete;
  DirectionalExtinctionMap& operator=(const DirectionalExtinctionMap&) = delete;

  bool needsUpdate() const override { return m_needsUpdate; }
  void setNeedsUpdate(bool needsUpdate) override { m_needsUpdate = needsUpdate; }
  const quillo::gl::Texture* getExtinctionTexture() const override { return m_extinctionTexture.get(); }
  void initialize(const ILightComponent& component) override;
  // Keeps the mark when the light model is not directional.
  void update(ILightComponent& component, IMediaScene& scene) override;
  void loadShaders() override;
  void renderDebug(int, int, ILightComponent& component, quillo::gl::Shader& debugShader) override;

  // A default camera with the view matrix and an orthographic projection of the light-space box
  // (x, y across, z the depth range), volumetric far clip at its far plane.
  static quillo::cg::Camera boxCamera(const glm::mat4& view, const quillo::cg::BoundingBox& box);

  const VolumetricsDispatchSettings& getDispatchSettings() const { return m_dispatch; }
  FramebufferObject& getMediaTarget() { return *m_mediaTarget; }
  FramebufferObject& getExtensionTarget() { return *m_extensionTarget; }
  quillo::gl::Shader* getDirectionalShader() const { return m_directionalShader.get(); }
  quillo::gl::Shader* getReverseShader() const { return m_reverseShader.get(); }
  quillo::gl::Shader* getExtensionShader() const { return m_extensionShader.get(); }

private:
  bool m_needsUpdate = true;
  std::unique_ptr<FramebufferObject> m_mediaTarget;
  std::unique_ptr<FramebufferObject> m_extensionTarget;
  std::unique_ptr<quillo::gl::Texture> m_extinctionTexture;
  VolumetricsDispatchSettings m_dispatch;
  std::unique_ptr<quillo::gl::Shader> m_directionalShader;
  std::unique_ptr<quillo::gl::Shader> m_reverseShader;
  std::unique_ptr<quillo::gl::Shader> m_extensionShader;
  std::shared_ptr<MediaShaders> m_mediaShaders;
};

}  // namespace pryden
