/*
 * Keeps the named menus in one process-wide store behind a mutex, filled with defaults on first
 * use. Lookups hand out either the stored container itself, which callers may edit in place, or a
 * copy of it. The mutex covers the map and the list of names, not edits made later through a
 * handed-out pointer.
 */
#include "host/gui/MenuResources.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace kvhost {
namespace {

// Answers a container with a single entry, whose id is the kind and whose data is the sub-menu, so
// the kind travels with the menu to menuOf. A null command stands for a separator.
BaseContainer subMenu(Int32 kind, const String& title, std::initializer_list<const char*> commands) {
  BaseContainer menu;
  menu.InsertData(kMenuSubMenuTitle, GeData(title));
  for (const char* command : commands) {
    if (command == nullptr) {
      menu.InsertData(kMenuSeparator, GeData(Int32{1}));
    } else {
      menu.InsertData(kMenuCommand, GeData(String(command)));
    }
  }
  BaseContainer entry;
  entry.InsertData(kind, GeData(menu));
  return entry;
}

BaseContainer menuOf(std::initializer_list<BaseContainer> entries) {
  BaseContainer menu;
  for (const BaseContainer& entry : entries) {
    // Each entry holds exactly one item, so index 0 is the whole of it.
    menu.InsertData(entry.GetIndexId(0), *entry.GetIndexData(0));
  }
  return menu;
}

struct Menus {
  std::mutex mutex;
  std::map<String, std::unique_ptr<BaseContainer>> byName;
  std::vector<String> handedOut;

  // Takes no lock itself: reset calls it with the mutex held, and a second lock there would
  // deadlock.
  void fillDefaults() {
    byName.clear();
    handedOut.clear();
    byName["M_EDITOR"] = std::make_unique<BaseContainer>(
        menuOf({subMenu(kMenuSubMenuMain, "File", {"IDM_NEW", "IDM_OPEN", nullptr, "IDM_SAVE"}),
                subMenu(kMenuSubMenuMain, "Extensions", {"IDM_PLUGINS", nullptr, "IDM_SCRIPT_MANAGER"})}));
    byName["M_VIEW_WINDOW"] =
        std::make_unique<BaseContainer>(menuOf({subMenu(kMenuSubMenu, "View", {"IDM_REDRAW", "IDM_FRAME_ALL"})}));
    byName["M_MATERIAL_MANAGER"] =
        std::make_unique<BaseContainer>(menuOf({subMenu(kMenuSubMenuMain, "Create", {"IDM_NEW_MATERIAL"}),
                                                subMenu(kMenuSubMenuMain, "Edit", {"IDM_DELETE"})}));
  }
};

Menus& menus() {
  // Never deleted, so the store still works for code that runs during static destruction.
  static Menus* held = [] {
    auto* m = new Menus();
    m->fillDefaults();
    return m;
  }();
  return *held;
}

}  // namespace

BaseContainer* GetMenuResource(const String& name) {
  Menus& m = menus();
  std::lock_guard lock(m.mutex);
  const auto found = m.byName.find(name);
  if (found == m.byName.end()) {
    return nullptr;
  }
  if (std::find(m.handedOut.begin(), m.handedOut.end(), name) == m.handedOut.end()) {
    m.handedOut.push_back(name);
  }
  return found->second.get();
}

void MenuResources::define(const String& name, const BaseContainer& menu) {
  Menus& m = menus();
  std::lock_guard lock(m.mutex);
  // The old container is destroyed here, and with it the target of pointers handed out earlier.
  m.byName[name] = std::make_unique<BaseContainer>(menu);
}

void MenuResources::remove(const String& name) {
  Menus& m = menus();
  std::lock_guard lock(m.mutex);
  m.byName.erase(name);
}

std::optional<BaseContainer> MenuResources::read(const String& name) {
  Menus& m = menus();
  std::lock_guard lock(m.mutex);
  const auto found = m.byName.find(name);
  if (found == m.byName.end()) {
    return std::nullopt;
  }
  return *found->second;
}

std::vector<String> MenuResources::handedOut() {
  Menus& m = menus();
  std::lock_guard lock(m.mutex);
  return m.handedOut;
}

void MenuResources::reset() {
  Menus& m = menus();
  std::lock_guard lock(m.mutex);
  m.fillDefaults();
}

}  // namespace kvhost
