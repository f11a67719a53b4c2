/*
 * Keeps an image's description as a fixed block of wire bytes and translates it to and from an
 * Image. Fields are loaded from and stored into m_bytes by offset, with no decoded copy to keep in
 * step. On the sending side fillFrom() starts from reset(), writes the fields and finishes with
 * the hash over them. On the receiving side check() comes first, because applyTo() reports no
 * errors and simply converts whatever the bytes hold.
 */
#include "scenemodel/serialization/ImageStreamHeader.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "base/cg/Image.h"
#include "base/data/Hash.h"
#include "base/data/Text.h"
#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace pryden::shared {
namespace {

constexpr std::uint32_t imageMagic = detail::fourCc("GAMI");

// The fields are packed without padding: the two-byte version at 8 puts the identifier at 10, and
// the fields after it are not aligned to their size. Moving one changes the wire format.
constexpr std::size_t magicOffset = 0;
constexpr std::size_t headerSizeOffset = 4;
constexpr std::size_t versionOffset = 8;
constexpr std::size_t identifierOffset = 10;
constexpr std::size_t headerHashOffset = 18;
constexpr std::size_t nameOffset = 26;
constexpr std::size_t secondTextOffset = 4122;
constexpr std::size_t widthOffset = 8218;
constexpr std::size_t heightOffset = 8222;
constexpr std::size_t depthOffset = 8226;
constexpr std::size_t bitsPerPixelOffset = 8230;
constexpr std::size_t channelCountOffset = 8234;
constexpr std::size_t imageDataTypeOffset = 8238;
constexpr std::size_t colorSpaceOffset = 8242;
constexpr std::size_t gammaOffset = 8246;
constexpr std::size_t flagsOffset = 8250;
constexpr std::size_t dataSizeOffset = 8254;

constexpr std::uint32_t rgbInversedFlag = 2;

// These tie the offsets to the declared sizes: 8254 + 4 = 8258 for the whole header, 26 + 2 * 2048
// = 4122 and 4122 + 4096 = 8218 for the two text fields.
static_assert(dataSizeOffset + 4 == ImageStreamHeader::size);
static_assert(secondTextOffset == nameOffset + 2 * ImageStreamHeader::textUnits);
static_assert(widthOffset == secondTextOffset + 2 * ImageStreamHeader::textUnits);

// A high surrogate is the first half of a UTF-16 pair and means nothing without the unit after it.
constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }

}  // namespace

void ImageStreamHeader::reset() {
  // The zeros also terminate both text fields, which fillFrom() relies on, as it writes no
  // terminator itself.
  m_bytes.fill(0);
  detail::storeU32(&m_bytes[magicOffset], imageMagic);
  detail::storeU32(&m_bytes[headerSizeOffset], size);
  detail::storeU16(&m_bytes[versionOffset], version);
  detail::storeU32(&m_bytes[depthOffset], 1);
  detail::storeF32(&m_bytes[gammaOffset], 1.0f);
}

bool ImageStreamHeader::fillFrom(const quillo::cg::Image& image, std::uint64_t dataSize) {
  reset();
  std::u16string name;
  try {
    name = quillo::data::stringToWString(image.name);
  } catch (const std::range_error&) {
    // This return and the next one come before any field is stored, so a failed call leaves the
    // reset() defaults and a data size of 0.
    return false;
  }
  // A negative metric would turn into a huge unsigned one (-1 into 4294967295) that check()
  // refuses, and the data size has only a u32 field.
  if (image.width < 0 || image.height < 0 || image.depth < 0 || image.bitsPerPixel < 0 || image.channelCount < 0 ||
      dataSize > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  // One unit stays free for the terminator that check() demands, so a name of 3000 units is cut to
  // 2047.
  std::size_t units = std::min(name.size(), textUnits - 1);
  // If the cut separates a surrogate pair, its first half goes too, leaving 2046 units here. A
  // lone half would not be valid UTF-16, and the receiver would refuse the header.
  if (units < name.size() && units > 0 && isHighSurrogate(name[units - 1])) {
    --units;
  }
  for (std::size_t i = 0; i < units; ++i) {
    detail::storeU16(&m_bytes[nameOffset + 2 * i], name[i]);
  }
  detail::storeU32(&m_bytes[widthOffset], static_cast<std::uint32_t>(image.width));
  detail::storeU32(&m_bytes[heightOffset], static_cast<std::uint32_t>(image.height));
  detail::storeU32(&m_bytes[depthOffset], static_cast<std::uint32_t>(image.depth));
  detail::storeU32(&m_bytes[bitsPerPixelOffset], static_cast<std::uint32_t>(image.bitsPerPixel));
  detail::storeU32(&m_bytes[channelCountOffset], static_cast<std::uint32_t>(image.channelCount));
  detail::storeU32(&m_bytes[imageDataTypeOffset], static_cast<std::uint32_t>(image.imageDataType));
  detail::storeI32(&m_bytes[colorSpaceOffset], static_cast<std::int32_t>(image.colorSpace));
  detail::storeF32(&m_bytes[gammaOffset], image.gamma);
  detail::storeU32(&m_bytes[flagsOffset], image.isRgbInversed ? rgbInversedFlag : 0);
  detail::storeU32(&m_bytes[dataSizeOffset], static_cast<std::uint32_t>(dataSize));
  // Has to follow the stores above, since computeHash() reads the bytes they wrote.
  detail::storeU64(&m_bytes[headerHashOffset], computeHash());
  return true;
}

// Stops at the first zero unit or at the end of the field, so an unterminated field yields all its
// 2048 units and never reads into the next one.
std::u16string ImageStreamHeader::text(std::size_t offset) const {
  std::u16string units;
  for (std::size_t i = 0; i < textUnits; ++i) {
    const auto unit = static_cast<char16_t>(detail::loadU16(&m_bytes[offset + 2 * i]));
    if (unit == 0) {
      break;
    }
    units.push_back(unit);
  }
  return units;
}

// Needed beside text(), whose result does not show whether a zero unit ended it.
bool ImageStreamHeader::isTerminated(std::size_t offset) const {
  for (std::size_t i = 0; i < textUnits; ++i) {
    if (detail::loadU16(&m_bytes[offset + 2 * i]) == 0) {
      return true;
    }
  }
  return false;
}

// Both ends must fold the same items in the same order, or check() rejects the header. The hash
// field itself stays out, so the result is the same before and after it is stored.
std::uint64_t ImageStreamHeader::computeHash() const {
  std::uint64_t h = 0;
  // Each item as its little-endian wire bytes, one step per item.
  const auto fold = [&h, this](std::size_t offset, std::size_t bytes) {
    quillo::data::hashCombineBytes(h, &m_bytes[offset], bytes);
  };
  fold(magicOffset, 4);
  fold(headerSizeOffset, 4);
  // The version enters as a 32-bit value, not as its two wire bytes; folding the bytes instead
  // could change the hash.
  const std::uint32_t widenedVersion = detail::loadU16(&m_bytes[versionOffset]);
  quillo::data::hashCombine(h, widenedVersion);
  fold(identifierOffset, 8);
  // The image data type and the colour space are not among the hashed fields, so a difference
  // there does not show up as a mismatch.
  for (const std::size_t offset : {widthOffset, heightOffset, depthOffset, bitsPerPixelOffset, channelCountOffset,
                                   gammaOffset, flagsOffset, dataSizeOffset}) {
    fold(offset, 4);
  }
  // The view refers to a temporary string that lives until the end of this statement. Only units
  // before the terminator count; bytes behind it do not affect the hash.
  quillo::data::hashCombine(h, std::u16string_view(text(nameOffset)));
  quillo::data::hashCombine(h, std::u16string_view(text(secondTextOffset)));
  return h;
}

// Returns the first reason for refusal, or nullopt when the header is acceptable. Magic and
// version come before the hash, so a foreign or differently versioned header is reported as such
// and not as a mismatch.
std::optional<std::string> ImageStreamHeader::check() const {
  if (detail::loadU32(&m_bytes[magicOffset]) != imageMagic) {
    return "Image header is corrupt!";
  }
  if (detail::loadU16(&m_bytes[versionOffset]) != version) {
    return "Image header version is wrong!";
  }
  if (computeHash() != getHeaderHash()) {
    return "Image header hash mismatch!";
  }
  std::ostringstream reason;
  const auto headerSize = detail::loadU32(&m_bytes[headerSizeOffset]);
  if (headerSize != size) {
    reason << "header size " << headerSize << " is not " << size;
    return reason.str();
  }
  if (!isTerminated(nameOffset) || !isTerminated(secondTextOffset)) {
    return "a text field has no terminator";
  }
  // Converted only to see whether it throws; applyTo() would quietly replace such a name with an
  // empty one.
  try {
    (void)quillo::data::wstringToString(text(nameOffset));
  } catch (const std::range_error&) {
    return "the name is not valid UTF-16";
  }
  // applyTo() casts these to int32, where 2147483648 would turn negative. The colour space is left
  // out because it is a signed field.
  for (const std::size_t offset : {widthOffset, heightOffset, depthOffset, bitsPerPixelOffset, channelCountOffset}) {
    const auto value = detail::loadU32(&m_bytes[offset]);
    if (value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      reason << "metric " << value << " at offset " << offset << " is out of range";
      return reason.str();
    }
  }
  // Pixels, when there are any, must be what the metrics describe: an upload reads that many
  // bytes. A header without pixels describes an image only.
  quillo::cg::Image metrics;
  // Going through an Image applies the same expectedDataSize() that forSending() compares with.
  // The range check above has already ensured that no metric is negative here.
  applyTo(metrics);
  const auto expected = metrics.expectedDataSize();
  if (getDataSize() != 0 && getDataSize() != expected) {
    reason << "data size " << getDataSize() << " does not match " << metrics.width << "x" << metrics.height << "x"
           << metrics.depth << " at " << metrics.bitsPerPixel << " bits per pixel (" << expected << " bytes)";
    return reason.str();
  }
  return std::nullopt;
}

void ImageStreamHeader::applyTo(quillo::cg::Image& image) const {
  try {
    image.name = quillo::data::wstringToString(text(nameOffset));
  } catch (const std::range_error&) {
    image.name.clear();
  }
  image.width = static_cast<std::int32_t>(detail::loadU32(&m_bytes[widthOffset]));
  image.height = static_cast<std::int32_t>(detail::loadU32(&m_bytes[heightOffset]));
  image.depth = static_cast<std::int32_t>(detail::loadU32(&m_bytes[depthOffset]));
  image.bitsPerPixel = static_cast<std::int32_t>(detail::loadU32(&m_bytes[bitsPerPixelOffset]));
  image.channelCount = static_cast<std::int32_t>(detail::loadU32(&m_bytes[channelCountOffset]));
  // Takes only the first byte of the four-byte field, the lowest in little-endian order: 02 01 00
  // 00 reads as 2.
  image.imageDataType = static_cast<quillo::cg::ImageDataType>(m_bytes[imageDataTypeOffset]);
  image.colorSpace = static_cast<quillo::cg::ColorSpace>(detail::loadI32(&m_bytes[colorSpaceOffset]));
  image.gamma = detail::loadF32(&m_bytes[gammaOffset]);
  // Tests a single bit and ignores the others: flags of 3 give true, flags of 1 give false.
  image.isRgbInversed = (detail::loadU32(&m_bytes[flagsOffset]) & rgbInversedFlag) != 0;
}

std::uint32_t ImageStreamHeader::getDataSize() const { return detail::loadU32(&m_bytes[dataSizeOffset]); }
std::uint64_t ImageStreamHeader::getHeaderHash() const { return detail::loadU64(&m_bytes[headerHashOffset]); }

}  // namespace pryden::shared
