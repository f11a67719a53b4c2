/*
 * Chooses the builder of the grading image by mode; the caller owns the result, and unlisted
 * modes, negative ones included, get the 16-edge cube.
 */
#include "plugin/finalrender/CinemaLutParser.h"

#include "plugin/finalrender/FixedSize1DLutParser.h"
#include "plugin/finalrender/Lut3DParser.h"

namespace pryden {

std::unique_ptr<CinemaLutParser> createLutParser(int mode) {
  switch (mode) {
    case 0:
      return std::make_unique<FixedSize1DLutParser>();
    case 2:
      return std::make_unique<Lut3DParser>(32);
    default:
      return std::make_unique<Lut3DParser>(16);
  }
}

}  // namespace pryden
