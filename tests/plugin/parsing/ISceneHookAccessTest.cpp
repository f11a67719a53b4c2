/*
 * Checks how a document leads to its scene hook and how copied hooks share the records of their
 * source, then how the render queries behave with and without an installation. The flag of
 * findSceneHookAccess chooses between the hook on the document itself (false) and the source that
 * a copy refers to (true). Parsing through a copy therefore advances the source's counters. The
 * queries stay callable while nothing is installed: they return neutral values and log the misuse.
 */
#include "plugin/parsing/ISceneHookAccess.h"

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/parsing/C4dCacheParser.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/SceneIds.h"
#include "scenemodel/RenderSettings.h"
#include "support/LogCapture.h"
#include "support/plugin/FakeParseServices.h"
#include "support/plugin/FakeSceneHook.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::data::Identifier;
using test::FakeSceneHook;

class ISceneHookAccessTest : public test::PluginTest {
protected:
  test::InstalledSceneHookLookup hookLookup;
};

TEST_F(ISceneHookAccessTest, TheHookIsFoundOnItsNodeAndACopyLeadsToItsSource) {
  DocumentBuilder source;
  DocumentBuilder clone;
  DocumentBuilder other;
  DocumentBuilder bare;
  FakeSceneHook* sourceHook = FakeSceneHook::attachTo(*source.document());
  FakeSceneHook* cloneHook = FakeSceneHook::attachTo(*clone.document(), FakeSceneHook::copyOf(*sourceHook));
  other.attachSceneHook(kSceneHookId);  // a hook node without the plug-in's data

  EXPECT_EQ(findSceneHookAccess(nullptr, false), nullptr);
  EXPECT_EQ(findSceneHookAccess(bare.document(), true), nullptr);
  EXPECT_EQ(findSceneHookAccess(other.document(), false), nullptr);
  EXPECT_EQ(findSceneHookAccess(source.document(), true), sourceHook) << "no copy: itself";
  EXPECT_EQ(findSceneHookAccess(clone.document(), false), cloneHook);
  EXPECT_EQ(findSceneHookAccess(clone.document(), true), sourceHook);
  // A copy answers its source's records.
  EXPECT_EQ(cloneHook->getSceneIds(), sourceHook->getSceneIds());
  EXPECT_EQ(cloneHook->getCacheParser(), sourceHook->getCacheParser());
  // The clone does have a SceneIds object of its own; getSceneIds() passes it over in favour of
  // the source's.
  EXPECT_NE(&cloneHook->ownSceneIds(), sourceHook->getSceneIds());
}

TEST_F(ISceneHookAccessTest, ACloneParsedThroughItsHookAdvancesTheSourcesCounters) {
  DocumentBuilder source;
  // A single object, so the source's object counter must read exactly 1 after the parse.
  source.addObject(kObjectPolygon, "Cube");
  FakeSceneHook* sourceHook = FakeSceneHook::attachTo(*source.document());
  BaseDocument* copy = static_cast<BaseDocument*>(source.document()->GetClone(0));
  ASSERT_NE(copy, nullptr);
  // release() hands over ownership, so this hook is deleted by hand at the end of the test.
  FakeSceneHook* copyHook = FakeSceneHook::copyOf(*sourceHook).release();
  // A second level of copies still leads to the first hook.
  auto second = FakeSceneHook::copyOf(*copyHook);
  ISceneHookAccess* hook = second.get();
  // Two copies lie between this hook and the source. The id is still drawn from the source's
  // counter, and the counters of both copies stay at 0.
  hook->getCacheParser()->parse(copy, ParseOptions::livePrepare());
  EXPECT_EQ(sourceHook->ownSceneIds().current(SceneIds::Counter::Objects), Identifier(1));
  EXPECT_EQ(copyHook->ownSceneIds().current(SceneIds::Counter::Objects), Identifier(0));
  EXPECT_EQ(second->ownSceneIds().current(SceneIds::Counter::Objects), Identifier(0));
  delete copyHook;
  // The clone belongs to the test, not to the DocumentBuilder, and has to be freed here.
  BaseDocument::Free(copy);
}

class FinalRenderQueriesTest : public test::PluginTest {};

TEST_F(FinalRenderQueriesTest, WithoutAnInstallationEveryQueryAnswersAsAnEmptyDocument) {
  expectUninstalledUse({"IFinalRenderQueries"});
  kalvo::test::LogCapture log;
  const std::string error =
      "[Slots] ERROR: IFinalRenderQueries was used before finalrender installed it; the call gets the neutral answer";
  DocumentBuilder doc;
  // get() returns an object even with nothing installed, so callers need no null check before a
  // query.
  auto queries = FinalRenderQueries::get();
  ASSERT_NE(queries, nullptr);
  EXPECT_EQ(queries->getRenderCamera(doc.document()), nullptr);
  EXPECT_EQ(queries->getRenderResolution(doc.document()), PixelSize{});
  EXPECT_EQ(queries->getViewportAndRenderResolution(doc.document()).first, PixelSize{});
  EXPECT_EQ(queries->findPrydenRenderSettings(doc.document()), nullptr);
  EXPECT_TRUE(queries->getObjectBufferIds(nullptr).empty());
  EXPECT_TRUE(queries->getSceneUuid(doc.document()).is_nil());
  EXPECT_EQ(queries->documentInfoText(doc.document()), "");
  shared::RenderSettings settings(Identifier(1));
  // This query writes into its argument instead of returning a value, so neutral means the
  // viewport still equals that of freshly built settings.
  queries->fitViewportToBitmap(settings, {1920, 1080}, true, 640, 480);
  EXPECT_EQ(settings.viewport, shared::RenderSettings(Identifier(1)).viewport) << "nothing filled";

  {
    // The installation lasts as long as this object. The braces end it, and the query after them
    // meets an empty slot again.
    test::InstalledFinalRenderQueries installed;
    installed->renderResolution = {1920, 1080};
    EXPECT_EQ(FinalRenderQueries::get()->getRenderResolution(doc.document()), (PixelSize{1920, 1080}));
  }
  EXPECT_EQ(FinalRenderQueries::get()->getRenderResolution(doc.document()), PixelSize{}) << "removed again";
  int errors = 0;
  for (const auto& message : log.messages()) {
    // The text contains the word ERROR, but the record is logged at Warning level, so the count
    // has to filter on that level.
    errors += message.level == quillo::logging::Level::Warning && message.text == error ? 1 : 0;
  }
  // The queries before the installation add one message together, not one each, and removing the
  // installation allows one more: 1 + 1 = 2.
  EXPECT_EQ(errors, 2) << "one for the empty slot before the installation, one after its removal\n" << log.text();
}

}  // namespace
}  // namespace pryden
