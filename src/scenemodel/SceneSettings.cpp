/*
 * Gives render targets a readable name and folds a scene's identity, source tool and background
 * into one 64-bit content hash, with each step feeding the same running value.
 */
#include "scenemodel/SceneSettings.h"

#include "base/data/Hash.h"
#include "base/data/Text.h"

namespace pryden::shared {

using quillo::data::hashCombine;

const char* sceneRenderTargetName(std::int32_t renderTarget) {
  switch (renderTarget) {
    case 0:
      return "Undefined";
    case 1:
      return "MaterialPreview";
    case 2:
      return "EditorViewport";
    case 3:
      return "LiveMode";
    case 4:
      return "RenderOutput";
    // The field can hold numbers outside the enum, so 7, for example, ends here instead of
    // failing.
    default:
      return "UNHANDLED-VALUE";
  }
}

std::uint64_t SceneSettings::computeHash() const {
  std::uint64_t h = 0;
  quillo::data::hashCombineBytes(h, id.data, sizeof(id.data));
  quillo::data::hashCombineBytes(h, documentSceneId.data, sizeof(documentSceneId.data));
  hashCombine(h, std::u16string_view(name));
  hashCombine(h, sourceToolTag);
  hashCombine(h, std::string_view(sourceToolId));
  hashCombine(h, sourceToolMajorVersion);
  hashCombine(h, sourceToolMinorVersion);
  hashCombine(h, sourceToolPatchVersion);
  hashCombine(h, backgroundOpacity);
  hashCombine(h, hasBackgroundObject);
  hashCombine(h, std::string_view(backgroundName));
  hashCombine(h, std::string_view(backgroundTexture));
  hashCombine(h, backgroundMaterial.computeHash());
  hashCombine(h, backgroundColor);
  // At 10.0 this step is skipped altogether, while a scene in metres (1000.0) takes one step more
  // than a scene in centimetres.
  if (unitMillimetres != kCentimetre) {
    hashCombine(h, unitMillimetres);
  }
  return h;
}

}  // namespace pryden::shared
