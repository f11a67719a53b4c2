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

std::optional<std::string> firstRefused(std::initializer_list<const std::string*> references) {
  const TextureRoots& roots = ImageResourceManager::getInstance().getTextureRoots();
  for (const std::string* reference : references) {
    if (reference->empty() || ImageResourceManager::isInternalResource(*reference)) {
      continue;
    }
    std::string reason;
    if (!roots.resolve(*reference, &reason)) {
      return "image \"" + *reference + "\": " + reason;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> refusedImage(const MaterialSettings& m) {
  return firstRefused({&m.Diffuse.Texture.Href, &m.Reflectance.Texture.Href, &m.Reflectance.MetalTexture.Href,
                       &m.Reflectance.GlossinessTexture.Href, &m.NormalMap.Texture.Href, &m.BumpMap.Texture.Href,
                       &m.Displacement.Texture.Href, &m.Emissive.Texture.Href, &m.Mask.Texture.Href,
                       &m.Transparency.OpacityTexture.Href, &m.Transparency.TransmissionTexture.Href,
                       &m.Transparency.BlurrinessTexture.Href, &m.ClearCoat.GlossinessTexture.Href,
                       &m.ClearCoat.NormalTexture.Href});
}

std::optional<std::string> refusedImage(const RenderSettings& settings) {
  return firstRefused({&settings.environmentTexture, &settings.curveLut.Href});
}

std::optional<std::string> refusedImage(const SceneSettings& settings) {
  return firstRefused({&settings.backgroundTexture});
}

web::http::http_response imageRefusal(const char* tag, const std::string& reason) {
  LOG(WARNING) << tag << "refused, " << reason;
  web::json::value body = web::json::value::object();
  body["Error"] = web::json::value::string(reason);
  return jsonResponse(422, body);
}

}  // namespace pryden::shared::detail
