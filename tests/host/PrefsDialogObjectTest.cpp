/*
 * Checks how preference pages get their defaults and where their values are kept.
 * InitPreferenceValue has two targets: with a description it records the default there, and
 * without one it fills the container. Two small pages then go through the host: DefaultsPage
 * records a default while it is being described, and Page keeps its parameter in the world
 * preferences under its own id. A description resource has to be in the registry before a page
 * that loads it is described.
 */
#include "host/plugins/PrefsDialogObject.h"

#include <gtest/gtest.h>

#include <memory>

#include "detail/HostTest.h"
#include "host/nodes/Description.h"
#include "host/plugins/Registration.h"
#include "host/resources/ResourceRegistry.h"
#include "host/services/WorldPreferences.h"

namespace kvhost {
namespace {

using PrefsDialogObjectTest = test::ScenarioTest;

TEST_F(PrefsDialogObjectTest, InitialisationWritesWhatIsMissingOrOfAnotherTypeOnly) {
  BaseContainer container;
  // Three starting states: id 1 holds an Int32, id 2 a string where an Int32 is wanted, and id 3
  // nothing. An existing entry is judged by the type of the default that is offered.
  container.SetInt32(1, 5);
  container.SetString(2, "not a number");
  EXPECT_TRUE(InitPreferenceValue(DescID(1), GeData(Int32{61056}), nullptr, &container));
  EXPECT_TRUE(InitPreferenceValue(DescID(2), GeData(Int32{40}), nullptr, &container));
  EXPECT_TRUE(InitPreferenceValue(DescID(3), GeData(Filename("/opt/k")), nullptr, &container));
  EXPECT_EQ(container.GetInt32(1), 5);   // of the right type: kept
  EXPECT_EQ(container.GetInt32(2), 40);  // another type: replaced
  EXPECT_EQ(container.GetFilename(3).GetString().utf8(), "/opt/k");
  // With neither a description nor a container there is nowhere to put the value, so the answer is
  // false.
  EXPECT_FALSE(InitPreferenceValue(DescID(1), GeData(Int32{1}), nullptr, nullptr));
}

TEST_F(PrefsDialogObjectTest, WithADescriptionTheDefaultIsRecordedHonouringTheSingleParameterFilter) {
  std::string error;
  auto resource = DescriptionResource::parse("Page", "param 11001 15 \"Port\"\nparam 11002 15 \"Interval\"\n", error);
  // The parsed resource is moved into the shared object, so the local one must not be read after
  // this line.
  ResourceRegistry::addDescription(std::make_shared<const DescriptionResource>(std::move(*resource)));
  Description description;
  ASSERT_TRUE(description.LoadDescription("Page"));
  BaseContainer untouched;
  EXPECT_TRUE(InitPreferenceValue(DescID(11001), GeData(Int32{61056}), &description, &untouched));
  EXPECT_EQ(description.GetParameter(DescID(11001))->GetInt32(kDescDefault), 61056);
  EXPECT_EQ(untouched.GetEntryCount(), 0);  // a description takes the value, not the container
  // The host asks for 11001 alone: another parameter's default is left alone.
  description.setSingleParameter(DescID(DescLevel(11001, 15)));
  // Passing a parameter over is not a failure. The answer is true although 11002 got no default,
  // so true does not prove that something was recorded.
  EXPECT_TRUE(InitPreferenceValue(DescID(11002), GeData(Int32{40}), &description, nullptr));
  EXPECT_EQ(description.GetParameter(DescID(11002))->GetType(kDescDefault), kDataNone);
  // A default in a description is replaced, here 61056 by 7, whereas a container keeps a value
  // that already has the right type.
  EXPECT_TRUE(InitPreferenceValue(DescID(DescLevel(11001, 15)), GeData(Int32{7}), &description, nullptr));
  EXPECT_EQ(description.GetParameter(DescID(11001))->GetInt32(kDescDefault), 7);
  // The filter is lifted first because it makes the call answer true for parameters it passes
  // over. The false below is then due to the id, which the description does not have.
  description.setSingleParameter(std::nullopt);
  EXPECT_FALSE(InitPreferenceValue(DescID(4711), GeData(Int32{1}), &description, nullptr));
}

// A page whose parameters live in the world preferences under its id.
struct Page : PrefsDialogObject {
  static constexpr Int32 kId = 2739621;
  static NodeData* alloc() { return new Page(); }
  // Gives the page's own container inside the world preferences and creates an empty one at first
  // use. It is fetched again after being set, so that callers write into the stored container and
  // not into the temporary. The result is null while the world preferences are unavailable, so
  // callers have to check it.
  static BaseContainer* settings() {
    BaseContainer* world = GetWorldPreferences();
    if (world == nullptr) {
      return nullptr;
    }
    if (world->GetContainerInstance(kId) == nullptr) {
      world->SetContainer(kId, BaseContainer());
    }
    return world->GetContainerInstance(kId);
  }
  // The answer is true whether or not the value was found; the flag kParameterRead tells the host
  // that the page supplied it. Without the flag the host looks in the node's own container.
  Bool GetDParameter(GeListNode*, const DescID& id, GeData& value, Int32& flags) override {
    if (BaseContainer* c = settings(); c && id.GetFirstLevelId() == 11001) {
      value = c->GetData(11001);
      flags |= kParameterRead;
    }
    return true;
  }
  // Works like the reading side: kParameterSet is raised only if the value went into the world
  // preferences.
  Bool SetDParameter(GeListNode*, const DescID& id, const GeData& value, Int32& flags) override {
    if (BaseContainer* c = settings(); c && id.GetFirstLevelId() == 11001) {
      c->SetData(11001, value);
      flags |= kParameterSet;
    }
    return true;
  }
};

// A page whose description asks for the defaults the way the plug-in's page does: when the host
// wants default values for a single parameter, InitValues records that one's default.
struct DefaultsPage : PrefsDialogObject {
  static NodeData* alloc() { return new DefaultsPage(); }
  Bool GetDDescription(GeListNode*, Description* description, Int32& flags) override {
    if (!description->LoadDescription("Pagedesc")) {
      return false;
    }
    // Runs after the load, since a default can be recorded only for a parameter that the
    // description already has.
    if ((flags & kDescFlagsNeedDefaults) && description->GetSingleParameter() != nullptr) {
      InitValues(*description->GetSingleParameter(), description);
    }
    flags |= kDescFlagsLoaded;
    return true;
  }
  // Passes no container, so the description is the only target: 61056 for parameter 11001 and 40
  // for any other.
  Bool InitValues(const DescID& id, Description* description) override {
    return InitPreferenceValue(id, GeData(Int32{id.GetFirstLevelId() == 11001 ? 61056 : 40}), description, nullptr);
  }
};

TEST_F(PrefsDialogObjectTest, DefaultsAreRecordedForTheOneParameterTheHostAsksFor) {
  std::string error;
  auto resource = DescriptionResource::parse("Pagedesc", "param 11001 15 \"Port\"\nparam 11002 15 \"Interval\"\n", error);
  ResourceRegistry::addDescription(std::make_shared<const DescriptionResource>(std::move(*resource)));
  // The last two arguments are the parent page, 0 for none, and the sort id.
  ASSERT_TRUE(RegisterPreferencePage(7101, &DefaultsPage::alloc, "Page", "Pagedesc", 0, 1));
  BaseList2D* page = host.openPreferencePage(7101);
  ASSERT_NE(page, nullptr);
  Description whole;
  ASSERT_TRUE(host.describe(page, whole, std::nullopt, kDescFlagsNeedDefaults));
  EXPECT_EQ(whole.GetParameter(DescID(11001))->GetType(kDescDefault), kDataNone);  // no single parameter
  Description one;
  // The request names 11002, so InitValues runs for that id alone and records 40, while 11001
  // stays without a default.
  ASSERT_TRUE(host.describe(page, one, DescID(DescLevel(11002, 15)), kDescFlagsNeedDefaults));
  EXPECT_EQ(one.GetParameter(DescID(11002))->GetInt32(kDescDefault), 40);
  EXPECT_EQ(one.GetParameter(DescID(11001))->GetType(kDescDefault), kDataNone);
  Description without;
  ASSERT_TRUE(host.describe(page, without, DescID(11001)));  // no defaults asked for
  EXPECT_EQ(without.GetParameter(DescID(11001))->GetType(kDescDefault), kDataNone);
}

TEST_F(PrefsDialogObjectTest, ThePageNodeAnswersFromTheWorldPreferences) {
  ASSERT_TRUE(RegisterPreferencePage(Page::kId, &Page::alloc, "Kalvo", "Prefsprydenrender", 0, 10000070));
  BaseList2D* page = host.openPreferencePage(Page::kId);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(host.openPreferencePage(4711), nullptr);
  EXPECT_TRUE(page->SetParameter(DescID(11001), GeData(Int32{65100})));
  // Looks past the page into the world preferences, to show that the value was stored there and
  // not on the node.
  EXPECT_EQ(host.worldPreferences().GetContainerInstance(Page::kId)->GetInt32(11001), 65100);
  GeData value;
  EXPECT_TRUE(page->GetParameter(DescID(11001), value));
  EXPECT_EQ(value.GetInt32(), 65100);
  // Without the world container the page leaves the parameter to the host: the node's own container.
  host.setWorldPreferencesAvailable(false);
  EXPECT_EQ(GetWorldPreferences(), nullptr);
  // The node's own container has no 11001 either, because the value was set in the world
  // preferences, so the read fails.
  EXPECT_FALSE(page->GetParameter(DescID(11001), value));
  host.setWorldPreferencesAvailable(true);
  EXPECT_EQ(GetWorldPreferences()->GetContainerInstance(Page::kId)->GetInt32(11001), 65100);  // kept meanwhile
}

}  // namespace
}  // namespace kvhost
