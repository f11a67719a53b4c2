/*
 * Checks whether two modes and two profiles can be converted and, if so, stores them for the pixel
 * code to read later. No pixel is touched here. Refusals are logged with the first reason that
 * applies, and a process-wide switch can make preparations fail.
 */
#include "host/draw/ColorProfileConvert.h"

#include <cmath>

#include "logging/Log.h"

namespace kvhost {
namespace {

// Shared by the conversions of the whole process; atomic because it may be set on one thread while
// another prepares.
std::atomic<bool> g_refused{false};

bool isDefaultKind(ColorProfileKind kind) { return kind != ColorProfileKind::Other; }

}  // namespace

ColorProfileConvert* ColorProfileConvert::Alloc() { return new ColorProfileConvert(); }

void ColorProfileConvert::Free(ColorProfileConvert*& conversion) {
  delete conversion;
  conversion = nullptr;
}

Bool ColorProfileConvert::PrepareTransform(Int32 sourceMode, const ColorProfile* sourceProfile, Int32 destinationMode,
                                           const ColorProfile* destinationProfile, Bool bgr) {
  // Cleared first, so a refused call also invalidates an earlier successful one; the modes and
  // kinds of that earlier call stay in their fields.
  m_prepared = false;
  const char* reason = nullptr;
  ColorModeLayout source;
  ColorModeLayout destination;
  // The order matters: the null test must come before the kinds are read, and the layouts must be
  // filled before their models are compared.
  if (g_refused) {
    reason = "the host cannot prepare colour conversions";
  } else if (sourceProfile == nullptr || destinationProfile == nullptr) {
    reason = "a profile is missing";
  } else if (!isDefaultKind(sourceProfile->kind()) || !isDefaultKind(destinationProfile->kind())) {
    reason = "only the default profiles convert";
  } else if (!GetColorModeLayout(sourceMode, source) || !GetColorModeLayout(destinationMode, destination)) {
    reason = "a mode is no colour mode";
  } else if (source.model == ColorModel::CMYK || destination.model == ColorModel::CMYK) {
    reason = "CMYK does not convert";
  }
  if (reason != nullptr) {
    LOG(WARNING) << "[Host] ColorProfileConvert::PrepareTransform from mode " << sourceMode << " to mode "
                 << destinationMode << " refused: " << reason;
    return false;
  }
  m_sourceMode = sourceMode;
  m_destinationMode = destinationMode;
  m_sourceKind = sourceProfile->kind();
  m_destinationKind = destinationProfile->kind();
  m_bgr = bgr;
  m_prepared = true;
  return true;
}

void ColorProfileConvert::setPreparationRefused(bool refused) { g_refused = refused; }

bool ColorProfileConvert::isPreparationRefused() { return g_refused; }

Float ColorProfileConvert::srgbToLinear(Float value) {
  // Near black the curve is a straight line, which also keeps negative values away from pow. An
  // encoded 0.5 gives about 0.214 linear.
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

Float ColorProfileConvert::linearToSrgb(Float value) {
  return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
}

}  // namespace kvhost
