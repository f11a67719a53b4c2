/*
 * Covers the two ways a Description gets its parameters: from a published resource, found by name
 * or by registered type, or from a plug-in's own GetDDescription. Resources are parsed from short
 * texts and put into the shared registry first, and loading then looks them up there. Filler
 * switches between the two ways through a static flag.
 */
#include "host/nodes/Description.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "detail/HostTest.h"
#include "host/nodes/BaseTag.h"
#include "host/plugins/Registration.h"
#include "host/plugins/TagData.h"
#include "host/resources/ResourceRegistry.h"

namespace kvhost {
namespace {

using DescriptionTest = test::ScenarioTest;

// ASSERT_TRUE returns from this helper only, so after a parse error nothing is published and the
// calling test runs on to fail at its load.
void publish(const char* name, const char* text) {
  std::string error;
  auto resource = DescriptionResource::parse(name, text, error);
  ASSERT_TRUE(resource.has_value()) << error;
  ResourceRegistry::addDescription(std::make_shared<const DescriptionResource>(std::move(*resource)));
}

// Gives five elements: the group and four parameters. The choice lines belong to parameter 11202
// and do not count as elements, and 11202 and 110050 name no group.
constexpr const char* kPage =
    "group 1000 \"Network\"\n"
    "param 11001 15 \"Port\" in 1000\n"
    "param 11003 131 \"Program\" in 1000\n"
    "param 11202 15 \"Threads\"\n"
    "choice 11202 1 \"1\"\n"
    "choice 11202 2 \"2\"\n"
    "param 110050 15 \"Hidden\" hide\n";

TEST_F(DescriptionTest, LoadsByNameWithGroupsChoicesAndTheHideFlag) {
  publish("Prefspage", kPage);
  Description description;
  EXPECT_FALSE(description.LoadDescription("Missing"));
  ASSERT_TRUE(description.LoadDescription("Prefspage"));
  // Browsing in the resource's order.
  ASSERT_EQ(description.GetElementCount(), 5);
  DescID id;
  DescID group;
  const BaseContainer* parameter = nullptr;
  // Index 0 is the group itself, so index 1 is the first parameter, reported together with the
  // group it sits in.
  ASSERT_TRUE(description.GetElement(1, &id, &parameter, &group));
  EXPECT_EQ(id, DescID(DescLevel(11001, 15)));
  EXPECT_EQ(group, DescID(DescLevel(1000, kDescTypeGroup)));
  EXPECT_EQ(parameter->GetString(kDescName).utf8(), "Port");
  EXPECT_FALSE(description.GetElement(5, &id, &parameter));
  // A parameter's container by id, with or without its data type.
  BaseContainer* threads = description.GetParameterI(DescID(DescLevel(11202, 15)));
  ASSERT_NE(threads, nullptr);
  // The same pointer comes back, not a copy, which is what lets the SetBool further down change
  // the description itself.
  EXPECT_EQ(description.GetParameterI(DescID(11202)), threads);
  EXPECT_EQ(description.GetParameterI(DescID(DescLevel(11202, 19))), nullptr);  // another data type
  EXPECT_EQ(description.GetParameterI(DescID(4711)), nullptr);
  const BaseContainer choices = threads->GetContainer(kDescChoices);
  EXPECT_EQ(choices.GetEntryCount(), 2);
  // Choices are keyed by their value, so 2 is the choice's number and not a position.
  EXPECT_EQ(choices.GetString(2).utf8(), "2");
  EXPECT_TRUE(description.GetParameter(DescID(110050))->GetBool(kDescHide));
  EXPECT_FALSE(threads->GetBool(kDescHide));
  // A helper hides one: the flag is the parameter container's 15.
  threads->SetBool(kDescHide, true);
  EXPECT_TRUE(description.GetParameter(DescID(11202))->GetBool(kDescHide));
}

struct Filler : TagData {
  // Static because the host makes the instances through alloc, so a test has no Filler to
  // configure before the description is asked for.
  static inline bool fill = false;
  static NodeData* alloc() { return new Filler(); }
  Bool GetDDescription(GeListNode*, Description* description, Int32& flags) override {
    if (fill) {
      BaseContainer parameter;
      parameter.SetString(kDescName, "Made by the plug-in");
      description->SetParameter(DescID(DescLevel(1, 15)), parameter);
      // Setting this flag tells the host that the description is complete. Without it the
      // registered resource is loaded, as the pass with fill off shows.
      flags |= kDescFlagsLoaded;
    }
    return true;
  }
};

TEST_F(DescriptionTest, LoadsByRegisteredTypeUnlessThePluginFilledIt) {
  publish("Tfiller", "param 7 19 \"Size\"\n");
  ASSERT_TRUE(RegisterTag(6001, "Filler", 1, &Filler::alloc, "Tfiller", nullptr, 0));
  ASSERT_TRUE(RegisterTag(6002, "No description", 1, &Filler::alloc, "Tmissing", nullptr, 0));
  Description byType;
  EXPECT_TRUE(byType.LoadDescription(6001));
  EXPECT_NE(byType.GetParameter(DescID(7)), nullptr);
  EXPECT_FALSE(byType.LoadDescription(6002));
  EXPECT_FALSE(byType.LoadDescription(kTagTexture));  // built in, no resource
  // The same object held parameter 7 after the first load, so a failed load empties it instead of
  // leaving old parameters behind.
  EXPECT_EQ(byType.GetElementCount(), 0);

  std::unique_ptr<BaseTag> tag(BaseTag::Alloc(6001));
  Description description;
  Filler::fill = false;
  EXPECT_TRUE(tag->GetDescription(&description));
  EXPECT_NE(description.GetParameter(DescID(7)), nullptr);  // the registered resource
  Filler::fill = true;
  Description filled;
  EXPECT_TRUE(tag->GetDescription(&filled));
  // Parameter 7 must be absent: the resource is skipped, not merged with what the plug-in filled
  // in.
  EXPECT_EQ(filled.GetParameter(DescID(7)), nullptr);
  EXPECT_EQ(filled.GetParameter(DescID(1))->GetString(kDescName).utf8(), "Made by the plug-in");
  // The flag is shared by every Filler, so it is put back for whatever runs later in the process.
  Filler::fill = false;
  EXPECT_FALSE(tag->GetDescription(nullptr));
}

}  // namespace
}  // namespace kvhost
