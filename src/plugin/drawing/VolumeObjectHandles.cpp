/*
 * Draws the viewport guides of two kinds of volume and turns handle drags into container values.
 * Each kind has one fill function that derives a handle's position and direction from the
 * container; drawing, hit testing, queries and dragging all go through it, so they agree on where
 * a handle is and whether it exists. No handle state is kept: a drag writes the container and the
 * next draw reads it back. Planes and edges are drawn in world space under an identity view
 * matrix, handles under the object's own matrix, so each drawing step sets the matrix it needs.
 */
#include "plugin/drawing/VolumeObjectHandles.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/draw/BaseDraw.h"
#include "host/draw/BaseDrawHelp.h"
#include "host/nodes/BaseObject.h"
#include "plugin/hostaccess/C4dHelper.h"

namespace pryden {
namespace {

using kvhost::Int32;
using kvhost::Matrix;
using kvhost::Vector;

constexpr Int32 kTwoMediaHandles = 4;
constexpr Int32 kBoxHandles = 3;
constexpr double kMaximumExtent = 1e20;
constexpr double kHandleRadius = 100.0;
// A bit tested in the qualifier, so other bits may be set beside it.
constexpr Int32 kQualifierLastHit = 1;

struct VolumeColors {
  Vector transition;
  Vector transitionHighlighted;
  Vector clip;
  Vector clipHighlighted;
};

// Built once, on first use, with the 0 to 255 components scaled to 0 to 1: 128 becomes about
// 0.502.
const VolumeColors& colors() {
  static const VolumeColors held = [] {
    const auto rgb = [](double r, double g, double b) { return Vector(r / 255.0, g / 255.0, b / 255.0); };
    return VolumeColors{rgb(128, 96, 128), rgb(153, 38, 153), rgb(168, 135, 168), rgb(255, 127, 255)};
  }();
  return held;
}

// Gives a reference into the object's container and dereferences without a check, so callers test
// the object for null first.
const kvhost::BaseContainer& data(const kvhost::BaseObject& object) { return *object.GetDataInstance(); }

// In the returned frame v2 is the volume's up axis, while v1 and v3 span its planes. A missing
// orientation entry counts as 0.
const Matrix& orientationFrame(const kvhost::BaseObject& object) {
  return C4dHelper::axisRotation(data(object).GetInt32(kVolumeOrientation, 0));
}

// Fills the record of a handle that exists; false (record untouched) for any other.
bool fillTwoMediaHandle(const kvhost::BaseObject* object, Int32 index, kvhost::HandleInfo& info) {
  if (object == nullptr) {
    return false;
  }
  const kvhost::BaseContainer& values = data(*object);
  const Matrix& frame = orientationFrame(*object);
  const double range = values.GetFloat(kVolumeTransitionRange);
  switch (index) {
    // The two transition handles mirror each other: a range of 40 puts them at +20 and -20 along
    // v2, each pointing away from the centre.
    case 0:
      info.position = frame.v2 * (range * 0.5);
      info.direction = frame.v2;
      break;
    case 1:
      info.position = -frame.v2 * (range * 0.5);
      info.direction = -frame.v2;
      break;
    // The clip handle sits 75 units off the axis along both v1 and v3. It therefore stays apart
    // from handle 0 even when the clip plane and the transition plane are at the same height.
    case 2:
      if (!values.GetBool(kVolumeClipA)) {
        return false;
      }
      info.position = frame.v1 * 75.0 + frame.v3 * 75.0 + frame.v2 * values.GetFloat(kVolumeClipRangeA);
      info.direction = frame.v2;
      break;
    // Medium B mirrors medium A through the origin. Its range is stored as a positive number and
    // negated here.
    case 3:
      if (!values.GetBool(kVolumeClipB)) {
        return false;
      }
      info.position = -frame.v1 * 75.0 - frame.v3 * 75.0 - frame.v2 * values.GetFloat(kVolumeClipRangeB);
      info.direction = -frame.v2;
      break;
    default: return false;
  }
  // Set only after the switch, so the early returns leave the record untouched.
  info.type = 0;
  return true;
}

// The index is checked before it reaches the arrays. With a size of (200, 100, 50), index 1 gives
// position (0, 50, 0) and direction (0, 1, 0); there is no handle on the negative side of an axis.
bool fillBoxHandle(const kvhost::BaseObject* object, Int32 index, kvhost::HandleInfo& info) {
  if (object == nullptr || index < 0 || index >= kBoxHandles) {
    return false;
  }
  const Vector size = data(*object).GetVector(kVolumeBoxSize);
  const Vector axes[kBoxHandles] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const double extents[kBoxHandles] = {size.x, size.y, size.z};
  info.position = axes[index] * (extents[index] * 0.5);
  info.direction = axes[index];
  info.type = 0;
  return true;
}

using HandleFill = bool (*)(const kvhost::BaseObject*, Int32, kvhost::HandleInfo&);

// Handle positions are in object space and are taken through the global matrix before the range
// test. Handles that do not exist are skipped, so a hidden clip handle cannot be hit.
Int32 detectHandle(kvhost::BaseObject* object, kvhost::BaseDraw* view, Int32 x, Int32 y, Int32 qualifier,
                   Int32 count, HandleFill fill) {
  if (object == nullptr || view == nullptr) {
    return -1;
  }
  const Matrix global = object->GetMg();
  Int32 hit = -1;
  for (Int32 index = 0; index < count; ++index) {
    kvhost::HandleInfo info;
    if (fill(object, index, info) && view->PointInRange(global * info.position, x, y)) {
      hit = index;
      // Without the flag the lowest index wins. With it the loop runs on and the highest wins,
      // which makes both of two coinciding handles reachable: at a transition range of 0, handles
      // 0 and 1 share the origin and the answer is 0 or 1.
      if ((qualifier & kQualifierLastHit) == 0) {
        return hit;
      }
    }
  }
  return hit;
}

// The distance along the handle's direction that the mouse asks for, clamped; none for a handle
// that does not exist.
std::optional<double> draggedDistance(const kvhost::BaseObject& object, const kvhost::BaseObject* undoCopy,
                                      const Vector& mouse, Int32 index, const kvhost::BaseDraw* view, HandleFill fill) {
  kvhost::HandleInfo info;
  if (!fill(&object, index, info)) {
    return std::nullopt;
  }
  // This value stands only when there is no view to project with.
  double distance = mouse.x;
  if (view != nullptr) {
    // The undo copy supplies just the local matrix; the parent's global matrix comes from the live
    // object. An object without a parent uses the identity.
    const Matrix parent = object.GetUp() != nullptr ? object.GetUp()->GetMg() : Matrix();
    const Matrix m = parent * (undoCopy != nullptr ? undoCopy->GetMl() : object.GetMl());
    // A direction must not pick up the matrix's offset, so only the rotation part is applied to
    // it.
    const Vector direction = C4dHelper::rotationPart(m, false).TransformVector(info.direction);
    const Vector onLine = view->ProjectPointOnLine(m * info.position, direction, mouse.x, mouse.y);
    // The point found on the line is brought back into object space and measured along the
    // handle's direction. For direction (0, 1, 0) and a point (75, 30, 75) the result is 30: the
    // sideways offset of a clip handle drops out because it is perpendicular.
    distance = kvhost::Dot(kvhost::Invert(m) * onLine, info.direction);
  }
  // Dragging past the origin gives 0, so a handle cannot cross to the other side.
  return std::clamp(distance, 0.0, kMaximumExtent);
}

// Fills both caller arrays, which must hold at least count entries. They stay usable after the
// call, and the view is left with the object's matrix set.
void drawHandles(kvhost::BaseDraw& view, const kvhost::BaseObject& object, Int32 count, HandleFill fill,
                 kvhost::HandleInfo* filled, bool* exists) {
  view.SetMatrix(&object, object.GetMg());
  const Int32 highlighted = view.GetHighlightHandle(&object);
  for (Int32 index = 0; index < count; ++index) {
    // Starts from a fresh record because the fill function leaves it alone for a handle that does
    // not exist.
    filled[index] = kvhost::HandleInfo();
    filled[index].radius = kHandleRadius;
    exists[index] = fill(&object, index, filled[index]);
    if (exists[index]) {
      view.DrawHandle(filled[index].position, kvhost::kHandleStyleMarker,
                      index == highlighted ? kvhost::kViewColorHighlightedHandle : kvhost::kViewColorHandle);
    }
  }
}

// The draw helper's matrix takes precedence over the object's own when a helper is given.
Matrix drawnMatrix(const kvhost::BaseObject& object, const kvhost::BaseDrawHelp* help) {
  return help != nullptr ? help->GetMg() : object.GetMg();
}

}  // namespace

Int32 drawTwoMediaVolume(kvhost::BaseObject* object, Int32 drawPass, kvhost::BaseDraw* view,
                         kvhost::BaseDrawHelp* help) {
  if (object == nullptr || view == nullptr ||
      (drawPass != kvhost::kDrawPassObject && drawPass != kvhost::kDrawPassHighlights)) {
    return kvhost::kDrawResultOk;
  }
  const Matrix frame = drawnMatrix(*object, help) * orientationFrame(*object);
  const bool highlighted = drawPass == kvhost::kDrawPassHighlights;
  // This sets the view's matrix to the identity; drawHandles below replaces it with the object's.
  drawTwoMediaPlanes(view, object, frame, highlighted);
  if (!highlighted) {
    return kvhost::kDrawResultOk;
  }
  kvhost::HandleInfo handles[kTwoMediaHandles];
  bool exists[kTwoMediaHandles] = {};
  drawHandles(*view, *object, kTwoMediaHandles, fillTwoMediaHandle, handles, exists);
  view->SetPen(view->GetViewColor(kvhost::kViewColorHandle));
  // Handles 0 and 1 do not depend on a clip switch, so both records are filled here. Their
  // object-space positions fit the matrix that drawHandles left set.
  view->DrawLine(handles[0].position, handles[1].position);

  const kvhost::BaseContainer& values = data(*object);
  const double half = values.GetFloat(kVolumeTransitionRange) * 0.5;
  // The labels belong beyond the outermost plane on each side. With a range of 40 and clip A at
  // 30, top is max(20, 30) = 30; with clip A off it is 20. The bottom mirrors this with negative
  // heights.
  const double top = values.GetBool(kVolumeClipA) ? std::max(half, values.GetFloat(kVolumeClipRangeA)) : half;
  const double bottom = values.GetBool(kVolumeClipB) ? std::min(-half, -values.GetFloat(kVolumeClipRangeB)) : -half;
  Int32 x = 0;
  Int32 y = 0;
  // In this frame y is the up axis, as the orientation is already part of it.
  labelPosition(view, frame, Vector(0, top, 0), Vector(0, 1, 0), x, y);
  view->DrawHUDText(x, y, "A");
  labelPosition(view, frame, Vector(0, bottom, 0), Vector(0, -1, 0), x, y);
  view->DrawHUDText(x, y, "B");
  return kvhost::kDrawResultOk;
}

Int32 detectTwoMediaHandle(kvhost::BaseObject* object, kvhost::BaseDraw* view, Int32 x, Int32 y, Int32 qualifier) {
  return detectHandle(object, view, x, y, qualifier, kTwoMediaHandles, fillTwoMediaHandle);
}

void getTwoMediaHandle(const kvhost::BaseObject* object, Int32 index, kvhost::HandleInfo& info) {
  fillTwoMediaHandle(object, index, info);
}

bool moveTwoMediaHandle(kvhost::BaseObject* object, const kvhost::BaseObject* undoCopy, const Vector& mouse,
                        Int32 index, kvhost::BaseDraw* view) {
  if (object == nullptr) {
    return true;
  }
  const std::optional<double> distance = draggedDistance(*object, undoCopy, mouse, index, view, fillTwoMediaHandle);
  // No distance means that the handle does not exist, for example a clip handle whose clip is off;
  // the container then stays unchanged.
  if (!distance) {
    return true;
  }
  kvhost::BaseContainer* values = object->GetDataInstance();
  switch (index) {
    // The distance is half the range, so 25 stores 50 and both handles move together. The second
    // clamp is needed because doubling can exceed the maximum again.
    case 0:
    case 1: values->SetFloat(kVolumeTransitionRange, std::clamp(2.0 * *distance, 0.0, kMaximumExtent)); break;
    case 2: values->SetFloat(kVolumeClipRangeA, *distance); break;
    // Only index 3 gets here, since other indices gave no distance above.
    default: values->SetFloat(kVolumeClipRangeB, *distance); break;
  }
  return true;
}

Int32 drawBoxVolume(kvhost::BaseObject* object, Int32 drawPass, kvhost::BaseDraw* view, kvhost::BaseDrawHelp* help) {
  if (object == nullptr || view == nullptr ||
      (drawPass != kvhost::kDrawPassObject && drawPass != kvhost::kDrawPassHighlights)) {
    return kvhost::kDrawResultOk;
  }
  const bool highlighted = drawPass == kvhost::kDrawPassHighlights;
  // The edges come before the handles because the two set different view matrices.
  drawBoxEdges(view, drawnMatrix(*object, help), data(*object).GetVector(kVolumeBoxSize), highlighted);
  if (highlighted) {
    kvhost::HandleInfo handles[kBoxHandles];
    bool exists[kBoxHandles] = {};
    drawHandles(*view, *object, kBoxHandles, fillBoxHandle, handles, exists);
  }
  return kvhost::kDrawResultOk;
}

Int32 detectBoxHandle(kvhost::BaseObject* object, kvhost::BaseDraw* view, Int32 x, Int32 y, Int32 qualifier) {
  return detectHandle(object, view, x, y, qualifier, kBoxHandles, fillBoxHandle);
}

void getBoxHandle(const kvhost::BaseObject* object, Int32 index, kvhost::HandleInfo& info) {
  fillBoxHandle(object, index, info);
}

bool moveBoxHandle(kvhost::BaseObject* object, const kvhost::BaseObject* undoCopy, const Vector& mouse, Int32 index,
                   kvhost::BaseDraw* view) {
  if (object == nullptr) {
    return true;
  }
  const std::optional<double> distance = draggedDistance(*object, undoCopy, mouse, index, view, fillBoxHandle);
  if (!distance) {
    return true;
  }
  kvhost::BaseContainer* values = object->GetDataInstance();
  // The whole vector is read and written back so that the other two extents survive. Dragging
  // handle 1 to 30 turns (200, 100, 50) into (200, 60, 50), and as the box is centred, the
  // opposite face moves too.
  Vector size = values->GetVector(kVolumeBoxSize);
  // The index needs no check here: fillBoxHandle has already refused values outside 0 to 2.
  double* extents[kBoxHandles] = {&size.x, &size.y, &size.z};
  *extents[index] = std::clamp(2.0 * *distance, 0.0, kMaximumExtent);
  values->SetVector(kVolumeBoxSize, size);
  return true;
}

void drawTwoMediaPlanes(kvhost::BaseDraw* view, const kvhost::BaseObject* object, const Matrix& frame,
                        bool highlighted) {
  if (view == nullptr || object == nullptr) {
    return;
  }
  const kvhost::BaseContainer& values = data(*object);
  const double half = values.GetFloat(kVolumeTransitionRange) * 0.5;
  // The frame already contains the global transform, so an object matrix in the view would apply
  // it twice.
  view->SetMatrix(nullptr, Matrix());
  view->SetPen(highlighted ? colors().transitionHighlighted : colors().transition);
  drawPlaneMarker(view, frame, half, 100.0);
  drawPlaneMarker(view, frame, -half, 100.0);
  view->SetPen(highlighted ? colors().clipHighlighted : colors().clip);
  // Clip squares are larger than transition squares, 150 against 100, so they can be told apart at
  // equal heights.
  if (values.GetBool(kVolumeClipA)) {
    drawPlaneMarker(view, frame, values.GetFloat(kVolumeClipRangeA), 150.0);
  }
  if (values.GetBool(kVolumeClipB)) {
    drawPlaneMarker(view, frame, -values.GetFloat(kVolumeClipRangeB), 150.0);
  }
}

void drawBoxEdges(kvhost::BaseDraw* view, const Matrix& matrix, const Vector& size, bool highlighted) {
  if (view == nullptr) {
    return;
  }
  view->SetMatrix(nullptr, Matrix());
  view->SetPen(highlighted ? colors().clipHighlighted : colors().clip);
  const Vector h = size * 0.5;
  // Bit set means the positive half: corner 5 (bits 1 and 4) is (h.x, -h.y, h.z).
  const auto corner = [&](int i) {
    return matrix * Vector((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  };
  // Corners by bit (x 1, y 2, z 4): an edge joins two corners that differ in one bit.
  for (int i = 0; i < 8; ++i) {
    for (int bit = 1; bit < 8; bit <<= 1) {
      // Starting only from the corner with the bit clear draws each edge once: 8 corners times 3
      // bits make 24 pairs, and half of them remain. Corner 0 starts three edges and corner 7
      // none.
      if ((i & bit) == 0) {
        view->DrawLine(corner(i), corner(i | bit));
      }
    }
  }
}

void drawPlaneMarker(kvhost::BaseDraw* view, const Matrix& frame, double height, double halfSize) {
  if (view == nullptr) {
    return;
  }
  const double s = halfSize;
  // x and z are given in the plane and the height along y; the frame then carries the point into
  // world space.
  const auto at = [&](double x, double z) { return frame * Vector(x, height, z); };
  view->DrawLine(at(-s, -s), at(s, -s));
  view->DrawLine(at(s, -s), at(s, s));
  view->DrawLine(at(s, s), at(-s, s));
  view->DrawLine(at(-s, s), at(-s, -s));
  view->DrawLine(at(-s, 0), at(s, 0));
  view->DrawLine(at(0, -s), at(0, s));
}

void labelPosition(const kvhost::BaseDraw* view, const Matrix& frame, const Vector& point, const Vector& direction,
                   Int32& x, Int32& y, double length) {
  // x and y keep the caller's values here, so the caller should initialise them.
  if (view == nullptr) {
    return;
  }
  const double directionLength = direction.GetLength();
  // A zero direction stays zero instead of dividing by its length.
  const Vector unit = directionLength > 0.0 ? direction * (1.0 / directionLength) : Vector();
  const Vector from = view->WS(frame * point);
  // One step along the direction is projected to find where it leads on screen. Its pixel length
  // varies with the view, so it is normalised below.
  const Vector to = view->WS(frame * (point + unit));
  double dx = to.x - from.x;
  double dy = to.y - from.y;
  const double screenLength = std::sqrt(dx * dx + dy * dy);
  if (screenLength > 0.0) {
    dx /= screenLength;
    dy /= screenLength;
  } else {
    // Both points fall on the same pixel, as when the direction points straight at the viewer; the
    // label then gets only the fixed shift.
    dx = dy = 0.0;
  }
  // From pixel (100, 100) with a screen direction of (0, -1) and a length of 20, the label lands
  // at (92, 67).
  x = static_cast<Int32>(from.x + length * dx - 8.0);
  y = static_cast<Int32>(from.y + length * dy - 13.0);
}

}  // namespace pryden
