/*
 * These tests cover the state one parse carries in its IO: the documents it reads, the services it
 * calls, the hidden models it collects and the motion matrices of its frame. Each IO is filled by
 * hand, without running a parse, and then asked for what it holds. Fakes stand in for the scene
 * hook, the render queries and the services, so an answer can be traced to the object that gave
 * it. Order matters for the services, because an IO settles on them when it is constructed.
 */
#include "plugin/parsing/SceneParseIO.h"

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/render/VolumeData.h"
#include "host/scenario/HostScenario.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/IParseServices.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "plugin/parsing/ParseOptions.h"
#include "scenemodel/MaterialSettings.h"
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
using quillo::logging::Level;
using test::FakeSceneHook;

class SceneParseIOTest : public test::PluginTest {
protected:
  DocumentBuilder doc{"Scene doc"};
  test::InstalledSceneHookLookup hookLookup;
};

// With two documents the camera, hook and name come from the render document; with one, that
// document plays both parts.
TEST_F(SceneParseIOTest, DocumentsCameraHookAndName) {
  test::InstalledFinalRenderQueries queries;
  DocumentBuilder clone{"Clone doc"};
  FakeSceneHook* sourceHook = FakeSceneHook::attachTo(*doc.document());
  // The clone's hook is a copy of the source's, as in a cloned document, but a separate object, so
  // comparing pointers tells which document was asked.
  FakeSceneHook* cloneHook = FakeSceneHook::attachTo(*clone.document(), FakeSceneHook::copyOf(*sourceHook));
  BaseObject* camera = clone.addObject(kObjectCamera, "Cam");
  // Only the clone gets a render camera, which is why the IO that knows just the source document
  // answers null further down.
  queries->renderCameras[clone.document()] = camera;

  SceneParseIO io;
  io.setDocuments(doc.document(), clone.document());
  EXPECT_EQ(io.sourceDocument(), doc.document());
  EXPECT_EQ(io.renderDocument(), clone.document());
  EXPECT_EQ(io.renderCamera(), camera);
  EXPECT_EQ(io.sceneHook(), cloneHook) << "the render document's own hook, not its source";
  EXPECT_EQ(io.getSceneName(), u"Clone doc");
  // A set override wins over the document's own name, and the non-ASCII letter checks that it
  // comes back unharmed.
  io.sceneNameOverride = u"Überschrift";
  EXPECT_EQ(io.getSceneName(), u"Überschrift");

  SceneParseIO alone;
  alone.setDocuments(doc.document());
  EXPECT_EQ(alone.renderDocument(), doc.document());
  EXPECT_EQ(alone.sceneHook(), sourceHook);
  EXPECT_EQ(alone.renderCamera(), nullptr);
}

// Goes through the slots' states in turn: empty, installed, bypassed by a handed-in set, and
// emptied again.
TEST_F(SceneParseIOTest, ServicesComeFromTheRegistrationUnlessHandedIn) {
  // Both slots are used on purpose before anything is installed, so the fixture is told to expect
  // these uses.
  expectUninstalledUse({"IMaterialReader", "IRenderSettingsImageStep"});
  kalvo::test::LogCapture log;
  BaseMaterial* material = doc.addMaterial(5703, "Mat");
  shared::RenderSettings settings(Identifier(1));
  settings.environmentTexture = "sky.hdr";
  SceneParseIO parserIo;
  const ParseOptions options;
  // Needed only as an argument for getOrParseMaterial. It has an IO of its own, so the services
  // under test are those of the IO being asked and not the parser's.
  C4dSceneParser parser(&parserIo, &options, ParseFlags::kFull);

  {
    // An empty slot must not break the caller: the material request gives null, the image step
    // does nothing, and each leaves a warning naming the slot.
    SceneParseIO io;
    EXPECT_EQ(io.services().getOrParseMaterial(parser, material, false, false), nullptr) << "nothing registered";
    io.services().prepareRenderSettingsImage(nullptr, settings);
  }
  EXPECT_TRUE(log.contains(Level::Warning, "[Slots] ERROR: IMaterialReader was used before materials installed it"))
      << log.text();
  EXPECT_TRUE(
      log.contains(Level::Warning, "[Slots] ERROR: IRenderSettingsImageStep was used before sync installed it"))
      << log.text();

  // The test keeps its own pointers to the fakes, so their records can be read after the calls and
  // after the slots are emptied.
  auto reader = std::make_shared<test::FakeMaterialReader>();
  auto step = std::make_shared<test::FakeImageStep>();
  ParseServices::installMaterialReader(reader);
  ParseServices::installRenderSettingsImageStep(step);
  // Constructed after the installation, since an IO made earlier would not pick up the new
  // services.
  SceneParseIO registered;
  EXPECT_NE(registered.services().getOrParseMaterial(parser, material, false, false), nullptr);
  registered.services().prepareRenderSettingsImage(nullptr, settings);
  EXPECT_EQ(reader->calls.size(), 1u);
  EXPECT_EQ(step->environmentTextures, std::vector<std::string>{"sky.hdr"});

  // A handed-in set takes precedence; the registered ones are not asked.
  class Own : public IParseServices {
  public:
    std::shared_ptr<const shared::MaterialSettings> getOrParseMaterial(C4dSceneParser&, const BaseMaterial*, bool,
                                                                       bool) override {
      // The id 99 differs from the 0 that the registered fake returns, so the id alone shows which
      // set answered.
      return std::make_shared<shared::MaterialSettings>(Identifier(99));
    }
    void prepareRenderSettingsImage(ISceneHookAccess*, const shared::RenderSettings&) override { ++steps; }
    int steps = 0;
  };
  auto own = std::make_shared<Own>();
  SceneParseIO handed(own);
  EXPECT_EQ(handed.services().getOrParseMaterial(parser, material, true, true)->id, Identifier(99));
  handed.services().prepareRenderSettingsImage(nullptr, settings);
  EXPECT_EQ(own->steps, 1);
  // Still the single call made through the registered IO, so the handed-in set did not pass its
  // request on.
  EXPECT_EQ(reader->calls.size(), 1u);

  // Installing null empties a slot again. IOs made from here on find nothing, while the one made
  // before still reaches its reader.
  ParseServices::installMaterialReader(nullptr);
  ParseServices::installRenderSettingsImageStep(nullptr);
  SceneParseIO after;
  EXPECT_EQ(after.services().getOrParseMaterial(parser, material, false, false), nullptr);
  EXPECT_EQ(registered.services().getOrParseMaterial(parser, material, false, false)->id, Identifier(0))
      << "an IO keeps the services it was made with";
}

// Hidden models are kept in two maps, by object and by id, and a new entry must push out whatever
// shares either key so that the maps stay in step.
TEST_F(SceneParseIOTest, HiddenModelsReplaceEntriesOfTheirObjectOrId) {
  BaseObject* a = doc.addPolygonObject("A", {}, {});
  BaseObject* b = doc.addPolygonObject("B", {}, {});
  SceneParseIO io;
  io.addHiddenModel(nullptr, Identifier(1), a, Matrix(), nullptr);
  io.addHiddenModel(nullptr, Identifier(2), b, Matrix(), nullptr);
  ASSERT_EQ(io.hiddenModelsById().size(), 2u);
  EXPECT_FALSE(io.hiddenModelsByObject().at(a).parsed);

  // Collides twice: id 1 belongs to A and object B is filed under id 2. Both old entries go,
  // leaving the single pair of id 1 and B in each map.
  io.addHiddenModel(nullptr, Identifier(1), b, Matrix(Vector(1, 2, 3), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}), nullptr);
  ASSERT_EQ(io.hiddenModelsById().size(), 1u) << "B's old entry under 2 and A's under 1 both went";
  ASSERT_EQ(io.hiddenModelsByObject().size(), 1u);
  EXPECT_EQ(io.hiddenModelsById().at(Identifier(1)).object, b);
  EXPECT_EQ(io.hiddenModelsByObject().at(b).matrix.off, Vector(1, 2, 3));
}

// Motion matrices are keyed by the frame object itself or, when an instance made it, by that
// instance.
TEST_F(SceneParseIOTest, MotionMatricesOnlyWhenTheFrameNeedsThem) {
  BaseObject* cube = doc.addPolygonObject("Cube", {}, {});
  BaseObject* instance = doc.addObject(kObjectInstance, "Inst");
  BaseObject* copy1 = doc.addPolygonObject("Copy1", {}, {});
  BaseObject* copy2 = doc.addPolygonObject("Copy2", {}, {});
  const Matrix m1(Vector(1, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  const Matrix m2(Vector(2, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  VolumeData frame;
  frame.addObject(FrameObject(cube, nullptr, m1));
  frame.addObject(FrameObject(copy1, instance, m1));
  // The second copy of the same instance has a different matrix. An instance can hold only one, so
  // m1 stays, m2 is dropped and a warning is logged.
  frame.addObject(FrameObject(copy2, instance, m2));

  shared::RenderSettings settings(Identifier(1));
  settings.motionBlurEnabled = true;
  SceneParseIO io;
  kalvo::test::LogCapture log;
  io.initVolumeMetaData(&frame, settings);
  // Three frame objects give two entries, because both copies fall under the instance.
  ASSERT_EQ(io.motionMatrices().size(), 2u);
  EXPECT_EQ(io.motionMatrices().at(cube).off, Vector(1, 0, 0));
  EXPECT_EQ(io.motionMatrices().at(instance).off, Vector(1, 0, 0)) << "the first matrix stays";
  EXPECT_TRUE(log.contains(Level::Info, "Initializing motion-vector data"));
  EXPECT_TRUE(log.contains(Level::Warning, "Instance has multiple defined motion-matrices: Inst <Instance>"))
      << log.text();

  struct Case {
    const char* what;
    bool motionBlur;
    bool sequence;
    int relativeFrame;
    bool needed;
  };
  // The rule is motion blur on, and either no sequence or relative frame 0. Frame 3 of a sequence
  // is therefore refused, while frame 5 without a sequence is accepted.
  const Case cases[] = {
      {"motion blur off", false, false, 0, false},
      {"a later frame of a sequence", true, true, 3, false},
      {"the first frame of a sequence", true, true, 0, true},
      {"a single frame", true, false, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.motionBlurEnabled = c.motionBlur;
    settings.frameSequenceEnabled = c.sequence;
    settings.relativeFrame = c.relativeFrame;
    EXPECT_EQ(needsMotionMatrices(settings), c.needed);
    // The same IO is used for every case, so the first one starts with two matrices from above and
    // must end with none.
    io.initVolumeMetaData(&frame, settings);
    EXPECT_EQ(io.motionMatrices().size(), c.needed ? 2u : 0u) << "emptied first";
  }
  // The settings of the last case still ask for matrices and two are held, so the count of 2 shows
  // that a null frame returns before anything is emptied.
  io.initVolumeMetaData(nullptr, settings);
  EXPECT_EQ(io.motionMatrices().size(), 2u) << "no render data changes nothing";
}

}  // namespace
}  // namespace pryden
