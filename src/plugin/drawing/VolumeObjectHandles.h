#pragma once

#include "host/plugins/ObjectData.h"
#include "host/values/Matrix.h"
#include "plugin/constants/VolumeObjectIds.h"

namespace kvhost {
class BaseDraw;
class BaseDrawHelp;
class BaseObject;
}  // namespace kvhost

// The volume object's extent and handles in the viewport, by its volume type (container 1010):
// 1 a two-media volume (two media meeting at a transition plane, each with an optional clip plane),
// 2 a box; the container entries they read and write are those of VolumeObjectIds.h. The volume
// object's draw, detect, get and move operations call these. Positions are in the object's space;
// drawing converts them with the object's global matrix. The host's drawing and interaction thread.
namespace pryden {

// Two-media volume. Handles 0 and 1 lie on the volume's up axis at ± half the transition range;
// handles 2 and 3 mark the clip planes of media A and B and exist only while that clip is on.
// Drawing: the planes in pass 0; in pass 2 the planes in their highlighted colours, the handles and
// the labels "A" and "B". Answers 1 (drawn).
kvhost::Int32 drawTwoMediaVolume(kvhost::BaseObject* object, kvhost::Int32 drawPass, kvhost::BaseDraw* view,
                                 kvhost::BaseDrawHelp* help);
// The handle under the mouse: the first hit, or with qualifier flag 1 the last; -1 for none.
kvhost::Int32 detectTwoMediaHandle(kvhost::BaseObject* object, kvhost::BaseDraw* view, kvhost::Int32 x,
                                   kvhost::Int32 y, kvhost::Int32 qualifier);
// Fills position, direction and type (0) of a handle that exists; leaves the record as it is for
// any other index.
void getTwoMediaHandle(const kvhost::BaseObject* object, kvhost::Int32 index, kvhost::HandleInfo& info);
// Moves a handle to the mouse (projected onto the handle's line in the view; without a view the
// mouse's x is the distance), clamped to [0, 1e20]: handle 0 or 1 sets the transition range to
// twice the distance, 2 and 3 their clip range. Always true.
bool moveTwoMediaHandle(kvhost::BaseObject* object, const kvhost::BaseObject* undoCopy, const kvhost::Vector& mouse,
                        kvhost::Int32 index, kvhost::BaseDraw* view);

// Box volume. Handle i (0 to 2) lies on axis i at half the box's size; moving it sets that size to
// twice the distance. Drawing: the twelve edges in pass 0, highlighted with the handles in pass 2.
kvhost::Int32 drawBoxVolume(kvhost::BaseObject* object, kvhost::Int32 drawPass, kvhost::BaseDraw* view,
                            kvhost::BaseDrawHelp* help);
kvhost::Int32 detectBoxHandle(kvhost::BaseObject* object, kvhost::BaseDraw* view, kvhost::Int32 x, kvhost::Int32 y,
                              kvhost::Int32 qualifier);
void getBoxHandle(const kvhost::BaseObject* object, kvhost::Int32 index, kvhost::HandleInfo& info);
bool moveBoxHandle(kvhost::BaseObject* object, const kvhost::BaseObject* undoCopy, const kvhost::Vector& mouse,
                   kvhost::Int32 index, kvhost::BaseDraw* view);

// Shared steps. The planes of a two-media volume (transformed by `frame`, the object's global matrix
// times its orientation frame) in the normal or highlighted colours.
void drawTwoMediaPlanes(kvhost::BaseDraw* view, const kvhost::BaseObject* object, const kvhost::Matrix& frame,
                        bool highlighted);
void drawBoxEdges(kvhost::BaseDraw* view, const kvhost::Matrix& matrix, const kvhost::Vector& size, bool highlighted);
// The square of half-size `halfSize` in the plane y = height, with its two centre lines (six lines).
void drawPlaneMarker(kvhost::BaseDraw* view, const kvhost::Matrix& frame, double height, double halfSize);
// The screen position of a label beside `point`, `length` pixels from it along the screen direction
// of `direction`, moved by (-8, -13).
void labelPosition(const kvhost::BaseDraw* view, const kvhost::Matrix& frame, const kvhost::Vector& point,
                   const kvhost::Vector& direction, kvhost::Int32& x, kvhost::Int32& y, double length = 20.0);

}  // namespace pryden
