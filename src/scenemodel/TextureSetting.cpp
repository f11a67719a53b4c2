#include "scenemodel/TextureSetting.h"

#include "base/data/Hash.h"
#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared {

using web::json::value;

const char* samplerFilterName(std::int32_t sampler) {
  switch (sampler) {
    case static_cast<std::int32_t>(SamplerFilter::Point):
      return "Point";
    case static_cast<std::int32_t>(SamplerFilter::Linear):
      return "Linear";
    case static_cast<std::int32_t>(SamplerFilter::Trilinear):
      return "Trilinear";
    case static_cast<std::int32_t>(SamplerFilter::Anisotropic):
      return "Anisotropic";
    default:
      return "Undefined";
  }
}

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

void readTextureSlot(TextureSetting& dst, const value& object, const utility::string_t& key) {
  if (object.is_object() && object.has_field(key)) {
    parseTextureSetting(object.at(key), dst);
  }
}

void hashTextureSetting(std::uint64_t& hash, const TextureSetting& slot) {
  using quillo::data::hashCombine;
  if (slot.Href.empty()) {
    return;
  }
  hashCombine(hash, std::string_view(slot.Href));
  hashCombine(hash, slot.ModificationHash);
  hashCombine(hash, slot.Brightness);
  hashCombine(hash, slot.Contrast);
  hashCombine(hash, slot.Gamma);
  hashCombine(hash, slot.Invert);
  hashCombine(hash, slot.Sampler);
}

std::ostream& operator<<(std::ostream& out, const TextureSetting& slot) {
  return out << "Texture [ " << slot.Href << " ] Modification-Hash: " << slot.ModificationHash
             << " Brightness: " << slot.Brightness << " Contrast: " << slot.Contrast << " Gamma: " << slot.Gamma
             << " Invert: " << slot.Invert << " Sampler: " << samplerFilterName(slot.Sampler);
}

}  // namespace pryden::shared
