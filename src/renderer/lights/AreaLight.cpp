/*
 * Gives the rectangular light its shadow camera, debug outline and lookup texture, and leaves the
 * lighting draw to the point-based base class. The texture and its sampler are one pair shared by
 * the whole process: createLtcData loads and uploads it, bindLtcData hands it to a shader and
 * releaseLtcData drops it. Creating and releasing need the GL context current, and the release has
 * to come before the context goes, since the pair otherwise lives until static destruction.
 */
#include "renderer/lights/AreaLight.h"

#include <memory>
#include <optional>

#include "base/data/Folders.h"
#include "gl/Helper.h"
#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "logging/Log.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/IShadowmap.h"
#include "renderer/lights/LtcLookupTexture.h"
#include "renderer/lights/LtcTables.h"

namespace pryden {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr std::int32_t kWideFieldShadowType = 7;

struct LtcData {
  std::unique_ptr<quillo::gl::Texture> texture;
  std::unique_ptr<quillo::gl::SamplerState> sampler;
};

LtcData& ltcData() {
  static LtcData data;
  return data;
}

}  // namespace

void AreaLight::updateShadowCamera(ILightComponent& component, ILightScene& scene, const quillo::cg::Camera&) {
  // placeShadowCamera is given radians: 90 degrees become about 1.571 and 91 degrees about 1.588.
  const float degrees = component.getLight().shadow.type == kWideFieldShadowType ? 91.0f : 90.0f;
  placeShadowCamera(component, scene, degrees * kRadiansPerDegree);
}

void AreaLight::renderLighting(const LightingArguments& arguments, ILightComponent& component) {
  renderPointBased(arguments, component);
}

void AreaLight::renderDebugShapes(ILightComponent& component, quillo::gl::Shader& debugShader) {
  if (!isDebugDrawEnabled()) {
    return;
  }
  const glm::vec3 size = component.getLight().area.size;
  // The quad takes half extents around the light's position, which is column 3 of the world
  // matrix. A size of 4 by 2 reaches 2 to each side along the right vector and 1 along the up
  // vector.
  quillo::gl::Helper::drawQuad(glm::vec3(component.getWorldMatrix()[3]), component.getUpVector() * (size.y * 0.5f),
                               component.getRightVector() * (size.x * 0.5f), false);
  renderSharedDebugShapes(component, debugShader);
}

bool AreaLight::createLtcData(const std::filesystem::path& file) {
  // Only the default location is resolved against the data folder; a path given by the caller is
  // used as it stands.
  const std::filesystem::path path =
      file.empty() ? quillo::data::makeAbsoluteDataPath(std::filesystem::path("data") / LtcTables::kDataPath) : file;
  const std::optional<LtcTables> tables = LtcTables::load(path);
  if (!tables) {
    return false;
  }
  // Kept in a local until the upload has succeeded, so a failed call leaves an earlier texture and
  // sampler in place.
  std::unique_ptr<quillo::gl::Texture> texture = LtcLookupTexture::upload(*tables);
  if (texture == nullptr) {
    return false;
  }
  LtcData& data = ltcData();
  // A repeated call deletes the previous texture here, so a pointer from getLtcTexture must not be
  // kept across it.
  data.texture = std::move(texture);
  data.sampler = std::make_unique<quillo::gl::SamplerState>(LtcLookupTexture::samplerDesc());
  return true;
}

void AreaLight::releaseLtcData() {
  LtcData& data = ltcData();
  data.texture.reset();
  data.sampler.reset();
}

void AreaLight::bindLtcData(quillo::gl::Shader& shader, int unit) {
  const LtcData& data = ltcData();
  if (data.texture == nullptr) {
    return;
  }
  shader.setTexture("uLTC_Data", data.texture->getTextureId(), GL_TEXTURE_2D_ARRAY, unit, data.sampler.get());
}

const quillo::gl::Texture* AreaLight::getLtcTexture() { return ltcData().texture.get(); }

const quillo::gl::SamplerState* AreaLight::getLtcSampler() { return ltcData().sampler.get(); }

}  // namespace pryden
