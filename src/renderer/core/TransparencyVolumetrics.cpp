/*
 * Answers the transparency pass's questions about volumetric lighting. Scattering, grid and far
 * plane are forwarded to the provider on each call with nothing cached, while the lights'
 * extinction goes through a helper owned here. prepareExtinction comes first, as the pass count
 * and the shader parameters are both taken from that helper. The operation given to setOperation
 * matters only to the froxel projection.
 */
#include "renderer/core/TransparencyVolumetrics.h"

#include <memory>

#include "settings/HardwareCapabilities.h"
#include "settings/SettingsRegistry.h"
#include "renderer/lights/IVolumetricLightingProvider.h"
#include "renderer/scene/PrydenScene.h"

namespace pryden {

TransparencyVolumetrics::TransparencyVolumetrics(const IVolumetricLightingProvider& provider) : m_provider(provider) {}

bool TransparencyVolumetrics::isEnabled(const PrydenScene& scene) const { return m_provider.isEnabled(scene); }

const quillo::gl::Texture* TransparencyVolumetrics::getScatteringTexture() const {
  return m_provider.getScatteringTexture();
}

float TransparencyVolumetrics::getDepthDistributionFactor() const { return m_provider.getDepthDistributionFactor(); }

std::uint32_t TransparencyVolumetrics::getClusterSize(std::uint32_t axis) const {
  return m_provider.getClusterSize(axis);
}

float TransparencyVolumetrics::getVolumetricFarPlane(const quillo::cg::Camera& camera) const {
  return m_provider.getVolumetricFarPlane(camera);
}

glm::vec4 TransparencyVolumetrics::getFroxelProjectionParams(const PrydenScene& scene,
                                                             const quillo::cg::Camera& camera) const {
  // The provider takes the operation by reference, so without one it cannot be asked and fixed
  // values are returned.
  return m_operation != nullptr ? m_provider.getFroxelProjectionParams(*m_operation, scene, camera)
                                : glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
}

void TransparencyVolumetrics::prepareExtinction(const PrydenScene& scene, std::int32_t firstUnit) {
  // The default object passed in gives the dereference below something to read when no
  // capabilities are registered, and the shared pointer keeps the object alive during prepare.
  const auto hardware =
      SettingsRegistry::instance().get<HardwareCapabilities>(std::make_shared<HardwareCapabilities>());
  m_extinction.prepare(scene.getLightComponents(), firstUnit, *hardware);
}

std::uint32_t TransparencyVolumetrics::getExtinctionPassCount() const {
  return static_cast<std::uint32_t>(m_extinction.getPassCount());
}

// No scene is passed here, so the shader is set up from what the last prepareExtinction gave the
// helper.
void TransparencyVolumetrics::setExtinctionParameters(std::uint32_t pass, quillo::gl::Shader& shader,
                                                      std::int32_t storageBinding,
                                                      const quillo::gl::SamplerState* sampler) {
  m_extinction.setShaderParameters(pass, shader, storageBinding, sampler);
}

}  // namespace pryden
