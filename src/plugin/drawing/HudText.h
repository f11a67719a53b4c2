#pragma once

#include "host/values/HostTypes.h"
#include "host/values/String.h"

namespace kvhost {
class BaseDraw;
class GeClipMap;
}  // namespace kvhost

// One line of head-up text in a host view: a translucent box in the view's head-up colours with the
// text on it, drawn off-screen on a host canvas and put into the view as a textured screen-space
// quad. The embedded viewport's presenter owns its canvases (made at plug-in start, freed at its
// end). The host's drawing thread.
namespace pryden {

// The holder gets a new canvas; freeHudCanvas frees it and empties the holder.
void allocHudCanvas(kvhost::GeClipMap*& holder);
void freeHudCanvas(kvhost::GeClipMap*& holder);

// Draws the text with its box, top-left corner at pixel (x, y) of the view: box colour and opacity
// from view parameters 2001 and 2003, text colour and opacity from 2002 (2007 when highlighted) and
// 2004, each with its default when unreadable. False, nothing drawn, without a canvas or a view or
// when the canvas cannot be made.
bool drawHudText(kvhost::GeClipMap* canvas, kvhost::BaseDraw* view, kvhost::Int32 x, kvhost::Int32 y,
                 const kvhost::String& text, bool highlighted);

}  // namespace pryden
