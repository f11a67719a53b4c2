#pragma once

#include "host/draw/ImageFiles.h"

namespace kvhost::detail {

// The test host's image-file reader: the project's image library (OpenImageIO), asked afresh for
// every file (a file rewritten between two loads is read again). Half floats, doubles and 32-bit
// integers arrive as 32-bit floats; files of other pixel types (64-bit integers) or more than four
// channels keep what this host can hold (the first four channels) or are refused as undecodable.
class ImageLibraryReader final : public IImageFileReader {
public:
  Int32 read(const std::string& path, ImageFilePixels& image) override;
};

}  // namespace kvhost::detail
