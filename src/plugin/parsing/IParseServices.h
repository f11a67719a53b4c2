#pragma once

#include <memory>

namespace kvhost {
class BaseMaterial;
}
namespace pryden::shared {
struct MaterialSettings;
struct RenderSettings;
}  // namespace pryden::shared

namespace pryden {

class C4dSceneParser;
class ISceneHookAccess;

// Reads a document material into the renderer's record once per parse (the material room's
// reader): from the parse's table of materials already read, or read now.
class IMaterialReader {
public:
  virtual ~IMaterialReader() = default;
  // None for a null material or one this parse does not provide.
  virtual std::shared_ptr<const shared::MaterialSettings> getOrParseMaterial(C4dSceneParser& parser,
                                                                             const kvhost::BaseMaterial* material,
                                                                             bool force, bool shaderImages) = 0;
};

// Prepares the render settings' images (environment, colour-correction curve) for the next
// transfer through the hook's image cache (the synchronisation room's step).
class IRenderSettingsImageStep {
public:
  virtual ~IRenderSettingsImageStep() = default;
  virtual void prepareRenderSettingsImage(ISceneHookAccess* hook, const shared::RenderSettings& settings) = 0;
};

// The services a parse uses of the rooms above parsing (the material reader, the render-settings
// image step), as one interface its parse IO holds.
class IParseServices {
public:
  virtual ~IParseServices() = default;
  virtual std::shared_ptr<const shared::MaterialSettings> getOrParseMaterial(C4dSceneParser& parser,
                                                                             const kvhost::BaseMaterial* material,
                                                                             bool force, bool shaderImages) = 0;
  virtual void prepareRenderSettingsImage(ISceneHookAccess* hook, const shared::RenderSettings& settings) = 0;
};

// The process-wide registration, two install slots: the material room installs its reader
// ("IMaterialReader") and the synchronisation room its image step ("IRenderSettingsImageStep") from
// their start functions, and none from their end functions; safe on any thread.
namespace ParseServices {
// The services installed now, fixed when asked (a later installation does not change them): an
// empty slot answers as an empty document would (no material, no image step), and the first call
// through it logs the error of the empty slot.
std::shared_ptr<IParseServices> registered();
// None empties the slot.
void installMaterialReader(std::shared_ptr<IMaterialReader> reader);
void installRenderSettingsImageStep(std::shared_ptr<IRenderSettingsImageStep> step);
}  // namespace ParseServices

}  // namespace pryden
