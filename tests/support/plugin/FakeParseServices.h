#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/parsing/IFinalRenderQueries.h"
#include "plugin/parsing/IParseServices.h"
#include "scenemodel/MaterialSettings.h"

namespace kvhost {
class BaseMaterial;
}

namespace pryden::test {

// A material reader handing out one record per material (its id from the material's stored id,
// its diffuse and emissive textures from `textures` when the test gave the material some) and
// recording every call; an image step recording the settings' environment texture per call.
class FakeMaterialReader : public IMaterialReader {
public:
  std::shared_ptr<const shared::MaterialSettings> getOrParseMaterial(C4dSceneParser& parser,
                                                                     const kvhost::BaseMaterial* material, bool force,
                                                                     bool shaderImages) override;
  // A channel's texture is handed out only when not empty (its channel then counts as available).
  struct Textures {
    std::string diffuse;
    std::string emissive;
  };
  std::map<const kvhost::BaseMaterial*, Textures> textures;
  struct Call {
    const kvhost::BaseMaterial* material;
    bool force;
    bool shaderImages;
  };
  std::vector<Call> requests;
  std::vector<const kvhost::BaseMaterial*> calls;
};

class FakeImageStep : public IRenderSettingsImageStep {
public:
  void prepareRenderSettingsImage(ISceneHookAccess* hook, const shared::RenderSettings& settings) override;
  std::vector<std::string> environmentTextures;
  std::vector<ISceneHookAccess*> hooks;
};

// Final-render queries answering what a test set, with the render settings' viewport fitting done
// by the rule the final render uses.
class FakeFinalRenderQueries : public IFinalRenderQueries {
public:
  kvhost::BaseObject* getRenderCamera(const kvhost::BaseDocument* document) override;
  PixelSize getRenderResolution(const kvhost::BaseDocument*) override { return renderResolution; }
  std::pair<PixelSize, PixelSize> getViewportAndRenderResolution(const kvhost::BaseDocument*) override {
    return {viewportResolution, renderResolution};
  }
  const kvhost::BaseContainer* findPrydenRenderSettings(const kvhost::BaseDocument*) override { return settings; }
  void fitViewportToBitmap(shared::RenderSettings& settings, PixelSize resolution, bool fit, std::int32_t width,
                           std::int32_t height) override;
  std::vector<std::int32_t> getObjectBufferIds(const kvhost::BaseTag* compositingTag) override;
  quillo::data::Uuid getSceneUuid(const kvhost::BaseDocument*) override { return sceneUuid; }
  std::string documentInfoText(const kvhost::BaseDocument*) override { return documentInfo; }
  void syncObjectToTag(kvhost::BaseObject*, kvhost::Int32, kvhost::BaseContainer*) override {}

  // The render camera per document; a document not listed has none.
  std::map<const kvhost::BaseDocument*, kvhost::BaseObject*> renderCameras;
  PixelSize renderResolution;
  PixelSize viewportResolution;
  const kvhost::BaseContainer* settings = nullptr;
  // Ids per compositing tag.
  std::map<const kvhost::BaseTag*, std::vector<std::int32_t>> objectBufferIds;
  quillo::data::Uuid sceneUuid{};
  std::string documentInfo;
  int fitCalls = 0;
};

// Each installs its fakes for the life of the object and empties their slots after it.
class InstalledFinalRenderQueries {
public:
  InstalledFinalRenderQueries();
  ~InstalledFinalRenderQueries();
  FakeFinalRenderQueries& operator*() { return *m_queries; }
  FakeFinalRenderQueries* operator->() { return m_queries.get(); }

private:
  std::shared_ptr<FakeFinalRenderQueries> m_queries;
};

class InstalledParseServices {
public:
  InstalledParseServices();
  ~InstalledParseServices();
  InstalledParseServices(const InstalledParseServices&) = delete;
  InstalledParseServices& operator=(const InstalledParseServices&) = delete;
  std::shared_ptr<FakeMaterialReader> reader;
  std::shared_ptr<FakeImageStep> imageStep;
};

}  // namespace pryden::test
