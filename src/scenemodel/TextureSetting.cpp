/*
 * Gives a texture slot its share of an owner's running content hash, its one-line log text and the
 * printable name of its sampler number.
 */
#include "scenemodel/TextureSetting.h"

#include "base/data/Hash.h"

namespace pryden::shared {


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

void hashTextureSetting(std::uint64_t& hash, const TextureSetting& slot) {
  using quillo::data::hashCombine;
  // An empty slot leaves the hash untouched, so changing only Gamma or Sampler on it does not
  // alter the owner's hash, although operator== still sees the difference. An owner that hashes
  // several slots therefore gets no trace of which one was empty.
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
