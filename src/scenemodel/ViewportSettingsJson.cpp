/*
 * Converts viewport settings to and from their "ViewportSetting" envelope, using the same member
 * names in both directions.
 */
#include "scenemodel/ViewportSettingsJson.h"

#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::value;

std::shared_ptr<ViewportSettings> parseViewportSettings(const value& v) {
  const auto object = keyedEnvelopeAnyContent(v, JsonKeys::ViewportSetting);
  if (!object) {
    return nullptr;
  }
  const value& j = *object;
  // Starts from the defaults, so {"ViewportSetting": {"Width": 800}} leaves the height at 0 and
  // both scales at 1.
  auto viewport = std::make_shared<ViewportSettings>();
  readInt(viewport->width, j, "Width");
  readInt(viewport->height, j, "Height");
  readInt(viewport->finalWidth, j, "FinalWidth");
  readInt(viewport->finalHeight, j, "FinalHeight");
  readFloat(viewport->fovScale, j, "FovScale");
  readFloat(viewport->orthoScale, j, "OrthoScale");
  // The envelope may hold something other than an object, hence the type test before the lookup. A
  // present member replaces both overscan components at once; without it they stay 0.
  if (j.is_object() && j.has_field("OverscanPercent")) {
    viewport->overscanPercent = parseIVec2(j.at("OverscanPercent"));
  }
  return viewport;
}

value writeViewportSettings(const ViewportSettings& viewport) {
  value j = makeObject();
  j["Width"] = value::number(viewport.width);
  j["Height"] = value::number(viewport.height);
  j["FinalWidth"] = value::number(viewport.finalWidth);
  j["FinalHeight"] = value::number(viewport.finalHeight);
  j["FovScale"] = writeFloat(viewport.fovScale);
  j["OrthoScale"] = writeFloat(viewport.orthoScale);
  j["OverscanPercent"] = writeIVec2(viewport.overscanPercent);
  return makeEnvelope(JsonKeys::ViewportSetting, std::move(j));
}

}  // namespace pryden::shared
