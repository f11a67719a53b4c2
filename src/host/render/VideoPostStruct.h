#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {

class BaseDocument;
class BaseThread;
class RenderObject;
class VolumeData;

// Call steps of a video post's Execute (the host's numbers). A render opens and closes them nested:
// FRAMESEQUENCE (once per render) > FRAME > SUBFRAME > RENDER > INNER; TILE is the host's and not
// called by the test host.
inline constexpr Int32 kVideoPostFrameSequence = 1;
inline constexpr Int32 kVideoPostFrame = 2;
inline constexpr Int32 kVideoPostSubFrame = 3;
inline constexpr Int32 kVideoPostRender = 4;
inline constexpr Int32 kVideoPostInner = 5;
inline constexpr Int32 kVideoPostTile = 6;

// Render flags of a call (a bit set; the host's numbers).
inline constexpr Int32 kRenderFlagExternal = 1;         // a picture-viewer render
inline constexpr Int32 kRenderFlagNoDocumentClone = 2;  // works on the document itself (editor view)
inline constexpr Int32 kRenderFlagShowErrors = 4;

// Results of a render and of a video post's Execute (the host's numbers).
inline constexpr Int32 kRenderResultOk = 0;
inline constexpr Int32 kRenderResultAssetMissing = 2;
inline constexpr Int32 kRenderResultUserBreak = 6;

// What the host hands a video post's Execute: the step, whether it opens or closes, the render
// flags, the render's error code (the host's; a video post may set it), the volume data, the
// document being rendered, the render thread and the render object that owns the output buffers.
struct VideoPostStruct {
  Int32 step = 0;
  Bool open = false;
  Int32 renderFlags = 0;
  Int32* error = nullptr;
  VolumeData* vd = nullptr;
  BaseDocument* doc = nullptr;
  BaseThread* thread = nullptr;
  RenderObject* render = nullptr;
};

}  // namespace kvhost
