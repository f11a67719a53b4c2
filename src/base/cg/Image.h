#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quillo::cg {

// Pixel type codes as the image record and the image stream carry them.
enum class ImageDataType : std::uint8_t {
  Unknown = 0,
  Int8 = 2,
  Int16 = 3,
  Int32 = 4,
  Int64 = 5,
  Half = 6,
  Float = 7,
  Double = 8,
};

enum class ColorSpace : std::int32_t {
  NotSet = 0,
  SRGB = 1,  // sRGB-encoded values
  Linear = 2,
};

// An image in memory: loaded textures and environments, images received over the network, render
// results on their way out. Rows run top to bottom unless loaded flipped. Usually shared; not
// thread-safe.
//
// The declared data size may be set without pixel memory (a description read from JSON). When
// there is pixel memory it always holds exactly dataSize() bytes.
class Image {
public:
  Image() = default;
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Frees the pixels; afterwards there is no data and the size is 0.
  virtual void releaseData();
  // Replaces the pixels by an uninitialised buffer of that size. False, leaving no data, when the
  // memory cannot be had.
  [[nodiscard]] bool allocateData(std::uint64_t byteCount);
  // Adopts the buffer, which holds `size` bytes (a null buffer only releases).
  void setData(std::unique_ptr<std::uint8_t[]> buffer, std::uint64_t size);
  // Declares a size without pixels; held pixels of another size are released.
  void setDataSize(std::uint64_t size);
  // Everything but the pixels (and the modification hash); held pixels of another size are released.
  void copyHeader(const Image& other);

  bool hasData() const { return m_data != nullptr; }
  std::uint8_t* data() { return m_data.get(); }
  const std::uint8_t* data() const { return m_data.get(); }
  std::uint64_t dataSize() const { return m_dataSize; }
  // width * height * max(depth, 1) * bitsPerPixel / 8; 0 for negative or absurd metrics.
  std::uint64_t expectedDataSize() const;

  std::string name;  // a loaded image's path
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t depth = 0;
  std::int32_t bitsPerPixel = 0;  // all channels of one pixel
  ImageDataType imageDataType = ImageDataType::Unknown;
  std::int32_t channelCount = 0;
  ColorSpace colorSpace = ColorSpace::NotSet;
  float gamma = 0.0f;  // stored only
  bool isRgbInversed = false;  // channels in blue, green, red order
  bool isNativeLayout = false;  // the pixels have the source file's own pixel type
  bool isProfileDecoded = false;
  std::uint64_t modificationHash = 0;  // the sender's, for uploaded images

private:
  std::unique_ptr<std::uint8_t[]> m_data;
  std::uint64_t m_dataSize = 0;
};

}  // namespace quillo::cg
