/*
 * Converts a texture slot to and from a JSON object, using the same member names in both
 * directions.
 */
#include "scenemodel/TextureSettingJson.h"

#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::value;

void parseTextureSetting(const value& slot, TextureSetting& dst) {
  readString(dst.Href, slot, "Href");
  readUInt64(dst.ModificationHash, slot, "ModificationHash");
  readFloat(dst.Gamma, slot, "Gamma");
  readFloat(dst.Brightness, slot, "Brightness");
  readFloat(dst.Contrast, slot, "Contrast");
  readBool(dst.Invert, slot, "Invert");
  readInt(dst.Sampler, slot, "Sampler");
}

value writeTextureSetting(const TextureSetting& slot) {
  value out = makeObject();
  out["Href"] = toJsonString(slot.Href);
  out["ModificationHash"] = writeUInt64(slot.ModificationHash);
  out["Gamma"] = writeFloat(slot.Gamma);
  out["Brightness"] = writeFloat(slot.Brightness);
  out["Contrast"] = writeFloat(slot.Contrast);
  out["Invert"] = value::boolean(slot.Invert);
  out["Sampler"] = value::number(slot.Sampler);
  return out;
}

// A missing key or a non-object parent leaves dst as it was, so a sampler preset by the owner
// survives.
void readTextureSlot(TextureSetting& dst, const value& object, const utility::string_t& key) {
  if (object.is_object() && object.has_field(key)) {
    // Updates dst in place: {"Gamma": 2} changes Gamma alone and keeps an Href that was set
    // before.
    parseTextureSetting(object.at(key), dst);
  }
}

}  // namespace pryden::shared
