/*
 * Checks the image references of material, render and scene records against the texture roots, and
 * turns a refusal into an HTTP answer. Each checkImages overload passes pointers to its record's
 * own strings to one shared routine, which can therefore empty them in place.
 */
#include "rest/detail/ImageReferences.h"

#include <initializer_list>

#include "logging/Log.h"
#include "renderer/targets/ImageResourceManager.h"
#include "rest/detail/EndpointTools.h"
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneSettings.h"

namespace pryden::shared::detail {

namespace {

// Works in two passes so that a refusal changes nothing. If the first reference is missing and the
// third is refused, the third's reason is returned and the first keeps its text.
std::optional<std::string> checkReferences(std::initializer_list<std::string*> references, const char* tag) {
  const TextureRoots& roots = ImageResourceManager::getInstance().getTextureRoots();
  std::vector<std::pair<std::string*, std::string>> missing;
  for (std::string* reference : references) {
    if (reference->empty() || ImageResourceManager::isInternalResource(*reference)) {
      continue;
    }
    const TextureRoots::Check checked = roots.check(*reference);
    if (checked.verdict == TextureRoots::Verdict::Refused) {
      return "image \"" + *reference + "\": " + checked.reason;
    }
    if (checked.verdict == TextureRoots::Verdict::Missing) {
      missing.emplace_back(reference, checked.reason);
    }
  }
  // Reached only when no reference was refused. The warning comes before the clear because it
  // prints the name.
  for (auto& [reference, reason] : missing) {
    LOG(WARNING) << tag << "image \"" << *reference << "\" does not open (" << reason
                 << "); stored with that slot empty";
    reference->clear();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> checkImages(MaterialSettings& m, const char* tag) {
  // Only the references listed here are checked; a texture added to the material needs its Href
  // added too.
  return checkReferences({&m.Diffuse.Texture.Href, &m.Reflectance.Texture.Href, &m.Reflectance.MetalTexture.Href,
                          &m.Reflectance.GlossinessTexture.Href, &m.NormalMap.Texture.Href, &m.BumpMap.Texture.Href,
                          &m.Displacement.Texture.Href, &m.Emissive.Texture.Href, &m.Mask.Texture.Href,
                          &m.Transparency.OpacityTexture.Href, &m.Transparency.TransmissionTexture.Href,
                          &m.Transparency.BlurrinessTexture.Href, &m.ClearCoat.GlossinessTexture.Href,
                          &m.ClearCoat.NormalTexture.Href},
                         tag);
}

std::optional<std::string> checkImages(RenderSettings& settings, const char* tag) {
  return checkReferences({&settings.environmentTexture, &settings.curveLut.Href}, tag);
}

std::optional<std::string> checkImages(SceneSettings& settings, const char* tag) {
  return checkReferences({&settings.backgroundTexture}, tag);
}

web::http::http_response imageRefusal(const char* tag, const std::string& reason) {
  // The reason goes to both the log and the client, so the two can be matched.
  LOG(WARNING) << tag << "refused, " << reason;
  web::json::value body = web::json::value::object();
  body["Error"] = web::json::value::string(reason);
  return jsonResponse(422, body);
}

}  // namespace pryden::shared::detail
