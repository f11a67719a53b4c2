#pragma once

#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

class BaseDocument;
class BaseDraw;

// Draw flags of a scene hook's Draw in a draw pass (the host's numbers).
inline constexpr Int32 kDrawFlagPresent = 2;
inline constexpr Int32 kDrawFlagHud = 4;

// One draw pass as it ran (ours).
struct DrawPassRecord {
  const BaseDraw* view = nullptr;
  bool drawn = false;  // false: the view's context could not be made current, no hook was called
};

// Draws one view of the document: makes the view's context current and binds its framebuffer at
// the frame's size (BaseDraw::makeGlContextCurrent), calls every scene hook's Draw with 2 (present)
// and then 4 (HUD), and releases the context. False, logged, when the context cannot be made
// current (nothing is drawn) or a hook answered false. Main thread (the thread that owns the views'
// contexts). Every pass is recorded.
Bool RunDrawPass(BaseDocument& document, BaseDraw& view);

class DrawPasses {
public:
  static std::vector<DrawPassRecord> all();
  static void reset();
};

}  // namespace kvhost
