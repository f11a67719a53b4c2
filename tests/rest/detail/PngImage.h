#pragma once

#include <memory>
#include <string>

#include "base/cg/Image.h"

namespace kalvo::test {

// The image a PNG file's bytes hold, rows in file order (top first); empty when they are no PNG.
std::shared_ptr<quillo::cg::Image> decodePng(const std::string& bytes);

// Whether the bytes begin with the PNG signature.
bool hasPngSignature(const std::string& bytes);

}  // namespace kalvo::test
