/*
 * Loads the background, environment and grading textures and keeps the image-based lighting data
 * in step with them. updateEnvironment compares incoming render settings with the stored ones and
 * redoes only the affected steps: texture first, then irradiance, then the prefiltered
 * environment. The comparisons need the old settings, so these updates must run before the new
 * ones are stored.
 */
#include "renderer/scene/PrydenScene.h"

#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/common/SceneDrawable.h"
#include "renderer/scene/LightComponent.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/detail/SceneSupport.h"
#include "renderer/targets/TextureHandle.h"

namespace pryden {

using scene_detail::isStale;

namespace {

shared::TextureSetting referenceSlot(const std::string& reference) {
  shared::TextureSetting slot;
  slot.Href = reference;
  slot.Sampler = static_cast<std::int32_t>(shared::SamplerFilter::Linear);
  return slot;
}

}  // namespace

// The handle is replaced even when loading fails, so the former background does not survive a
// failed load.
void PrydenScene::loadBackgroundTexture(const std::string& reference) {
  m_backgroundTexture = Material::loadTextureHandle(referenceSlot(reference), 0, true, true);
  if (!m_backgroundTexture || m_backgroundTexture->getTexture() == nullptr) {
    LOG(WARNING) << "[Scene] " << getId() << ": Could not load background texture.";
  }
}

void PrydenScene::loadEnvironmentMap(const shared::RenderSettings& renderSettings) {
  m_environmentTexture = Material::loadTextureHandle(referenceSlot(renderSettings.environmentTexture), 0, true, true);
}

// Does nothing while image-based lighting is off. Switching it on later counts as a lighting
// change in updateEnvironment, which then catches up.
void PrydenScene::updateIrradianceMap(const shared::RenderSettings& renderSettings) {
  if (renderSettings.imageBasedLightingEnabled && m_environmentTexture) {
    m_imageBasedLight.update(m_environmentTexture->getImage(), renderSettings);
  }
}

void PrydenScene::updatePrefEnvironment() { m_prefilteredEnvironment.update(m_environmentTexture); }

void PrydenScene::updateGradingLut(const shared::RenderSettings& renderSettings) {
  const shared::RenderSettings* current = getRenderSettings();
  // Loads when no table is held yet, on the first settings, or when the curve differs from the
  // stored one.
  if (!m_gradingLut || current == nullptr || !(renderSettings.curveLut == current->curveLut)) {
    m_gradingLut = Material::loadTextureHandle(renderSettings.curveLut, 0, false, false);
  }
}

void PrydenScene::updateEnvironment(const shared::RenderSettings& renderSettings) {
  const shared::RenderSettings* current = getRenderSettings();
  // The stale check catches an image that was replaced under an unchanged name.
  const bool environmentChanged = current == nullptr ||
                                  current->environmentTexture != renderSettings.environmentTexture ||
                                  isStale(m_environmentTexture, renderSettings.environmentTexture);
  if (environmentChanged) {
    loadEnvironmentMap(renderSettings);
  }
  const bool lightingChanged =
      current == nullptr || current->imageBasedLightingEnabled != renderSettings.imageBasedLightingEnabled ||
      current->imageBasedLightingExposure != renderSettings.imageBasedLightingExposure ||
      current->imageBasedLightingOcclusion != renderSettings.imageBasedLightingOcclusion ||
      current->imageBasedLightingSamples != renderSettings.imageBasedLightingSamples ||
      current->specularExposure != renderSettings.specularExposure;
  if (lightingChanged || environmentChanged) {
    updateIrradianceMap(renderSettings);
    // The prefiltered data is built from the texture alone, so a change of exposure or sample
    // count does not need it redone.
    if (environmentChanged) {
      updatePrefEnvironment();
    }
  }
}

void PrydenScene::setImageBasedLightUniforms(quillo::gl::Shader* shader) const {
  const shared::RenderSettings* rs = getRenderSettings();
  if (shader != nullptr && rs != nullptr && rs->imageBasedLightingEnabled) {
    m_imageBasedLight.setShaderUniforms(shader);
  }
}

}  // namespace pryden
