/*
 * Builds small host documents and checks the camera records that C4dCameraParser makes from them.
 * A test writes raw container values on a camera, its tag, the document or the render data, runs
 * the parser and compares single fields of the result. The fixture's render settings are an input
 * shared by the parses of one test, so a test that changes the viewport between two parses changes
 * what the second one sees. The later tests go beyond the single record: ids taken from the scene
 * hook, motion blur values written back into the settings, and the choice of the view's camera.
 */
#include "plugin/parsing/C4dCameraParser.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "host/draw/BaseDraw.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/parsing/C4dSceneParser.h"
#include "plugin/parsing/ParseOptions.h"
#include "plugin/parsing/PrydenIdUtils.h"
#include "plugin/parsing/SceneIds.h"
#include "plugin/parsing/SceneParseIO.h"
#include "plugin/senders/TrackingSceneDescription.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneDescription.h"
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
using shared::CameraSettings;

constexpr float kPi = 3.14159265358979323846f;

// Member order matters here: tracking takes the address of description, and parser takes the
// addresses of io and options, so those must be declared first. The constructor body runs once
// they all exist and ties io to the document and the tracking description. GoogleTest makes a new
// fixture for each test, so changed settings do not leak from one test into the next.
class C4dCameraParserTest : public test::PluginTest {
protected:
  C4dCameraParserTest() {
    hook = test::FakeSceneHook::attachTo(*doc.document());
    io.setDocuments(doc.document());
    io.setTrackingDescription(&tracking);
    // The final size drives the vertical field of view: 1080 / 1920 = 0.5625 is the factor on the
    // tangent of half the horizontal angle.
    settings.viewport.finalWidth = 1920;
    settings.viewport.finalHeight = 1080;
  }

  // The id is set right away because a document camera without one only yields a default record,
  // as the test of the fallback camera shows. Cameras added in a loop share id 40 by default, so a
  // test that looks at ids should pass its own.
  CameraObject* addCamera(const char* name, Identifier id = Identifier(40)) {
    auto* camera = static_cast<CameraObject*>(doc.addObject(kObjectCamera, name));
    EXPECT_TRUE(PrydenIdUtils::setId(camera, id));
    return camera;
  }

  // Passes the fixture's settings as they are at the moment of the call. The release is a
  // parameter so that a case can act as an older host than the one the tests are built for.
  CameraSettings parse(BaseObject* camera, bool preview = false, Int32 release = kit::kRelease) {
    return C4dCameraParser::parseCameraSettings(parser, camera, preview, settings, true, release);
  }

  DocumentBuilder doc;
  test::FakeSceneHook* hook = nullptr;
  test::InstalledFinalRenderQueries queries;
  test::InstalledSceneHookLookup hookLookup;
  shared::SceneDescription description{quillo::data::nilUuid()};
  shared::TrackingSceneDescription tracking{&description, nullptr};
  SceneParseIO io;
  ParseOptions options = ParseOptions::liveUpdate(UpdateKind::kFullUpdate);
  C4dSceneParser parser{&io, &options, ParseFlags::kFull};
  shared::RenderSettings settings{Identifier(1)};
};

// Only projection 0 gives type 2; 1 to 9 give type 1 and differ in the preset alone. The presets
// do not follow the projection's order: 4 and 5 map to 5 and 6, while 6 and 7 map to 3 and 4.
// Projections 1, 8 and 9 share preset 0 with projection 0, so the preset means something only
// together with the type.
TEST_F(C4dCameraParserTest, ProjectionsGiveTypeAndPreset) {
  const struct {
    Int32 projection;
    std::int32_t type;
    std::int32_t preset;
  } cases[] = {{0, 2, 0}, {1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 5},
               {5, 1, 6}, {6, 1, 3}, {7, 1, 4}, {8, 1, 0}, {9, 1, 0}};
  CameraObject* camera = addCamera("Cam");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.projection);
    camera->SetProjection(c.projection);
    const CameraSettings record = parse(camera);
    EXPECT_EQ(record.projectionType, c.type);
    EXPECT_EQ(record.projectionPreset, c.preset);
    // A mode of -1 says that no spherical values were read, which differs from 0, a real mode.
    // Release 18 gives the same -1 in the next test.
    if (c.projection != 0) {
      EXPECT_EQ(record.sphericalRenderMode, -1) << "no spherical group";
    }
  }
}

// The full range is -pi to pi in longitude and -pi/2 to pi/2 in latitude, and a clip flag is
// expected exactly where the resulting range is narrower than that. Mode 0 reads its bounds one by
// one, mode 1 only moves the upper latitude, and a mode outside these falls back to 0 with full
// ranges.
TEST_F(C4dCameraParserTest, TheSphericalGroup) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<std::pair<Int32, double>> parameters;
    Int32 release;
    std::int32_t mode;
    glm::vec2 longitude;
    glm::vec2 latitude;
    bool clipLong;
    bool clipLat;
  };
  // In the first row 1161 is on, so the -1.0 at 1170 has no effect. The second row leaves 1161
  // out: 1170 moves only the lower longitude to -1 and 1173 only the upper latitude to 1, while
  // the two bounds not given keep their full values. In mode 1 the upper latitude comes from 1180
  // and is 0 when that is missing, so giving pi/2 there removes the clipping.
  const Case cases[] = {
      {"the full range", {{1160, 1}, {1003, 0}, {1161, 1}, {1170, -1.0}}, 21, 0, {-kPi, kPi}, {-kPi / 2, kPi / 2},
       false, false},
      {"a clipped longitude", {{1003, 0}, {1170, -1.0}, {1173, 1.0}}, 21, 0, {-1.0f, kPi}, {-kPi / 2, 1.0f},
       true, true},
      {"unreadable ranges are full", {{1003, 0}}, 21, 0, {-kPi, kPi}, {-kPi / 2, kPi / 2}, false, false},
      {"hemispherical without 1180", {{1003, 1}}, 21, 1, {-kPi, kPi}, {-kPi / 2, 0.0f}, false, true},
      {"hemispherical to the pole", {{1003, 1}, {1180, kPi / 2}}, 21, 1, {-kPi, kPi}, {-kPi / 2, kPi / 2}, false,
       false},
      {"another mode", {{1003, 5}, {1170, -1.0}}, 21, 0, {-kPi, kPi}, {-kPi / 2, kPi / 2}, false, false},
      {"release 18 reads nothing", {{1160, 1}, {1003, 1}}, 18, -1, {-kPi, kPi}, {-kPi / 2, kPi / 2}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new camera per case keeps the entries a row leaves out really unset; on a reused camera
    // the values of earlier rows would still be there.
    CameraObject* camera = addCamera("Sphere cam");
    for (const auto& [id, value] : c.parameters) {
      // Modes and switches are stored as floats here too, so the rows also rely on the parser
      // reading whole numbers from float entries.
      camera->GetDataInstance()->SetFloat(id, value);
    }
    const CameraSettings record = parse(camera, false, c.release);
    EXPECT_EQ(record.sphericalRenderMode, c.mode);
    EXPECT_EQ(record.longitudeRange, c.longitude);
    EXPECT_EQ(record.latitudeRange, c.latitude);
    EXPECT_EQ(record.clipLongitude, c.clipLong);
    EXPECT_EQ(record.clipLatitude, c.clipLat);
  }
  CameraObject* camera = addCamera("Enabled");
  camera->GetDataInstance()->SetInt32(1160, 1);
  camera->GetDataInstance()->SetInt32(1162, 1);
  camera->GetDataInstance()->SetInt32(1004, 3);
  // NaN is equal to no value, so this bound cannot match the full one and the latitude has to be
  // reported as clipped.
  camera->GetDataInstance()->SetFloat(1172, nan);
  camera->GetDataInstance()->SetInt32(1003, 0);
  const CameraSettings record = parse(camera);
  EXPECT_TRUE(record.sphericalEnabled && record.fitClipToOutput);
  EXPECT_EQ(record.sphericalOutputLayout, 3);
  EXPECT_TRUE(record.clipLatitude) << "a NaN counts as clipped";
  EXPECT_FALSE(parse(addCamera("Plain")).sphericalEnabled);
}

TEST_F(C4dCameraParserTest, TheVerticalFieldOfViewAgainstAHandComputation) {
  CameraObject* camera = addCamera("Cam");
  camera->SetAperture(36.0);
  camera->SetFocus(50.0);
  // The horizontal angle comes from half the aperture over the focal length: 18 / 50 = 0.36, so h
  // is about 0.691 radians or 39.6 degrees.
  const float h = 2.0f * std::atan(36.0f / 100.0f);
  // Both the aspect ratio and the scale act on the tangent of the half angle, not on the angle.
  // For 1920 by 1080 the tangent is 0.5625 * 0.36 = 0.2025, about 22.9 degrees in all; a scale of
  // 1.5 makes it 0.30375, about 33.8 degrees.
  auto expected = [&](float height, float width, double fovScale) {
    const float g = 2.0f * std::atan((height / std::max(1.0f, width)) * std::tan(h / 2.0f));
    return static_cast<float>(2.0 * std::atan(std::tan(g / 2.0) * fovScale));
  };
  EXPECT_FLOAT_EQ(parse(camera).verticalFov, expected(1080, 1920, 1.0));
  settings.viewport.fovScale = 1.5f;
  EXPECT_FLOAT_EQ(parse(camera).verticalFov, expected(1080, 1920, 1.5));
  // With the width raised from 0 to 1 the ratio is 1 / 1, so the vertical angle equals the
  // horizontal one instead of coming from a division by zero.
  settings.viewport.finalWidth = 0;
  settings.viewport.finalHeight = 1;
  settings.viewport.fovScale = 1.0f;
  EXPECT_FLOAT_EQ(parse(camera).verticalFov, expected(1, 1, 1.0)) << "a width of 0 counts as 1";
  // A preview never sees less than the horizontal field.
  settings.viewport.finalWidth = 100;
  // A ratio of 0.1 brings the tangent down to 0.036, about 4.1 degrees. The final image keeps that
  // small angle, while the preview is raised to h.
  settings.viewport.finalHeight = 10;
  EXPECT_LT(parse(camera).verticalFov, h);
  EXPECT_FLOAT_EQ(parse(camera, true).verticalFov, h);
}

// The near plane is looked up in steps: the camera's value if its switch is on and the value can
// be read, then the document's if it is not negative, then 1.0. Only after that is a 0 raised to
// 0.1, which is why a document value of 0 ends as 0.1 and not as the default 1.0.
TEST_F(C4dCameraParserTest, ClippingFromTheCameraTheDocumentOrTheDefaults) {
  struct Case {
    const char* what;
    std::optional<double> nearValue;  // camera 1122 (with 1123 on when set)
    bool nearOn;
    std::optional<double> documentNear;
    float nearPlane;
  };
  const Case cases[] = {
      {"switch on, value read", 5.0, true, 7.0, 5.0f},
      {"switch on, value unreadable: the document's", std::nullopt, true, 7.0, 7.0f},
      {"switch off: the document's", 5.0, false, 7.0, 7.0f},
      {"a document value of 0 is taken", std::nullopt, false, 0.0, 0.1f},
      {"a negative document value is not", std::nullopt, false, -1.0, 1.0f},
      {"nothing readable", std::nullopt, false, std::nullopt, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CameraObject* camera = addCamera("Cam");
    if (c.nearValue) {
      camera->GetDataInstance()->SetFloat(1122, *c.nearValue);
    }
    camera->GetDataInstance()->SetInt32(1123, c.nearOn ? 1 : 0);
    // The far side stays the same in all rows, so the check for 900 shows that a missing near
    // value does not push the far plane to the document as well.
    camera->GetDataInstance()->SetFloat(1128, 900.0);
    camera->GetDataInstance()->SetInt32(1129, 1);
    BaseContainer* documentData = doc.document()->GetDataInstance();
    // The cases share one document. Without this the last row would still find the -1.0 of the row
    // before it and reach 1.0 by the wrong path.
    documentData->RemoveData(kDocumentNearClip);
    if (c.documentNear) {
      documentData->SetFloat(kDocumentNearClip, *c.documentNear);
    }
    const CameraSettings record = parse(camera);
    EXPECT_FLOAT_EQ(record.nearPlane, c.nearPlane) << "0 becomes 0.1 for perspective cameras";
    EXPECT_FLOAT_EQ(record.farPlane, 900.0f);
    EXPECT_FLOAT_EQ(record.fStops, 2.8f) << "without camera tag";
  }
  // A parallel camera keeps a near plane of 0.
  CameraObject* parallel = addCamera("Parallel");
  parallel->SetProjection(1);
  // The parallel camera sets no switch of its own, so the 0 reaches it through the document, and
  // the step up to 0.1 must not be applied.
  doc.document()->GetDataInstance()->SetFloat(kDocumentNearClip, 0.0);
  EXPECT_FLOAT_EQ(parse(parallel).nearPlane, 0.0f);
}

// With a camera tag the projection decides where clipping comes from. Projections 0 and 1 take the
// camera's own 2 and 300, as its switches are on. Projections 2 and 7 ignore those and take the
// document's values unchanged, even the near plane of -3, which the test without a tag rejects.
TEST_F(C4dCameraParserTest, TheCameraTagGivesFStopsFocusAndItsClipping) {
  doc.document()->GetDataInstance()->SetFloat(kDocumentNearClip, -3.0);
  doc.document()->GetDataInstance()->SetFloat(kDocumentFarClip, 800.0);
  const struct {
    Int32 projection;
    float nearPlane;
    float farPlane;
  } cases[] = {
      // Projections 0 and 1 through the camera's own switches (on here), others the document's alone.
      {0, 2.0f, 300.0f},
      {1, 2.0f, 300.0f},
      {2, -3.0f, 800.0f},
      {7, -3.0f, 800.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.projection);
    CameraObject* camera = addCamera("Tagged");
    camera->SetProjection(c.projection);
    // This value must not turn up as the focus distance: that field follows the tag, which has no
    // entry for it here, and so stays 0.
    camera->GetDataInstance()->SetFloat(1010, 55.0);
    camera->GetDataInstance()->SetInt32(1123, 1);
    camera->GetDataInstance()->SetFloat(1122, 2.0);
    camera->GetDataInstance()->SetInt32(1129, 1);
    camera->GetDataInstance()->SetFloat(1128, 300.0);
    BaseTag* tag = doc.addTag(*camera, kCameraTagId);
    tag->GetDataInstance()->SetFloat(10600, 1.4);
    tag->GetDataInstance()->SetFloat(10800, 1234.0);
    const CameraSettings record = parse(camera);
    EXPECT_FLOAT_EQ(record.fStops, 1.4f);
    EXPECT_FLOAT_EQ(record.focusDistance, 0.0f) << "the tag's focus distance, 0 when it has none";
    EXPECT_FLOAT_EQ(record.volumetricsFarClip, 1234.0f);
    EXPECT_FLOAT_EQ(record.nearPlane, c.projection == 0 ? 2.0f : c.nearPlane);
    EXPECT_FLOAT_EQ(record.farPlane, c.farPlane);
  }
}

TEST_F(C4dCameraParserTest, NamesIdsAndTheFallbackCamera) {
  BaseObject* notACamera = doc.addObject(kObjectBase, "");
  ASSERT_TRUE(PrydenIdUtils::setId(notACamera, Identifier(41)));
  // Identity axes leave the translation as the only thing to follow into the view matrix. The z of
  // 3 becomes -3 by the mirroring, and inverting a plain translation turns it back into 3, found
  // in column 3, row 2.
  notACamera->SetMl(Matrix(Vector(1, 2, 3), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  CameraSettings record = parse(notACamera);
  EXPECT_EQ(record.getName(), "DefaultCamera");
  EXPECT_EQ(record.getHostPath(), "/");
  EXPECT_EQ(record.id, Identifier(41));
  EXPECT_EQ(record.viewMatrix, C4dCameraParser::computeViewMatrix(notACamera->GetMg())) << "its own matrix";
  EXPECT_FLOAT_EQ(record.viewMatrix[3][2], 3.0f) << "z mirrored, then inverted";
  EXPECT_FLOAT_EQ(record.fStops, 2.8f);
  EXPECT_FLOAT_EQ(record.sensorSize, 36.0f) << "the fallback camera's optics";
  // The stored hash has to match a new one, so a hashed field that is set after the hash was taken
  // would fail here.
  EXPECT_EQ(record.hash, record.computeHash());

  // A camera in no document: in a preview id 1, kept on the camera; else from the hook's counter.
  BaseObject* loose = fixtures::makeObject(kObjectCamera, "Preview cam");
  // The preview id is written back to the camera, so the lookup on the next line finds the same id
  // without another parse.
  EXPECT_EQ(parse(loose, true).id, Identifier(1));
  EXPECT_EQ(PrydenIdUtils::getId(loose), Identifier(1));
  BaseObject* looseToo = fixtures::makeObject(kObjectCamera, "Loose");
  EXPECT_EQ(parse(looseToo).id, Identifier(2));
  // The counter's current value is the id handed out last, so both read 2 after this parse.
  EXPECT_EQ(hook->getSceneIds()->current(SceneIds::Counter::Cameras), Identifier(2));

  // A document camera without id: restoring fails, so the record stays the default.
  kalvo::test::LogCapture log;
  // Added directly and not through addCamera, which would give it an id. The log capture has to be
  // in place before the parse that follows.
  BaseObject* missing = doc.addObject(kObjectCamera, "Lost");
  record = parse(missing);
  EXPECT_EQ(record.id, Identifier(0));
  EXPECT_EQ(record.getName(), "Camera");
  EXPECT_EQ(record.hash, 0u);
  EXPECT_TRUE(log.contains(Level::Warning, "Camera 'Lost' has no Pryden ID. setting to: 0")) << log.text();
  // These two were never put into a document, so the test has to free them itself.
  BaseObject::Free(loose);
  BaseObject::Free(looseToo);
}

// The frame rate comes from the document's render data, the movie switch and both shutter values
// from the camera. The three calls write into the same settings on purpose: what the first leaves
// behind shows whether the second resets it.
TEST_F(C4dCameraParserTest, MotionBlurFieldsFromTheCameraAndTheRenderData) {
  RenderData* renderData = doc.addRenderData("Render");
  renderData->GetDataInstance()->SetFloat(5020, 25.0);
  CameraObject* camera = addCamera("Cam");
  camera->GetDataInstance()->SetInt32(1343, 1);
  camera->GetDataInstance()->SetFloat(1212, 0.5);
  camera->GetDataInstance()->SetFloat(1211, 0.02);
  settings.motionBlurEnabled = true;
  C4dCameraParser::parseMotionBlurSettings(doc.document(), camera, settings);
  EXPECT_TRUE(settings.useMovieSettings);
  EXPECT_FLOAT_EQ(settings.shutterAngle, 0.5f);
  EXPECT_FLOAT_EQ(settings.cameraFrameRate, 25.0f);
  EXPECT_FLOAT_EQ(settings.shutterSpeed, 0.02f);

  CameraObject* bare = addCamera("Bare");
  // With the frame rate gone and a camera without values, the fields filled above must drop to 0
  // and false and not keep 25, 0.5 and 0.02.
  renderData->GetDataInstance()->RemoveData(5020);
  C4dCameraParser::parseMotionBlurSettings(doc.document(), bare, settings);
  EXPECT_FALSE(settings.useMovieSettings);
  EXPECT_EQ(settings.shutterAngle, 0.0f);
  EXPECT_EQ(settings.cameraFrameRate, 0.0f);
  EXPECT_EQ(settings.shutterSpeed, 0.0f);
  EXPECT_TRUE(settings.motionBlurEnabled) << "not touched";
  // The 9 is a marker. The call with a plain object must leave it alone, whereas a camera without
  // values would have reset it to 0.
  settings.shutterSpeed = 9.0f;
  C4dCameraParser::parseMotionBlurSettings(doc.document(), doc.addObject(kObjectBase, "Null"), settings);
  EXPECT_EQ(settings.shutterSpeed, 9.0f) << "only camera objects";
}

// The preconditions are added one at a time, first a view, then a camera in it, then settings, and
// the result is empty until all are there. Render target 2 picks the document's active view.
TEST_F(C4dCameraParserTest, TheViewCameraNeedsAViewACameraAndRenderSettings) {
  shared::SceneSettings sceneSettings{quillo::data::nilUuid()};
  sceneSettings.renderTarget = 2;
  tracking.setSceneSettings(sceneSettings);
  settings.viewport.width = 640;
  settings.viewport.height = 480;
  queries->renderResolution = {1920, 1080};

  EXPECT_EQ(C4dCameraParser::parseViewCamera(parser, &settings).first, nullptr) << "no view";
  auto view = BaseDraw::make();
  doc.document()->setActiveBaseDraw(view);
  EXPECT_EQ(C4dCameraParser::parseViewCamera(parser, &settings).second.id, Identifier(0)) << "no camera";
  CameraObject* camera = addCamera("Cam", Identifier(44));
  view->setSceneCamera(camera);

  kalvo::test::LogCapture log;
  // The missing settings are noticed before the viewport is queried, so the count of fit calls is
  // still 0 and the successful parse below brings it to exactly 1.
  EXPECT_EQ(C4dCameraParser::parseViewCamera(parser, nullptr).first, nullptr);
  EXPECT_TRUE(log.contains(Level::Warning, "Could not parse camera: no render settings"));
  EXPECT_EQ(queries->fitCalls, 0) << "no viewport value read";

  const auto [object, record] = C4dCameraParser::parseViewCamera(parser, &settings);
  EXPECT_EQ(object, camera);
  EXPECT_EQ(record.id, Identifier(44));
  EXPECT_EQ(queries->fitCalls, 1);
  // The 1920 by 1080 image at a height of 480 is 1080 / 480 = 2.25 times smaller, so 853.33 wide.
  // Against the view's 640 that gives a scale of about 1.333. The fit has to come before the
  // camera is parsed, since the field of view uses this scale.
  EXPECT_FLOAT_EQ(settings.viewport.fovScale, (1920.0f / (1080.0f / 480.0f)) / 640.0f) << "fitted first";

  // Any other target frames the render view, which the document does not have.
  sceneSettings.renderTarget = 3;
  tracking.setSceneSettings(sceneSettings);
  EXPECT_EQ(C4dCameraParser::parseViewCamera(parser, &settings).first, nullptr);
}

}  // namespace
}  // namespace pryden
