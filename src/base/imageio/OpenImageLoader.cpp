/*
 * Moves pixels between image files, memory and the engine's Image through OpenImageIO. Loading
 * reads a file by way of the shared cache, describes it in a header and copies the pixels into the
 * caller's image. Gamma and profile decoding work on images already in memory: their metrics are
 * first checked against the bytes held, then the buffers are wrapped without a copy. Saving to a
 * file and encoding to memory differ only in the output they set up, and share one routine for
 * channel order, flipping and writing. Failures are reported by return value and mostly logged
 * here, with OpenImageIO's own error text where there is one.
 */
#include "base/imageio/OpenImageLoader.h"

#include <cmath>
#include <numeric>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>
#include <OpenImageIO/imagecache.h>
#include <OpenImageIO/imageio.h>

#include "base/data/Profiler.h"
#include "logging/Log.h"

namespace quillo::imageio {

namespace {

using cg::ColorSpace;
using cg::Image;
using cg::ImageDataType;

// About the spacing of doubles at 1.0. The gammas compared with it are floats, whose nearest
// neighbours of 1 are some 6e-8 away, so in effect only exactly 1.0f passes.
constexpr double gammaTolerance = 2.220446e-16;
constexpr const char* category = "OpenImageIO";

data::TimelineLogger& profilerLog() {
  return data::Profiler::instance().getDefaultTimelineLogger();
}

// OpenImageIO keeps a per-thread error text; take it so it does not pile up.
std::string takeGlobalError() {
  return OIIO::geterror();
}

// Keeps the sample width and whether it is integer or floating, but not the sign: UINT8 and INT8
// both become Int8. pixelTypeOf goes the other way and takes integer samples as unsigned.
ImageDataType dataTypeOf(OIIO::TypeDesc type) {
  switch (type.basetype) {
    case OIIO::TypeDesc::UINT8:
    case OIIO::TypeDesc::INT8: return ImageDataType::Int8;
    case OIIO::TypeDesc::UINT16:
    case OIIO::TypeDesc::INT16: return ImageDataType::Int16;
    case OIIO::TypeDesc::UINT32:
    case OIIO::TypeDesc::INT32: return ImageDataType::Int32;
    case OIIO::TypeDesc::UINT64:
    case OIIO::TypeDesc::INT64: return ImageDataType::Int64;
    case OIIO::TypeDesc::HALF: return ImageDataType::Half;
    case OIIO::TypeDesc::FLOAT: return ImageDataType::Float;
    case OIIO::TypeDesc::DOUBLE: return ImageDataType::Double;
    default: return ImageDataType::Unknown;
  }
}

// The pixel type an image description stands for. 16 bits of half floats (and 64 of doubles) are
// read as what they are, not as integers.
OIIO::TypeDesc pixelTypeOf(const Image& image) {
  // The channel count is tested first because the remainder would otherwise divide by zero. 24
  // bits over 3 channels pass as 8 each; 32 bits over 3 leave a remainder of 2 and give UNKNOWN,
  // which wrappableSpec turns into a refusal.
  if (image.channelCount <= 0 || image.bitsPerPixel % image.channelCount != 0) {
    return OIIO::TypeDesc::UNKNOWN;
  }
  const bool isFloat = image.imageDataType == ImageDataType::Half || image.imageDataType == ImageDataType::Float ||
                       image.imageDataType == ImageDataType::Double;
  // The width alone is ambiguous, so the data type settles it: 64 bits over 4 channels are 16
  // each, HALF for half floats and UINT16 otherwise. 64-bit integer samples have no case of their
  // own and come out as UNKNOWN.
  switch (image.bitsPerPixel / image.channelCount) {
    case 8: return OIIO::TypeDesc::UINT8;
    case 16: return image.imageDataType == ImageDataType::Half ? OIIO::TypeDesc::HALF : OIIO::TypeDesc::UINT16;
    case 32: return isFloat ? OIIO::TypeDesc::FLOAT : OIIO::TypeDesc::UINT32;
    case 64: return image.imageDataType == ImageDataType::Double ? OIIO::TypeDesc::DOUBLE : OIIO::TypeDesc::UNKNOWN;
    default: return OIIO::TypeDesc::UNKNOWN;
  }
}

// The OpenImageIO description of the pixels `image` holds, when they are there and as large as the
// metrics say (images from the network are not trusted to agree with themselves).
std::optional<OIIO::ImageSpec> wrappableSpec(const Image& image, const Image& description, const char* operation) {
  // Layout comes from the description, bytes from the image. The two may be different objects, as
  // in applyGamma, so neither can vouch for the other.
  const OIIO::TypeDesc type = pixelTypeOf(description);
  if (type == OIIO::TypeDesc::UNKNOWN || description.width <= 0 || description.height <= 0) {
    LOG(WARNING) << "[OpenImageLoader] " << operation << ": unsupported pixel layout of image " << description.name
                 << ": " << description.width << "x" << description.height << " x " << description.bitsPerPixel
                 << " x " << description.channelCount;
    return std::nullopt;
  }
  OIIO::ImageSpec spec(description.width, description.height, description.channelCount, type);
  // A depth of 0 or 1 both mean a flat image. It has to be set before image_bytes() is asked,
  // since the depth multiplies the size.
  spec.depth = spec.full_depth = description.depth > 1 ? description.depth : 1;
  // ImageBuf gets a bare pointer and cannot tell how long the memory is, so the length is compared
  // here. A 4x2 image of three 8-bit channels needs 24 bytes; a larger buffer is accepted, a
  // smaller one would be read past its end.
  const auto needed = static_cast<std::uint64_t>(spec.image_bytes());
  if (!image.hasData() || image.dataSize() < needed) {
    LOG(WARNING) << "[OpenImageLoader] " << operation << ": image " << description.name << " holds "
                 << image.dataSize() << " bytes of pixels, " << needed << " needed";
    return std::nullopt;
  }
  return spec;
}

// Either sign is enough: a gamma of 1 or a linear name. Callers pass 0 for a gamma the file does
// not state, and that does not count as linear.
bool isLinear(const std::string& colorSpace, float gamma) {
  return std::fabs(static_cast<double>(gamma) - 1.0) <= gammaTolerance || colorSpace == "linear" ||
         colorSpace == "Linear";
}

// Expects a writer that is created but not yet open, and closes it again once it was opened. A
// null proxy means the writer goes to the file named by target; otherwise the bytes go to the
// proxy.
bool writePixels(OIIO::ImageOutput& out, const std::string& target, OIIO::Filesystem::IOProxy* proxy,
                 const void* pixels, int width, int height, int channelCount, bool isFloat, bool swapRedBlue,
                 bool flip) {
  if (pixels == nullptr || width <= 0 || height <= 0 || channelCount <= 0) {
    LOG(WARNING) << "[OpenImageLoader] Could not save image " << target << ": no pixels of " << width << "x"
                 << height << " x " << channelCount;
    return false;
  }
  const OIIO::TypeDesc type = isFloat ? OIIO::TypeDesc::FLOAT : OIIO::TypeDesc::UINT8;
  // Only the step from four channels to three is made. The writer is opened with this count while
  // the caller's buffer keeps channelCount, so the two must be brought together before
  // write_image.
  const int fileChannels = (channelCount == 4 && !out.supports("alpha")) ? 3 : channelCount;
  // The proxy has to be attached before open, because open is where the writer starts its output.
  if (proxy != nullptr && (!out.supports("ioproxy") || !out.set_ioproxy(proxy))) {
    LOG(WARNING) << "[OpenImageLoader] Could not save image " << target << ": the format cannot write to memory";
    return false;
  }
  if (!out.open(target, OIIO::ImageSpec(width, height, fileChannels, type))) {
    LOG(WARNING) << "[OpenImageLoader] Could not open image " << target << " for writing: " << out.geterror();
    return false;
  }

  // The caller's pixels are only read.
  OIIO::ImageBuf current(OIIO::ImageSpec(width, height, channelCount, type), const_cast<void*>(pixels));
  bool ok = true;
  // The order list begins as 0, 1, 2, 3 and becomes 2, 1, 0, 3, so alpha stays in place. Fewer
  // than three channels have no index 2 to exchange. The result goes to a new buffer, which leaves
  // the caller's pixels untouched.
  if (swapRedBlue && channelCount >= 3) {
    std::vector<int> order(static_cast<std::size_t>(channelCount));
    std::iota(order.begin(), order.end(), 0);
    std::swap(order[0], order[2]);
    OIIO::ImageBuf swapped;
    ok = ok && OIIO::ImageBufAlgo::channels(swapped, current, channelCount, order);
    current = std::move(swapped);
  }
  if (ok && flip) {
    OIIO::ImageBuf flipped;
    ok = OIIO::ImageBufAlgo::flip(flipped, current);
    current = std::move(flipped);
  }
  if (ok && fileChannels != channelCount) {
    // The file holds three channels: hand it exactly those, not the four-channel buffer.
    OIIO::ImageBuf colour;
    const int order[] = {0, 1, 2};
    ok = OIIO::ImageBufAlgo::channels(colour, current, fileChannels, order);
    current = std::move(colour);
  }
  if (ok) {
    // Pointer and strides are taken from current, which after the steps above may be a new buffer
    // and no longer the caller's memory.
    ok = out.write_image(type, current.localpixels(), current.pixel_stride(), current.scanline_stride());
  } else {
    // A failed step has still been moved into current, so the error text read here is that step's
    // own.
    LOG(WARNING) << "[OpenImageLoader] Could not prepare pixels of image " << target << ": " << current.geterror();
  }
  // Runs even when preparing the pixels failed, since the output is open by now. A failing close
  // also counts as a failed save, because a format may write its last data there.
  if (!out.close()) {
    ok = false;
  }
  LOG_IF(WARNING, !ok) << "[OpenImageLoader] Could not write image " << target << ": " << out.geterror();
  return ok;
}

// Converts (or, when no conversion is to run, copies) the source pixels into the target.
bool convertPixels(const Image& source, Image& target, const OIIO::ImageSpec& spec, const std::string& from) {
  // Both buffers wrap existing memory with one spec, so the target must already be allocated at
  // least as large as that spec needs. The cast only satisfies the constructor; the source is not
  // written.
  OIIO::ImageBuf in(spec, const_cast<std::uint8_t*>(source.data()));
  OIIO::ImageBuf out(spec, target.data());
  if (from.empty()) {
    return out.copy_pixels(in);
  }
  // The last argument makes OpenImageIO divide colour by alpha before converting and multiply it
  // back afterwards, so that the curve is applied to the plain colour when there is an alpha
  // channel.
  if (!OIIO::ImageBufAlgo::colorconvert(out, in, from, "linear", true)) {
    LOG(WARNING) << "[OpenImageLoader] Could not read pixels from image " << source.name << ": "
                 << out.geterror() << takeGlobalError();
    return false;
  }
  return true;
}

}  // namespace

bool OpenImageLoader::loadImage(const std::string& path, Image& image, int flags, bool invalidateCache) {
  auto loading = profilerLog().beginEntry("loading", category, path);
  // The shared cache must be given back through destroy, not deleted, hence the custom deleter.
  // Giving it back does not tear it down, so cached files survive for the next load.
  std::shared_ptr<OIIO::ImageCache> cache(OIIO::ImageCache::create(true),
                                          [](OIIO::ImageCache* shared) { OIIO::ImageCache::destroy(shared); });
  if (invalidateCache) {
    // Done before the buffer is created, so that it cannot pick up the old entry. The second
    // argument forces the drop even if the file does not look modified.
    cache->invalidate(OIIO::ustring(path), true);
  }
  // Declared after the cache so that it is destroyed first: the buffer uses the cache without
  // owning it.
  OIIO::ImageBuf buffer(path, 0, 0, cache.get());
  // Reads the first subimage at its full-size level; UNKNOWN asks for no conversion of the pixel
  // type.
  if (!buffer.read(0, 0, false, OIIO::TypeDesc::UNKNOWN)) {
    LOG(WARNING) << "[OpenImageLoader] Could not read image " << path << ": " << buffer.geterror()
                 << takeGlobalError();
    return false;
  }
  const OIIO::ImageSpec& spec = buffer.spec();

  Image description;
  description.name = path;
  description.width = spec.width;
  description.height = spec.height;
  description.depth = spec.depth;
  description.channelCount = spec.nchannels;
  // Counts all channels together: three 8-bit channels give 3 * 1 * 8 = 24, four half floats 4 * 2
  // * 8 = 64.
  description.bitsPerPixel = spec.nchannels * static_cast<int>(spec.format.size()) * 8;
  description.imageDataType = dataTypeOf(spec.format);
  description.isNativeLayout = true;
  const std::string colorSpace = spec.get_string_attribute("oiio:ColorSpace", "sRGB");
  // 0 stands for a gamma the file does not state. With neither attribute present the image is
  // therefore marked sRGB.
  const float gamma = spec.get_float_attribute("oiio:Gamma", 0.0f);
  description.colorSpace = isLinear(colorSpace, gamma) ? ColorSpace::Linear : ColorSpace::SRGB;

  const auto byteCount = static_cast<std::uint64_t>(spec.image_bytes());
  description.setDataSize(byteCount);
  if (!image.allocateData(byteCount)) {
    LOG(WARNING) << "[OpenImageLoader] Could not read image " << path << ": no memory for " << byteCount << " bytes";
    return false;
  }
  loading->stop();

  auto blitting = profilerLog().beginEntry("blitting", category, path);
  image.copyHeader(description);  // same size: the new buffer stays
  const auto rowBytes = static_cast<OIIO::stride_t>(spec.scanline_bytes());
  bool copied = false;
  // Starts at the last row and walks backwards. With 4 rows of 12 bytes the first file row lands
  // at offset 36, the next at 24, then 12 and 0. The slice stride is passed outright, because one
  // derived from the negative row stride would be negative too.
  if ((flags & loadFlipVertically) != 0 && spec.height > 0) {
    std::uint8_t* lastRow = image.data() + rowBytes * (spec.height - 1);
    copied = buffer.get_pixels(OIIO::ROI::All(), spec.format, lastRow, OIIO::AutoStride, -rowBytes,
                               rowBytes * spec.height);
  } else {
    copied = buffer.get_pixels(OIIO::ROI::All(), spec.format, image.data());
  }
  // The image already has the new header and buffer at this point, so its contents mean something
  // only after a true result.
  if (!copied) {
    LOG(WARNING) << "[OpenImageLoader] Could not read pixels from image " << path << ": " << buffer.geterror()
                 << takeGlobalError();
    return false;
  }
  blitting->stop();
  LOG(DEBUG) << "Loaded image: src: " << image.name << " [ " << image.width << "x" << image.height << " x "
             << image.bitsPerPixel << " x " << image.channelCount << " ]";
  return true;
}

bool OpenImageLoader::applyGamma(Image& image, const Image& description) {
  if (!image.hasData()) {
    return false;
  }
  const auto spec = wrappableSpec(image, description, "applyGamma");
  if (!spec) {
    return false;
  }
  OIIO::ImageBuf pixels(*spec, image.data());
  // Source and destination are the same buffer. Integer samples are raised as fractions of their
  // range: with gamma 2.2 an 8-bit 128 is about 0.502, becomes about 0.22 and is stored as 56.
  if (!OIIO::ImageBufAlgo::pow(pixels, pixels, description.gamma)) {
    LOG(WARNING) << "[OpenImageLoader] Could not apply gamma " << description.gamma << " to image "
                 << description.name << ": " << pixels.geterror();
    return false;
  }
  return true;
}

std::shared_ptr<Image> OpenImageLoader::decodeWithEmbeddedProfile(const std::shared_ptr<Image>& source) {
  if (!source || source->colorSpace == ColorSpace::Linear) {
    return source;
  }
  // The file is asked only for what it says about its colours; the pixels come from the source.
  std::string colorSpace = "sRGB";
  float gamma = 0.0f;
  // loadImage sets this flag along with the file path as name, so the name can be opened here.
  // Other images keep the defaults above: sRGB with no stated gamma.
  if (source->isNativeLayout) {
    auto input = OIIO::ImageInput::open(source->name);
    if (input) {
      colorSpace = input->spec().get_string_attribute("oiio:ColorSpace", "sRGB");
      gamma = input->spec().get_float_attribute("oiio:Gamma", 0.0f);
    } else {
      LOG(WARNING) << "[OpenImageLoader] Could not open image " << source->name
                   << " to read its colour space; taking it as sRGB: " << takeGlobalError();
    }
  }

  // Matches 24-bit RGB and 32-bit RGBA only. An 8-bit single-channel image or a 16-bit sRGB one
  // goes on to be converted below.
  if (colorSpace == "sRGB" && (source->channelCount == 3 || source->channelCount == 4) &&
      source->bitsPerPixel == source->channelCount * 8) {
    return source;  // 8-bit sRGB colour stays encoded: the GPU decodes it
  }

  const auto spec = wrappableSpec(*source, *source, "decodeWithEmbeddedProfile");
  if (!spec) {
    return source;
  }
  auto decoded = std::make_shared<Image>();
  decoded->copyHeader(*source);
  if (!decoded->allocateData(source->dataSize())) {
    LOG(WARNING) << "[OpenImageLoader] Could not decode image " << source->name << ": no memory";
    return source;
  }
  if (std::fabs(static_cast<double>(gamma) - 1.0) <= gammaTolerance || colorSpace == "Linear") {
    decoded->colorSpace = ColorSpace::Linear;
  } else {
    decoded->colorSpace = ColorSpace::SRGB;
  }

  // An empty name means copy without converting. sRGB is converted whatever the gamma says;
  // another encoding only if its gamma is stated and is not 1, so a name with gamma 0 is copied as
  // it stands.
  std::string from;
  if (colorSpace == "sRGB") {
    from = "sRGB";
  } else if (colorSpace != "linear" && gamma != 0.0f && gamma != 1.0f) {
    from = colorSpace;
  }
  // A finished conversion overrides the colour space chosen above; a plain copy keeps it.
  if (convertPixels(*source, *decoded, *spec, from)) {
    if (!from.empty()) {
      decoded->colorSpace = ColorSpace::Linear;
    }
  } else if (!from.empty()) {
    // Still encoded as before: hand on the source's pixels and say so.
    if (!convertPixels(*source, *decoded, *spec, {})) {
      LOG(WARNING) << "[OpenImageLoader] Could not read pixels from image " << source->name;
    }
    decoded->colorSpace = source->colorSpace;
  } else {
    LOG(WARNING) << "[OpenImageLoader] Could not read pixels from image " << source->name;
  }
  // Set on every path that made a new image, even when the conversion failed, so colorSpace is
  // what tells whether the values are linear.
  decoded->isProfileDecoded = true;
  return decoded;
}

bool OpenImageLoader::saveImage(const std::string& path, const void* pixels, int width, int height,
                                int channelCount, bool isFloat, bool swapRedBlue, bool flip) {
  auto saving = profilerLog().beginEntry("saving", category, path);
  // Picks a writer by the extension; the file itself is first opened in writePixels.
  auto out = OIIO::ImageOutput::create(path);
  if (!out) {
    LOG(WARNING) << "[OpenImageLoader] Could not save image " << path << ": no writer for this file type: "
                 << takeGlobalError();
    return false;
  }
  return writePixels(*out, path, nullptr, pixels, width, height, channelCount, isFloat, swapRedBlue, flip);
}

std::optional<std::vector<std::uint8_t>> encodeImageToMemory(const std::string& extension, const void* pixels,
                                                              int width, int height, int channelCount,
                                                              bool isFloat, bool swapRedBlue, bool flip) {
  // The name only chooses the format: nothing is written under it.
  const std::string target = "memory." + extension;
  auto saving = profilerLog().beginEntry("saving", category, target);
  auto out = OIIO::ImageOutput::create(target);
  if (!out) {
    LOG(WARNING) << "[OpenImageLoader] Could not encode image as " << extension << ": no writer for this file type: "
                 << takeGlobalError();
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  // Holds a reference to bytes and fills it as the writer works. writePixels closes the writer
  // before it reports success, so the vector is complete when returned.
  OIIO::Filesystem::IOVecOutput memory(bytes);
  if (!writePixels(*out, target, &memory, pixels, width, height, channelCount, isFloat, swapRedBlue, flip)) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace quillo::imageio
