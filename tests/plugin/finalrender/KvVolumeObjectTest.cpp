/*
 * Puts the volume object through a test host and checks what its plug-in slots do to the
 * container, the description and the view. The fixture loads the resources, registers the type,
 * then creates one object and a view, so a test starts from a freshly initialised object. Tests
 * change container entries and then go through the host (describe, message, button, hover, drag,
 * draw) instead of calling the object's routines directly. Results are read back from the
 * container, the description, the recorded draw calls and the host's log of view checks.
 */
#include "plugin/finalrender/KvVolumeObject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/MessageIds.h"
#include "host/draw/BaseDraw.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/Description.h"
#include "host/plugins/Registration.h"
#include "host/services/HostFacts.h"
#include "host/values/BaseContainer.h"
#include "host/values/SplineData.h"
#include "host/values/SplineLibrary.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/constants/VolumeObjectIds.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::BaseContainer;
using kvhost::GeData;
using kvhost::Int32;
using kvhost::Vector;

// The plug-in's own resources (src/plugin/res), read as the module reads them at its start.
class KvVolumeObjectTest : public test::PluginTest {
protected:
  // The order matters: the type is registered before the object is made, so the plug-in's own
  // initialisation fills the container. A failed ASSERT here makes gtest skip the test body, so
  // tests may use volume without checking it again.
  void SetUp() override {
    ASSERT_TRUE(loadPluginResources());
    ASSERT_TRUE(registerKvVolumeObject());
    volume = doc.addObject(kVolumeObjectId, "Volume");
    ASSERT_NE(volume->GetNodeData(), nullptr);
    view = host.addView(doc.document());
  }
  BaseContainer& data() { return *volume->GetDataInstance(); }
  // Whether the described element is shown (its hide flag is not set).
  static bool shown(const kvhost::Description& description, Int32 id) {
    // An id the description lacks is reported as a failure and then counts as not shown. That
    // avoids the null dereference, and an EXPECT_FALSE around this helper cannot quietly pass on a
    // misspelt id.
    const BaseContainer* parameter = description.GetParameter(kvhost::DescID(id));
    EXPECT_NE(parameter, nullptr) << id;
    return parameter != nullptr && !parameter->GetBool(kvhost::kDescHide);
  }
  // Takes a point in the object's own space through its matrix into the world and from there to
  // the screen. Depth is dropped, since a mouse position has only two coordinates.
  Vector mouseOver(const Vector& local) const {
    const Vector screen = view->WS(volume->GetMg() * local);
    return Vector(screen.x, screen.y, 0.0);
  }

  kvhost::fixtures::DocumentBuilder doc;
  kvhost::BaseObject* volume = nullptr;
  kvhost::BaseDraw* view = nullptr;
};

TEST_F(KvVolumeObjectTest, ItIsRegisteredWithItsNameFlagsAndDescription) {
  const auto registration = kvhost::PluginRegistry::find(kVolumeObjectId);
  ASSERT_TRUE(registration.has_value());
  EXPECT_EQ(registration->kind, kvhost::PluginKind::Object);
  EXPECT_EQ(registration->name, kvhost::String("Kalvo Volume"));
  EXPECT_EQ(registration->flags, 0x10000004);
  EXPECT_EQ(registration->description, kvhost::String("OprydenVolumeObject"));
  EXPECT_EQ(registration->diskLevel, 0);
}

TEST_F(KvVolumeObjectTest, ANewObjectHoldsEveryDefaultAndTheCurrentLayout) {
  // The type counts as much as the number: Int32{0} and 0.0 are different defaults.
  // 0.30000001192092896 and 0.699999988079071 are what 0.3 and 0.7 become after passing through
  // single precision, so writing 0.3 or 0.7 here would name a different double.
  const struct {
    Int32 id;
    GeData value;
  } defaults[] = {
      {1005, GeData(Int32{3})},
      {1010, GeData(Int32{1})},
      {10000, GeData(Int32{2})},
      {10010, GeData(1.0)},
      {10015, GeData(0.0)},
      {121001, GeData(Vector(200, 200, 200))},
      {111001, GeData(200.0)},
      {112001, GeData(0.0)},
      {112002, GeData(0.0)},
      {112003, GeData(Int32{0})},
      {112004, GeData(200.0)},
      {113001, GeData(0.30000001192092896)},
      {113002, GeData(0.0)},
      {113003, GeData(Int32{0})},
      {113004, GeData(200.0)},
      {20001, GeData(Int32{0})},
      {20003, GeData(Int32{1})},
      {20004, GeData(Int32{0})},
      {20005, GeData(kvhost::SplineData::identity())},
      {20010, GeData(6.0)},
      {20015, GeData(2.0)},
      {20020, GeData(0.6)},
      {20025, GeData(1.0)},
      {20030, GeData(0.0)},
      {20035, GeData(0.0)},
      {20041, GeData(Int32{0})},
      {20040, GeData(Vector(0, 0, 0))},
      {20045, GeData(0.0)},
      {20050, GeData(0.0)},
      {20055, GeData(1.0)},
      {20060, GeData(0.0)},
      {20065, GeData(0.699999988079071)},
  };
  // The ids in the table are distinct and the loop finds each of them stored, so an equal count
  // leaves no room for an extra entry. A new default needs a new row.
  EXPECT_EQ(data().GetEntryCount(), static_cast<kvhost::Int>(std::size(defaults))) << "nothing else is written";
  for (const auto& entry : defaults) {
    SCOPED_TRACE(entry.id);
    // A missing entry has type none and stops here, before the values are compared.
    ASSERT_EQ(data().GetType(entry.id), entry.value.GetType());
    EXPECT_TRUE(data().GetData(entry.id) == entry.value);
  }
  // These two ids belong to the noise parameters, as the enabling test lists them, but a new
  // object stores nothing under them.
  EXPECT_EQ(data().GetType(20002), kvhost::kDataNone);
  EXPECT_EQ(data().GetType(20042), kvhost::kDataNone);

  // The default gradient is the line through (0, 0) and (1, 1).
  const auto* gradient = static_cast<const kvhost::SplineData*>(data().GetCustomDataType(20005, kvhost::kCustomSpline));
  ASSERT_NE(gradient, nullptr);
  // These positions are exact in binary, so a difference would come from the curve and not from
  // the sample point.
  for (const double t : {0.0, 0.25, 0.5, 255.0 / 256.0, 1.0}) {
    EXPECT_DOUBLE_EQ(kvhost::SplineLibrary::evaluate(*gradient, t).y, t);
  }
}

TEST_F(KvVolumeObjectTest, MessageThirteenLeavesANewObjectAsItIs) {
  // A new object written without its layout would count as layout 0: every step would run, doubling
  // the box size and negating the movement's z.
  data().SetVector(kVolumeMovementVector, Vector(1, 2, 3));
  // A copy, so it keeps the state from before the message. The movement was set first because the
  // default (0, 0, 0) would hide a negated z, while (1, 2, 3) would come back as (1, 2, -3).
  const BaseContainer before = data();
  EXPECT_TRUE(host.sendMessage(volume, kvhost::MSG_MULTI_DOCUMENTIMPORTED));
  EXPECT_TRUE(data() == before);
}

TEST_F(KvVolumeObjectTest, TheDescriptionShowsWhatTheTypeAndTheSwitchesUse) {
  struct Case {
    Int32 type;
    bool orientation, boxMedium, twoMediaGroup, boxGroup;
  };
  // Type 1 shows the orientation and the two-media group, type 2 the box group with its scattering
  // and phase, and type 7 none of these. The shape, noise and main groups do not depend on the
  // type.
  const Case cases[] = {
      {1, true, false, true, false},
      {2, false, true, false, true},
      {7, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    data().SetInt32(kVolumeType, c.type);
    // A fresh description for each type, so a hide flag set for the previous type cannot carry
    // over.
    kvhost::Description description;
    ASSERT_TRUE(host.describe(volume, description));
    EXPECT_EQ(shown(description, kVolumeOrientation), c.orientation);
    EXPECT_EQ(shown(description, kVolumeBoxScattering), c.boxMedium);
    EXPECT_EQ(shown(description, kVolumeBoxPhase), c.boxMedium);
    EXPECT_EQ(shown(description, kVolumeGroupTwoMedia), c.twoMediaGroup);
    EXPECT_EQ(shown(description, kVolumeGroupBox), c.boxGroup);
    EXPECT_TRUE(shown(description, kVolumeGroupShape));
    EXPECT_TRUE(shown(description, kVolumeGroupNoise));
    EXPECT_TRUE(shown(description, kVolumeGroupMain));
  }

  // The object still has type 7 from the loop's last pass, and the three settings below still have
  // their defaults. The gradient and both references must therefore be hidden now and appear only
  // through the changes that follow.
  kvhost::Description hidden;
  ASSERT_TRUE(host.describe(volume, hidden));
  EXPECT_FALSE(shown(hidden, kVolumeGradient));
  EXPECT_FALSE(shown(hidden, kVolumeNoiseReference));
  EXPECT_FALSE(shown(hidden, kVolumeMovementReference));
  data().SetBool(kVolumeGradientEnabled, true);
  // Space 2 is the choice that brings up a reference field; noise and movement each have their own
  // space and their own reference.
  data().SetInt32(kVolumeNoiseSpace, 2);
  data().SetInt32(kVolumeMovementSpace, 2);
  kvhost::Description visible;
  ASSERT_TRUE(host.describe(volume, visible));
  EXPECT_TRUE(shown(visible, kVolumeGradient));
  EXPECT_TRUE(shown(visible, kVolumeNoiseReference));
  EXPECT_TRUE(shown(visible, kVolumeMovementReference));
}

TEST_F(KvVolumeObjectTest, TheNoiseParametersAreEnabledOnlyWithTheNoise) {
  const Int32 noise[] = {20002, 20003, 20004, 20005, 20010, 20015, 20020, 20025, 20030,
                         20035, 20040, 20041, 20042, 20045, 20050, 20055, 20060, 20065};
  // 20001 and 20070 lie among or next to the noise ids but must stay enabled with the noise off,
  // so a plain range test on the id would fail here.
  const Int32 others[] = {1010, 10000, 10010, 111001, 113100, 121001, 20001, 20070};
  for (const bool on : {false, true}) {
    data().SetBool(kVolumeNoise, on);
    for (const Int32 id : noise) {
      // The value passed in is a blank GeData both times. Only the switch in the container differs
      // between the passes, so the answer has to come from there.
      EXPECT_EQ(volume->GetEnabling(kvhost::DescID(id), GeData()), on) << id;
    }
    for (const Int32 id : others) {
      EXPECT_TRUE(volume->GetEnabling(kvhost::DescID(id), GeData())) << id;
    }
  }
}

TEST_F(KvVolumeObjectTest, TheSwapButtonTradesTheMediaAndTwoPressesRestoreThem) {
  // Scattering and phase get four different values, so copying one medium over the other or mixing
  // the two kinds would show. A is (0.25, -0.5) and B is (0.75, 0.5); one press makes A (0.75,
  // 0.5).
  data().SetFloat(kVolumeScatteringA, 0.25);
  data().SetFloat(kVolumePhaseA, -0.5);
  data().SetFloat(kVolumeScatteringB, 0.75);
  data().SetFloat(kVolumePhaseB, 0.5);
  EXPECT_TRUE(host.pressButton(volume, kvhost::DescID(kVolumeSwapMedia)));
  EXPECT_EQ(data().GetFloat(kVolumeScatteringA), 0.75);
  EXPECT_EQ(data().GetFloat(kVolumePhaseA), 0.5);
  EXPECT_EQ(data().GetFloat(kVolumeScatteringB), 0.25);
  EXPECT_EQ(data().GetFloat(kVolumePhaseB), -0.5);
  EXPECT_TRUE(host.pressButton(volume, kvhost::DescID(kVolumeSwapMedia)));
  EXPECT_EQ(data().GetFloat(kVolumeScatteringA), 0.25);
  EXPECT_EQ(data().GetFloat(kVolumePhaseA), -0.5);
  EXPECT_EQ(data().GetFloat(kVolumeScatteringB), 0.75);
  EXPECT_EQ(data().GetFloat(kVolumePhaseB), 0.5);
  EXPECT_TRUE(host.pressButton(volume, kvhost::DescID(kVolumeClipA))) << "another button changes nothing";
  EXPECT_EQ(data().GetFloat(kVolumeScatteringA), 0.25);
}

TEST_F(KvVolumeObjectTest, ABoxIsHoveredAndDraggedThroughItsRoutines) {
  data().SetInt32(kVolumeType, 2);
  // The size is the full extent, so a height of 200 puts the top face's centre at y = 100, which
  // is where handle 1 is looked for.
  data().SetVector(kVolumeBoxSize, Vector(100, 200, 300));
  const Vector top = mouseOver(Vector(0, 100, 0));
  // Hovering takes whole pixels. The cast cuts off the fraction, so the handle must be found up to
  // a pixel away from its exact place.
  const auto x = static_cast<Int32>(top.x);
  const auto y = static_cast<Int32>(top.y);
  EXPECT_EQ(host.hoverHandle(view, volume, x, y), 1);
  kvhost::HandleInfo info;
  ASSERT_TRUE(host.getHandle(volume, 1, info));
  EXPECT_EQ(info.position, Vector(0, 100, 0));
  EXPECT_TRUE(host.dragHandle(view, volume, 1, mouseOver(Vector(0, 150, 0))));
  const Vector size = data().GetVector(kVolumeBoxSize);
  // The box grows evenly about its centre: dragging the top to y = 150 gives a height of 2 * 150 =
  // 300. The tolerance covers the trip through screen coordinates, while x is not touched and must
  // match exactly.
  EXPECT_NEAR(size.y, 300.0, 1e-6);
  EXPECT_EQ(size.x, 100.0);
  EXPECT_EQ(host.drawObject(view, volume, kvhost::kDrawPassObject), kvhost::kDrawResultOk);
  EXPECT_FALSE(view->drawCalls().empty()) << "the box's edges";

  host.setQualifier(kvhost::kQualifierCtrl);
  EXPECT_EQ(host.hoverHandle(view, volume, x, y), -1) << "no handle is found with Ctrl held";

  // Every slot asked the host's per-view check first, with 0 and its view.
  const auto checks = kvhost::ObjectViewChecks::calls();
  // The five are hover, handle record, drag, draw and the hover with Ctrl, in that order. The
  // indices below rely on it, so another host call added above shifts them.
  ASSERT_EQ(checks.size(), 5u);
  for (const auto& check : checks) {
    EXPECT_EQ(check.object, volume);
    EXPECT_EQ(check.value, 0);
  }
  EXPECT_EQ(checks[0].view, view);
  EXPECT_EQ(checks[1].view, nullptr) << "the handle's record has no view";
  EXPECT_EQ(checks[3].view, view);
  EXPECT_NE(checks[3].help, nullptr) << "drawing hands its drawing aid";
}

TEST_F(KvVolumeObjectTest, TheSlotsGiveTheirNeutralResultsWhenTheViewCheckSaysSoOrForAnotherType) {
  struct Case {
    const char* what;
    Int32 type;
    bool checkAnswersOne;
  };
  // In the first two cases the host's check answers 1 for types that do have routines. In the
  // third the check lets the call through, so the neutral results must come from the type itself.
  const Case cases[] = {
      {"a box the check skips", 2, true}, {"two media the check skips", 1, true}, {"a type of no routines", 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data().SetInt32(kVolumeType, c.type);
    data().SetVector(kVolumeBoxSize, Vector(100, 200, 300));
    data().SetFloat(kVolumeTransitionRange, 100.0);
    host.setObjectViewCheck(volume, nullptr, c.checkAnswersOne ? 1 : 0);
    // The view is shared by the cases, so old draw calls must go before the list can be expected
    // empty.
    view->clearDrawCalls();
    // Taken after the case's own settings are written, so a later difference can only come from
    // the slots.
    const BaseContainer before = data();
    const Vector top = mouseOver(Vector(0, 100, 0));
    const Vector centre = mouseOver(Vector(0, 0, 0));

    EXPECT_EQ(host.drawObject(view, volume, kvhost::kDrawPassHighlights), kvhost::kDrawResultOk);
    EXPECT_TRUE(view->drawCalls().empty());
    EXPECT_EQ(host.hoverHandle(view, volume, static_cast<Int32>(top.x), static_cast<Int32>(top.y)), -1);
    EXPECT_EQ(host.hoverHandle(view, volume, static_cast<Int32>(centre.x), static_cast<Int32>(centre.y)), -1);
    kvhost::HandleInfo info;
    // A marker value: if it survives, the slot did not fill in the record, even though getHandle
    // still answers true.
    info.type = -7;
    ASSERT_TRUE(host.getHandle(volume, 1, info));
    EXPECT_EQ(info.type, -7);
    EXPECT_EQ(info.position, Vector());
    // A drag that does nothing also reports success, so the unchanged container is the real
    // evidence.
    EXPECT_TRUE(host.dragHandle(view, volume, 1, mouseOver(Vector(0, 150, 0))));
    EXPECT_TRUE(data() == before);
  }
}

}  // namespace
}  // namespace pryden
