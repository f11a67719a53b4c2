#pragma once

#include <memory>

namespace kvhost {
class BaseContainer;
class BaseDocument;
}  // namespace kvhost
namespace quillo::cg {
class Image;
}

namespace pryden {

// Builds the colour-grading lookup image from the four curves of the renderer video post's
// settings (red 1051, green 1052, blue 1053, alpha 1050; a missing curve counts as 0 everywhere).
// The image is named "shader://scene/<the document's scene id>/grading-luttexture" and carries the
// content hash of every sampled value, so an unchanged curve set gives the same name and hash and
// the senders skip its upload. A builder is made for one build; the image outlives it. Called on
// the thread that parses the document.
class CinemaLutParser {
public:
  // `document` is the one whose render settings are parsed (its scene id names the image); none
  // when the memory for the pixels cannot be had (logged).
  virtual std::shared_ptr<quillo::cg::Image> build(const kvhost::BaseDocument* document,
                                                   const kvhost::BaseContainer& settings) = 0;
  virtual ~CinemaLutParser() = default;
};

// Mode 0: the 256 x 1 builder the render settings use; mode 2: a 32 x 32 x 32 cube; any other mode
// a 16 x 16 x 16 cube.
std::unique_ptr<CinemaLutParser> createLutParser(int mode);

}  // namespace pryden
