/*
 * Derives the output colour mode and the preview gamma flag from the host's render settings. A
 * profile is classified by comparing its description with those of the host's four default
 * profiles, which are read once and shared. The decision then runs through a fixed order of
 * precedence: the document's colour switch, the video post's own setting, the need for float
 * output in an output render, and last the profile's kind.
 */
#include "plugin/core/OutputColorMode.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "host/nodes/BaseDocument.h"
#include "host/nodes/RenderData.h"
#include "host/values/BaseContainer.h"
#include "host/values/ColorProfile.h"
#include "plugin/core/StringHelper.h"

namespace pryden {

using namespace kvhost;

namespace {

// sRGB, sGray, linear RGB, linear grey.
const std::array<std::string, 4>& defaultProfileTexts() {
  // call_once makes other threads wait until the texts are filled, so none compares against a
  // half-filled array. The order matters: colorProfileKind takes entries 0 and 1 as gamma-encoded
  // and 2 and 3 as linear.
  static std::once_flag once;
  static std::array<std::string, 4> texts;
  std::call_once(once, [] {
    texts = {StringHelper::toStdString(ColorProfile::GetDefaultSRGB().GetInfo(kProfileInfoDescription)),
             StringHelper::toStdString(ColorProfile::GetDefaultSGray().GetInfo(kProfileInfoDescription)),
             StringHelper::toStdString(ColorProfile::GetDefaultLinearRGB().GetInfo(kProfileInfoDescription)),
             StringHelper::toStdString(ColorProfile::GetDefaultLinearGray().GetInfo(kProfileInfoDescription))};
  });
  return texts;
}

bool isNumber(const GeData& value) {
  const Int32 type = value.GetType();
  return type == kDataInt32 || type == kDataInt64 || type == kDataFloat;
}

// The parameter as a number; none when it cannot be read or holds no number.
std::optional<Int64> readNumber(const BaseList2D& node, Int32 id) {
  // The type is checked before the conversion, so that a parameter holding something else counts
  // as missing instead of as some number.
  GeData value;
  if (!node.GetParameter(DescID(id), value) || !isNumber(value)) {
    return std::nullopt;
  }
  return value.GetInt64();
}

}  // namespace

Int32 colorProfileKind(const ColorProfile& profile) {
  const auto& defaults = defaultProfileTexts();
  const std::string description = StringHelper::toStdString(profile.GetInfo(kProfileInfoDescription));
  // The gamma texts are compared first, so they win if a linear default should carry the same
  // description.
  if (description == defaults[0] || description == defaults[1]) {
    return kProfileGamma;
  }
  if (description == defaults[2] || description == defaults[3]) {
    return kProfileLinear;
  }
  return kProfileOther;
}

bool isMultiPassEnabled(const RenderData* renderData) {
  GeData value;
  return renderData != nullptr && renderData->GetParameter(DescID(kRenderDataMultipassEnabled), value) &&
         isNumber(value) && value.GetBool();
}

bool needsFloatOutput(const RenderData* renderData) {
  if (renderData == nullptr) {
    return false;
  }
  // An unreadable setting counts as 0 and does not ask for float output.
  const auto saveImage = readNumber(*renderData, kRenderDataMultipassSaveImage);
  return isMultiPassEnabled(renderData) || (saveImage && *saveImage != 0);
}

OutputColorMode resolveOutputColorMode(const RenderData* renderData, const BaseContainer* videoPost,
                                       const Int32* targetCode) {
  (void)defaultProfileTexts();
  if (renderData == nullptr) {
    return {};
  }
  GeData profileValue;
  if (!renderData->GetParameter(DescID(kRenderDataColorProfile), profileValue)) {
    return {};
  }
  const auto* profile = profileValue.GetCustomData<ColorProfile>();
  if (profile == nullptr) {
    return {};
  }
  const Int32 kind = colorProfileKind(*profile);

  // A switch read as 0 ends the decision here, whatever the video post or multipass say. Without a
  // document, or with an unreadable switch, the decision goes on below.
  if (const BaseDocument* document = renderData->GetDocument()) {
    const auto colorSwitch = readNumber(*document, kDocumentColorProfileSwitch);
    if (colorSwitch && *colorSwitch == 0) {
      return {kind == kProfileLinear ? 1 : 2, false};
    }
  }
  // 1, 2 and 3 are explicit choices that win over the multipass rule: setting 3 with multipass on
  // still gives (3, false). Other values leave the choice to the steps below.
  const Int32 setting = videoPost != nullptr ? videoPost->GetInt32(kVideoPostOutputColor, 0) : 0;
  switch (setting) {
    case 1: return {1, false};
    case 2: return {2, true};
    case 3: return {3, false};
    default: break;
  }
  const bool isOutputRender = targetCode != nullptr && *targetCode == kRenderTargetRenderOutput;
  if (needsFloatOutput(renderData) && isOutputRender) {
    return {2, true};
  }
  // The kind's number serves directly as the mode: a linear profile gives (2, true), a gamma one
  // (1, false), any other (0, false).
  return {kind, kind == kProfileLinear};
}

}  // namespace pryden
