/*
 * Holds the named sampler descriptions and looks them up by name; it makes no GL objects. Each
 * accessor comes from KALVO_SAMPLER and fills its description through make() on the first call.
 * allSamplerDefinitions() collects their addresses, and findSamplerDefinition() searches that
 * list. A new sampler therefore needs both a macro line and an entry in the array, or it cannot be
 * found by name.
 */
#include "renderer/constants/SamplerDefinitions.h"

#include <array>

namespace pryden::samplers {

namespace {

using quillo::gl::SamplerStateDesc;

// The colour is copied into the description even when isSet is false; useBorderColor tells whether
// it counts.
struct Border {
  bool isSet = false;
  std::array<float, 4> colour{0.0f, 0.0f, 0.0f, 0.0f};
};

SamplerStateDesc make(const char* name, GLint wrap, GLint minFilter, GLint magFilter, bool anisotropic,
                      GLint compareFunc, Border border) {
  SamplerStateDesc desc;
  desc.name = name;
  desc.wrapS = wrap;
  desc.wrapT = wrap;
  desc.wrapR = wrap;
  desc.minFilter = minFilter;
  desc.magFilter = magFilter;
  desc.anisotropic = anisotropic;
  // 0 can stand for no comparison because no GL comparison function has that value; GL_LESS turns
  // the comparison on.
  desc.compare = compareFunc != 0;
  desc.compareFunc = compareFunc;
  desc.useBorderColor = border.isSet;
  desc.borderColor = border.colour;
  return desc;
}

constexpr GLint kNoCompare = 0;
const Border kNoBorder{};
const Border kBlackOpaque{true, {0.0f, 0.0f, 0.0f, 1.0f}};
const Border kBlackTransparent{true, {0.0f, 0.0f, 0.0f, 0.0f}};

}  // namespace

// The local static is built once, on the first call, even if threads race for it, and its address
// never changes. The list of pointers below relies on that.
#define KALVO_SAMPLER(function, ...)                       \
  const SamplerStateDesc& function() {                     \
    static const SamplerStateDesc desc = make(__VA_ARGS__); \
    return desc;                                            \
  }

// The arguments after the name are the wrap mode for all three axes, the minifying and magnifying
// filters, anisotropy, the comparison and the border. A sampler that minifies with
// GL_LINEAR_MIPMAP_LINEAR needs a texture with a complete mip chain, else the texture counts as
// incomplete. Outside the directional shadow map the border supplies a depth of 0; with GL_LESS no
// reference from 0 to 1 lies below it, so the comparison gives 0 there.
KALVO_SAMPLER(brdfLutSampler, "BrdfLutSampler", GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, false, kNoCompare, kNoBorder)
KALVO_SAMPLER(prefEnvironmentSampler, "PrefEnvironmentSampler", GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR,
              false, kNoCompare, kNoBorder)
KALVO_SAMPLER(pointBasedShadowmapCompareSampler, "PointBasedShadowmapCompareSampler", GL_CLAMP_TO_EDGE, GL_LINEAR,
              GL_LINEAR, false, GL_LESS, kBlackOpaque)
KALVO_SAMPLER(pointBasedShadowmapDepthSampler, "PointBasedShadowmapDepthSampler", GL_CLAMP_TO_EDGE, GL_LINEAR,
              GL_LINEAR, false, kNoCompare, kBlackOpaque)
KALVO_SAMPLER(directionalShadowmapCompareSampler, "DirectionalShadowmapCompareSampler", GL_CLAMP_TO_BORDER, GL_LINEAR,
              GL_LINEAR, false, GL_LESS, kBlackTransparent)
KALVO_SAMPLER(directionalShadowmapDepthSampler, "DirectionalShadowmapDepthSampler", GL_CLAMP_TO_BORDER, GL_LINEAR,
              GL_LINEAR, false, kNoCompare, kBlackTransparent)
KALVO_SAMPLER(ltcSampler, "LTC_Sampler", GL_CLAMP_TO_EDGE, GL_NEAREST, GL_LINEAR, false, kNoCompare, kNoBorder)
KALVO_SAMPLER(mediaSampler, "Media_Sampler", GL_CLAMP_TO_EDGE, GL_NEAREST, GL_LINEAR, false, kNoCompare, kNoBorder)
KALVO_SAMPLER(clampToBorderLinearSampler, "ClampToBorderLinearSampler", GL_CLAMP_TO_BORDER, GL_LINEAR, GL_LINEAR,
              false, kNoCompare, kBlackTransparent)
KALVO_SAMPLER(clampToEdgeAnisotropySampler, "ClampToEdgeAnisotropySampler", GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR,
              GL_LINEAR, true, kNoCompare, kNoBorder)
KALVO_SAMPLER(clampToEdgeLinearSampler, "ClampToEdgeLinearSampler", GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, false,
              kNoCompare, kNoBorder)
KALVO_SAMPLER(clampToEdgeNearestPointSampler, "ClampToEdgeNearestPointSampler", GL_CLAMP_TO_EDGE, GL_NEAREST,
              GL_NEAREST, false, kNoCompare, kNoBorder)
KALVO_SAMPLER(clampToEdgeTrilinearSampler, "ClampToEdgeTrilinearSampler", GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_LINEAR,
              GL_LINEAR, false, kNoCompare, kNoBorder)
KALVO_SAMPLER(mirrorRepeatTrilinearSampler, "MirrorRepeatTrilinearSampler", GL_MIRRORED_REPEAT,
              GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false, kNoCompare, kNoBorder)
KALVO_SAMPLER(repeatTrilinearSampler, "RepeatTrilinearSampler", GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false,
              kNoCompare, kNoBorder)

#undef KALVO_SAMPLER

std::span<const SamplerStateDesc* const> allSamplerDefinitions() {
  // The size must match the entries: with fewer than 15 the rest would be null, and
  // findSamplerDefinition() reads through every pointer. The array is static, so the returned span
  // stays valid.
  static const std::array<const SamplerStateDesc*, 15> all = {
      &brdfLutSampler(),
      &prefEnvironmentSampler(),
      &pointBasedShadowmapCompareSampler(),
      &pointBasedShadowmapDepthSampler(),
      &directionalShadowmapCompareSampler(),
      &directionalShadowmapDepthSampler(),
      &ltcSampler(),
      &mediaSampler(),
      &clampToBorderLinearSampler(),
      &clampToEdgeAnisotropySampler(),
      &clampToEdgeLinearSampler(),
      &clampToEdgeNearestPointSampler(),
      &clampToEdgeTrilinearSampler(),
      &mirrorRepeatTrilinearSampler(),
      &repeatTrilinearSampler(),
  };
  return all;
}

const SamplerStateDesc* findSamplerDefinition(std::string_view name) {
  for (const SamplerStateDesc* desc : allSamplerDefinitions()) {
    // Compares with the description's name, not the accessor's: "LTC_Sampler" is found,
    // "ltcSampler" gives null.
    if (desc->name == name) {
      return desc;
    }
  }
  return nullptr;
}

// Returns a changed copy and leaves the shared description alone. Wrap, border, comparison,
// anisotropy and name carry over. GL_NEAREST as the minifying filter also stops mip levels from
// being used, so a texture without a mip chain will do. Where the filters differ from the
// original's, SamplerCache computes another key and so keeps a separate sampler for this form.
SamplerStateDesc nearestForm(const SamplerStateDesc& desc) {
  SamplerStateDesc nearest = desc;
  nearest.minFilter = GL_NEAREST;
  nearest.magFilter = GL_NEAREST;
  return nearest;
}

}  // namespace pryden::samplers
