/*
 * Derives texture keys from images and hashes them, combining name and profile so that one image
 * can be cached once per profile.
 */
#include "renderer/targets/TextureKey.h"

#include "base/cg/Image.h"
#include "base/data/Identifier.h"

namespace pryden {

TextureKey TextureKey::fromImage(const quillo::cg::Image& image) {
  return TextureKey(image.name, image.colorSpace == quillo::cg::ColorSpace::Linear ? TextureColorProfile::Linear
                                                                                   : TextureColorProfile::Srgb);
}

std::size_t TextureKeyHash::operator()(const TextureKey& key) const {
  unsigned char profile[8];
  for (int i = 0; i < 8; ++i) {
    // Lowest byte first whatever the machine's byte order: profile 2 becomes 2 followed by seven
    // zeros.
    profile[i] = static_cast<unsigned char>(key.colorProfile >> (8 * i));
  }
  const std::uint64_t nameHash =
      quillo::data::fnv1a64(reinterpret_cast<const unsigned char*>(key.name.data()), key.name.size());
  // The unsigned product wraps modulo 2^64, which is harmless for a hash.
  return static_cast<std::size_t>(nameHash * quillo::data::fnv1a64(profile, 8) * 16337u);
}

}  // namespace pryden
