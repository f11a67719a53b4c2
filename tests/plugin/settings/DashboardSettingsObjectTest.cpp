/*
 * Exercises the single settings object behind the dashboard and the three places its values live:
 * the instance's container, the tracked parameters and a document's container. Setting a parameter
 * writes through to the instance if there is one, a host edit loads the parameters and stores the
 * values in the document, and syncFromDocument brings stored values back to both. The fixture
 * makes the instance before a test starts, and instance() makes a new one after releaseInstance.
 * The later tests cover the description, the resync and trace buttons and the statistics text.
 */
#include "plugin/settings/DashboardSettingsObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/data/TimelineLogger.h"
#include "base/data/qRuntimeLogger.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/BaseDocument.h"
#include "host/nodes/BaseObject.h"
#include "host/nodes/Description.h"
#include "host/nodes/RenderData.h"
#include "host/plugins/Registration.h"
#include "host/plugins/kit/PluginResourceAccess.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/constants/TrackedParameters.h"
#include "plugin/settings/PreferenceAccess.h"
#include "support/LogCapture.h"
#include "support/plugin/DashboardFixture.h"
#include "support/plugin/FakeSceneHook.h"

namespace pryden {
namespace {

using kvhost::BaseContainer;
using kvhost::BaseDocument;
using kvhost::BaseObject;
using kvhost::DescID;
using kvhost::GeData;
using kvhost::Int32;
using Dashboard = DashboardSettingsObject;

class DashboardSettingsObjectTest : public test::DashboardFixture {
protected:
  void SetUp() override {
    DashboardFixture::SetUp();
    ASSERT_NE(Dashboard::instance(), nullptr);  // as the dashboard makes it when it opens
  }
  // Returns the live container by reference, so a write here changes the instance directly,
  // bypassing the parameters and the host's edit path. After releaseInstance this call makes a new
  // instance.
  static BaseContainer& values() { return *Dashboard::instance()->GetDataInstance(); }
  static std::string text(Int32 id) { return values().GetString(id).utf8(); }

  // A reference to the shared parameters, not a copy: setting one here is what the dashboard code
  // sees.
  TrackedLiveParameters& live = trackedLive();
  test::InstalledSceneHookLookup hookLookup;
};

TEST_F(DashboardSettingsObjectTest, OneInstanceStartsWithAnEmptyStatisticsTextAndTheEighteenInitialValues) {
  const auto registration = kvhost::PluginRegistry::find(kDashboardSettingsObjectId);
  ASSERT_TRUE(registration.has_value());
  EXPECT_EQ(registration->kind, kvhost::PluginKind::Object);
  EXPECT_EQ(registration->name.utf8(), "KALVO DashboardSettingsObj");
  EXPECT_EQ(registration->flags, 0x30000000);
  EXPECT_EQ(registration->description.utf8(), "OprydenDashboardSettings");
  EXPECT_TRUE(registration->icon.IsEmpty());
  BaseObject* object = Dashboard::instance();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(Dashboard::instance(), object);
  EXPECT_EQ(object->GetDocument(), nullptr);
  const BaseContainer& container = *object->GetDataInstance();
  // One statistics text plus the eighteen tracked parameters. The loop below relies on that order:
  // parameter i sits at container index i + 1.
  ASSERT_EQ(container.GetEntryCount(), 19);
  EXPECT_EQ(container.GetIndexId(0), Dashboard::kStatisticsText);
  EXPECT_EQ(*container.GetIndexData(0), GeData(kvhost::String()));
  for (std::size_t i = 0; i < trackedParameters().size(); ++i) {
    EXPECT_EQ(container.GetIndexId(static_cast<kvhost::Int>(i) + 1), trackedParameters()[i]->id()) << i;
  }
  EXPECT_EQ(container.GetInt32(20011), 1);
  EXPECT_EQ(container.GetInt32(20060), 3);
  EXPECT_EQ(container.GetData(30020), GeData(1.0));
  EXPECT_EQ(container.GetInt32(30040), 720);
  EXPECT_EQ(container.GetData(50000), GeData(0.0));
  // The default of -1 tells a stored 0 from a missing entry.
  EXPECT_EQ(container.GetInt32(40020, -1), 0);
}

TEST_F(DashboardSettingsObjectTest, InitTakesANodeOutOfItsDocumentAndLeavesItAsItIs) {
  BaseDocument* document = host.newDocument("Scene");
  BaseObject* stray = BaseObject::Alloc(kDashboardSettingsObjectId);
  ASSERT_NE(stray, nullptr);
  ASSERT_TRUE(document->InsertObject(stray, nullptr, nullptr));
  // Written before Init runs, so that reading it back afterwards shows Init keeps values already
  // in the container.
  stray->GetDataInstance()->SetInt32(20000, 1);
  kvhost::NodeData* data = stray->GetNodeData();
  // The host calls Init only before a node is inserted; here it finds one in a scene.
  EXPECT_TRUE(data->Init(stray));
  EXPECT_EQ(stray->GetDocument(), nullptr);
  EXPECT_EQ(document->GetFirstObject(), nullptr);
  EXPECT_EQ(stray->GetDataInstance()->GetInt32(20000), 1);
  // A null node is refused with false instead of being dereferenced.
  EXPECT_FALSE(data->Init(nullptr));
  // Init took the node out of the document, which therefore no longer frees it; the test has to.
  BaseObject::Free(stray);
}

TEST_F(DashboardSettingsObjectTest, TheLiveSizeFollowsTheModeAndIsAtLeastOneByOne) {
  BaseDocument* document = host.newDocument("Scene");
  // Odd sizes make the rounding visible: 1921 x 0.5 is 960.5 and becomes 961, 1081 x 0.5 is 540.5
  // and becomes 541.
  queries->viewportResolution = {1921, 1081};
  queries->renderResolution = {1280, 720};
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  // A case sets all four parameters, so nothing carries over from the case before it; size is the
  // expected result.
  struct Case {
    const char* name;
    Int32 mode;
    double factor;
    Int32 width;
    Int32 height;
    PixelSize size;
  };
  // Modes 0 and 1 scale the view and the render resolution, mode 2 takes the fixed size and
  // ignores the factor. Mode 5 falls back to the view unscaled, although its factor is 0.5. Zero,
  // negative and not-a-number results end at 1 x 1.
  const Case cases[] = {
      {"view times 0.5, halves away from zero", 0, 0.5, 1280, 720, {961, 541}},
      {"render resolution times 0.5", 1, 0.5, 1280, 720, {640, 360}},
      {"render resolution times 1.5", 1, 1.5, 1280, 720, {1920, 1080}},
      {"fixed size", 2, 0.5, 800, 600, {800, 600}},
      {"fixed size of nothing", 2, 1.0, 0, 0, {1, 1}},
      {"a mode out of range: the view", 5, 0.5, 800, 600, {1921, 1081}},
      {"a factor that is no number", 0, notANumber, 800, 600, {1, 1}},
      {"a negative factor", 1, -2.0, 800, 600, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    live.resolutionMode.set(c.mode);
    live.resolutionFactor.set(c.factor);
    live.fixedWidth.set(c.width);
    live.fixedHeight.set(c.height);
    // The returned size and the text kept in the instance must agree, so the text is read after
    // this call.
    EXPECT_EQ(Dashboard::liveResolutionText(document), c.size);
    EXPECT_EQ(text(Dashboard::kLiveSizeText),
              "Size: " + std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
  }
}

TEST_F(DashboardSettingsObjectTest, ATrackedChangeIsReportedOnceAndNotANumberEveryTime) {
  // Nothing has been set yet, so the remembered values already match the current ones.
  EXPECT_FALSE(Dashboard::collectTrackedChanges());
  live.fixedWidth.set(1920);
  EXPECT_TRUE(Dashboard::collectTrackedChanges());
  // The call before took over the new value, so a second call without a set in between finds
  // nothing.
  EXPECT_FALSE(Dashboard::collectTrackedChanges());
  // 1.0 is also the initial value: what counts is a different value, not the act of setting.
  live.resolutionFactor.set(1.0);
  EXPECT_FALSE(Dashboard::collectTrackedChanges()) << "1.0 to 1.0";
  live.resolutionFactor.set(0.75);
  EXPECT_TRUE(Dashboard::collectTrackedChanges());
  EXPECT_FALSE(Dashboard::collectTrackedChanges());
  live.lights.set(1);
  EXPECT_FALSE(Dashboard::collectTrackedChanges()) << "not a render setting";
  // Two changes at once are both taken in one call.
  live.renderSettings.set(1);
  live.blendFrames.set(0);
  EXPECT_TRUE(Dashboard::collectTrackedChanges());
  EXPECT_FALSE(Dashboard::collectTrackedChanges());
  // Not-a-number compares unequal even to itself, so the remembered value never matches the
  // current one and the change is reported again on the second call.
  live.temporalBlendFactor.set(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(Dashboard::collectTrackedChanges());
  EXPECT_TRUE(Dashboard::collectTrackedChanges());
}

TEST_F(DashboardSettingsObjectTest, AnEditLoadsTheParametersAndStoresTheValuesWithoutStatisticsInTheDocument) {
  BaseObject* object = Dashboard::instance();
  // Without a document the edit still succeeds and loads the parameter; there is just nowhere to
  // store the values.
  ASSERT_TRUE(host.editParameter(object, DescID(20040), GeData(Int32{1})));  // no document yet
  EXPECT_EQ(live.meshes.value(), 1);
  BaseDocument* document = host.newDocument("Scene");
  queries->viewportResolution = {1000, 500};
  // Put in before the edit, so the test can tell that the text is left out of the stored copy but
  // not erased from the instance.
  values().SetString(Dashboard::kStatisticsText, "earlier live updates");
  ASSERT_TRUE(host.editParameter(object, DescID(30020), GeData(0.5)));
  EXPECT_EQ(live.resolutionFactor.value(), 0.5);
  // The view of 1000 x 500 times 0.5; the edit itself refreshes this text.
  EXPECT_EQ(text(Dashboard::kLiveSizeText), "Size: 500x250");
  const BaseContainer* stored = document->GetDataInstance()->GetContainerInstance(kDashboardSettingsObjectId);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetData(30020), GeData(0.5));
  // This value was edited before the document existed. It arrives now because an edit stores the
  // whole container, not just the value that changed.
  EXPECT_EQ(stored->GetInt32(20040), 1);
  EXPECT_EQ(stored->GetString(Dashboard::kLiveSizeText).utf8(), "Size: 500x250");
  EXPECT_EQ(stored->GetType(Dashboard::kStatisticsText), kvhost::kDataNone);
  EXPECT_EQ(document->GetDataInstance()->GetInt32(1018), 1);
  EXPECT_EQ(text(Dashboard::kStatisticsText), "earlier live updates") << "the instance keeps its text";
}

TEST_F(DashboardSettingsObjectTest, AValueWrittenWithoutAnInstanceGoesNowhere) {
  Dashboard::releaseInstance();
  // Neither this write nor the next creates an instance; both are dropped as far as the container
  // is concerned.
  Dashboard::setInt(30030, 5);
  live.fixedWidth.set(800);
  // values() makes the new instance here, and it starts at 1280 rather than picking up the 800 set
  // before.
  EXPECT_EQ(values().GetInt32(30030), 1280) << "made afterwards, with its initial values";
  // With an instance present again, the same kind of set reaches the container, as the 900 below
  // shows.
  live.fixedWidth.set(900);
  Dashboard::setBool(40010, true);
  Dashboard::setFloat(50000, 0.5);
  EXPECT_EQ(values().GetInt32(30030), 900);
  EXPECT_EQ(values().GetInt32(40010), 1);
  EXPECT_EQ(values().GetData(50000), GeData(0.5));
}

TEST_F(DashboardSettingsObjectTest, ADocumentWithoutValuesResetsTheSameInstanceAndTheParametersKeepTheirs) {
  BaseObject* before = Dashboard::instance();
  live.fixedWidth.set(1920);
  values().SetString(Dashboard::kStatisticsText, "old");
  // An entry outside the initial values. It must be gone after the reset, so overwriting the known
  // entries alone would not be enough.
  values().SetInt32(4711, 1);
  BaseDocument* document = host.newDocument("Empty");
  // False means the document held no values, yet the instance has been reset all the same.
  EXPECT_FALSE(Dashboard::syncFromDocument(document));
  EXPECT_EQ(Dashboard::instance(), before) << "a view showing it never shows a freed object";
  EXPECT_EQ(values().GetInt32(30030), 1280);
  EXPECT_EQ(text(Dashboard::kStatisticsText), "");
  EXPECT_EQ(values().GetType(4711), kvhost::kDataNone);
  // The parameter still has 1920 while the container is back at 1280: after a sync that returns
  // false the two can differ.
  EXPECT_EQ(live.fixedWidth.value(), 1920);
  EXPECT_FALSE(Dashboard::syncFromDocument(nullptr));
  EXPECT_FALSE(Dashboard::storeToDocument(nullptr));
}

TEST_F(DashboardSettingsObjectTest, StoredValuesComeBackFromTheDocument) {
  BaseDocument* saved = host.newDocument("Saved");
  live.resolutionMode.set(2);
  live.fixedWidth.set(800);
  live.temporalBlendFactor.set(0.25);
  live.showEngineWindow.set(true);
  values().SetString(Dashboard::kStatisticsText, "this session");
  ASSERT_TRUE(Dashboard::storeToDocument(saved));
  // Points into the saved document's own container, so the writes through it further down change
  // what the next sync reads.
  BaseContainer* stored = saved->GetDataInstance()->GetContainerInstance(kDashboardSettingsObjectId);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetType(Dashboard::kStatisticsText), kvhost::kDataNone);

  // Syncing from a document without values resets the instance, and the next line resets the
  // parameters, so the values checked later can only come from the saved document.
  EXPECT_FALSE(Dashboard::syncFromDocument(host.newDocument("Other")));
  resetTrackedParameters();
  stored->SetInt32(Dashboard::kStatisticsText, 5);  // not a text: dropped
  // Copied after the wrong-typed entry was added: the comparison below then proves that the entry
  // is dropped from the instance only and stays in the document.
  const BaseContainer storedBefore = *stored;
  ASSERT_TRUE(Dashboard::syncFromDocument(saved));
  EXPECT_EQ(live.resolutionMode.value(), 2);
  EXPECT_EQ(live.fixedWidth.value(), 800);
  EXPECT_EQ(live.temporalBlendFactor.value(), 0.25);
  EXPECT_TRUE(live.showEngineWindow.value());
  // Loading the parameter also has to tell the engine window, not merely change the stored flag.
  EXPECT_EQ(engineWindow->told.back(), true);
  EXPECT_EQ(values().GetInt32(30030), 800);
  EXPECT_EQ(values().GetInt32(30010), 2);
  EXPECT_EQ(values().GetType(Dashboard::kStatisticsText), kvhost::kDataString);
  EXPECT_EQ(text(Dashboard::kStatisticsText), "");
  // Mode 2 uses the fixed size: the width of 800 was stored, and the height was never set and
  // keeps its initial 720.
  EXPECT_EQ(text(Dashboard::kLiveSizeText), "Size: 800x720");
  EXPECT_EQ(*stored, storedBefore) << "the document's values are left as they are";
  // A text an older document kept is shown again.
  stored->SetString(Dashboard::kStatisticsText, "an earlier session");
  ASSERT_TRUE(Dashboard::syncFromDocument(saved));
  EXPECT_EQ(text(Dashboard::kStatisticsText), "an earlier session");
}

TEST_F(DashboardSettingsObjectTest, TheDescriptionShowsTheStatisticsWithThePreferenceAndTheSizeByMode) {
  BaseObject* object = Dashboard::instance();
  for (const bool statistics : {false, true}) {
    // Together with the outer loop this covers all six combinations, since the statistics depend
    // on the preference and the size fields on the mode.
    for (const Int32 mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(statistics ? "statistics" : "no statistics") + ", mode " + std::to_string(mode));
      setPreferenceBool(11304, statistics);
      // The mode goes straight into the container and not through the parameter, so the
      // description has to follow the container's value.
      values().SetInt32(30010, mode);
      kvhost::Description description;
      ASSERT_TRUE(host.describe(object, description));
      // Also returns false for an element that does not exist. A check that something is not
      // hidden therefore needs a second one that it is there, as for 20000 below.
      const auto hidden = [&description](Int32 id) {
        const BaseContainer* element = description.GetParameter(DescID(id));
        return element != nullptr && element->GetBool(kvhost::kDescHide);
      };
      EXPECT_TRUE(hidden(Dashboard::kHiddenElement));
      EXPECT_EQ(hidden(Dashboard::kStatisticsGroup), !statistics);
      EXPECT_EQ(hidden(Dashboard::kStatisticsNote), !statistics);
      EXPECT_EQ(hidden(30020), mode == 2);
      EXPECT_EQ(hidden(Dashboard::kLiveSizeText), mode == 2);
      EXPECT_EQ(hidden(30030), mode != 2);
      EXPECT_EQ(hidden(30040), mode != 2);
      EXPECT_FALSE(hidden(20000));
      EXPECT_NE(description.GetParameter(DescID(20000)), nullptr);
    }
  }
  // Comes last, because without the plugin's resources the description can no longer be loaded and
  // describe fails.
  kvhost::ReleasePluginResources();
  kvhost::Description without;
  EXPECT_FALSE(host.describe(object, without));
}

TEST_F(DashboardSettingsObjectTest, ResyncIsEnabledOnlyForALiveDocumentOfThisRenderer) {
  BaseObject* object = Dashboard::instance();
  // Asks the object anew at each call, so a check sees the state built up so far. The conditions
  // are added one by one, and a failing check points at the one just added.
  const auto resyncEnabled = [object] { return object->GetEnabling(DescID(Dashboard::kResyncButton), GeData()); };
  EXPECT_FALSE(resyncEnabled()) << "no document";
  BaseDocument* document = host.newDocument("Scene");
  EXPECT_FALSE(resyncEnabled()) << "no render data";
  kvhost::RenderData* renderData = kvhost::fixtures::makeRenderData("Kalvo");
  ASSERT_TRUE(document->InsertRenderData(renderData));
  document->SetActiveRenderData(renderData);
  renderData->GetDataInstance()->SetInt32(kvhost::kRenderDataRenderEngine, kRendererVideoPostId);
  EXPECT_FALSE(resyncEnabled()) << "no scene hook";
  test::FakeSceneHook* hook = test::FakeSceneHook::attachTo(*document);
  ASSERT_NE(hook, nullptr);
  EXPECT_FALSE(resyncEnabled()) << "not live";
  hook->setRealtimeUpdatesEnabled(document, true);
  EXPECT_TRUE(resyncEnabled());
  // Live updates are still on here; changing the render engine alone is enough to disable the
  // button.
  renderData->GetDataInstance()->SetInt32(kvhost::kRenderDataRenderEngine, 0);
  EXPECT_FALSE(resyncEnabled()) << "another renderer";
  // The conditions belong to the resync button: another parameter stays enabled under another
  // renderer.
  EXPECT_TRUE(object->GetEnabling(DescID(30010), GeData()));
}

// A scene hook that records every switch of its live updates.
class RecordingHook : public test::FakeSceneHook {
public:
  bool setRealtimeUpdatesEnabled(BaseDocument* document, bool enabled) override {
    switches.push_back(enabled);
    // Passes the switch on to the base class, so the fake's own live state still changes while the
    // calls are recorded.
    return FakeSceneHook::setRealtimeUpdatesEnabled(document, enabled);
  }
  std::vector<bool> switches;
};

TEST_F(DashboardSettingsObjectTest, ResyncSwitchesLiveUpdatesOffAndOnOrSaysWhatIsMissing) {
  BaseObject* object = Dashboard::instance();
  {
    // The capture lives only in this block, so its warning cannot satisfy the check in the next
    // one.
    kalvo::test::LogCapture log;
    // The press counts as handled even when resync is impossible; the warning is the only sign of
    // it.
    EXPECT_TRUE(host.pressButton(object, DescID(Dashboard::kResyncButton)));
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Unable to resync live-mode (no document)")) << log.text();
  }
  BaseDocument* document = host.newDocument("Scene");
  {
    kalvo::test::LogCapture log;
    EXPECT_TRUE(host.pressButton(object, DescID(Dashboard::kResyncButton)));
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Unable to resync live-mode (no scene-hook)"))
        << log.text();
  }
  auto recording = std::make_unique<RecordingHook>();
  // Taken before the move below, which gives the hook to the document. The pointer is good only as
  // long as the document keeps the hook.
  RecordingHook* hook = recording.get();
  ASSERT_NE(test::FakeSceneHook::attachTo(*document, std::move(recording)), nullptr);
  kalvo::test::LogCapture log;
  EXPECT_TRUE(host.pressButton(object, DescID(Dashboard::kResyncButton)));
  // The order matters: off first, then on. A single switch to on would not show a restart of live
  // updates.
  EXPECT_EQ(hook->switches, (std::vector<bool>{false, true}));
  EXPECT_FALSE(log.contains(quillo::logging::Level::Warning, "Unable to resync")) << log.text();
}

TEST_F(DashboardSettingsObjectTest, TheTraceButtonAsksForATraceOfTheNextFrame) {
  shared::qRuntimeLogger& logger = shared::qRuntimeLogger::getInstance();
  // The logger is a singleton, so a request left by earlier code would make the check for no
  // request fail. Both kinds are cancelled first.
  logger.cancelTrace(shared::qRuntimeLogger::frameTrace);
  logger.cancelTrace(shared::qRuntimeLogger::renderTrace);
  BaseObject* object = Dashboard::instance();
  EXPECT_TRUE(host.pressButton(object, DescID(4711)));
  EXPECT_FALSE(logger.isRequested()) << "another button does nothing";
  EXPECT_TRUE(host.pressButton(object, DescID(Dashboard::kTraceButton)));
  EXPECT_TRUE(logger.isRequested());
  EXPECT_EQ(logger.getRequestedKind(), shared::qRuntimeLogger::frameTrace);
  // Withdraws the request again, so it does not reach whatever uses the shared logger next.
  logger.cancelTrace(shared::qRuntimeLogger::frameTrace);
}

// What the timeline's summary prints.
std::string summaryOf(const quillo::data::TimelineLogger& timeline) {
  std::ostringstream out;
  // Uses the logger's own printing, so a comparison with this text does not depend on the measured
  // durations being known in advance.
  quillo::data::TimelineLogger::printSummary(timeline.getEntries(), out);
  return out.str();
}

// A live update's timeline with one step.
void recordStep(quillo::data::TimelineLogger& timeline, const std::string& name) {
  // Held in a variable so that the entry lasts until the function returns, instead of being
  // dropped within the same statement.
  const auto step = timeline.beginEntry(name, "live update");
}

TEST_F(DashboardSettingsObjectTest, EachLiveUpdatesSummaryIsAddedBelowALineAndTheTextKeepsItsNewestLines) {
  // A line of 63 dashes with a line break on either side. The leading break is there even when the
  // text was empty before.
  const std::string separator = "\n" + std::string(63, '-') + "\n";
  quillo::data::TimelineLogger first;
  recordStep(first, "parse scene");
  {
    kalvo::test::LogCapture log;
    Dashboard::updateLiveStats(first);
    EXPECT_TRUE(log.contains(quillo::logging::Level::Debug, "parse scene")) << log.text();
  }
  EXPECT_EQ(first.getEntries().size(), 1u) << "the logger keeps its entries";
  const std::string once = text(Dashboard::kStatisticsText);
  // rfind from position 0 can match only at the start, so this is a test for a prefix; the substr
  // below depends on it.
  ASSERT_EQ(once.rfind(separator, 0), 0u) << once;
  const std::string summary = once.substr(separator.size());
  EXPECT_EQ(summary, summaryOf(first));
  EXPECT_NE(summary.find("parse scene"), std::string::npos);
  EXPECT_NE(summary.find("1 events, total duration: "), std::string::npos) << summary;
  EXPECT_NE(summary.find("Wall clock: "), std::string::npos) << summary;
  quillo::data::TimelineLogger second;
  recordStep(second, "send meshes");
  Dashboard::updateLiveStats(second);
  const std::string twice = text(Dashboard::kStatisticsText);
  // The whole earlier text, then the separator: a new summary is appended and nothing before it is
  // rewritten.
  ASSERT_EQ(twice.rfind(once + separator, 0), 0u) << twice;
  EXPECT_NE(twice.find("send meshes", once.size()), std::string::npos);

  // Long statistics keep their newest 64 KiB, from the start of a line.
  std::string lines;
  // 70000 characters exceed the limit of 65536, so the next update has to cut. The numbered lines
  // make it possible to recognise where.
  for (int i = 0; lines.size() < 70000; ++i) {
    lines += "update " + std::to_string(i) + "\n";
  }
  values().SetString(Dashboard::kStatisticsText, lines);
  Dashboard::updateLiveStats(second);
  const std::string capped = text(Dashboard::kStatisticsText);
  EXPECT_LE(capped.size(), Dashboard::kStatisticsLimit);
  // Cutting at the start of a line may drop a little more than needed. The longest line here, such
  // as "update 5000" with its line break, has 12 characters, so a slack of 20 is enough.
  EXPECT_GT(capped.size(), Dashboard::kStatisticsLimit - 20);
  EXPECT_EQ(capped.rfind("update ", 0), 0u) << capped.substr(0, 40);
  const std::string firstLine = capped.substr(0, capped.find('\n') + 1);
  // The line break in front is part of the search: a first line cut in the middle would not be
  // found after one.
  EXPECT_NE(lines.find("\n" + firstLine), std::string::npos) << "a whole line: " << firstLine;
  EXPECT_NE(capped.find("send meshes"), std::string::npos) << "the newest summary stays";
  // A line longer than the limit goes whole.
  values().SetString(Dashboard::kStatisticsText, std::string(70001, 'x'));
  Dashboard::updateLiveStats(second);
  // The only line start within the limit is the one after the long line. The separator's first
  // line break ends that line and goes with it, so the text begins with the dashes.
  EXPECT_EQ(text(Dashboard::kStatisticsText), separator.substr(1) + summaryOf(second));
  // Without an instance only the log hears of it.
  Dashboard::releaseInstance();
  kalvo::test::LogCapture log;
  // Must work without an instance. The statistics text is not read afterwards, since values()
  // would make a new instance.
  Dashboard::updateLiveStats(first);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Debug, "parse scene")) << log.text();
}

}  // namespace
}  // namespace pryden
