/*
 * Answers material, image-step and final-render requests from maps and fields that a test fills
 * in, and logs material, image-step and viewport-fitting calls for it to check. The two installer
 * types create the fakes, put them in the shared slots on construction and clear those slots on
 * destruction. They also keep a shared pointer to each fake, so a test can change answers and read
 * logs while the slot is in use.
 */
#include "support/plugin/FakeParseServices.h"

#include "host/nodes/BaseMaterial.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "scenemodel/RenderSettings.h"

namespace pryden::test {

// Builds a new record on every call with a material, so two calls for the same one give separate
// objects. The flags are only logged and do not change the result.
std::shared_ptr<const shared::MaterialSettings> FakeMaterialReader::getOrParseMaterial(
    C4dSceneParser&, const kvhost::BaseMaterial* material, bool force, bool shaderImages) {
  // Logged ahead of the null check, so a request for no material still appears in both lists.
  calls.push_back(material);
  requests.push_back({material, force, shaderImages});
  if (material == nullptr) {
    return nullptr;
  }
  auto record = std::make_shared<shared::MaterialSettings>(PrydenIdUtils::getId(material));
  record->Name = material->GetName().utf8();
  // A material without an entry keeps the record's default channels; an entry with only a diffuse
  // texture explicitly disables the emissive channel.
  if (auto given = textures.find(material); given != textures.end()) {
    record->Diffuse.Enabled = !given->second.diffuse.empty();
    record->Diffuse.Texture.Href = given->second.diffuse;
    record->Emissive.Enabled = !given->second.emissive.empty();
    record->Emissive.Texture.Href = given->second.emissive;
  }
  return record;
}

void FakeImageStep::prepareRenderSettingsImage(ISceneHookAccess* hook, const shared::RenderSettings& settings) {
  hooks.push_back(hook);
  environmentTextures.push_back(settings.environmentTexture);
}

kvhost::BaseObject* FakeFinalRenderQueries::getRenderCamera(const kvhost::BaseDocument* document) {
  auto found = renderCameras.find(document);
  return found != renderCameras.end() ? found->second : nullptr;
}

void FakeFinalRenderQueries::fitViewportToBitmap(shared::RenderSettings& settings, PixelSize resolution, bool fit,
                                                 std::int32_t width, std::int32_t height) {
  // Counted before the size check, so a call that leaves the settings untouched is still seen.
  ++fitCalls;
  if (width <= 0 || height <= 0) {
    return;
  }
  const float aspect = static_cast<float>(resolution.width) / static_cast<float>(resolution.height);
  const float view = static_cast<float>(width) / static_cast<float>(height);
  // A render wider than the bitmap is fitted by width. For 1920x1080 into 1000x1000, fovScale is
  // 1.778 and orthoScale 1.024; without fit, orthoScale is 0.576 and fovScale keeps its earlier
  // value.
  if (fit && aspect > view) {
    settings.viewport.fovScale =
        (static_cast<float>(resolution.width) / (static_cast<float>(resolution.height) / height)) / width;
    settings.viewport.orthoScale = static_cast<float>((1024.0 / height) / view);
  } else {
    settings.viewport.orthoScale = static_cast<float>((1024.0 / height) / aspect);
  }
  settings.viewport.width = width;
  settings.viewport.height = height;
}

std::vector<std::int32_t> FakeFinalRenderQueries::getObjectBufferIds(const kvhost::BaseTag* compositingTag) {
  auto found = objectBufferIds.find(compositingTag);
  return found != objectBufferIds.end() ? found->second : std::vector<std::int32_t>{};
}

InstalledFinalRenderQueries::InstalledFinalRenderQueries() : m_queries(std::make_shared<FakeFinalRenderQueries>()) {
  FinalRenderQueries::install(m_queries);
}

InstalledFinalRenderQueries::~InstalledFinalRenderQueries() { FinalRenderQueries::install(nullptr); }

InstalledParseServices::InstalledParseServices()
    : reader(std::make_shared<FakeMaterialReader>()), imageStep(std::make_shared<FakeImageStep>()) {
  ParseServices::installMaterialReader(reader);
  ParseServices::installRenderSettingsImageStep(imageStep);
}

InstalledParseServices::~InstalledParseServices() {
  ParseServices::installMaterialReader(nullptr);
  ParseServices::installRenderSettingsImageStep(nullptr);
}

}  // namespace pryden::test
