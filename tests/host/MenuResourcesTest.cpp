/*
 * Checks the host's menu containers as a plug-in reads and edits them. The tests change the
 * containers handed out by GetMenuResource in place, then flatten them to text with a recursive
 * helper, so that a whole menu tree compares as one string. Such edits must show when the menu is
 * read again, in order and with duplicates kept, until a host reset restores the original menus.
 */
#include "host/gui/MenuResources.h"

#include <gtest/gtest.h>

#include <string>

#include "detail/HostTest.h"

namespace kvhost {
namespace {

using MenuResourcesTest = test::ScenarioTest;

// The menu as text: "kind:text" per entry, sub-menus in brackets, separators as "2".
std::string shape(const BaseContainer& menu) {
  std::string out;
  // Entries are walked by index because ids repeat: several commands in one menu share
  // kMenuCommand, so a lookup by id could not tell them apart.
  for (Int i = 0; i < menu.GetEntryCount(); ++i) {
    if (!out.empty()) {
      out += ' ';
    }
    const Int32 kind = menu.GetIndexId(i);
    const GeData* value = menu.GetIndexData(i);
    out += std::to_string(kind);
    // Containers recurse and strings print their text. Values of other types add nothing but the
    // kind, which is why a separator holding an integer prints as a bare "2".
    if (value != nullptr && value->GetType() == kDataContainer) {
      out += "[" + shape(*value->GetContainer()) + "]";
    } else if (value != nullptr && value->GetType() == kDataString) {
      out += ":" + value->GetString().utf8();
    }
  }
  return out;
}

BaseContainer subMenu(const char* title, std::initializer_list<const char*> commands) {
  BaseContainer menu;
  // The title is an ordinary entry, so it has to go in first to come before the commands, as in
  // "4:Kalvo 3:...".
  menu.InsertData(kMenuSubMenuTitle, GeData(String(title)));
  for (const char* command : commands) {
    menu.InsertData(kMenuCommand, GeData(String(command)));
  }
  return menu;
}

// What a plug-in does to the host's menus: a sub-menu after every "IDM_PLUGINS" at any depth.
void insertAfterPlugins(BaseContainer& menu, const BaseContainer& ours) {
  // The count is read again on every pass, since an insertion makes the menu longer while it is
  // being walked.
  for (Int i = 0; i < menu.GetEntryCount(); ++i) {
    const Int32 kind = menu.GetIndexId(i);
    if (kind == kMenuSubMenu || kind == kMenuSubMenuMain) {
      // Works on the nested container itself; an insertion into a copy would never reach the
      // host's menu.
      if (BaseContainer* nested = menu.GetIndexContainerInstance(i)) {
        insertAfterPlugins(*nested, ours);
      }
    } else if (kind == kMenuCommand && menu.GetIndexData(i)->GetString() == String("IDM_PLUGINS")) {
      // A failed assertion leaves only this call, and the callers carry on with their own loops.
      ASSERT_TRUE(menu.InsertDataAfter(kMenuSubMenuMain, GeData(ours), i));
      ++i;  // past what was just inserted
    }
  }
}

TEST_F(MenuResourcesTest, TheHostsMenusTakeInsertionsAfterAnEntryAndAppendsKeepingOrderAndDuplicates) {
  BaseContainer* editor = GetMenuResource("M_EDITOR");
  ASSERT_NE(editor, nullptr);
  const BaseContainer ours = subMenu("Kalvo", {"PLUGIN_CMD_2751202", "PLUGIN_CMD_2751202"});
  insertAfterPlugins(*editor, ours);
  insertAfterPlugins(*editor, ours);  // a second build-menu message adds a second copy
  // Both runs insert directly behind IDM_PLUGINS, so the later copy stands in front of the earlier
  // one. Their equal contents hide that in the text.
  EXPECT_EQ(shape(*MenuResources::read("M_EDITOR")),
            "5[4:File 3:IDM_NEW 3:IDM_OPEN 2 3:IDM_SAVE] "
            "5[4:Extensions 3:IDM_PLUGINS "
            "5[4:Kalvo 3:PLUGIN_CMD_2751202 3:PLUGIN_CMD_2751202] "
            "5[4:Kalvo 3:PLUGIN_CMD_2751202 3:PLUGIN_CMD_2751202] 2 3:IDM_SCRIPT_MANAGER]");

  BaseContainer* view = GetMenuResource("M_VIEW_WINDOW");
  ASSERT_NE(view, nullptr);
  view->InsertData(kMenuSubMenu, GeData(subMenu("Kalvo", {"PLUGIN_CMD_2755431"})));
  EXPECT_EQ(shape(*MenuResources::read("M_VIEW_WINDOW")),
            "1[4:View 3:IDM_REDRAW 3:IDM_FRAME_ALL] 1[4:Kalvo 3:PLUGIN_CMD_2755431]");
  EXPECT_NE(GetMenuResource("M_MATERIAL_MANAGER"), nullptr);
  EXPECT_EQ(MenuResources::handedOut(),
            (std::vector<String>{"M_EDITOR", "M_VIEW_WINDOW", "M_MATERIAL_MANAGER"}));
}

TEST_F(MenuResourcesTest, UnknownNamesAndIndicesOutsideAMenuAnswerTheNeutralValue) {
  EXPECT_EQ(GetMenuResource("M_NO_SUCH_MENU"), nullptr);
  EXPECT_EQ(GetMenuResource(""), nullptr);
  EXPECT_FALSE(MenuResources::read("M_NO_SUCH_MENU"));
  BaseContainer* menu = GetMenuResource("M_MATERIAL_MANAGER");
  ASSERT_NE(menu, nullptr);
  const std::string before = shape(*menu);
  // Insertion accepts -1 up to the last index, where -1 means the front. For
  // GetIndexContainerInstance, however, -1 is no entry and gives null. The refused calls must also
  // leave the menu as it was.
  EXPECT_FALSE(menu->InsertDataAfter(kMenuCommand, GeData(String("X")), 2));
  EXPECT_FALSE(menu->InsertDataAfter(kMenuCommand, GeData(String("X")), -2));
  EXPECT_EQ(menu->GetIndexContainerInstance(2), nullptr);
  EXPECT_EQ(menu->GetIndexContainerInstance(-1), nullptr);
  EXPECT_EQ(shape(*menu), before);
  // -1 inserts first.
  EXPECT_TRUE(menu->InsertDataAfter(kMenuSeparator, GeData(Int32{1}), -1));
  EXPECT_EQ(shape(*menu).substr(0, 2), "2 ");
}

TEST_F(MenuResourcesTest, AFixtureDefinesMenusAndAResetBringsBackTheHostsOwn) {
  BaseContainer menu;
  menu.InsertData(kMenuCommand, GeData(String("IDM_PLUGINS")));
  // One name the host already has and one it does not: define replaces the first and adds the
  // second.
  MenuResources::define("M_EDITOR", menu);
  MenuResources::define("M_CUSTOM", menu);
  EXPECT_EQ(shape(*GetMenuResource("M_EDITOR")), "3:IDM_PLUGINS");
  EXPECT_EQ(shape(*GetMenuResource("M_CUSTOM")), "3:IDM_PLUGINS");
  MenuResources::remove("M_VIEW_WINDOW");
  EXPECT_EQ(GetMenuResource("M_VIEW_WINDOW"), nullptr);
  // The reset has to undo three kinds of change: the added menu goes, the removed one returns and
  // the replaced one gets its own entries back. Every menu is fetched anew afterwards instead of
  // through an earlier pointer.
  HostScenario::resetHost();
  EXPECT_EQ(GetMenuResource("M_CUSTOM"), nullptr);
  EXPECT_NE(GetMenuResource("M_VIEW_WINDOW"), nullptr);
  EXPECT_EQ(shape(*GetMenuResource("M_EDITOR")).substr(0, 8), "5[4:File");
}

}  // namespace
}  // namespace kvhost
