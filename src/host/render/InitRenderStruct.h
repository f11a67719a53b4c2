#pragma once

#include "host/values/BaseTime.h"
#include "host/values/Filename.h"

namespace kvhost {

class BaseDocument;
class BaseThread;
class VolumeData;

// The results of a render initialisation (the host's numbers; names ours): 0 ready, -101 the host's
// failure code (nothing to render against, an image that does not load); a test shader may answer
// any code it was given.
inline constexpr Int32 kInitRenderResultOk = 0;
inline constexpr Int32 kInitRenderResultFailed = -101;

// Flags of a render initialisation the Parts pass (names ours; the host's bits, their meaning the
// host's): 8 take the document's file name from its settings, 0x10 an editor texture request.
inline constexpr Int32 kInitRenderFlagDocumentSettingsPath = 8;
inline constexpr Int32 kInitRenderFlagEditor = 0x10;

// What a shader or material is initialised for rendering against: the document (none allowed),
// its path (the texture search starts there), the flags, the time and frame rate, the thread the
// render runs on (none: the caller's) and the render's volume data (none outside a render).
struct InitRenderStruct {
  InitRenderStruct() = default;
  // Against `document` (may be none): its path, time and frame rate.
  explicit InitRenderStruct(BaseDocument* document);

  BaseDocument* doc = nullptr;
  Filename docpath;
  Int32 flags = 0;
  BaseTime time;
  Int32 fps = 30;
  BaseThread* thread = nullptr;
  VolumeData* vd = nullptr;
};

}  // namespace kvhost
