#pragma once

#include <string>
#include <vector>

#include "host/render/RenderDriver.h"

namespace kvhost {

// Writing a final render's buffers to image files (kvhost --render; names ours), through the
// project's image library (OpenImageIO). The buffer's line 0 is the image's top row.
// - A ".png" path: an 8-bit buffer as an 8-bit PNG, its values unchanged; a 16- or 32-bit buffer
//   as a 16-bit PNG (clamped to 0 .. 1).
// - A ".exr" path: 32-bit floats as the buffer holds them.
// - Any other suffix is refused.
// The channels are the buffer type's (4 RGBA, 1 depth or object buffer, 3 otherwise).
bool writeRenderBuffer(const VPBuffer& buffer, const std::string& path, std::string& error);

// Whether `path` ends in ".png" or ".exr" (any case).
bool isRenderImagePath(const std::string& path);

// The files a finished render is written to, for the output path "<stem><suffix>":
// - with one frame: the RGBA buffer (1, 0) at the path itself, every other buffer at
//   "<stem>.<type>-<id><suffix>" (a named buffer 111 by its id);
// - with several frames: the same with the frame number, four digits or more, after the stem:
//   "<stem>.<frame><suffix>" and "<stem>.<frame>.<type>-<id><suffix>".
struct RenderImageFile {
  Int32 frame = 0;
  const VPBuffer* buffer = nullptr;
  std::string path;
};
std::vector<RenderImageFile> renderImageFiles(const RenderRun& run, const std::string& path);

}  // namespace kvhost
