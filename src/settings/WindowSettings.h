#pragma once

namespace pryden {

struct WindowSettings {
  // The window set-up adds the "V-Sync" and "Always-On-Top" entries to the window menu.
  bool systemMenuEnabled = true;
};

}  // namespace pryden
