/*
 * Hands lights' extinction maps to a shader one pass at a time. Calling prepare collects the ids
 * and maps of the lights that use extinction and splits both lists alike, so that a pass index
 * finds matching entries in each. Then setShaderParameters binds one pass's ids, map and counters,
 * using the first texture unit that prepare stored. The maps are kept as plain pointers, so they
 * must stay alive until the last such call.
 */
#include "renderer/lights/MultiPassExtinctionHelper.h"

#include <algorithm>
#include <string>

#include "settings/HardwareCapabilities.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/lights/IExtinctionmap.h"
#include "renderer/lights/ILightComponent.h"

namespace pryden {

MultiPassExtinctionHelper::MultiPassExtinctionHelper() = default;
MultiPassExtinctionHelper::~MultiPassExtinctionHelper() = default;

glm::uvec2 MultiPassExtinctionHelper::toIdWords(std::uint64_t id) {
  // High word first: the id 0x0000000500000007 becomes (5, 7).
  return {static_cast<std::uint32_t>(id >> 32), static_cast<std::uint32_t>(id & 0xFFFFFFFFu)};
}

void MultiPassExtinctionHelper::prepare(const std::vector<ILightComponent*>& lights, std::int32_t firstUnit,
                                        const HardwareCapabilities& hardware) {
  // Made on the first call and then reused; if creation fails, the next call tries again.
  if (m_emptyTexture == nullptr) {
    const quillo::gl::TextureFormat format{GL_TEXTURE_3D, false, GL_RGBA16F, GL_RGBA, GL_FLOAT};
    m_emptyTexture = quillo::gl::Texture::create3d(4, 4, 4, format);
    if (m_emptyTexture != nullptr) {
      m_emptyTexture->setName("Empty Extinction Map");
    }
  }
  m_firstTextureUnit = firstUnit;

  std::vector<glm::uvec2> ids;
  std::vector<IExtinctionmap*> maps;
  for (ILightComponent* component : lights) {
    if (component == nullptr || !component->getLight().volumetrics.extinctionEnabled) {
      continue;
    }
    IExtinctionmap* map = component->getExtinctionMap();
    if (map == nullptr) {
      continue;
    }
    // Both lists grow together, after every reason to skip a light, which keeps their indices
    // paired.
    ids.push_back(toIdWords(component->getLight().id.value));
    maps.push_back(map);
  }

  const std::int32_t unitsLeft = hardware.maxTextureImageUnits - firstUnit;
  // At most one map goes into a pass however many units are free. With 16 units, firstUnit 15
  // gives 1 and firstUnit 16 gives 0.
  const std::size_t mapsPerPass = static_cast<std::size_t>(std::clamp(unitsLeft, 0, 1));
  if (mapsPerPass == 1) {
    m_lightIds.fill(ids, 1);
    m_extinctionMaps.fill(maps, 1);
    return;
  }
  // Warns only when there are maps that get lost for want of a unit.
  if (!ids.empty()) {
    LOG(WARNING) << "[MultiPassExtinctionHelper] Reached texture unit limit of " << hardware.maxTextureImageUnits
                 << " cannot apply extinction maps";
  }
  // Drops the passes of an earlier call, which would otherwise still be applied.
  m_lightIds.clear();
  m_extinctionMaps.clear();
}

void MultiPassExtinctionHelper::setShaderParameters(std::uint32_t pass, quillo::gl::Shader& shader,
                                                    std::int32_t storageBinding,
                                                    const quillo::gl::SamplerState* sampler) {
  const std::size_t passCount = getPassCount();
  // Pass 0 is accepted even when there are no passes, so a caller can draw once without
  // extinction.
  if ((passCount >= 1 && pass >= passCount) || (passCount == 0 && pass != 0)) {
    LOG(WARNING) << "[MultiPassExtinctionHelper] Cannot apply shader parameters for pass " << pass
                 << ", total number of passes is " << passCount;
    return;
  }
  std::uint32_t lightCount = 0;
  bool hasMap = false;
  if (passCount >= 1) {
    shader.setShaderStorageBuffer(m_lightIds.getBuffer(pass), static_cast<GLuint>(storageBinding));
    lightCount = static_cast<std::uint32_t>(m_lightIds.getValues().getObjects(pass).size());
    const std::vector<IExtinctionmap*>& maps = m_extinctionMaps.getObjects(pass);
    for (std::size_t i = 0; i < maps.size(); ++i) {
      const quillo::gl::Texture* texture = maps[i]->getExtinctionTexture();
      // A map whose texture could not be made shows the empty one: nothing is dimmed.
      shader.setTexture3D("extinctionmaps[" + std::to_string(i) + "]",
                          texture != nullptr ? texture : m_emptyTexture.get(),
                          m_firstTextureUnit + static_cast<std::int32_t>(i), sampler);
      hasMap = true;
    }
  }
  // Reached when there are no passes, since a filled pass holds one map. The sampler still gets a
  // texture, and the light count is sent as 0.
  if (!hasMap) {
    shader.setTexture3D("extinctionmaps[0]", m_emptyTexture.get(), m_firstTextureUnit, sampler);
    lightCount = 0;
  }
  shader.setUniform("uCurrentPass", static_cast<GLuint>(pass));
  shader.setUniform("uNumExtinguishedLights", static_cast<GLuint>(lightCount));
}

}  // namespace pryden
