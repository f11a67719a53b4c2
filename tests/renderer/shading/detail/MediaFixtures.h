/*
 * Stands in for volumetric media in shading tests, so that the expected darkening is a plain
 * multiplication. ConstantMedia answers the provider interface with a tiny uniform 3D texture and
 * fixed parameters, and EmptyMediaScene fills the scene argument that goes with it. With a
 * transmittance of 0.25 a background of 0.2 should come out as 0.05, at whatever depth or screen
 * position it is sampled.
 */
#pragma once

#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "gl/Texture.h"
#include "renderer/lights/IMediaScene.h"
#include "renderer/lights/IVolumetricLightingProvider.h"
#include "renderer/lights/PrydenVolumeBuffer.h"

namespace pryden::test {

// The media's scattering texture holds one transmittance everywhere.
class ConstantMedia : public IVolumetricLightingProvider {
public:
  explicit ConstantMedia(float transmittance, const glm::vec3& scattered = glm::vec3(0.3f)) {
    // Eight texels fill the 2 x 2 x 2 texture, with the scattered light in rgb and the
    // transmittance in alpha. As they are all equal, neither filtering nor the lookup coordinate
    // changes the result. Creating the texture needs a current GL context.
    const std::vector<glm::vec4> texels(8, glm::vec4(scattered, transmittance));
    texture = quillo::gl::Texture::create3d(2, 2, 2, quillo::gl::TextureFormat{GL_TEXTURE_3D, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false},
                                texels.data());
  }
  bool isEnabled(const IMediaScene&) const override { return enabled; }
  const quillo::gl::Texture* getScatteringTexture() const override { return texture.get(); }
  float getDepthDistributionFactor() const override { return 1.0f; }
  std::uint32_t getClusterSize(std::uint32_t) const override { return 2; }
  float getVolumetricFarPlane(const quillo::cg::Camera&) const override { return 50.0f; }
  glm::vec4 getFroxelProjectionParams(const RenderOperationContext&, const IMediaScene&,
                                      const quillo::cg::Camera&) const override {
    return {0, 0, 1, 1};
  }

  std::unique_ptr<quillo::gl::Texture> texture;
  // Public so that a test can switch the media off between two renders with the same object.
  bool enabled = true;
};

// A scene the media answer for; nothing of it is read.
class EmptyMediaScene : public IMediaScene {
public:
  quillo::cg::BoundingBox getSceneBounds() const override { return {}; }
  quillo::cg::BoundingBox getObjectBounds() const override { return {}; }
  void renderShadowCasters(const ShadowCasterShaders&, const ShadowUniformCallback&, const ShadowCullingPredicate&,
                           ShadowCasterStatistics*) override {}
  GLuint getLightRecordBuffer() const override { return 0; }
  GLuint getCascadeRecordBuffer() const override { return 0; }
  std::vector<ILightComponent*> getLightComponents() const override { return {}; }
  std::vector<std::shared_ptr<const shared::VolumeObject>> getVolumeObjects() const override { return {}; }
  const PrydenVolumeBuffer& getVolumeBuffer() const override { return volumes; }
  const shared::RenderSettings* getRenderSettings() const override { return nullptr; }
  quillo::data::Identifier getSceneCameraId() const override { return quillo::data::Identifier(); }

  // A member because getVolumeBuffer returns a reference, which stays valid only as long as this
  // scene lives.
  PrydenVolumeBuffer volumes;
};

}  // namespace pryden::test
