/*
 * Runs the scene parser over documents built in memory and checks what reaches the description,
 * the parse io, the image cache and the log. A parse needs render settings and a camera, and fails
 * with a warning without either. Each object then goes through parseImpl, which returns the rule
 * it applied; polygon objects that are enabled but not renderable are kept in the io with a copy
 * of the parser, whose state shows what the walk handed them. The scene hook keeps counters and
 * caches between parses, so several tests give a new io and parser to the same hook and compare
 * the outcomes.
 */
#include "plugin/parsing/C4dSceneParser.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "detail/ParseTest.h"
#include "base/data/TimelineLogger.h"
#include "host/draw/BaseDraw.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/ObjectParserHierarchy.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneIds.h"
#include "plugin/parsing/SceneParseCache.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"
#include "scenemodel/SceneManifest.h"
#include "support/LogCapture.h"
#include "support/plugin/FakeParseServices.h"
#include "support/plugin/FakeSceneHook.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

using namespace kvhost;
using fixtures::DocumentBuilder;
using quillo::data::Identifier;
using quillo::logging::Level;
using test::FakeSceneHook;

// The parse of a document with a scene hook and a render camera, every service installed.
class C4dSceneParserTest : public test::ParseTest {};

TEST_F(C4dSceneParserTest, WithoutACameraNothingIsParsed) {
  view->setSceneCamera(nullptr);
  // A hidden polygon object would be recorded in the io if the walk came to it, so the empty map
  // below shows that the parse stopped at the camera.
  BaseObject* hidden = doc.addPolygonObject("Hidden", {}, {});
  hidden->SetRenderMode(kModeOff);
  kalvo::test::LogCapture log;
  EXPECT_FALSE(parser.parse());
  EXPECT_TRUE(log.contains(Level::Warning, "Could not parse camera!"));
  EXPECT_EQ(description.getCamera(), nullptr);
  EXPECT_TRUE(io.hiddenModelsById().empty()) << "no object reached the dispatch";
}

TEST_F(C4dSceneParserTest, WithoutRenderSettingsTheParseFailsWithItsWarning) {
  // The camera is parsed against the render settings, so their absence stops the parse at the same
  // point as a missing camera, but with a warning of its own.
  description.setRenderSettings(nullptr);
  kalvo::test::LogCapture log;
  EXPECT_FALSE(parser.parse());
  EXPECT_TRUE(log.contains(Level::Warning, "Could not parse camera: no render settings"));
  EXPECT_EQ(description.getCamera(), nullptr);
}

TEST_F(C4dSceneParserTest, TheCameraReachesTheDescriptionOnceWhileItsHashStays) {
  ASSERT_TRUE(parser.parse());
  ASSERT_NE(description.getCamera(), nullptr);
  EXPECT_EQ(description.getCamera()->id, Identifier(2)) << "the first camera id after the preview's 1";
  EXPECT_EQ(PrydenIdUtils::getId(camera), Identifier(2));
  EXPECT_EQ(description.getCamera()->getName(), "Cam");
  EXPECT_NE(description.getRenderSettings(), nullptr);

  // Emptying the description by hand makes the two outcomes distinct: a camera forwarded again
  // would be found here, one held back as unchanged leaves null.
  description.setCamera(nullptr);
  SceneParseIO again;
  bindIo(again);
  C4dSceneParser second(&again, &options, ParseFlags::kFull);
  ASSERT_TRUE(second.parse());
  EXPECT_EQ(description.getCamera(), nullptr) << "unchanged, so not forwarded again";

  // The new position changes the camera's hash, so the third parse forwards it again. The id is
  // stored on the host object and stays 2.
  camera->SetMl(Matrix(Vector(0, 0, 5), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  SceneParseIO moved;
  bindIo(moved);
  C4dSceneParser third(&moved, &options, ParseFlags::kFull);
  ASSERT_TRUE(third.parse());
  ASSERT_NE(description.getCamera(), nullptr);
  EXPECT_EQ(description.getCamera()->id, Identifier(2));
}

TEST_F(C4dSceneParserTest, TheVersionRecordAndChannelCodes) {
  ASSERT_TRUE(parser.parse());
  const shared::VersionInformation& version = description.getVersion();
  EXPECT_EQ(version.application, "Kalvo Cinema 4D Bridge");
  EXPECT_EQ(version.major, 2021);
  EXPECT_EQ(version.minor, 1);
  EXPECT_EQ(version.patch, 3);
  EXPECT_EQ(version.build, "");
  EXPECT_EQ(version.suffix, "");
  EXPECT_EQ(version.releaseChannel, 4);
  // Only the exact words Insider and Preview have codes of their own, 2 and 3. Anything else, such
  // as the empty word or a lower-case preview, falls to 4.
  EXPECT_EQ(updateChannelCode("Insider"), 2);
  EXPECT_EQ(updateChannelCode("Preview"), 3);
  EXPECT_EQ(updateChannelCode(""), 4);
  EXPECT_EQ(updateChannelCode("preview"), 4);
  // A build of another channel names it in its record.
  const std::pair<std::string_view, int> words[] = {{"", 4}, {"Insider", 2}, {"Preview", 3}};
  for (const auto& [word, code] : words) {
    SCOPED_TRACE(word);
    // The word decides the channel code alone; the version numbers are the same for each word.
    const shared::VersionInformation built = C4dSceneParser::getPluginVersion(word);
    EXPECT_EQ(built.releaseChannel, code);
    EXPECT_EQ(built.major, 2021);
    EXPECT_EQ(built.minor, 1);
    EXPECT_EQ(built.patch, 3);
  }
}

TEST_F(C4dSceneParserTest, ImagesOfTheParsedKindsAreMarkedUnusedExceptTheSettingsOwn) {
  auto settings = std::make_shared<shared::RenderSettings>(Identifier(1));
  // The settings name two of the images below, the environment texture and, with colour correction
  // switched on, the curve. These two must keep their mark whatever the flags are.
  settings->environmentTexture = "sky.hdr";
  settings->colorCorrectionEnabled = true;
  settings->curveLut.Href = "curve.png";
  description.setRenderSettings(settings);
  auto step = std::make_shared<test::FakeImageStep>();
  ParseServices::installRenderSettingsImageStep(step);
  SceneImageCache* cache = hook->getSceneImageCache();
  const struct {
    const char* key;
    std::int32_t kind;
  } images[] = {{"sky.hdr", 1}, {"curve.png", 1}, {"old.hdr", 1}, {"wood.png", 0}, {"other", 7}};

  // Bit 0x80 stands for images of kind 0 and bit 0x4 for kind 1. With 0x84 both wood.png and
  // old.hdr lose their mark, while sky.hdr and curve.png, also of kind 1, keep it because the
  // settings name them. Kind 7 belongs to neither bit, and flags of 0 unmark nothing.
  const struct {
    std::uint32_t flags;
    bool skyUsed, curveUsed, oldUsed, woodUsed, otherUsed;
  } cases[] = {
      {0x80, true, true, true, false, true},
      {0x4, true, true, false, true, true},
      {0x84, true, true, false, false, true},
      {0x0, true, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    for (const auto& image : images) {
      // Adding the images again marks them as used. Without this the marks cleared by 0x84 would
      // carry over into the case with flags 0, which expects all five to be used.
      cache->add(image.key, nullptr, 1, 0, image.kind);
    }
    SceneParseIO parseIo;
    bindIo(parseIo);
    C4dSceneParser flagged(&parseIo, &options, c.flags);
    ASSERT_TRUE(flagged.parse());
    EXPECT_EQ(cache->find("sky.hdr")->used, c.skyUsed);
    EXPECT_EQ(cache->find("curve.png")->used, c.curveUsed);
    EXPECT_EQ(cache->find("old.hdr")->used, c.oldUsed);
    EXPECT_EQ(cache->find("wood.png")->used, c.woodUsed);
    EXPECT_EQ(cache->find("other")->used, c.otherUsed);
  }
  // Four cases make four entries, so the step runs even in the parse whose flags are 0.
  EXPECT_EQ(step->environmentTextures.size(), 4u) << "the image step once per parse";
  EXPECT_EQ(step->hooks.front(), hook);
  // The step was installed through a static call and not on this fixture's objects, so it is taken
  // out again before the test ends.
  ParseServices::installRenderSettingsImageStep(nullptr);
}

TEST_F(C4dSceneParserTest, MaterialIdsFromTheMaterialCounterInMaterialOrder) {
  BaseMaterial* first = doc.addMaterial(5703, "First");
  BaseMaterial* kept = doc.addMaterial(kPrydenMaterialId, "Kept");
  BaseMaterial* third = doc.addMaterial(kPrydenMaterialId, "Third");
  ASSERT_TRUE(PrydenIdUtils::setId(kept, Identifier(50)));
  // With the counter at 7 the first material gets 8. Kept has an id already and takes none from
  // the counter, so the third gets 9 and not 10.
  hook->getSceneIds()->setCurrent(SceneIds::Counter::Materials, Identifier(7));
  C4dSceneParser::assignPrydenData(doc.document(), false, options);
  EXPECT_EQ(PrydenIdUtils::getId(first), Identifier(8));
  EXPECT_EQ(PrydenIdUtils::getId(kept), Identifier(50));
  EXPECT_EQ(PrydenIdUtils::getId(third), Identifier(9));
  EXPECT_TRUE(PrydenIdUtils::getId(camera).isAssigned()) << "and the objects' ids";

  // A preview moves the counter to the highest material id first.
  BaseMaterial* late = doc.addMaterial(5703, "Late");
  // The counter stands at 9 here, and the next id would be 10. Raised to the highest id in use,
  // 50, it gives 51, which cannot meet an id a material already has.
  C4dSceneParser::assignPrydenData(doc.document(), true, options);
  EXPECT_EQ(PrydenIdUtils::getId(late), Identifier(51));

  // A document without a scene hook has no counters to draw from, so the call only leaves its
  // warning.
  DocumentBuilder bare;
  kalvo::test::LogCapture log;
  C4dSceneParser::assignPrydenData(bare.document(), false, options);
  EXPECT_TRUE(log.contains(Level::Warning, "Could not get SceneHook!"));
}

TEST_F(C4dSceneParserTest, ACloneAdvancesItsSourceHooksCounters) {
  BaseDocument* clone = static_cast<BaseDocument*>(doc.document()->GetClone(0));
  ASSERT_NE(clone, nullptr);
  // The fake hook is no registered one: the clone's hook node came without plug-in data, so it is
  // replaced by a copy of the source hook, as the real hook's copy operation would make it.
  BaseSceneHook* node = clone->FindSceneHook(kSceneHookId);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(findSceneHookAccess(clone, false), nullptr);
  // The node is unlinked before it is deleted; otherwise the clone would go on listing a node that
  // no longer exists.
  node->Remove();
  delete static_cast<BaseList2D*>(node);
  FakeSceneHook* cloneHook = FakeSceneHook::attachTo(*clone, FakeSceneHook::copyOf(*hook));
  ASSERT_NE(cloneHook, nullptr);
  clone->InsertMaterial(BaseMaterial::Alloc(5703));
  doc.addPolygonObject("Source only", {}, {});
  // The clone's new material draws its id from the source hook's counter, which moves to 1, while
  // the clone's own stays at 0. An id used in the clone is therefore not handed out a second time
  // by the source.
  C4dSceneParser::assignPrydenData(clone, false, options);
  EXPECT_EQ(hook->ownSceneIds().current(SceneIds::Counter::Materials), Identifier(1));
  EXPECT_EQ(hook->ownSceneIds().current(SceneIds::Counter::Cameras), Identifier(2));
  EXPECT_EQ(cloneHook->ownSceneIds().current(SceneIds::Counter::Materials), Identifier(0));
  BaseDocument::Free(clone);
}

TEST_F(C4dSceneParserTest, TheDispatchDecidesByTheFirstRuleThatHolds) {
  // This object has type 2739858 and is a light as well, so its case shows that the type is tested
  // before the light rule.
  BaseObject* skippedLight = doc.addObject(2739858, "Skipped light", nullptr, {kObjectLight});
  BaseObject* cage = doc.addPolygonObject("Cage", {}, {});
  cage->SetBit(kBitControlObject);
  BaseObject* disabled = doc.addPolygonObject("Disabled", {}, {});
  disabled->SetDeformMode(false);
  disabled->SetRenderMode(kModeOff);
  BaseObject* hidden = doc.addPolygonObject("Hidden", {}, {});
  hidden->SetRenderMode(kModeOff);
  BaseObject* shown = doc.addPolygonObject("Shown", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  BaseObject* instance = doc.addObject(kObjectInstance, "Instance");
  instance->GetDataInstance()->SetLink(1001, shown);
  instance->GetDataInstance()->SetInt32(1002, 1);
  BaseObject* light = doc.addObject(kObjectLight, "Lamp");
  BaseObject* background = doc.addObject(kObjectBackground, "Sky");
  BaseObject* group = doc.addObject(kObjectBase, "Group");
  // parseImpl is called directly below, without the parse that would assign the ids, so they are
  // assigned here first.
  C4dSceneParser::assignPrydenData(doc.document(), false, options);
  const auto instanceRecords = [&] { return description.getInstances().size(); };

  // The cases run in this order on one description, so the instance counts add up: the render
  // instance makes 1, the polygon object's own instance makes 2, and the rows after it add none. A
  // row moved or inserted changes the counts of those that follow.
  const struct {
    const char* what;
    BaseObject* object;
    bool renderable;
    bool enabled;
    DispatchRule rule;
    std::size_t instances;  // what the description holds afterwards
  } cases[] = {
      {"type 2739858, even a light", skippedLight, true, true, DispatchRule::SkippedType, 0},
      {"a control polygon object is no final one", cage, true, true, DispatchRule::Other, 0},
      {"a light", light, true, false, DispatchRule::Light, 0},
      {"a disabled render instance adds nothing", instance, true, false, DispatchRule::RenderInstance, 0},
      {"a render instance that is not renderable", instance, false, true, DispatchRule::RenderInstance, 0},
      {"a render instance", instance, true, true, DispatchRule::RenderInstance, 1},
      {"a renderable polygon object: its mesh and own instance", shown, true, true, DispatchRule::PolygonObject, 2},
      {"a background", background, true, true, DispatchRule::Background, 2},
      {"a disabled background", background, true, false, DispatchRule::Other, 2},
      {"a null", group, true, true, DispatchRule::Other, 2},
      {"a camera", camera, true, true, DispatchRule::Other, 2},
  };
  kalvo::test::LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Renderable and enabled are passed as arguments, so one object can be tried in several states
    // without being changed.
    EXPECT_EQ(parser.parseImpl(c.object, PrydenIdUtils::getId(c.object), Matrix(), c.renderable, c.enabled), c.rule);
    EXPECT_EQ(instanceRecords(), c.instances);
  }
  EXPECT_EQ(description.getMeshes().size(), 1u) << "the instance adds no mesh of its own";
  EXPECT_TRUE(log.contains(Level::Info, "Found background object: Sky <Background>")) << log.text();

  // The polygon rule covers three outcomes: a renderable object gives a mesh and an instance, an
  // enabled one that is not renderable is recorded as hidden, and a disabled one does neither
  // though the same rule is returned.
  EXPECT_EQ(parser.parseImpl(disabled, PrydenIdUtils::getId(disabled), Matrix(), false, false),
            DispatchRule::PolygonObject);
  EXPECT_EQ(parser.parseImpl(hidden, PrydenIdUtils::getId(hidden), Matrix(), false, true),
            DispatchRule::PolygonObject);
  ASSERT_EQ(io.hiddenModelsById().size(), 1u) << "the disabled one reaches neither branch";
  EXPECT_EQ(io.hiddenModelsByObject().begin()->first, hidden);
  EXPECT_EQ(io.hiddenModelsById().begin()->first, PrydenIdUtils::getId(hidden));
  EXPECT_EQ(description.getMeshes().size(), 1u);
  EXPECT_FALSE(log.contains("No id available"));
  // Id 0 counts as unassigned. The rule is still the polygon one, but the object is reported in
  // the log.
  EXPECT_EQ(parser.parseImpl(hidden, Identifier(0), Matrix(), false, true), DispatchRule::PolygonObject);
  EXPECT_TRUE(log.contains(Level::Warning, "No id available for renderable object: Hidden <Polygon>"));
}

// The hidden models' parser copies show the state each walk handed the objects.
std::vector<ObjectParseState> walkStates(C4dSceneParserTest& test, SceneParseIO& parseIo, bool hostWalk) {
  // The options choose the walk: those of a live prepare use the host's, those of a live update
  // the parser's own.
  ParseOptions walkOptions = hostWalk ? ParseOptions::livePrepare() : ParseOptions::liveUpdate(UpdateKind::kFullUpdate);
  C4dSceneParser walker(&parseIo, &walkOptions, ParseFlags::kFull);
  EXPECT_TRUE(walker.parse());
  std::vector<ObjectParseState> states;
  // The caller compares two walks by position. The ids stay on the objects after the first walk,
  // so the same id means the same object in both.
  for (const auto& [id, model] : parseIo.hiddenModelsById()) {
    states.push_back(model.parser->state);
  }
  return states;
}

TEST_F(C4dSceneParserTest, TheHostWalkAndOurOwnHandTheSameStates) {
  BaseMaterial* red = doc.addMaterial(5703, "Red");
  BaseMaterial* blue = doc.addMaterial(5703, "Blue");
  BaseObject* top = doc.addObject(kObjectBase, "Top");
  // Switched off at the top, the render mode reaches everything below, so each polygon object
  // visited ends among the hidden models, where its state can be read.
  top->SetRenderMode(kModeOff);
  doc.addTextureTag(*top, red);
  BaseObject* generator = doc.addObject(5118, "Gen", top);
  doc.addTextureTag(*generator, blue, "Sel");
  BaseObject* root = doc.setCache(*generator, kObjectBase, "Root");
  doc.addPolygonObject("Generated", {}, {}, root);
  BaseObject* bent = doc.addPolygonObject("Bent", {}, {}, top);
  // Bent gets both kinds of cache so that the choice between them shows: either walk must follow
  // the deform cache and leave the other alone.
  doc.setDeformCache(*bent, kObjectPolygon, "Bent deformed");
  doc.setCache(*bent, kObjectPolygon, "Never visited");
  BaseObject* child = doc.addPolygonObject("Child", {}, {}, top);
  doc.addTextureTag(*child, blue);

  SceneParseIO ownIo;
  bindIo(ownIo);
  const auto own = walkStates(*this, ownIo, false);
  SceneParseIO hostIo;
  bindIo(hostIo);
  const auto hostStates = walkStates(*this, hostIo, true);
  ASSERT_EQ(own.size(), 4u) << "Generated, Bent, its deform cache's object and Child";
  ASSERT_EQ(hostStates.size(), own.size());
  for (std::size_t i = 0; i < own.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(own[i].depth, hostStates[i].depth);
    EXPECT_EQ(own[i].material, hostStates[i].material);
    EXPECT_EQ(own[i].textureTag, hostStates[i].textureTag);
    EXPECT_EQ(own[i].textureTags.size(), hostStates[i].textureTags.size());
    EXPECT_EQ(own[i].renderVisible, hostStates[i].renderVisible);
  }
  const auto& generated = ownIo.hiddenModelsByObject().at(root->GetDown());
  EXPECT_EQ(generated.parser->state.depth, 4) << "Top, Gen, Root, Generated";
  // The tag on Gen is restricted to a selection. It joins the collected tags, two with the one on
  // Top, but does not replace the material, which stays red; the unrestricted tag on Child does
  // turn red into blue.
  EXPECT_EQ(generated.material, red);
  EXPECT_EQ(generated.parser->state.textureTags.size(), 2u);
  EXPECT_EQ(ownIo.hiddenModelsByObject().at(child).material, blue);
  EXPECT_TRUE(ownIo.hiddenModelsByObject().contains(bent->GetDeformCache()));
  EXPECT_FALSE(ownIo.hiddenModelsByObject().contains(bent->GetCache())) << "the deform cache only";
  EXPECT_FALSE(hostIo.hiddenModelsByObject().contains(bent->GetCache()));
}

TEST_F(C4dSceneParserTest, CameraMovesInstanceCacheAndSceneUuids) {
  // The answer is true only for update kind 1 with bit 0x10 set. If only objects under the render
  // camera are asked for, the state must be under it too; otherwise its place does not matter, as
  // the first row shows.
  const struct {
    std::int32_t updateKind;
    std::uint32_t flags;
    bool underCamera;
    bool onlyUnder;
    bool expected;
  } cases[] = {
      {1, 0x10, false, false, true}, {1, 0x10, false, true, false}, {1, 0x10, true, true, true},
      {2, 0x10, true, false, false}, {1, 0x0, true, false, false},
  };
  for (const auto& c : cases) {
    ParseOptions moveOptions = ParseOptions::liveUpdate(c.updateKind);
    C4dSceneParser move(&io, &moveOptions, c.flags);
    move.state.isRenderCamera = c.underCamera;
    EXPECT_EQ(move.parseOnCameraMove(c.onlyUnder), c.expected);
  }

  SceneParseCache* cache = hook->getSceneParseCache();
  // One entry is enough to tell a kept cache from a cleared one.
  cache->groupHashes[Identifier(3)] = 9;
  parser.resetInstanceCache();
  EXPECT_FALSE(cache->empty()) << "the live update keeps the cache";
  ParseOptions prepare = ParseOptions::livePrepare();
  C4dSceneParser preparing(&io, &prepare, ParseFlags::kFull);
  preparing.resetInstanceCache();
  EXPECT_TRUE(cache->empty());

  // An id the document has is returned as it is, and the new description takes the same one. A nil
  // id counts as none and is replaced by a random one, so a caller that needs one id throughout
  // has to keep the first answer.
  queries->sceneUuid = quillo::data::randomUuid();
  EXPECT_EQ(getDocumentSceneUuid(doc.document()), queries->sceneUuid);
  EXPECT_EQ(C4dSceneParser::createSceneDescription(doc.document())->getSceneId(), queries->sceneUuid);
  queries->sceneUuid = quillo::data::nilUuid();
  const auto first = getDocumentSceneUuid(doc.document());
  EXPECT_FALSE(first.is_nil());
  EXPECT_NE(getDocumentSceneUuid(doc.document()), first) << "the document keeps none, so each call makes one";
  // Without a document the answer is nil and no random id is made.
  EXPECT_TRUE(getDocumentSceneUuid(nullptr).is_nil());
}

// Material groups come from the texture tags the parse state collected, timed in the parse's
// timeline.
TEST_F(C4dSceneParserTest, TheParserExtractsGroupsFromItsStateInItsTimeline) {
  BaseMaterial* material = doc.addMaterial(5703, "Mat");
  PolygonObject* object = doc.addPolygonObject("Obj", {}, {});
  doc.addSelectionTag(*object, "A", {0});
  doc.addTextureTag(*object, material, "A");
  quillo::data::TimelineLogger timeline;
  io.setTimelineLogger(&timeline);
  // The groups are made from the tags in the parser's state, so the state has to take in the
  // object before the extraction; without this step there would be no tag to group by.
  parser.state.update(object, false);
  bool restricted = false;
  EXPECT_EQ(parser.extractMaterialGroups(object, restricted).size(), 1u);
  const auto entries = timeline.getEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->name, "extract mat-groups");
  EXPECT_EQ(entries[0]->category, "parsing poly-object");
}

}  // namespace
}  // namespace pryden
