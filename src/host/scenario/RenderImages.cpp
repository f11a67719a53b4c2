#include "host/scenario/RenderImages.h"

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace kvhost {
namespace {

// A dot before the last slash belongs to a folder: "out.d/image" has its dot at 3 and its slash at
// 5, so there is no suffix.
std::string lowerSuffix(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  std::string suffix = path.substr(dot);
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  return suffix;
}

// Clamps to 0 .. 1, scales and rounds to the nearest step, so 0.5 at scale 255 is 127.5 and
// becomes 128. NaN is made 0 first, because clamp would let it through to lround.
template <typename Integer>
std::vector<Integer> quantised(const VPBuffer& buffer, float scale) {
  const Int32 channels = buffer.channels();
  // The cast comes first so that the product is computed in size_t rather than Int32.
  std::vector<Integer> out(static_cast<size_t>(buffer.GetBw()) * buffer.GetBh() * channels);
  size_t at = 0;
  for (Int32 y = 0; y < buffer.GetBh(); ++y) {
    for (Int32 x = 0; x < buffer.GetBw(); ++x) {
      for (const Float32 v : buffer.pixel(x, y)) {
        const float clamped = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        out[at++] = static_cast<Integer>(std::lround(clamped * scale));
      }
    }
  }
  return out;
}

}  // namespace

bool isRenderImagePath(const std::string& path) {
  const std::string suffix = lowerSuffix(path);
  return suffix == ".png" || suffix == ".exr";
}

bool writeRenderBuffer(const VPBuffer& buffer, const std::string& path, std::string& error) {
  const std::string suffix = lowerSuffix(path);
  if (suffix != ".png" && suffix != ".exr") {
    error = path + " is neither a .png nor an .exr file";
    return false;
  }
  const Int32 w = buffer.GetBw();
  const Int32 h = buffer.GetBh();
  const Int32 channels = buffer.channels();
  if (w < 1 || h < 1) {
    error = "the buffer has no pixels";
    return false;
  }
  auto out = OIIO::ImageOutput::create(path);
  if (!out) {
    error = "no image writer for " + path + ": " + OIIO::geterror();
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint16_t> words;
  std::vector<float> floats;
  OIIO::TypeDesc type;
  const void* pixels = nullptr;
  if (suffix == ".exr") {
    type = OIIO::TypeDesc::FLOAT;
    floats.reserve(static_cast<size_t>(w) * h * channels);
    for (Int32 y = 0; y < h; ++y) {
      for (Int32 x = 0; x < w; ++x) {
        for (const Float32 v : buffer.pixel(x, y)) floats.push_back(v);
      }
    }
    pixels = floats.data();
  } else if (buffer.GetBt() == 8) {
    type = OIIO::TypeDesc::UINT8;
    bytes = quantised<std::uint8_t>(buffer, 255.0f);
    pixels = bytes.data();
  } else {
    type = OIIO::TypeDesc::UINT16;
    words = quantised<std::uint16_t>(buffer, 65535.0f);
    pixels = words.data();
  }
  OIIO::ImageSpec spec(w, h, channels, type);
  if (channels == 4) spec.alpha_channel = 3;
  if (!out->open(path, spec)) {
    error = "cannot be opened for writing: " + out->geterror();
    return false;
  }
  // Either step may fail after the file was created, so the partial file is removed.
  if (!out->write_image(type, pixels) || !out->close()) {
    error = "cannot be written: " + out->geterror();
    std::remove(path.c_str());
    return false;
  }
  return true;
}

// The returned buffer pointers are borrowed from run and must not be used after it is gone. For
// "a.png" and two frames, the RGBA buffer of frame 7 goes to "a.0007.png".
std::vector<RenderImageFile> renderImageFiles(const RenderRun& run, const std::string& path) {
  const auto dot = path.find_last_of('.');
  const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
  const std::string suffix = dot == std::string::npos ? std::string() : path.substr(dot);
  // Counts the frames without a render too, although those yield no files.
  const bool numbered = run.frames.size() > 1;
  std::vector<RenderImageFile> files;
  for (const auto& [frame, render] : run.frames) {
    if (!render) continue;
    char number[16] = {};
    std::snprintf(number, sizeof number, ".%04d", static_cast<int>(frame));
    const std::string base = numbered ? stem + number : stem;
    for (const RenderObject::Entry& entry : render->buffers()) {
      if (!entry.buffer) continue;
      const bool image = entry.type == kVPBufferRgba && entry.id == 0;
      files.push_back({frame, entry.buffer.get(),
                       image ? base + suffix
                             : base + "." + std::to_string(entry.type) + "-" + std::to_string(entry.id) + suffix});
    }
  }
  return files;
}

}  // namespace kvhost
