#pragma once

#include <memory>

#include "renderer/lights/IExtinctionmap.h"
#include "renderer/lights/VolumetricsDispatchSettings.h"

namespace quillo::gl {
class Shader;
class Texture;
}  // namespace quillo::gl

namespace pryden {

class FramebufferObject;
struct MediaShaders;

// The extinction map of a spot light: the media in the froxels of the light's shadow camera (the
// cone's perspective, out to the extinction range) integrated along the camera's depth into optical
// depth ("data/Volumetrics/extinctionAccumulation.comp"); R16F 3D textures of the light's
// resolution within the hardware limits. Owned by the light component. Render thread only.
class ExtinctionMap : public IExtinctionmap {
public:
  static constexpr const char* kShaderName = "Volumetric Spot Accumulation";
  static constexpr const char* kShaderFile = "data/Volumetrics/extinctionAccumulation.comp";

  ExtinctionMap();
  ~ExtinctionMap() override;
  ExtinctionMap(const ExtinctionMap&) = delete;
  ExtinctionMap& operator=(const ExtinctionMap&) = delete;

  bool needsUpdate() const override { return m_needsUpdate; }
  void setNeedsUpdate(bool needsUpdate) override { m_needsUpdate = needsUpdate; }
  const quillo::gl::Texture* getExtinctionTexture() const override { return m_extinctionTexture.get(); }
  void initialize(const ILightComponent& component) override;
  void update(ILightComponent& component, IMediaScene& scene) override;
  // The shader is built in initialize.
  void loadShaders() override {}
  void renderDebug(int, int, ILightComponent&, quillo::gl::Shader&) override {}

  const VolumetricsDispatchSettings& getDispatchSettings() const { return m_dispatch; }
  FramebufferObject& getMediaTarget() { return *m_mediaTarget; }
  quillo::gl::Shader* getAccumulationShader() const { return m_accumulationShader.get(); }

private:
  bool m_needsUpdate = true;
  std::unique_ptr<FramebufferObject> m_mediaTarget;
  std::unique_ptr<quillo::gl::Texture> m_extinctionTexture;
  VolumetricsDispatchSettings m_dispatch;
  std::unique_ptr<quillo::gl::Shader> m_accumulationShader;
  std::shared_ptr<MediaShaders> m_mediaShaders;
};

// The light's "Resolution" and "ResolutionScale" as the map's request, recomputed against the
// registered hardware limits.
void requestLightResolution(VolumetricsDispatchSettings& dispatch, const ILightComponent& component);

}  // namespace pryden
