#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillo::cg {
class Image;
}

namespace pryden {

// How a texture interprets its image's values; the user interface shows these names.
enum class TextureColorProfile : std::uint64_t {
  Source = 0,  // "SRC Profile": the image's own values
  Linear = 1,  // "Linear"
  Srgb = 2,    // "sRGB"
  Custom = 3,  // "Custom Profile": named, never produced here
};

// The key of the texture-handle cache: an image name and a colour profile.
struct TextureKey {
  std::string name;
  std::uint64_t colorProfile = 0;

  TextureKey() = default;
  explicit TextureKey(std::string imageName, std::uint64_t profile = 0)
      : name(std::move(imageName)), colorProfile(profile) {}
  TextureKey(std::string imageName, TextureColorProfile profile)
      : TextureKey(std::move(imageName), static_cast<std::uint64_t>(profile)) {}

  // The image's name; "Linear" for a linear image, "sRGB" otherwise.
  static TextureKey fromImage(const quillo::cg::Image& image);

  bool operator==(const TextureKey&) const = default;
};

// FNV-1a 64 of the name's bytes times FNV-1a 64 of the profile's 8 little-endian bytes times 16337.
struct TextureKeyHash {
  std::size_t operator()(const TextureKey& key) const;
};

}  // namespace pryden
