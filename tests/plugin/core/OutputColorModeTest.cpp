/*
 * Checks how a render's output colour mode is resolved from the document, the render settings, the
 * video-post container and the render target. Profiles are sorted into gamma, linear or other by
 * their description text. resolveOutputColorMode lets a document switch of 0 decide by profile
 * alone, then an explicit setting of 1, 2 or 3, and otherwise falls back to multipass output and
 * the profile. An absent or unreadable profile gives mode 0 even when a setting is present.
 */
#include "plugin/core/OutputColorMode.h"

#include <gtest/gtest.h>

#include <optional>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/RenderData.h"
#include "host/scenario/HostScenario.h"
#include "host/values/ColorProfile.h"

namespace pryden {
namespace {

using namespace kvhost;

enum class Profile { SRGB, SGray, LinearRGB, LinearGray, Other };

ColorProfile profileOf(Profile which) {
  switch (which) {
    case Profile::SRGB: return ColorProfile::GetDefaultSRGB();
    case Profile::SGray: return ColorProfile::GetDefaultSGray();
    case Profile::LinearRGB: return ColorProfile::GetDefaultLinearRGB();
    case Profile::LinearGray: return ColorProfile::GetDefaultLinearGray();
    case Profile::Other: break;
  }
  // Other has the values of linear RGB under a new description, so a classifier that looked at the
  // colours would call it linear.
  ColorProfile other = ColorProfile::GetDefaultLinearRGB();
  other.SetInfo(kProfileInfoDescription, "Camera Log");
  return other;
}

class OutputColorModeTest : public ::testing::Test {
protected:
  HostScenario host;
};

TEST_F(OutputColorModeTest, ProfilesAreKnownByTheirDescriptionText) {
  EXPECT_EQ(colorProfileKind(profileOf(Profile::SRGB)), kProfileGamma);
  EXPECT_EQ(colorProfileKind(profileOf(Profile::SGray)), kProfileGamma);
  EXPECT_EQ(colorProfileKind(profileOf(Profile::LinearRGB)), kProfileLinear);
  EXPECT_EQ(colorProfileKind(profileOf(Profile::LinearGray)), kProfileLinear);
  EXPECT_EQ(colorProfileKind(profileOf(Profile::Other)), kProfileOther);
  // The colours of a default profile under another description are no default profile.
  ColorProfile renamed = ColorProfile::GetDefaultSRGB();
  renamed.SetInfo(kProfileInfoDescription, "sRGB (copy)");
  // Confirms that the rename left the profile's own kind at sRGB, so the differing answer below
  // comes from the text alone.
  ASSERT_EQ(renamed.kind(), ColorProfileKind::SRGB);
  EXPECT_EQ(colorProfileKind(renamed), kProfileOther);
  // An empty description never matches: the default texts are read before any comparison.
  ColorProfile unnamed;
  unnamed.SetInfo(kProfileInfoDescription, "");
  EXPECT_EQ(colorProfileKind(unnamed), kProfileOther);
}

TEST_F(OutputColorModeTest, ModeFromDocumentSwitchVideoPostSettingProfileAndMultipass) {
  struct Case {
    const char* name;
    std::optional<Int32> documentSwitch;  // 2102, none: not set
    std::optional<Int32> setting;         // 1041, none: not in the container
    Profile profile;
    bool multipass;
    Int32 saveImage;  // 5038
    Int32 target;
    OutputColorMode expected;
  };
  // With switch 0 a linear profile gives mode 1 and the rest give 2, whatever the setting: the
  // first row has setting 2 and still expects {1, false}. Otherwise settings 1 to 3 become the
  // mode, with the flag true just for 2. A value such as 7, or none, is treated like 0: multipass
  // or 5038 gives {2, true} for target 4, and failing that gamma gives {1, false}, linear {2,
  // true} and other {0, false}.
  const Case cases[] = {
      {"switch 0, linear RGB", 0, 2, Profile::LinearRGB, false, 0, 4, {1, false}},
      {"switch 0, linear grey", 0, std::nullopt, Profile::LinearGray, false, 0, 4, {1, false}},
      {"switch 0, sRGB", 0, std::nullopt, Profile::SRGB, true, 0, 4, {2, false}},
      {"switch 0, another profile", 0, 3, Profile::Other, false, 0, 4, {2, false}},
      {"switch 1, setting 1", 1, 1, Profile::LinearRGB, false, 0, 4, {1, false}},
      {"setting 2 with another profile", std::nullopt, 2, Profile::Other, false, 0, 1, {2, true}},
      {"setting 2 with linear RGB", 1, 2, Profile::LinearRGB, false, 0, 4, {2, true}},
      {"setting 3", std::nullopt, 3, Profile::SRGB, true, 0, 4, {3, false}},
      {"setting 0, another profile", std::nullopt, 0, Profile::Other, false, 0, 4, {0, false}},
      {"setting 0, sGray", std::nullopt, 0, Profile::SGray, false, 0, 4, {1, false}},
      {"setting 0, linear grey", std::nullopt, 0, Profile::LinearGray, false, 0, 4, {2, true}},
      {"setting 0, multipass, output render", std::nullopt, 0, Profile::Other, true, 0, 4, {2, true}},
      {"setting 0, multipass, preview", std::nullopt, 0, Profile::SRGB, true, 0, 1, {1, false}},
      {"setting 0, 5038, output render", 1, 0, Profile::Other, false, 1, 4, {2, true}},
      {"setting 0, 5038, preview", 1, 0, Profile::Other, false, 1, 1, {0, false}},
      {"another setting", std::nullopt, 7, Profile::SRGB, false, 0, 4, {1, false}},
      {"no setting, linear RGB", std::nullopt, std::nullopt, Profile::LinearRGB, false, 0, 4, {2, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::DocumentBuilder builder;
    RenderData* renderData = builder.addRenderData("Output");
    // An empty optional leaves the entry out, which differs from storing 0: a stored 0 decides by
    // profile alone, an absent one goes on to the setting.
    if (c.documentSwitch) {
      builder.document()->GetDataInstance()->SetInt32(kDocumentColorProfileSwitch, *c.documentSwitch);
    }
    BaseContainer* data = renderData->GetDataInstance();
    data->SetData(kRenderDataColorProfile, GeData(profileOf(c.profile)));
    data->SetBool(kRenderDataMultipassEnabled, c.multipass);
    data->SetInt32(kRenderDataMultipassSaveImage, c.saveImage);
    BaseContainer videoPost;
    if (c.setting) {
      videoPost.SetInt32(kVideoPostOutputColor, *c.setting);
    }
    // The target goes in by address, as null stands for no target.
    EXPECT_EQ(resolveOutputColorMode(renderData, &videoPost, &c.target), c.expected);
  }
}

TEST_F(OutputColorModeTest, WithoutRenderDataOrAReadableProfileTheModeIsUnknown) {
  const Int32 output = kRenderTargetRenderOutput;
  EXPECT_EQ(resolveOutputColorMode(nullptr, nullptr, &output), (OutputColorMode{0, false}));

  fixtures::DocumentBuilder builder;
  RenderData* renderData = builder.addRenderData("Output");
  BaseContainer videoPost;
  // This setting would decide the mode by itself if a profile were present, so the zeros below
  // come from the profile.
  videoPost.SetInt32(kVideoPostOutputColor, 2);
  EXPECT_EQ(resolveOutputColorMode(renderData, &videoPost, &output), (OutputColorMode{0, false}));  // no 28507
  renderData->GetDataInstance()->SetInt32(kRenderDataColorProfile, 1);  // not a profile
  EXPECT_EQ(resolveOutputColorMode(renderData, &videoPost, &output), (OutputColorMode{0, false}));

  // Without a video-post container or a target code the setting counts as 0 and the target as none.
  renderData->GetDataInstance()->SetData(kRenderDataColorProfile, GeData(ColorProfile::GetDefaultLinearRGB()));
  renderData->GetDataInstance()->SetBool(kRenderDataMultipassEnabled, true);
  // Both calls reach the same result by different routes: the linear profile gives {2, true}
  // without a target, and multipass does so for the output render.
  EXPECT_EQ(resolveOutputColorMode(renderData, nullptr, nullptr), (OutputColorMode{2, true}));
  EXPECT_EQ(resolveOutputColorMode(renderData, nullptr, &output), (OutputColorMode{2, true}));
}

TEST_F(OutputColorModeTest, FloatOutputForMultipassOrTheMultipassImage) {
  fixtures::DocumentBuilder builder;
  RenderData* renderData = builder.addRenderData("Output");
  EXPECT_FALSE(needsFloatOutput(nullptr));
  EXPECT_FALSE(needsFloatOutput(renderData));
  EXPECT_FALSE(isMultiPassEnabled(renderData));
  // The image setting is enough by itself, with multipass still off.
  renderData->GetDataInstance()->SetInt32(kRenderDataMultipassSaveImage, 2);
  EXPECT_TRUE(needsFloatOutput(renderData));
  // Back to 0, so that the next result rests on the multipass flag alone.
  renderData->GetDataInstance()->SetInt32(kRenderDataMultipassSaveImage, 0);
  renderData->GetDataInstance()->SetBool(kRenderDataMultipassEnabled, true);
  EXPECT_TRUE(isMultiPassEnabled(renderData));
  EXPECT_TRUE(needsFloatOutput(renderData));
}

}  // namespace
}  // namespace pryden
