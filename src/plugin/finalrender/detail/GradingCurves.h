#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/values/HostTypes.h"

namespace kvhost {
class BaseContainer;
class BaseDocument;
class SplineData;
}  // namespace kvhost
namespace quillo::cg {
class Image;
}

namespace pryden::detail {

// The video post's four colour-grading curves (host curves, custom data 1009060).
inline constexpr kvhost::Int32 kGradingCurveAlpha = 1050;
inline constexpr kvhost::Int32 kGradingCurveRed = 1051;
inline constexpr kvhost::Int32 kGradingCurveGreen = 1052;
inline constexpr kvhost::Int32 kGradingCurveBlue = 1053;

// The curves of a settings container, each none when the container holds no curve under its id
// (borrowed from the container, which must outlive this).
struct GradingCurves {
  explicit GradingCurves(const kvhost::BaseContainer& settings);

  const kvhost::SplineData* red;
  const kvhost::SplineData* green;
  const kvhost::SplineData* blue;
  const kvhost::SplineData* alpha;
};

// The curve's value (y) at t through the host's spline library; 0 for no curve.
double curveValue(const kvhost::SplineData* curve, float t);

// A lookup image of the document named "shader://scene/<scene id>/grading-luttexture" with four
// channels in linear colour, without pixels yet.
std::shared_ptr<quillo::cg::Image> makeLutImage(const kvhost::BaseDocument* document);
// Gives the image `size` bytes of pixels; false, logged, when the memory cannot be had.
bool allocateLutPixels(quillo::cg::Image& image, std::uint64_t size);

}  // namespace pryden::detail
