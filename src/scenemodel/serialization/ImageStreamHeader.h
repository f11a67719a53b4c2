#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quillo::cg {
class Image;
}

namespace pryden::shared {

// The 8258-byte header of an image stream, kept as its wire bytes (little-endian, packed):
//   0 "GAMI", 4 u32 header size 8258, 8 u16 version 1, 10 u64 identifier (always 0),
//   18 u64 header hash, 26 UTF-16[2048] name, 4122 UTF-16[2048] second text (always empty),
//   8218 u32 Width, 8222 Height, 8226 Depth, 8230 BitsPerPixel, 8234 ChannelCount,
//   8238 ImageDataType (low byte used), 8242 i32 ColorSpace, 8246 f32 Gamma,
//   8250 u32 flags (2: isRgbInversed), 8254 u32 data size (pixel bytes after the header).
// Text fields are zero-terminated UTF-16 code units, the rest of the field zero.
class ImageStreamHeader {
public:
  static constexpr std::uint32_t size = 8258;
  static constexpr std::uint16_t version = 1;
  // Code units of a text field, terminator included.
  static constexpr std::size_t textUnits = 2048;

  ImageStreamHeader() { reset(); }

  // The defaults: magic, size, version, empty texts, Depth 1, Gamma 1, everything else 0.
  void reset();
  // Fills the header from an image's name and metrics and sets the header hash. The name is cut
  // to 2047 code units (never inside a surrogate pair). False, with the header reset, when the
  // name is not valid UTF-8 or a metric is negative.
  [[nodiscard]] bool fillFrom(const quillo::cg::Image& image, std::uint64_t dataSize);
  // The hash chain over magic, header size, version, identifier, the metrics (without
  // ImageDataType and ColorSpace) and both texts; the stored hash itself is not covered.
  std::uint64_t computeHash() const;
  // Why a received header cannot be used, or nullopt when it can: magic, version, hash, header
  // size, unterminated texts, metrics beyond int32, a non-zero data size that does not match the
  // metrics.
  // The three messages of the peer protocol ("Image header is corrupt!", "Image header version is
  // wrong!", "Image header hash mismatch!") come first, in that order.
  std::optional<std::string> check() const;
  // Copies name and metrics into the image (the pixels are not touched). Call only after check().
  void applyTo(quillo::cg::Image& image) const;

  std::uint32_t getDataSize() const;
  std::uint64_t getHeaderHash() const;

  std::uint8_t* bytes() { return m_bytes.data(); }
  const std::uint8_t* bytes() const { return m_bytes.data(); }

private:
  // The units of a text field before its terminator (the whole field when there is none).
  std::u16string text(std::size_t offset) const;
  bool isTerminated(std::size_t offset) const;

  std::array<std::uint8_t, size> m_bytes{};
};

}  // namespace pryden::shared
