#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/values/Filename.h"

namespace kvhost {

// Results of loading an image file into a bitmap (the host's numbers; names ours).
inline constexpr Int32 kImageResultOk = 1;
inline constexpr Int32 kImageResultNoSuchFile = -1;
inline constexpr Int32 kImageResultWrongType = -2;
inline constexpr Int32 kImageResultOutOfMemory = -3;
inline constexpr Int32 kImageResultFileError = -4;
inline constexpr Int32 kImageResultFileStructure = -5;
inline constexpr Int32 kImageResultUnknown = -6;
inline constexpr Int32 kImageResultParameterError = -7;
inline constexpr Int32 kImageResultThreadCancelled = -8;

// The host's text for a load's result (name ours), as it reports why a file did not load:
// 1 "OK", -1 "File not found", -2 "Unknown file format", -3 "Not enough memory", -4 "File error",
// -5 "Damaged file structure", -6 "Unknown error", -7 "Wrong parameter", -8 "Cancelled"; any other
// code "Unknown result " and the code.
String GetImageResultText(Int32 result);

// The pixels of an image file as a reader hands them over: rows top first, tightly packed, the
// channels in the file's order (grey; grey and alpha; red, green, blue; red, green, blue, alpha),
// each 8 or 16 bits (unsigned, machine order) or a 32-bit float; `isLinear` when the file says
// its values are linear.
struct ImageFilePixels {
  Int32 width = 0;
  Int32 height = 0;
  Int32 channels = 0;  // 1 to 4
  Int32 bitsPerChannel = 8;  // 8, 16 or 32
  bool isFloat = false;
  bool isLinear = false;
  std::vector<UChar> pixels;
};

// Reads the pixels of the first image of a file whose type the host has recognised. Answers
// kImageResultOk, kImageResultFileStructure for a file it cannot decode, kImageResultOutOfMemory
// when the pixels do not fit in memory. May be called from any thread.
class IImageFileReader {
public:
  virtual ~IImageFileReader() = default;
  virtual Int32 read(const std::string& path, ImageFilePixels& image) = 0;
};

// Ours: how the host loads image files into bitmaps. The host itself recognises the file types it
// loads by their first bytes (PNG, JPEG, TIFF, OpenEXR, Radiance HDR); the pixels come through a
// reader that the test host installs (the project's image library). The test host can also force a
// load's result, for every file or for one path. Safe from any thread.
class ImageFiles {
public:
  static void install(std::shared_ptr<IImageFileReader> reader);
  static std::shared_ptr<IImageFileReader> reader();

  // A forced result, none to load as usual (forcing kImageResultOk also loads as usual).
  static void forceResult(std::optional<Int32> result);
  static void forceResultFor(const Filename& path, std::optional<Int32> result);
  static std::optional<Int32> forcedResult(const Filename& path);

  // The type of the file at `path` by its first bytes: "png", "jpeg", "tiff", "exr", "hdr", or empty
  // when it is none of them (or cannot be read).
  static std::string recognise(const std::string& path);

  // No forced results; the installed reader stays.
  static void reset();
};

}  // namespace kvhost
