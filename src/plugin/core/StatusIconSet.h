#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {
class BaseBitmap;
}

namespace pryden {

// The five status icons that show the renderer's state in material previews and render outputs, by
// status index: 0 "status-offline.png", 1 "status-error.png", 2 "status-live.png", 3
// "status-busy.png", 4 "status-refresh.png" (files of the plug-in's "res" folder).
//
// One process-wide set, made (file names only) on first use; preload loads the icons at plug-in
// start on the host's main thread, release frees them at plug-in end, after which every index
// answers none. get may run on any thread between the two; release must not run while another
// thread may still ask.
class StatusIconSet {
public:
  static constexpr kvhost::Int32 kCount = 5;
  static constexpr const char* kFileNames[kCount] = {"status-offline.png", "status-error.png", "status-live.png",
                                                     "status-busy.png", "status-refresh.png"};

  // The icon's bitmap (loaded when needed; the set keeps ownership), none for an index outside 0 to
  // 4, an icon that does not load, or after release.
  [[nodiscard]] static kvhost::BaseBitmap* get(kvhost::Int32 index);
  static void preload();
  static void release();
  // The set as a new load of the library has it: the five entries, nothing loaded (a host that loads
  // the plug-in again, and tests).
  static void rebuild();
};

}  // namespace pryden
