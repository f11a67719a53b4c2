/*
 * Checks how a view maps world points to screen pixels and back, which camera it looks through,
 * and how it records drawing calls instead of showing them. Most cases use a 200 x 100 frame, so
 * the centre is (100, 50) and a focal length of 36 gives a scale of 200 pixels per unit of x /
 * depth. A point goes from world to camera space, is scaled there and then shifted to the centre,
 * while y is flipped because screen y grows downwards. Later tests add a second frame corner,
 * context order, and an object plug-in whose calls the host collects through the same recorder.
 */
#include "host/draw/BaseDraw.h"

#include <gtest/gtest.h>

#include <memory>

#include "detail/HostTest.h"
#include "host/draw/BaseBitmap.h"
#include "host/draw/BaseDrawHelp.h"
#include "host/nodes/CameraObject.h"
#include "host/plugins/ObjectData.h"
#include "host/plugins/Registration.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using BaseDrawTest = test::ScenarioTest;

// The tolerance absorbs rounding in the divisions by depth, which an exact comparison of Vector
// would not.
void expectVector(const Vector& actual, const Vector& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

// A camera of the document: at (-50, 0, 0) looking along +x (its z axis), y up.
CameraObject* sideCamera(BaseDocument* document) {
  // The matrix takes the offset first, then the x, y and z axes. With x along world -z, a point at
  // world z = 20 comes out at camera x = -20, left of the centre. EXPECT is used because ASSERT
  // needs a function that returns void.
  CameraObject* camera = CameraObject::Alloc();
  camera->SetMl(Matrix(Vector(-50.0, 0.0, 0.0), Vector(0.0, 0.0, -1.0), Vector(0.0, 1.0, 0.0), Vector(1.0, 0.0, 0.0)));
  EXPECT_TRUE(document->InsertObject(camera, nullptr, nullptr));
  return camera;
}

// The view is given its camera once, and the camera is then changed in place, so each WS call has
// to read projection, focal length and zoom afresh.
TEST_F(BaseDrawTest, WorldToScreenThroughTheSceneCameraAgainstHandComputedValues) {
  BaseDocument* document = host.newDocument("Scene");
  BaseDraw* view = host.addView(document);
  view->setFrameSize(200, 100);
  CameraObject* camera = sideCamera(document);
  view->setSceneCamera(camera);
  ASSERT_EQ(view->GetSceneCamera(document), camera);
  // (50, 10, 20) lies at camera-space (-20, 10, 100).
  struct Case {
    const char* what;
    Int32 projection;
    Float focal;
    Float zoom;
    Vector screen;
  };
  // Worked out, the screen points are (60, 30), (20, 10) and (60, 30), each with depth 100 in z.
  // Doubling the focal length doubles the distance from the centre: 40 pixels to the left become
  // 80. In parallel projection the depth drops out and the zoom is the scale, so 20 units make 40
  // pixels.
  const Case cases[] = {
      {"perspective, s = 200·36/36", 0, 36.0, 1.0, {100.0 - 200.0 * 20.0 / 100.0, 50.0 - 200.0 * 10.0 / 100.0, 100.0}},
      {"perspective, s = 200·72/36", 0, 72.0, 1.0, {100.0 - 400.0 * 20.0 / 100.0, 50.0 - 400.0 * 10.0 / 100.0, 100.0}},
      {"parallel, zoom 2", 1, 36.0, 2.0, {100.0 - 2.0 * 20.0, 50.0 - 2.0 * 10.0, 100.0}},
  };
  // All three camera values are set on each pass, so no case inherits a setting from the one
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    camera->SetProjection(c.projection);
    camera->SetFocus(c.focal);
    camera->SetZoom(c.zoom);
    expectVector(view->WS(Vector(50.0, 10.0, 20.0)), c.screen);
  }
  // At depth 0 a point lies at the frame's centre.
  camera->SetProjection(0);
  // The camera stands at x = -50 and looks along +x, so this point has depth 0 and the perspective
  // division has no result. The offsets of 7 and 3 must therefore not show up in the answer.
  expectVector(view->WS(Vector(-50.0, 7.0, 3.0)), Vector(100.0, 50.0, 0.0));
}

// This view belongs to no document and is given no scene camera, so it looks through its own
// editor camera.
TEST_F(BaseDrawTest, PointsAreInRangeOfTheMouseWithinTenPixels) {
  auto view = BaseDraw::make();
  view->setFrameSize(200, 100);
  // The editor camera at (0, 0, -500) looking along +z: (20, 10, 0) lies at (108, 46).
  const Vector point(20.0, 10.0, 0.0);
  expectVector(view->WS(point), Vector(100.0 + 200.0 * 20.0 / 500.0, 50.0 - 200.0 * 10.0 / 500.0, 500.0));
  struct Case {
    Int32 x, y;
    bool inRange;
  };
  // The point is at (108, 46) and the limit holds per axis, with 10 itself included. (118, 56) is
  // 10 away on both axes, about 14 pixels in a straight line, and still counts; 11 on a single
  // axis, as in (119, 46) or (108, 35), does not.
  const Case cases[] = {{108, 46, true}, {118, 56, true}, {98, 36, true}, {119, 46, false}, {108, 35, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(view->PointInRange(point, c.x, c.y), c.inRange);
  }
  // The depth is -100 here, and with x = y = 0 the plain formula would give exactly (100, 50), the
  // mouse position. The refusal can thus come from the depth alone.
  EXPECT_FALSE(view->PointInRange(Vector(0.0, 0.0, -600.0), 100, 50));  // behind the camera
}

// The mouse becomes a ray from the camera, and the answer is the point of the line nearest to that
// ray, together with its offset along the direction and an error flag.
TEST_F(BaseDrawTest, TheMouseIsProjectedOntoTheNearestPointOfALine) {
  BaseDocument* document = host.newDocument("Scene");
  BaseDraw* view = host.addView(document);
  view->setFrameSize(200, 100);
  CameraObject* camera = CameraObject::Alloc();  // at the origin looking along +z
  ASSERT_TRUE(document->InsertObject(camera, nullptr, nullptr));
  view->setSceneCamera(camera);
  // The mouse at (150, 50) is the ray along (0.25, 0, 1).
  struct Case {
    const char* what;
    Vector point;
    Vector direction;
    Vector expected;
    Float offset;
  };
  const Case cases[] = {
      {"a line the ray meets", {0.0, 0.0, 100.0}, {1.0, 0.0, 0.0}, {25.0, 0.0, 100.0}, 25.0},
      {"a line above the ray", {0.0, 10.0, 100.0}, {1.0, 0.0, 0.0}, {25.0, 10.0, 100.0}, 25.0},
      {"a longer direction", {0.0, 0.0, 100.0}, {2.0, 0.0, 0.0}, {25.0, 0.0, 100.0}, 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both outputs start at values that no case expects, so one that is left unwritten fails the
    // check.
    Float offset = -1.0;
    Int32 error = -1;
    expectVector(view->ProjectPointOnLine(c.point, c.direction, 150.0, 50.0, &offset, &error), c.expected);
    EXPECT_NEAR(offset, c.offset, 1e-9);
    EXPECT_EQ(error, 0);
  }
  // The mouse at the centre gives a ray along +z, parallel to the line, so no single point is
  // nearest. The answer falls back to the line's own point with offset 0 and error 1.
  Float offset = -1.0;
  Int32 error = 0;
  expectVector(view->ProjectPointOnLine(Vector(0.0, 0.0, 100.0), Vector(0.0, 0.0, 1.0), 100.0, 50.0, &offset, &error),
               Vector(0.0, 0.0, 100.0));  // along the ray
  EXPECT_EQ(error, 1);
  EXPECT_EQ(offset, 0.0);
  // A zero direction counts as an error too, and a null offset pointer is accepted, so callers may
  // ask for the error alone.
  view->ProjectPointOnLine(Vector(1.0, 2.0, 3.0), Vector(), 10.0, 10.0, nullptr, &error);  // no direction
  EXPECT_EQ(error, 1);
  // A parallel camera: the ray of (150, 50) runs along +z through x = 50 / zoom.
  camera->SetProjection(1);
  // With zoom 2 the 50 pixels right of the centre are 25 units at any depth, whereas the
  // perspective ray gets to 25 only at depth 100.
  camera->SetZoom(2.0);
  expectVector(view->ProjectPointOnLine(Vector(0.0, 0.0, 100.0), Vector(1.0, 0.0, 0.0), 150.0, 50.0),
               Vector(25.0, 0.0, 100.0));
  // A turned camera: at (-50, 0, 0) looking along +x with its x axis along -z. The mouse at
  // (150, 50) is the world ray (1, 0, -0.25) from the camera, at (100, 25) the ray (1, 0.125, 0).
  view->setSceneCamera(sideCamera(document));
  Float turned = 0.0;
  // The ray has run 100 units when it reaches x = 50, so it is at z = -0.25 * 100 = -25. The
  // offset is negative because the line's direction points to +z.
  expectVector(view->ProjectPointOnLine(Vector(50.0, 0.0, 0.0), Vector(0.0, 0.0, 1.0), 150.0, 50.0, &turned),
               Vector(50.0, 0.0, -25.0));
  EXPECT_NEAR(turned, -25.0, 1e-9);
  // 25 pixels above the centre give 25 / 200 = 0.125 per unit of depth, hence y = 12.5 at depth
  // 100.
  expectVector(view->ProjectPointOnLine(Vector(50.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), 100.0, 25.0, &turned),
               Vector(50.0, 12.5, 0.0));
  EXPECT_NEAR(turned, 12.5, 1e-9);
}

TEST_F(BaseDrawTest, CamerasFrameAndParametersThatCanBeMadeUnreadable) {
  BaseDocument* document = host.newDocument("Scene");
  BaseDocument* other = host.newDocument("Other", false);
  // The two flags make the view the document's active view and its render view, in that order.
  // Left out, as for the other document below, the view serves as both.
  BaseDraw* view = host.addView(document, true, false);
  EXPECT_EQ(document->GetActiveBaseDraw(), view);
  EXPECT_EQ(document->GetRenderBaseDraw(), nullptr);
  BaseDraw* both = host.addView(other);
  EXPECT_EQ(other->GetActiveBaseDraw(), both);
  EXPECT_EQ(other->GetRenderBaseDraw(), both);
  ASSERT_NE(view->GetEditorCamera(), nullptr);
  EXPECT_EQ(view->cameraInUse(), view->GetEditorCamera());
  CameraObject* camera = sideCamera(document);
  view->setSceneCamera(camera);
  EXPECT_EQ(view->GetSceneCamera(other), nullptr);  // not in that document
  EXPECT_EQ(view->cameraInUse(), camera);
  // The view does not keep its scene camera alive. Free works on this separate pointer, so camera
  // still holds the old address afterwards and must not be used again.
  BaseObject* freed = camera;
  BaseObject::Free(freed);
  EXPECT_EQ(view->GetSceneCamera(document), nullptr);  // freed: the editor camera again
  EXPECT_EQ(view->cameraInUse(), view->GetEditorCamera());
  Int32 left = -1, top = -1, right = -1, bottom = -1;
  view->setFrameSize(1921, 1081);
  view->GetFrame(left, top, right, bottom);
  EXPECT_EQ(std::vector<Int32>({left, top, right, bottom}), std::vector<Int32>({0, 0, 1921, 1081}));
  // Each id in turn is made unreadable while all eight are read, which shows that the switch hits
  // that id and leaves its neighbours readable.
  const Int32 ids[] = {2001, 2002, 2003, 2004, 2005, 2006, 2007, 3018};
  for (const Int32 unreadable : ids) {
    SCOPED_TRACE(unreadable);
    view->setParameterUnreadable(unreadable, true);
    for (const Int32 id : ids) {
      GeData value;
      EXPECT_EQ(view->GetParameter(DescID(id), value), id != unreadable);
    }
    // Without this the unreadable ids would pile up and the next pass would fail for the earlier
    // ones.
    view->setParameterUnreadable(unreadable, false);
  }
  // These values were never set in the test, so they are what a new view answers by itself.
  GeData colour;
  ASSERT_TRUE(view->GetParameter(DescID(kViewHudHighlightTextColor), colour));
  EXPECT_EQ(colour.GetVector(), Vector(1.0, 0.8, 0.3));
  GeData hud;
  ASSERT_TRUE(view->GetParameter(DescID(kViewShowHud), hud));
  EXPECT_EQ(hud.GetInt32(), 1);
}

TEST_F(BaseDrawTest, AFrameRectangleMovesTheScreenWithItsCorner) {
  auto view = BaseDraw::make();
  // The arguments are left, top, right and bottom, with size as the difference: 300 - 100 = 200
  // and 150 - 50 = 100.
  view->setFrame(100, 50, 300, 150);  // 200 x 100, as the frame of the tests above
  EXPECT_EQ(view->frameWidth(), 200);
  EXPECT_EQ(view->frameHeight(), 100);
  // The editor camera sees (20, 10, 0) at (108, 46) in a frame at (0, 0): here one corner further.
  const Vector point(20.0, 10.0, 0.0);
  expectVector(view->WS(point), Vector(208.0, 96.0, 500.0));
  EXPECT_TRUE(view->PointInRange(point, 208, 96));
  // The way back subtracts the corner again: (208, 96) is (108, 46) within the frame, a ray of
  // (0.04, -(-0.02), 1), which reaches (20, 10) at depth 500.
  Float offset = 0.0;
  expectVector(view->ProjectPointOnLine(Vector(0.0, 10.0, 0.0), Vector(1.0, 0.0, 0.0), 208.0, 96.0, &offset),
               Vector(20.0, 10.0, 0.0));
  Int32 left = 0, top = 0, right = 0, bottom = 0;
  // Right 10 lies before left 40 and bottom 20 before top 30, so both are raised to the corner and
  // width and height become 0 rather than negative.
  view->setFrame(40, 30, 10, 20);  // edges before the opposite ones: a frame of no size at the corner
  view->GetFrame(left, top, right, bottom);
  EXPECT_EQ(std::vector<Int32>({left, top, right, bottom}), std::vector<Int32>({40, 30, 40, 30}));
}

TEST_F(BaseDrawTest, AViewIsUsableOnlyForTheDocumentItServesAndItsContextsComeInTheirOrder) {
  BaseDocument* document = host.newDocument("Scene");
  BaseDocument* other = host.newDocument("Other", false);
  BaseDraw* active = host.addView(document, true, false);
  BaseDraw* render = host.addView(document, false, true);
  EXPECT_TRUE(render->IsUsableFor(document));
  EXPECT_TRUE(active->IsUsableFor(document));
  EXPECT_FALSE(render->IsUsableFor(other));
  EXPECT_FALSE(render->IsUsableFor(nullptr));
  // Switching a view off overrides the match of its document.
  render->setUsable(false);
  EXPECT_FALSE(render->IsUsableFor(document));

  // Both views still have the order they were made with, so they come in the order they were
  // added. The render view is listed although it was just made unusable: listing and usability are
  // separate.
  EXPECT_EQ(ViewsInContextOrder(*document), (std::vector<BaseDraw*>{active, render}));
  // A lower number comes first, so -1 moves the render view ahead of the one added before it.
  render->setContextOrder(-1);
  EXPECT_EQ(ViewsInContextOrder(*document), (std::vector<BaseDraw*>{render, active}));
  BaseDraw* both = host.addView(other);
  EXPECT_EQ(ViewsInContextOrder(*other), std::vector<BaseDraw*>{both});

  // Without a context (no GL in this test) nothing can be drawn.
  kalvo::test::LogCapture log;
  // The capture must exist before this call, since the message is logged during it.
  EXPECT_FALSE(active->makeGlContextCurrent());
  EXPECT_TRUE(log.contains("[Host] A view without an OpenGL context cannot be drawn into")) << log.text();
}

// Nine accepted calls of different kinds are made first and compared afterwards by their position
// in the list.
TEST_F(BaseDrawTest, TheRecorderKeepsTheCallsAndTheirArgumentsInOrder) {
  auto view = BaseDraw::make();
  BaseBitmap* bitmap = BaseBitmap::Alloc();
  ASSERT_EQ(bitmap->Init(12, 16, 32), kImageResultOk);
  std::unique_ptr<BaseObject> object(BaseObject::Alloc(kObjectSphere));
  const Matrix mg(Vector(1.0, 2.0, 3.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, 1.0));
  view->SetMatrix(object.get(), mg);
  view->SetPen(view->GetViewColor(kViewColorHandle));
  view->DrawLine(Vector(0.0, 50.0, 0.0), Vector(0.0, -50.0, 0.0), 0);
  view->DrawHandle(Vector(0.0, 50.0, 0.0), kHandleStyleMarker, kViewColorHighlightedHandle);
  view->DrawHUDText(12, 7, "A");
  view->SetScreenSpace();
  view->SetDrawingState(-1);
  // The quad runs from (5, 6) to (17, 22), which is 12 x 16, the size of the bitmap. The uvw
  // corners follow the same order, so corner i of one belongs to corner i of the other.
  const Vector corners[] = {{5.0, 6.0, 0.0}, {17.0, 6.0, 0.0}, {17.0, 22.0, 0.0}, {5.0, 22.0, 0.0}};
  const Vector uvw[] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}};
  EXPECT_TRUE(view->DrawTexture(bitmap, corners, nullptr, nullptr, uvw, 4, kDrawAlphaFromImage, kDrawTextureScreenQuad));
  // A null object with the unit matrix is recorded like any other matrix call; it ends the drawing
  // in an object's space.
  view->SetMatrix(nullptr, Matrix());
  // Refused textures record nothing.
  EXPECT_FALSE(view->DrawTexture(nullptr, corners, nullptr, nullptr, uvw, 4, 0, 0));
  // Without texture coordinates, or with just two points as in the next call, the texture is
  // refused.
  EXPECT_FALSE(view->DrawTexture(bitmap, corners, nullptr, nullptr, nullptr, 4, 0, 0));
  EXPECT_FALSE(view->DrawTexture(bitmap, corners, nullptr, nullptr, uvw, 2, 0, 0));

  using Kind = ViewDrawCall::Kind;
  const auto& calls = view->drawCalls();
  std::vector<Kind> kinds;
  for (const ViewDrawCall& call : calls) {
    kinds.push_back(call.kind);
  }
  // ASSERT stops the test here if the list differs, because the checks below index into it by
  // position.
  ASSERT_EQ(kinds, (std::vector<Kind>{Kind::Matrix, Kind::Pen, Kind::Line, Kind::Handle, Kind::HudText,
                                      Kind::ScreenSpace, Kind::DrawingState, Kind::Texture, Kind::Matrix}));
  EXPECT_EQ(calls[0].object, object.get());
  EXPECT_EQ(calls[0].matrix, mg);
  EXPECT_EQ(calls[1].color, Vector(0.9));
  EXPECT_EQ(calls[2].points, (std::vector<Vector>{{0.0, 50.0, 0.0}, {0.0, -50.0, 0.0}}));
  // Written as numbers, these checks also pin the values of the constants passed to DrawHandle
  // above.
  EXPECT_EQ(calls[3].value, 3);
  EXPECT_EQ(calls[3].viewColor, 47);
  EXPECT_EQ(calls[4].x, 12);
  EXPECT_EQ(calls[4].y, 7);
  EXPECT_EQ(calls[4].text.utf8(), "A");
  EXPECT_EQ(calls[6].value, -1);
  const ViewDrawCall& quad = calls[7];
  EXPECT_EQ(quad.points, std::vector<Vector>(std::begin(corners), std::end(corners)));
  EXPECT_EQ(quad.uvw, std::vector<Vector>(std::begin(uvw), std::end(uvw)));
  EXPECT_FALSE(quad.hasColors);
  EXPECT_FALSE(quad.hasNormals);
  EXPECT_EQ(quad.value, 12);
  EXPECT_EQ(quad.flags, 0x200000);
  EXPECT_EQ(quad.bitmap, bitmap);
  EXPECT_EQ(quad.bitmapWidth, 12);
  EXPECT_EQ(calls[8].object, nullptr);
  EXPECT_EQ(calls[8].matrix, Matrix());
  view->clearDrawCalls();
  EXPECT_TRUE(view->drawCalls().empty());
  // The recorded texture call holds this bitmap's address, so the bitmap is freed after the calls
  // are checked and cleared.
  BaseBitmap::Free(bitmap);
}

// An object that draws a line along its y axis in its pass, in the colour of its highlighted handle.
struct Marker : ObjectData {
  // The host calls this through the function pointer given to RegisterObject, once the type has
  // been registered.
  static NodeData* alloc() { return new Marker(); }
  Int32 Draw(BaseObject* object, Int32 pass, BaseDraw* view, BaseDrawHelp* help) override {
    // The host offers the object each pass separately; a skipped pass records nothing.
    if (pass != kDrawPassHighlights) {
      return kDrawResultSkip;
    }
    // The matrix goes first because the line's end points are in the object's own space. The pen
    // also has to precede the line it colours. Handle 0 is the one that gets the highlight colour;
    // -1, meaning none, gets the ordinary one.
    view->SetMatrix(object, help->GetMg());
    view->SetPen(view->GetViewColor(view->GetHighlightHandle(object) == 0 ? kViewColorHighlightedHandle
                                                                          : kViewColorHandle));
    view->DrawLine(Vector(0.0, -1.0, 0.0), Vector(0.0, 1.0, 0.0));
    return kDrawResultOk;
  }
};

TEST_F(BaseDrawTest, TheHostDrawsAnObjectWithItsGlobalMatrixAndHighlightedHandle) {
  // Registration must come before the Alloc of type 2753266 below, which relies on it.
  ASSERT_TRUE(RegisterObject(2753266, "Marker", 0, &Marker::alloc, "", nullptr, 0));
  BaseDocument* document = host.newDocument("Scene");
  BaseDraw* view = host.addView(document);
  BaseObject* parent = BaseObject::Alloc(kObjectSphere);
  BaseObject* marker = BaseObject::Alloc(2753266);
  ASSERT_TRUE(document->InsertObject(parent, nullptr, nullptr));
  ASSERT_TRUE(document->InsertObject(marker, parent, nullptr));
  parent->SetMl(Matrix(Vector(0.0, 100.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, 1.0)));
  marker->SetMl(Matrix(Vector(5.0, 0.0, 0.0), Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 0.0), Vector(0.0, 0.0, 1.0)));
  EXPECT_EQ(view->GetHighlightHandle(marker), -1);
  // The skipped pass leaves the recorder empty, so the exact count of 3 further down covers the
  // highlight pass alone.
  EXPECT_EQ(host.drawObject(view, marker, kDrawPassObject), kDrawResultSkip);
  view->setHighlightHandle(marker, 0);
  EXPECT_EQ(host.drawObject(view, marker, kDrawPassHighlights), kDrawResultOk);
  ASSERT_EQ(view->drawCalls().size(), 3u);
  // The parent's offset (0, 100, 0) and the marker's (5, 0, 0) add up because neither matrix turns
  // or scales, so help->GetMg() has to be the global matrix, not the local one.
  EXPECT_EQ(view->drawCalls()[0].matrix.off, Vector(5.0, 100.0, 0.0));
  EXPECT_EQ(view->drawCalls()[1].color, view->GetViewColor(kViewColorHighlightedHandle));
  view->setHighlightHandle(marker, -1);
  EXPECT_EQ(view->GetHighlightHandle(marker), -1);
  EXPECT_EQ(host.drawObject(view, parent, kDrawPassHighlights), kDrawResultSkip);  // no plug-in data
  // A missing view is answered with a skip instead of being passed on to Draw.
  EXPECT_EQ(host.drawObject(nullptr, marker, kDrawPassHighlights), kDrawResultSkip);
}

}  // namespace
}  // namespace kvhost
