/*
 * Stores a raster of tightly packed pixels in one colour mode, with a colour profile and a list of
 * owned channel bitmaps. Both forms of Init and initWithColorMode go through allocate, which
 * empties the bitmap before it builds the new raster. Pixel access checks the layout and the
 * bounds first, then finds the bytes with offsetOf and leaves the format work to the detail
 * conversion functions. Alpha has two homes: a mode with alpha keeps it inside the pixels and has
 * an empty placeholder as channel 0, while added channels own a raster. There is no locking here
 * except for the atomic allocation switch.
 */
#include "host/draw/BaseBitmap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "host/draw/ColorProfileConvert.h"
#include "host/draw/detail/BitmapScaling.h"
#include "host/draw/detail/PixelConversion.h"
#include "host/services/ContentBrowser.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// Only Alloc reads this switch, so GetClone obeys it too, while channels are created directly and
// are not affected.
std::atomic<bool> g_allocationRefused{false};

// The limit itself still passes: 32768 x 32768 pixels of 4 bytes are exactly 4 GiB and are
// accepted, one more row is not.
constexpr UInt64 kLargestRaster = UInt64{4} << 30;

// Answers 0 for a depth that has no mode, which Init turns into a parameter error.
Int32 modeOfDepth(Int32 depth) {
  switch (depth) {
    case 8: return kColorModeGray;
    case 16: return kColorModeGrayW;
    case 24: return kColorModeRGB;
    case 32: return kColorModeARGB;
    case 48: return kColorModeRGBW;
    case 64: return kColorModeARGBW;
    case 96: return kColorModeRGBF;
    case 128: return kColorModeARGBF;
    default: return 0;
  }
}

// Needs 1 to 4 channels, since the count indexes the table; Init checks that first. The additions
// rely on the host's numbering, where the 16-bit variant of a mode lies 16 above the 8-bit one and
// the float variant 32 above. Three channels of 16 bits therefore give kColorModeRGB + 16.
Int32 modeOfFile(const ImageFilePixels& image) {
  static constexpr Int32 base[] = {kColorModeGray, kColorModeAGray, kColorModeRGB, kColorModeARGB};
  const Int32 mode = base[image.channels - 1];
  if (image.isFloat) {
    return mode + 32;
  }
  return image.bitsPerChannel == 16 ? mode + 16 : mode;
}

bool isGrey(Int32 mode) {
  ColorModeLayout layout;
  return GetColorModeLayout(mode, layout) && layout.model == ColorModel::Single;
}

bool carriesSrgbCurve(ColorProfileKind kind) { return kind == ColorProfileKind::SRGB || kind == ColorProfileKind::SGray; }

ColorModeLayout layoutOf(Int32 mode) {
  ColorModeLayout layout;
  GetColorModeLayout(mode, layout);
  return layout;
}

// GetPixel and SetPixel convert through this layout, whose three bytes match their local rgb
// arrays.
const ColorModeLayout kByteRgb = layoutOf(kColorModeRGB);

UChar clampByte(Int32 value) { return static_cast<UChar>(std::clamp(value, 0, 255)); }

}  // namespace

// The caller owns the result, which has no size and no layout until an Init succeeds. Null means
// refused or out of memory.
BaseBitmap* BaseBitmap::Alloc() {
  if (g_allocationRefused) {
    LOG(WARNING) << "[Host] BaseBitmap::Alloc: the host cannot allocate a bitmap";
    return nullptr;
  }
  return new (std::nothrow) BaseBitmap();
}

// Takes the pointer by reference so that the caller's variable ends up null; a null pointer is
// fine, because deleting it does nothing.
void BaseBitmap::Free(BaseBitmap*& bitmap) {
  delete bitmap;
  bitmap = nullptr;
}

void BaseBitmap::setAllocationRefused(bool refused) { g_allocationRefused = refused; }

// Destroys the channel bitmaps as well, so pointers obtained earlier from AddChannel,
// GetInternalChannel or GetChannelNum dangle after this.
void BaseBitmap::makeEmpty() {
  m_width = 0;
  m_height = 0;
  m_mode = 0;
  m_layout.reset();
  m_profile.reset();
  m_pixels.reset();
  m_pixelBytes = 0;
  m_channels.clear();
}

// Size, mode and layout are set only after the memory is there, so a failure leaves the bitmap
// empty. A mode without a known layout still succeeds: it keeps its size and mode but has no
// pixels, and the pixel methods then refuse because m_layout is unset. A width or height of 0 also
// succeeds, without a buffer.
Int32 BaseBitmap::allocate(Int32 width, Int32 height, Int32 mode) {
  makeEmpty();
  if (width < 0 || height < 0) {
    return kImageResultParameterError;
  }
  ColorModeLayout layout;
  if (GetColorModeLayout(mode, layout)) {
    const UInt64 bytes = static_cast<UInt64>(width) * static_cast<UInt64>(height) *
                         static_cast<UInt64>(layout.bytesPerPixel());
    if (bytes > kLargestRaster) {
      return kImageResultOutOfMemory;
    }
    if (bytes > 0) {
      // The trailing parentheses zero the buffer, so a new raster starts with all bytes 0.
      m_pixels.reset(new (std::nothrow) UChar[bytes]());
      if (!m_pixels) {
        return kImageResultOutOfMemory;
      }
    }
    m_pixelBytes = static_cast<std::size_t>(bytes);
    m_layout = layout;
    m_profile = isGrey(mode) ? ColorProfile::GetDefaultSGray() : ColorProfile::GetDefaultSRGB();
    if (layout.hasAlpha) {
      // This placeholder has no raster of its own. It gives callers a channel pointer to pass
      // around, and GetAlphaPixel and SetAlphaPixel redirect it to the alpha inside the pixels.
      m_channels.push_back(std::unique_ptr<BaseBitmap>(new BaseBitmap()));
    }
  }
  m_width = width;
  m_height = height;
  m_mode = mode;
  return kImageResultOk;
}

Int32 BaseBitmap::Init(Int32 width, Int32 height, Int32 depth) {
  const Int32 mode = modeOfDepth(depth);
  if (mode == 0) {
    makeEmpty();
    return kImageResultParameterError;
  }
  return allocate(width, height, mode);
}

Int32 BaseBitmap::initWithColorMode(Int32 width, Int32 height, Int32 mode) { return allocate(width, height, mode); }

// Runs the checks from cheapest to dearest, each with its own result code. Every failure goes
// through the lambda, which logs the reason and empties the bitmap again, so no half-loaded image
// remains. m_sourceFile is set only on success.
Int32 BaseBitmap::Init(const Filename& name, Int32 frame) {
  makeEmpty();
  std::string path = name.GetString().utf8();
  const auto fail = [&](Int32 code, const char* reason) {
    LOG(WARNING) << "[Host] BaseBitmap::Init " << path << ": " << reason << " (" << code << ")";
    makeEmpty();
    return code;
  };
  // A forced kImageResultOk does not skip the load; the file still has to pass everything below.
  if (const auto forced = ImageFiles::forcedResult(name); forced && *forced != kImageResultOk) {
    return fail(*forced, "the test host forced this result");
  }
  // Frames -1 and 0 both reach the single image; frame 1 is already an error.
  if (frame < -1 || frame > 0) {
    return fail(kImageResultParameterError, "these files hold one frame");
  }
  if (name.IsEmpty()) {
    return fail(kImageResultNoSuchFile, "no file name");
  }
  if (name.IsBrowserUrl()) {
    const auto item = ContentBrowser::FindItem(BrowserPath(name));
    if (!item) {
      return fail(kImageResultNoSuchFile, "no such item in the content browser");
    }
    // Only the path for reading changes; m_sourceFile later keeps the browser name that was asked
    // for.
    path = item->localFile();
  }
  // The error_code overload reports a failing lookup through the status instead of throwing.
  std::error_code code;
  const auto status = std::filesystem::status(path, code);
  if (!std::filesystem::exists(status)) {
    return fail(kImageResultNoSuchFile, "no such file");
  }
  // The temporary stream tests that the file really opens for reading and closes it again at once.
  if (!std::filesystem::is_regular_file(status) || !std::ifstream(path, std::ios::binary)) {
    return fail(kImageResultFileError, "no file that can be read");
  }
  if (ImageFiles::recognise(path).empty()) {
    return fail(kImageResultWrongType, "no image file of a type the host loads");
  }
  const auto reader = ImageFiles::reader();
  if (!reader) {
    return fail(kImageResultUnknown, "no image reader is installed");
  }
  ImageFilePixels image;
  const Int32 result = reader->read(path, image);
  if (result != kImageResultOk) {
    return fail(result, "the image does not load");
  }
  // Integer samples must have 8 or 16 bits and float samples 32, so a 16-bit float image is
  // refused.
  const bool depthKnown = (image.bitsPerChannel == 8 || image.bitsPerChannel == 16) ? !image.isFloat
                                                                                      : image.bitsPerChannel == 32 && image.isFloat;
  // Must come before modeOfFile, which indexes its table with channels - 1.
  if (image.width <= 0 || image.height <= 0 || image.channels < 1 || image.channels > 4 || !depthKnown) {
    return fail(kImageResultFileStructure, "the reader gave an image of no layout this host has");
  }
  const Int32 allocated = allocate(image.width, image.height, modeOfFile(image));
  if (allocated != kImageResultOk) {
    return fail(allocated, "the pixels do not fit");
  }
  // The copy below takes m_pixelBytes from the reader's buffer, so the sizes must agree exactly. A
  // 10 x 10 image in 8-bit RGB has to bring 300 bytes, with no padding between rows.
  if (image.pixels.size() != m_pixelBytes) {
    return fail(kImageResultFileStructure, "the reader gave fewer or more pixels than the size");
  }
  std::memcpy(m_pixels.get(), image.pixels.data(), m_pixelBytes);
  const bool grey = image.channels <= 2;
  // Replaces the default profile that allocate chose from the mode alone, as only the reader knows
  // whether the samples are linear.
  if (image.isLinear) {
    m_profile = grey ? ColorProfile::GetDefaultLinearGray() : ColorProfile::GetDefaultLinearRGB();
  } else {
    m_profile = grey ? ColorProfile::GetDefaultSGray() : ColorProfile::GetDefaultSRGB();
  }
  m_sourceFile = name;
  return kImageResultOk;
}

Int32 BaseBitmap::GetBitsPerPixel() const { return m_layout ? m_layout->bitsPerPixel() : 0; }

// Only relabels the raster; the pixel values are not converted.
Bool BaseBitmap::SetColorProfile(const ColorProfile& profile) {
  if (!m_layout) {
    return false;
  }
  m_profile = profile;
  return true;
}

// The caller must have checked the layout and the bounds. Rows follow each other without padding:
// at width 100 and 3 bytes per pixel, (5, 2) is pixel 205 and starts at byte 615.
std::size_t BaseBitmap::offsetOf(Int32 x, Int32 y) const {
  const auto index = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
  return index * static_cast<std::size_t>(m_layout->bytesPerPixel());
}

// Reads one run within a single row. All checks come before the first write, so a refused call
// leaves the buffer untouched. The test x > m_width - count avoids the overflow that x + count
// could have, and lets x equal the width when count is 0. An increment larger than the destination
// pixel spaces the results apart.
Bool BaseBitmap::GetPixelCnt(Int32 x, Int32 y, Int32 count, UChar* buffer, Int32 increment, Int32 destinationMode,
                             Int32 /*flags*/, const ColorProfileConvert* conversion) const {
  ColorModeLayout destination;
  if (buffer == nullptr || count < 0 || !m_layout || !GetColorModeLayout(destinationMode, destination) ||
      x < 0 || y < 0 || y >= m_height || x > m_width - count || increment < destination.bytesPerPixel() ||
      !detail::canConvert(*m_layout, destination)) {
    return false;
  }
  detail::PixelTransform transform;
  if (conversion != nullptr) {
    // A conversion is tied to the mode pair it was prepared for, so any other pair is refused
    // rather than converted wrongly.
    if (!conversion->isPrepared() || conversion->sourceMode() != m_mode ||
        conversion->destinationMode() != destinationMode) {
      LOG(WARNING) << "[Host] BaseBitmap::GetPixelCnt: the conversion is not prepared from mode " << m_mode
                   << " to mode " << destinationMode;
      return false;
    }
    // Each side is judged by itself: from an sRGB source to a linear destination the curve is
    // decoded but not encoded again.
    transform.decodeSrgb = carriesSrgbCurve(conversion->sourceKind());
    transform.encodeSrgb = carriesSrgbCurve(conversion->destinationKind());
    transform.bgr = conversion->isBgr();
  }
  for (Int32 i = 0; i < count; ++i) {
    detail::convertPixel(*m_layout, m_pixels.get() + offsetOf(x + i, y), destination, buffer + static_cast<Int>(i) * increment,
                         conversion != nullptr ? &transform : nullptr);
  }
  return true;
}

// The counterpart of GetPixelCnt with the same range rules, but without a profile conversion:
// values are taken as already being in this bitmap's profile.
Bool BaseBitmap::SetPixelCnt(Int32 x, Int32 y, Int32 count, const UChar* buffer, Int32 increment, Int32 sourceMode,
                             Int32 /*flags*/) {
  ColorModeLayout source;
  if (buffer == nullptr || count < 0 || !m_layout || !GetColorModeLayout(sourceMode, source) || x < 0 || y < 0 ||
      y >= m_height || x > m_width - count || increment < source.bytesPerPixel() ||
      !detail::canConvert(source, *m_layout)) {
    return false;
  }
  for (Int32 i = 0; i < count; ++i) {
    detail::convertPixel(source, buffer + static_cast<Int>(i) * increment, *m_layout,
                         m_pixels.get() + offsetOf(x + i, y), nullptr);
  }
  return true;
}

// When it refuses, rgba keeps what the caller put there; SetPixel relies on this for its default
// alpha of 1.
bool BaseBitmap::readFloatPixel(Int32 x, Int32 y, Float (&rgba)[4]) const {
  if (!m_layout || x < 0 || y < 0 || x >= m_width || y >= m_height || m_layout->model == ColorModel::CMYK) {
    return false;
  }
  detail::decodeRgba(*m_layout, m_pixels.get() + offsetOf(x, y), rgba);
  return true;
}

bool BaseBitmap::writeFloatPixel(Int32 x, Int32 y, const Float (&rgba)[4]) {
  if (!m_layout || x < 0 || y < 0 || x >= m_width || y >= m_height || m_layout->model == ColorModel::CMYK) {
    return false;
  }
  detail::encodeRgba(rgba, *m_layout, m_pixels.get() + offsetOf(x, y));
  return true;
}

// A position outside the bitmap or a mode that does not convert gives black. Null outputs are
// skipped, and the values stay within 0 to 255 although the outputs have 16 bits.
void BaseBitmap::GetPixel(Int32 x, Int32 y, UInt16* r, UInt16* g, UInt16* b) const {
  UChar rgb[3] = {0, 0, 0};
  if (m_layout && x >= 0 && y >= 0 && x < m_width && y < m_height && detail::canConvert(*m_layout, kByteRgb)) {
    detail::convertPixel(*m_layout, m_pixels.get() + offsetOf(x, y), kByteRgb, rgb, nullptr);
  }
  for (auto [out, value] : {std::pair{r, rgb[0]}, std::pair{g, rgb[1]}, std::pair{b, rgb[2]}}) {
    if (out != nullptr) {
      *out = value;
    }
  }
}

Bool BaseBitmap::SetPixel(Int32 x, Int32 y, Int32 r, Int32 g, Int32 b) {
  if (!m_layout || x < 0 || y < 0 || x >= m_width || y >= m_height || !detail::canConvert(kByteRgb, *m_layout)) {
    return false;
  }
  UChar* pixel = m_pixels.get() + offsetOf(x, y);
  Float kept[4] = {0.0, 0.0, 0.0, 1.0};
  // Has to happen before the conversion below overwrites the pixel, or the old alpha would be
  // lost.
  readFloatPixel(x, y, kept);
  const UChar rgb[3] = {clampByte(r), clampByte(g), clampByte(b)};
  detail::convertPixel(kByteRgb, rgb, *m_layout, pixel, nullptr);
  if (m_layout->hasAlpha) {
    // The mode's alpha is no colour: put back what the pixel had.
    Float now[4];
    readFloatPixel(x, y, now);
    now[3] = kept[3];
    writeFloatPixel(x, y, now);
  }
  return true;
}

// Inside the bounds a refusal depends only on the mode, so the first pixel decides whether
// anything is written. Alpha survives, as in SetPixel.
void BaseBitmap::Clear(Int32 r, Int32 g, Int32 b) {
  for (Int32 y = 0; y < m_height; ++y) {
    for (Int32 x = 0; x < m_width; ++x) {
      if (!SetPixel(x, y, r, g, b)) {
        return;
      }
    }
  }
}

// Compares addresses only, so a null or foreign pointer gives -1 without being dereferenced.
Int32 BaseBitmap::channelIndex(const BaseBitmap* channel) const {
  for (std::size_t i = 0; i < m_channels.size(); ++i) {
    if (channel != nullptr && m_channels[i].get() == channel) {
      return static_cast<Int32>(i);
    }
  }
  return -1;
}

// The bitmap owns the channel it returns. An internal request reuses channel 0 if there is one,
// which for a mode with alpha is the placeholder; otherwise a new channel of the same size is
// appended.
BaseBitmap* BaseBitmap::AddChannel(Bool internal, Bool /*straight*/) {
  if (!m_layout) {
    return nullptr;
  }
  if (internal && !m_channels.empty()) {
    return m_channels.front().get();
  }
  std::unique_ptr<BaseBitmap> channel(new (std::nothrow) BaseBitmap());
  if (!channel || channel->allocate(m_width, m_height, kColorModeAlpha) != kImageResultOk) {
    LOG(WARNING) << "[Host] BaseBitmap::AddChannel: no memory for a " << m_width << " x " << m_height << " channel";
    return nullptr;
  }
  m_channels.push_back(std::move(channel));
  return m_channels.back().get();
}

BaseBitmap* BaseBitmap::GetInternalChannel() const { return m_channels.empty() ? nullptr : m_channels.front().get(); }

Int32 BaseBitmap::GetChannelCount() const { return static_cast<Int32>(m_channels.size()); }

BaseBitmap* BaseBitmap::GetChannelNum(Int32 index) const {
  return index >= 0 && index < GetChannelCount() ? m_channels[static_cast<std::size_t>(index)].get() : nullptr;
}

Int32 BaseBitmap::GetAlphaPixel(const BaseBitmap* channel, Int32 x, Int32 y) const {
  const Int32 index = channelIndex(channel);
  if (index < 0 || x < 0 || y < 0 || x >= m_width || y >= m_height) {
    return 0;
  }
  // Channel 0 of such a mode has no raster, so the value comes from the pixel and is rounded to a
  // byte: 0.5 becomes 127.5 and then 128.
  if (index == 0 && hasModeAlpha()) {
    Float rgba[4];
    readFloatPixel(x, y, rgba);
    return static_cast<Int32>(std::lround(std::clamp(rgba[3], 0.0, 1.0) * 255.0));
  }
  return channel->m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

// Values are clamped before they are stored, so 300 is written as 255, or as 1.0 in the alpha of
// the mode.
Bool BaseBitmap::SetAlphaPixel(BaseBitmap* channel, Int32 x, Int32 y, Int32 value) {
  const Int32 index = channelIndex(channel);
  if (index < 0 || x < 0 || y < 0 || x >= m_width || y >= m_height) {
    return false;
  }
  if (index == 0 && hasModeAlpha()) {
    Float rgba[4];
    readFloatPixel(x, y, rgba);
    rgba[3] = clampByte(value) / 255.0;
    return writeFloatPixel(x, y, rgba);
  }
  channel->m_pixels[static_cast<std::size_t>(y) * m_width + x] = clampByte(value);
  return true;
}

void BaseBitmap::ScaleIt(BaseBitmap* destination, Int32 intensity, Bool sample, Bool proportional) const {
  if (destination == nullptr || destination->m_width <= 0 || destination->m_height <= 0 || m_width <= 0 ||
      m_height <= 0) {
    return;
  }
  detail::PixelRect to{0, 0, destination->m_width, destination->m_height};
  if (proportional) {
    // The smaller ratio makes the whole image fit: 200 x 100 into 50 x 50 gives 0.25 and a target
    // of 50 x 25 at the top left corner. The clamp keeps thin images visible: 1000 x 1 into 10 x
    // 10 would round down to height 0 and gets 1.
    const Float factor = std::min(static_cast<Float>(to.width) / m_width, static_cast<Float>(to.height) / m_height);
    to.width = std::clamp(static_cast<Int32>(std::floor(m_width * factor)), 1, to.width);
    to.height = std::clamp(static_cast<Int32>(std::floor(m_height * factor)), 1, to.height);
  }
  if (!detail::scaleRect(*this, {0, 0, m_width, m_height}, *destination, to, intensity, sample)) {
    LOG(WARNING) << "[Host] BaseBitmap::ScaleIt: mode " << m_mode << " does not scale into mode " << destination->m_mode;
  }
}

// Both corners belong to the rectangle, so columns 0 to 9 are 10 wide, hence the + 1 below, and
// equal corners mean one pixel.
Bool BaseBitmap::ScaleRect(BaseBitmap* destination, Int32 sx1, Int32 sy1, Int32 sx2, Int32 sy2, Int32 dx1, Int32 dy1,
                           Int32 dx2, Int32 dy2) const {
  const auto inside = [](const BaseBitmap& bitmap, Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
    return x1 >= 0 && y1 >= 0 && x1 <= x2 && y1 <= y2 && x2 < bitmap.m_width && y2 < bitmap.m_height;
  };
  if (destination == nullptr || !inside(*this, sx1, sy1, sx2, sy2) || !inside(*destination, dx1, dy1, dx2, dy2)) {
    LOG(WARNING) << "[Host] BaseBitmap::ScaleRect: the rectangle (" << sx1 << ", " << sy1 << ", " << sx2 << ", " << sy2
                 << ") or (" << dx1 << ", " << dy1 << ", " << dx2 << ", " << dy2 << ") is not inside its bitmap";
    return false;
  }
  return detail::scaleRect(*this, {sx1, sy1, sx2 - sx1 + 1, sy2 - sy1 + 1}, *destination,
                           {dx1, dy1, dx2 - dx1 + 1, dy2 - dy1 + 1}, 256, true);
}

// A deep copy that recurses into the channels; placeholders have no bytes and stay empty. The
// destination is emptied first, so it must not be this bitmap.
void BaseBitmap::copyInto(BaseBitmap& destination) const {
  destination.makeEmpty();
  destination.m_width = m_width;
  destination.m_height = m_height;
  destination.m_mode = m_mode;
  destination.m_layout = m_layout;
  destination.m_profile = m_profile;
  destination.m_pixelBytes = m_pixelBytes;
  if (m_pixelBytes > 0) {
    destination.m_pixels.reset(new UChar[m_pixelBytes]);
    std::memcpy(destination.m_pixels.get(), m_pixels.get(), m_pixelBytes);
  }
  destination.m_sourceFile = m_sourceFile;
  for (const auto& channel : m_channels) {
    auto copy = std::unique_ptr<BaseBitmap>(new BaseBitmap());
    channel->copyInto(*copy);
    destination.m_channels.push_back(std::move(copy));
  }
}

BaseBitmap* BaseBitmap::GetClone() const {
  BaseBitmap* clone = Alloc();
  if (clone != nullptr) {
    copyInto(*clone);
  }
  return clone;
}

Bool BaseBitmap::CopyTo(BaseBitmap* destination) const {
  if (destination == nullptr) {
    return false;
  }
  // Copying onto itself would empty the source before it is read, so that case succeeds without
  // doing anything.
  if (destination != this) {
    copyInto(*destination);
  }
  return true;
}

}  // namespace kvhost
