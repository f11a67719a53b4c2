#pragma once

#include <optional>
#include <vector>

#include "host/values/BaseContainer.h"

namespace kvhost {

// Entry kinds of a menu resource (the host's numbers; names ours): an entry's id says what it is.
inline constexpr Int32 kMenuSubMenu = 1;          // a container: a nested entry list
inline constexpr Int32 kMenuSeparator = 2;        // the integer 1
inline constexpr Int32 kMenuCommand = 3;          // text: a host command name, or "PLUGIN_CMD_" and a plug-in id
inline constexpr Int32 kMenuSubMenuTitle = 4;     // text, the first entry of a sub-menu
inline constexpr Int32 kMenuSubMenuMain = 5;      // a container, a sub-menu as 1

// The host's menu resource of a name: the container of its entries, in order, whose ids are the
// kinds above (several entries may share a kind, and entries repeat as they were inserted). The
// container stays the host's: what the caller changes is what the menu holds from then on. None for
// a name the host has no menu for. Main thread only; the pointer stays valid until the menu is
// defined anew or the host is reset.
BaseContainer* GetMenuResource(const String& name);

// Ours: the host's menus, which fixtures may define and tests read back. After a reset the host
// has three small menus of its own (their command names are ours, only "IDM_PLUGINS" is the
// host's, and the plug-in looks for it):
//   "M_EDITOR":           5 {4 "File", 3 "IDM_NEW", 3 "IDM_OPEN", 2 1, 3 "IDM_SAVE"},
//                         5 {4 "Extensions", 3 "IDM_PLUGINS", 2 1, 3 "IDM_SCRIPT_MANAGER"}
//   "M_VIEW_WINDOW":      1 {4 "View", 3 "IDM_REDRAW", 3 "IDM_FRAME_ALL"}
//   "M_MATERIAL_MANAGER": 5 {4 "Create", 3 "IDM_NEW_MATERIAL"}, 5 {4 "Edit", 3 "IDM_DELETE"}
class MenuResources {
public:
  // Makes (or replaces) the menu of that name.
  static void define(const String& name, const BaseContainer& menu);
  static void remove(const String& name);
  // A copy of the menu as it is now; none when the host has no menu of that name.
  static std::optional<BaseContainer> read(const String& name);
  // The menus GetMenuResource handed out since the reset, in the order first asked for.
  static std::vector<String> handedOut();
  // Back to the three menus above; nothing handed out.
  static void reset();
};

}  // namespace kvhost
