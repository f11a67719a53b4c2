/*
 * Checks the plugin's table of tracked parameters: their ids, kinds and initial values, and how a
 * value moves between a parameter, a stored container and the installed writer. The table and the
 * struct from trackedLive are two views of the same objects, so a load through the table shows up
 * in the named members. A load leaves the previous value alone, whereas a set records it in
 * tracked kinds and mirrors the new value. As these objects outlive a single test, the fixture
 * resets them on both sides.
 */
#include "plugin/constants/TrackedParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeindex>
#include <vector>

#include "host/values/BaseContainer.h"
#include "support/plugin/FakeLiveServices.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using kvhost::BaseContainer;
using kvhost::Int32;

// The reset in SetUp covers values left by tests outside this fixture, and the one in TearDown
// keeps this test's values from reaching the next. PluginTest::TearDown is called by hand because
// the override replaces it.
class TrackedParametersTest : public test::PluginTest {
protected:
  void SetUp() override { resetTrackedParameters(); }
  void TearDown() override {
    resetTrackedParameters();
    PluginTest::TearDown();
  }
};

// What a parameter holds, as one text: "3", "0.5", "1" for true.
std::string valueOf(const IParam& param) {
  // The typed kinds are tried first, and the last line casts without a check, so a parameter of a
  // further kind needs its own branch before it. Doubles go through std::to_string, which prints
  // six decimals: 1.0 becomes "1.000000", which is why the expected rows call the same function.
  if (const auto* b = dynamic_cast<const TypedParam<bool>*>(&param)) {
    return b->value() ? "1" : "0";
  }
  if (const auto* i = dynamic_cast<const TypedParam<Int32>*>(&param)) {
    return std::to_string(i->value());
  }
  if (const auto* f = dynamic_cast<const TypedParam<double>*>(&param)) {
    return std::to_string(f->value());
  }
  return static_cast<const BoolAliasParam&>(param).value() ? "1" : "0";
}

TEST_F(TrackedParametersTest, EighteenParametersInTheirOrderWithKindAndInitialValue) {
  using Tracked = TrackedParam<Int32, Int32Param>;
  using TrackedFloat = TrackedParam<double, FloatParam>;
  struct Row {
    Int32 id;
    std::type_index kind;
    std::string initial;
  };
  const Row rows[] = {
      {20000, typeid(LiveUpdateParam), "3"},   {20010, typeid(LiveUpdateParam), "3"},
      {20011, typeid(LiveUpdateParam), "1"},   {20020, typeid(LiveUpdateParam), "3"},
      {20025, typeid(LiveUpdateParam), "3"},   {20030, typeid(LiveUpdateParam), "3"},
      {20031, typeid(LiveUpdateParam), "3"},   {20040, typeid(LiveUpdateParam), "3"},
      {20050, typeid(LiveUpdateParam), "3"},   {20060, typeid(TrackedRenderSettingsParam), "3"},
      {30010, typeid(LiveResolutionParam), "0"}, {30020, typeid(TrackedFloat), std::to_string(1.0)},
      {30030, typeid(Tracked), "1280"},        {30040, typeid(Tracked), "720"},
      {50000, typeid(TrackedFloat), std::to_string(0.0)}, {50010, typeid(Tracked), "1"},
      {40010, typeid(BoolParam), "0"},         {40020, typeid(BoolAliasParam), "0"},
  };
  const auto& table = trackedParameters();
  // A fatal check, since the loop indexes rows by the table's size.
  ASSERT_EQ(std::size(rows), table.size());
  BaseContainer defaults;
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(table[i], nullptr);
    EXPECT_EQ(table[i]->id(), rows[i].id);
    // Dereferencing makes typeid give the object's own class, so a parameter of a base or derived
    // kind does not pass.
    EXPECT_EQ(std::type_index(typeid(*table[i])), rows[i].kind);
    EXPECT_EQ(valueOf(*table[i]), rows[i].initial);
    table[i]->writeDefault(defaults);
  }
  // The defaults go in as the kind's type: integers (booleans too) and floats.
  EXPECT_EQ(defaults.GetEntryCount(), 18);
  EXPECT_EQ(defaults.GetType(20011), kvhost::kDataInt32);
  EXPECT_EQ(defaults.GetType(30020), kvhost::kDataFloat);
  EXPECT_EQ(defaults.GetFloat(30020), 1.0);
  EXPECT_EQ(defaults.GetType(40020), kvhost::kDataInt32);
  EXPECT_EQ(defaults.GetInt32(30030), 1280);
  // 20011 starts off, the others send live.
  EXPECT_FALSE(trackedLive().cameraMoveExtras.isLiveUpdateEnabled());
  EXPECT_TRUE(trackedLive().camera.isLiveUpdateWhileInteracting());
  EXPECT_EQ(LiveResolutionParam().id(), 30010);
  EXPECT_EQ(LiveResolutionParam().previous(), 0);
}

TEST_F(TrackedParametersTest, ALoadTakesTheStoredValueAndTheInitialOneForAMissingEntry) {
  test::InstalledEngineWindowSwitch engineWindow;
  TrackedLiveParameters& p = trackedLive();
  BaseContainer stored;
  stored.SetInt32(20000, 1);
  stored.SetFloat(30020, 0.5);
  stored.SetInt32(40010, 1);
  stored.SetString(30030, "wide");  // another type: the initial value
  // Every parameter loads, though only four ids are stored, so the untouched ones such as camera
  // show the fallback to 3.
  for (IParam* param : trackedParameters()) {
    param->load(stored);
  }
  EXPECT_EQ(p.objectMoves.value(), 1);
  EXPECT_FALSE(p.objectMoves.isLiveUpdateEnabled());
  EXPECT_EQ(p.resolutionFactor.value(), 0.5);
  EXPECT_TRUE(p.traceFinalRenderFrames.value());
  EXPECT_EQ(p.fixedWidth.value(), 1280);
  EXPECT_EQ(p.camera.value(), 3);
  // A load is no change: the previous values stay.
  EXPECT_EQ(p.resolutionFactor.previous(), 1.0);
  // The alias tells the engine window what it loaded, each time.
  EXPECT_EQ(engineWindow->told, std::vector<bool>{false});
  // Only the alias is loaded again. The first false came from the loop, where 40020 was missing
  // and the initial value was reported.
  stored.SetInt32(40020, 1);
  p.showEngineWindow.load(stored);
  EXPECT_TRUE(p.showEngineWindow.value());
  EXPECT_EQ(engineWindow->told, (std::vector<bool>{false, true}));
}

TEST_F(TrackedParametersTest, ASetIsMirroredThroughTheWriterAndATrackedOneKeepsThePreviousValue) {
  test::InstalledParameterWriter writer;
  test::InstalledEngineWindowSwitch engineWindow;
  TrackedLiveParameters& p = trackedLive();
  // Two sets in a row show that the previous value moves one step at a time: 1280, then 1920, then
  // 2560 leaves 1920 and not the initial 1280.
  p.fixedWidth.set(1920);
  p.fixedWidth.set(2560);
  p.resolutionFactor.set(0.75);
  p.lights.set(1);
  p.traceFinalRenderFrames.set(true);
  p.showEngineWindow.set(true);
  // Writes arrive in call order, one for each set, under the type of the parameter's kind.
  // Booleans go out as bool here, although their default is stored as an integer.
  EXPECT_EQ(writer->writes, (std::vector<std::string>{"int 30030 1920", "int 30030 2560", "float 30020 0.75",
                                                       "int 20020 1", "bool 40010 1", "bool 40020 1"}));
  EXPECT_EQ(p.fixedWidth.value(), 2560);
  EXPECT_EQ(p.fixedWidth.previous(), 1920);
  EXPECT_EQ(p.resolutionFactor.previous(), 1.0);
  EXPECT_EQ(p.lights.value(), 1);
  EXPECT_EQ(engineWindow->told, std::vector<bool>{true});
  p.fixedWidth.setPrevious(p.fixedWidth.value());
  EXPECT_EQ(p.fixedWidth.previous(), 2560);
}

TEST_F(TrackedParametersTest, WithoutAWriterOrEngineWindowASetOnlyChangesTheValue) {
  expectUninstalledUse({"ITrackedParameterWriter", "IEngineWindowSwitch"});
  TrackedLiveParameters& p = trackedLive();
  p.blendFrames.set(0);
  p.showEngineWindow.set(true);
  EXPECT_EQ(p.blendFrames.value(), 0);
  EXPECT_EQ(p.blendFrames.previous(), 1);
  EXPECT_TRUE(p.showEngineWindow.value());  // kept as a plain flag
}

TEST_F(TrackedParametersTest, AParameterWithoutAPositiveIdTouchesNoContainerAndMirrorsNothing) {
  test::InstalledParameterWriter writer;
  std::vector<bool> told;
  // The ids 0 and -1 are the nearest ones that are not positive. The container holds 9 and 0 under
  // them, which differ from the parameters' 5 and true, so a read or a write by mistake would
  // change a value checked below.
  TrackedParam<Int32, Int32Param> zero(5, 0);
  BoolAliasParam negative(true, -1, [&told](bool shown) { told.push_back(shown); });
  BaseContainer container;
  container.SetInt32(0, 9);
  container.SetInt32(-1, 0);
  zero.writeDefault(container);
  negative.writeDefault(container);
  zero.load(container);
  negative.load(container);
  EXPECT_EQ(container.GetInt32(0), 9);
  EXPECT_EQ(container.GetInt32(-1), 0);
  EXPECT_EQ(zero.value(), 5);
  EXPECT_TRUE(negative.value());
  zero.set(6);
  negative.set(false);
  EXPECT_EQ(zero.value(), 6);
  EXPECT_EQ(zero.previous(), 5);
  EXPECT_FALSE(negative.value());
  EXPECT_TRUE(writer->writes.empty());
  EXPECT_EQ(told, std::vector<bool>{false});  // its own function still follows a set
}

}  // namespace
}  // namespace pryden
