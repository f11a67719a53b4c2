/*
 * Checks where a volume object's handles lie, what dragging them writes, which one lies under the
 * mouse and what is drawn, for two-media and for box volumes. The tests write orientation, range,
 * clips or box size into the object's container, call a free function and compare the record it
 * filled, the container it changed or the draw calls the view recorded. Handle indices keep their
 * meaning throughout: for two media, 0 and 1 are the upper and lower transition plane and 2 and 3
 * the clips of A and B; for a box, 0 to 2 are the x, y and z axes.
 */
#include "plugin/drawing/VolumeObjectHandles.h"

#include <gtest/gtest.h>

#include <optional>

#include "host/draw/BaseDraw.h"
#include "host/draw/BaseDrawHelp.h"
#include "host/fixtures/DocumentBuilder.h"
#include "host/scenario/HostScenario.h"
#include "plugin/constants/PluginIds.h"

namespace pryden {
namespace {

using namespace kvhost;
using Kind = ViewDrawCall::Kind;

// Slack for positions and directions that come out of arithmetic; the box positions and the
// clamped limits below are compared exactly instead.
constexpr double kNear = 1e-9;

void expectNear(const Vector& got, const Vector& want, double tolerance = kNear) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// A record no handle query would leave: what "untouched" is compared with.
HandleInfo marked() {
  HandleInfo info;
  info.position = Vector(-7, -7, -7);
  info.direction = Vector(-7, -7, -7);
  info.type = -7;
  return info;
}

// Gives each test a new document with one volume in it and a view onto that document, so settings
// and recorded draw calls start afresh.
class VolumeObjectHandlesTest : public ::testing::Test {
protected:
  void SetUp() override {
    volume = doc.addObject(kVolumeObjectId, "Volume");
    view = host.addView(doc.document());
  }
  BaseContainer& data() { return *volume->GetDataInstance(); }
  // Writes all five two-media settings at once, so nothing is left over from an earlier call. A
  // clip passed as nullopt is switched off but still gets a range (12 or 13), which must then have
  // no effect.
  void twoMedia(double range, std::optional<double> clipA, std::optional<double> clipB) {
    data().SetFloat(kVolumeTransitionRange, range);
    data().SetBool(kVolumeClipA, clipA.has_value());
    data().SetFloat(kVolumeClipRangeA, clipA.value_or(12.0));
    data().SetBool(kVolumeClipB, clipB.has_value());
    data().SetFloat(kVolumeClipRangeB, clipB.value_or(13.0));
  }
  // The mouse position over a point of the object's space.
  Vector mouseOver(const Vector& local) const {
    // The object's matrix takes the point to world space and WS takes it on to the screen. The
    // depth is dropped, since a mouse position has only x and y.
    const Vector screen = view->WS(volume->GetMg() * local);
    return Vector(screen.x, screen.y, 0.0);
  }

  // Members are built in this order and destroyed in reverse, so the host exists before the
  // document and outlives it.
  HostScenario host;
  fixtures::DocumentBuilder doc;
  // Set in SetUp; the fixture itself frees neither this object nor the view.
  BaseObject* volume = nullptr;
  BaseDraw* view = nullptr;
};

// With range 100 the transition handles lie 50 from the centre, one on each side along the up
// axis. The clip handles lie at +80 and -30 on that axis and 75 aside on both others, so they
// don't cover the transition handles.
TEST_F(VolumeObjectHandlesTest, TwoMediaHandlesFollowTheOrientationAndTheClips) {
  struct Case {
    const char* what;
    std::optional<Int32> orientation;  // none: not in the container
    bool clips;
    Vector h0, d0, h2, h3;
  };
  // For "up is +y", clip A at 80 gives (75, 80, 75) and clip B at 30 gives (-75, -30, -75): B's
  // range counts downwards and its sideways offsets have the opposite signs. With up along -z the
  // signs on z flip as well, giving -80 and 30.
  const Case cases[] = {
      {"no orientation: up is +x", std::nullopt, true, {50, 0, 0}, {1, 0, 0}, {80, -75, 75}, {-30, 75, -75}},
      {"orientation 2: up is +y", 2, true, {0, 50, 0}, {0, 1, 0}, {75, 80, 75}, {-75, -30, -75}},
      {"orientation 4: up is +z", 4, true, {0, 0, 50}, {0, 0, 1}, {75, -75, 80}, {-75, 75, -30}},
      {"orientation 5: up is -z", 5, true, {0, 0, -50}, {0, 0, -1}, {75, 75, -80}, {-75, -75, 30}},
      {"orientation 3, clips off", 3, false, {0, -50, 0}, {0, -1, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one object, so the orientation is removed first; otherwise a case without
    // one would see the value of the case before it.
    data().RemoveData(kVolumeOrientation);
    if (c.orientation) {
      data().SetInt32(kVolumeOrientation, *c.orientation);
    }
    twoMedia(100, c.clips ? std::optional(80.0) : std::nullopt, c.clips ? std::optional(30.0) : std::nullopt);
    HandleInfo handles[6] = {marked(), marked(), marked(), marked(), marked(), marked()};
    for (Int32 i = -1; i < 5; ++i) {
      // The array is shifted by one to give the invalid indices -1 and 4 a record too: handle i
      // ends up in handles[i + 1].
      getTwoMediaHandle(volume, i, handles[i + 1]);
    }
    expectNear(handles[1].position, c.h0);
    expectNear(handles[1].direction, c.d0);
    EXPECT_EQ(handles[1].type, 0);
    // Handle 1 mirrors handle 0 through the centre, in position as well as in direction.
    expectNear(handles[2].position, -c.h0);
    expectNear(handles[2].direction, -c.d0);
    if (c.clips) {
      expectNear(handles[3].position, c.h2);
      expectNear(handles[3].direction, c.d0);
      expectNear(handles[4].position, c.h3);
      expectNear(handles[4].direction, -c.d0);
    } else {
      // A clip that is off leaves its record as it was, so a caller has to prepare the record
      // before asking.
      for (int i : {3, 4}) {
        EXPECT_EQ(handles[i].position, marked().position);
        EXPECT_EQ(handles[i].type, marked().type);
      }
    }
    EXPECT_EQ(handles[0].position, marked().position);  // index -1
    EXPECT_EQ(handles[5].position, marked().position);  // index 4
  }
  HandleInfo none = marked();
  getTwoMediaHandle(nullptr, 0, none);
  EXPECT_EQ(none.position, marked().position);
}

// Each handle lies at half the size along its own axis: the y size of 200 puts handle 1 at (0,
// 100, 0). Halving these sizes is exact in floating point, hence the plain equality.
TEST_F(VolumeObjectHandlesTest, BoxHandlesLieOnTheAxesAtHalfTheSize) {
  data().SetVector(kVolumeBoxSize, Vector(100, 200, 300));
  const Vector positions[] = {{50, 0, 0}, {0, 100, 0}, {0, 0, 150}};
  const Vector directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (Int32 i = 0; i < 3; ++i) {
    HandleInfo info = marked();
    getBoxHandle(volume, i, info);
    EXPECT_EQ(info.position, positions[i]);
    EXPECT_EQ(info.direction, directions[i]);
    EXPECT_EQ(info.type, 0);
  }
  for (Int32 i : {-1, 3}) {
    HandleInfo info = marked();
    getBoxHandle(volume, i, info);
    EXPECT_EQ(info.position, marked().position);
  }
}

// A transition handle moves both planes symmetrically, so the range becomes twice the distance
// dragged to: 30 gives 60. A clip handle writes its distance as it is. Results are held between 0
// and 1e20, so -5 gives 0 and 3e20 gives 1e20.
TEST_F(VolumeObjectHandlesTest, DraggingAHandleSetsTheRangeItStandsFor) {
  data().SetInt32(kVolumeOrientation, 2);
  struct Case {
    const char* what;
    Int32 handle;
    double mouseX;  // without a view the mouse's x is the distance
    Int32 id;
    double value;
  };
  const Case cases[] = {
      {"handle 0 by 30", 0, 30, kVolumeTransitionRange, 60},
      {"handle 1 by 20", 1, 20, kVolumeTransitionRange, 40},
      {"past the centre", 0, -5, kVolumeTransitionRange, 0},
      {"beyond 1e20", 0, 3e20, kVolumeTransitionRange, 1e20},
      {"the clip of A", 2, 45, kVolumeClipRangeA, 45},
      {"the clip of B", 3, 1e21, kVolumeClipRangeB, 1e20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the settings for each case, so that an expected value can't be left over from the
    // previous drag.
    twoMedia(100, 80.0, 30.0);
    // The 999 in y must not matter, as only x counts when there is no view.
    EXPECT_TRUE(moveTwoMediaHandle(volume, volume, Vector(c.mouseX, 999, 0), c.handle, nullptr));
    EXPECT_EQ(data().GetFloat(c.id), c.value);
  }
  // A clip that is off has no handle to move; other indices change nothing either.
  twoMedia(100, std::nullopt, 30.0);
  // The containers are compared as a whole, so a write under some other id would show too. The
  // calls answer true even though they change nothing.
  const BaseContainer before = data();
  EXPECT_TRUE(moveTwoMediaHandle(volume, volume, Vector(70, 0, 0), 2, nullptr));
  EXPECT_TRUE(moveTwoMediaHandle(volume, volume, Vector(70, 0, 0), 4, nullptr));
  EXPECT_TRUE(moveTwoMediaHandle(nullptr, volume, Vector(70, 0, 0), 0, nullptr));
  EXPECT_EQ(data(), before);

  // The box drags build on one another: the first sets y to 300 (twice 150) and the later
  // expectations still contain it. A negative distance gives size 0, and index 3 changes nothing.
  data().SetVector(kVolumeBoxSize, Vector(100, 200, 300));
  EXPECT_TRUE(moveBoxHandle(volume, volume, Vector(150, 0, 0), 1, nullptr));
  EXPECT_EQ(data().GetVector(kVolumeBoxSize), Vector(100, 300, 300));
  EXPECT_TRUE(moveBoxHandle(volume, volume, Vector(-1, 0, 0), 2, nullptr));
  EXPECT_EQ(data().GetVector(kVolumeBoxSize), Vector(100, 300, 0));
  EXPECT_TRUE(moveBoxHandle(volume, volume, Vector(5, 0, 0), 3, nullptr));
  EXPECT_EQ(data().GetVector(kVolumeBoxSize), Vector(100, 300, 0));
}

// The mouse is made by projecting a known local point, so the drag has to lead back to that
// point's distance along the up axis. Parent and volume matrices together take local (45, 0, 0) to
// (10, 25, 150) in the world, which fails to come back as 45 if either matrix is left out.
TEST_F(VolumeObjectHandlesTest, InAViewTheMouseIsProjectedOntoTheHandlesLine) {
  // Below a moved parent, turned so that the volume's up axis (orientation 0: +x) points along +y.
  BaseObject* parent = doc.addObject(kObjectBase, "Parent");
  parent->SetMl(Matrix(Vector(10, -20, 100), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  // The volume already stands in the document, so it is taken out before it is inserted under the
  // parent.
  volume->Remove();
  ASSERT_TRUE(doc.document()->InsertObject(volume, parent, nullptr));
  volume->SetMl(Matrix(Vector(0, 0, 50), {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
  data().SetInt32(kVolumeOrientation, 0);
  twoMedia(100, 80.0, std::nullopt);

  const Vector mouse = mouseOver(Vector(45, 0, 0));
  EXPECT_TRUE(moveTwoMediaHandle(volume, volume, mouse, 0, view));
  // Going to the screen and back rounds, so this needs a wider tolerance than kNear. The value is
  // twice the 45 of the mouse's point.
  EXPECT_NEAR(data().GetFloat(kVolumeTransitionRange), 90.0, 1e-6);
  EXPECT_TRUE(moveTwoMediaHandle(volume, volume, mouseOver(Vector(-20, 0, 0)), 0, view));
  // Past the centre the result is clamped, so it is exactly 0. The same mouse position on handle
  // 1, which points the other way, is a distance of 20 and gives 40.
  EXPECT_EQ(data().GetFloat(kVolumeTransitionRange), 0.0);
  EXPECT_TRUE(moveTwoMediaHandle(volume, volume, mouseOver(Vector(-20, 0, 0)), 1, view));
  EXPECT_NEAR(data().GetFloat(kVolumeTransitionRange), 40.0, 1e-6);
  // The point lies on the line of clip A's own handle, 75 aside on y and z, and not on the axis
  // through the centre.
  EXPECT_TRUE(moveTwoMediaHandle(volume, volume, mouseOver(Vector(66, -75, 75)), 2, view));
  EXPECT_NEAR(data().GetFloat(kVolumeClipRangeA), 66.0, 1e-6);

  // The undo copy's matrix is where the drag started from.
  BaseObject* undo = static_cast<BaseObject*>(volume->GetClone(0));
  data().SetVector(kVolumeBoxSize, Vector(100, 200, 300));
  EXPECT_TRUE(moveBoxHandle(volume, undo, mouseOver(Vector(0, 150, 0)), 1, view));
  expectNear(data().GetVector(kVolumeBoxSize), Vector(100, 300, 300), 1e-6);
  // The clone was never inserted into a document, so the test owns it and has to free it.
  BaseObject::Free(undo);
}

// The last argument chooses between handles that overlap: 0 gives the first match and 1 the last.
// Without a match, an object or a view the answer is -1.
TEST_F(VolumeObjectHandlesTest, DetectionFindsTheFirstOrLastHandleUnderTheMouse) {
  data().SetInt32(kVolumeOrientation, 2);
  twoMedia(0, 80.0, std::nullopt);  // handles 0 and 1 both at the centre
  const Vector centre = mouseOver(Vector());
  // Detection takes whole pixels, so the cast may shift the position by up to a pixel and the
  // handle must still be found.
  const auto x = static_cast<Int32>(centre.x);
  const auto y = static_cast<Int32>(centre.y);
  EXPECT_EQ(detectTwoMediaHandle(volume, view, x, y, 0), 0);
  EXPECT_EQ(detectTwoMediaHandle(volume, view, x, y, 1), 1);
  // The clip handle keeps its offset of 75 although the range is 0 here, so that offset doesn't
  // depend on the range.
  const Vector clip = mouseOver(Vector(75, 80, 75));
  EXPECT_EQ(detectTwoMediaHandle(volume, view, static_cast<Int32>(clip.x), static_cast<Int32>(clip.y), 1), 2);
  EXPECT_EQ(detectTwoMediaHandle(volume, view, 0, 0, 0), -1);
  EXPECT_EQ(detectTwoMediaHandle(volume, nullptr, x, y, 0), -1);
  EXPECT_EQ(detectTwoMediaHandle(nullptr, view, x, y, 0), -1);

  data().SetVector(kVolumeBoxSize, Vector(100, 200, 300));
  const Vector top = mouseOver(Vector(0, 100, 0));
  EXPECT_EQ(detectBoxHandle(volume, view, static_cast<Int32>(top.x), static_cast<Int32>(top.y), 0), 1);
  EXPECT_EQ(detectBoxHandle(volume, view, 0, 0, 1), -1);
}

// The recorded calls of one kind.
std::vector<ViewDrawCall> callsOf(const BaseDraw& view, Kind kind) {
  // The calls are copied in the order they were recorded, so the result stays valid after
  // clearDrawCalls. Filtering loses how calls of different kinds were interleaved.
  std::vector<ViewDrawCall> calls;
  for (const ViewDrawCall& call : view.drawCalls()) {
    if (call.kind == kind) {
      calls.push_back(call);
    }
  }
  return calls;
}

// Turns 0 to 255 components into the 0 to 1 scale the pens record, so 128 becomes about 0.502.
Vector rgb(double r, double g, double b) { return Vector(r / 255.0, g / 255.0, b / 255.0); }

// The object pass draws only the plane markers; the highlight pass draws them in other colours and
// adds handles, the line joining them and the labels.
TEST_F(VolumeObjectHandlesTest, TwoMediaVolumesDrawTheirPlanesHandlesAndLabels) {
  data().SetInt32(kVolumeOrientation, 2);
  twoMedia(100, 80.0, 30.0);
  view->setHighlightHandle(volume, 1);
  BaseDrawHelp help(view, doc.document(), volume->GetMg());

  EXPECT_EQ(drawTwoMediaVolume(volume, kDrawPassObject, view, &help), kDrawResultOk);
  std::vector<ViewDrawCall> pens = callsOf(*view, Kind::Pen);
  ASSERT_EQ(pens.size(), 2u);
  EXPECT_EQ(pens[0].color, rgb(128, 96, 128));
  EXPECT_EQ(pens[1].color, rgb(168, 135, 168));
  std::vector<ViewDrawCall> lines = callsOf(*view, Kind::Line);
  ASSERT_EQ(lines.size(), 24u);  // four plane markers of six lines
  EXPECT_EQ(lines[0].points, (std::vector<Vector>{{-100, 50, -100}, {100, 50, -100}}));
  EXPECT_EQ(lines[4].points, (std::vector<Vector>{{-100, 50, 0}, {100, 50, 0}}));
  EXPECT_EQ(lines[6].points[0].y, -50.0);
  EXPECT_EQ(lines[12].points, (std::vector<Vector>{{-150, 80, -150}, {150, 80, -150}}));
  EXPECT_EQ(lines[18].points[0], Vector(-150, -30, -150));
  EXPECT_TRUE(callsOf(*view, Kind::Handle).empty());
  EXPECT_TRUE(callsOf(*view, Kind::HudText).empty());

  // Recorded calls pile up until they are cleared, so without this the counts below would include
  // the first pass.
  view->clearDrawCalls();
  EXPECT_EQ(drawTwoMediaVolume(volume, kDrawPassHighlights, view, &help), kDrawResultOk);
  pens = callsOf(*view, Kind::Pen);
  ASSERT_EQ(pens.size(), 3u);
  EXPECT_EQ(pens[0].color, rgb(153, 38, 153));
  EXPECT_EQ(pens[1].color, rgb(255, 127, 255));
  EXPECT_EQ(pens[2].color, view->GetViewColor(kViewColorHandle));
  const std::vector<ViewDrawCall> handles = callsOf(*view, Kind::Handle);
  ASSERT_EQ(handles.size(), 4u);
  // Handle 1 was highlighted above, so it alone gets colour 47.
  const Int32 colours[] = {12, 47, 12, 12};
  for (std::size_t i = 0; i < handles.size(); ++i) {
    EXPECT_EQ(handles[i].value, kHandleStyleMarker);
    EXPECT_EQ(handles[i].viewColor, colours[i]);
  }
  EXPECT_EQ(handles[2].points[0], Vector(75, 80, 75));
  lines = callsOf(*view, Kind::Line);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines.back().points, (std::vector<Vector>{{0, 50, 0}, {0, -50, 0}}));  // joins handles 0 and 1
  const std::vector<ViewDrawCall> matrices = callsOf(*view, Kind::Matrix);
  ASSERT_EQ(matrices.size(), 2u);
  EXPECT_EQ(matrices[0].object, nullptr);
  EXPECT_EQ(matrices[1].object, volume);

  // Labels: the camera looks along +z from (0, 0, -500) into a 640 × 480 frame with scale 640, so a
  // point at height h lies at y = 240 - 640 h / 500; the label sits 20 pixels further up, moved by
  // (-8, -13). A is anchored at the clip plane (80), B at the lower transition plane (-50 is above -30).
  std::vector<ViewDrawCall> labels = callsOf(*view, Kind::HudText);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text.utf8(), "A");
  // The middle of the 640 pixel wide frame is 320, less the 8 of the shift.
  EXPECT_EQ(labels[0].x, 312);
  EXPECT_EQ(labels[0].y, 104);  // 240 - 102.4 - 20 - 13 = 104.6
  EXPECT_EQ(labels[1].text.utf8(), "B");
  EXPECT_EQ(labels[1].x, 312);
  // For B the 20 pixels lead downwards, away from the centre, while the shift of 13 still goes up.
  EXPECT_EQ(labels[1].y, 311);  // 240 + 64 + 20 - 13

  // Without clip A the label is anchored at the transition plane (50).
  data().SetBool(kVolumeClipA, false);
  view->clearDrawCalls();
  drawTwoMediaVolume(volume, kDrawPassHighlights, view, &help);
  labels = callsOf(*view, Kind::HudText);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].y, 143);  // 240 - 64 - 33
  // Clip A's handle is gone together with its plane, which leaves 0, 1 and 3.
  EXPECT_EQ(callsOf(*view, Kind::Handle).size(), 3u);

  view->clearDrawCalls();
  // A pass in which the volume has nothing to draw is still answered with kDrawResultOk.
  EXPECT_EQ(drawTwoMediaVolume(volume, 1, view, &help), kDrawResultOk);
  EXPECT_TRUE(view->drawCalls().empty());
}

// The volume is moved to z = 7 and its planes lie 50 to either side, so the first marker's six
// lines have z = 57 and the second's -43. The lines are thus recorded in world space.
TEST_F(VolumeObjectHandlesTest, PlanesOfOrientation4LiePerpendicularToTheObjectsZ) {
  data().SetInt32(kVolumeOrientation, 4);
  twoMedia(100, std::nullopt, std::nullopt);
  volume->SetMl(Matrix(Vector(5, 6, 7), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  // The help object is handed the volume's matrix, so the volume has to be moved before this line.
  BaseDrawHelp help(view, doc.document(), volume->GetMg());
  drawTwoMediaVolume(volume, kDrawPassObject, view, &help);
  const std::vector<ViewDrawCall> lines = callsOf(*view, Kind::Line);
  ASSERT_EQ(lines.size(), 12u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (const Vector& point : lines[i].points) {
      EXPECT_NEAR(point.z, i < 6 ? 57.0 : -43.0, kNear) << i;
    }
  }
}

TEST_F(VolumeObjectHandlesTest, BoxVolumesDrawTheirTwelveEdgesAndHandles) {
  data().SetVector(kVolumeBoxSize, Vector(100, 200, 300));
  volume->SetMl(Matrix(Vector(1000, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  view->setHighlightHandle(volume, 2);
  BaseDrawHelp help(view, doc.document(), volume->GetMg());

  EXPECT_EQ(drawBoxVolume(volume, kDrawPassObject, view, &help), kDrawResultOk);
  std::vector<ViewDrawCall> lines = callsOf(*view, Kind::Line);
  ASSERT_EQ(lines.size(), 12u);
  for (const ViewDrawCall& line : lines) {
    // Edges are recorded in world space; taking off the volume's offset leaves corners at plus or
    // minus half the size.
    const Vector from = line.points[0] - Vector(1000, 0, 0);
    const Vector to = line.points[1] - Vector(1000, 0, 0);
    EXPECT_EQ(std::abs(from.x), 50.0);
    EXPECT_EQ(std::abs(from.y), 100.0);
    EXPECT_EQ(std::abs(from.z), 150.0);
    const Vector edge = to - from;
    // The comparisons count as 0 or 1, so the sum is the number of axes along which the edge runs.
    EXPECT_EQ((edge.x != 0) + (edge.y != 0) + (edge.z != 0), 1);  // along one axis
    EXPECT_EQ(edge.GetLength(), edge.x != 0 ? 100.0 : edge.y != 0 ? 200.0 : 300.0);
  }
  ASSERT_EQ(callsOf(*view, Kind::Pen).size(), 1u);
  EXPECT_EQ(callsOf(*view, Kind::Pen)[0].color, rgb(168, 135, 168));
  EXPECT_TRUE(callsOf(*view, Kind::Handle).empty());

  view->clearDrawCalls();
  drawBoxVolume(volume, kDrawPassHighlights, view, &help);
  EXPECT_EQ(callsOf(*view, Kind::Line).size(), 12u);
  EXPECT_EQ(callsOf(*view, Kind::Pen)[0].color, rgb(255, 127, 255));
  const std::vector<ViewDrawCall> handles = callsOf(*view, Kind::Handle);
  ASSERT_EQ(handles.size(), 3u);
  EXPECT_EQ(handles[0].viewColor, 12);
  EXPECT_EQ(handles[1].viewColor, 12);
  EXPECT_EQ(handles[2].viewColor, 47);
  EXPECT_EQ(handles[1].points[0], Vector(0, 100, 0));  // in the object's space, drawn with its matrix
  EXPECT_EQ(callsOf(*view, Kind::Matrix).back().object, volume);
  EXPECT_TRUE(callsOf(*view, Kind::HudText).empty());
}

}  // namespace
}  // namespace pryden
