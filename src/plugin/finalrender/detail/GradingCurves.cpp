#include "plugin/finalrender/detail/GradingCurves.h"

#include "base/cg/Image.h"
#include "base/data/Uuid.h"
#include "host/values/BaseContainer.h"
#include "host/values/DataTypes.h"
#include "host/values/SplineData.h"
#include "host/values/SplineLibrary.h"
#include "logging/Log.h"
#include "plugin/finalrender/RendererPlugin.h"

namespace pryden::detail {

namespace {

const kvhost::SplineData* curveOf(const kvhost::BaseContainer& settings, kvhost::Int32 id) {
  return static_cast<const kvhost::SplineData*>(settings.GetCustomDataType(id, kvhost::kCustomSpline));
}

}  // namespace

GradingCurves::GradingCurves(const kvhost::BaseContainer& settings)
    : red(curveOf(settings, kGradingCurveRed)),
      green(curveOf(settings, kGradingCurveGreen)),
      blue(curveOf(settings, kGradingCurveBlue)),
      alpha(curveOf(settings, kGradingCurveAlpha)) {}

double curveValue(const kvhost::SplineData* curve, float t) {
  return curve != nullptr ? kvhost::SplineLibrary::evaluate(*curve, static_cast<double>(t)).y : 0.0;
}

std::shared_ptr<quillo::cg::Image> makeLutImage(const kvhost::BaseDocument* document) {
  auto image = std::make_shared<quillo::cg::Image>();
  image->name =
      "shader://scene/" + quillo::data::uuidToString(RendererPlugin::getSceneUuid(document)) + "/grading-luttexture";
  image->channelCount = 4;
  image->colorSpace = quillo::cg::ColorSpace::Linear;
  image->isRgbInversed = false;
  image->isNativeLayout = false;
  return image;
}

bool allocateLutPixels(quillo::cg::Image& image, std::uint64_t size) {
  if (!image.allocateData(size)) {
    LOG(WARNING) << "[Grading] no memory for the " << size << " bytes of the lookup image " << image.name;
    return false;
  }
  return true;
}

}  // namespace pryden::detail
