/*
 * Checks what the host records when a plug-in registers something: the arguments of the call,
 * whether it was accepted, and the node type that belongs to it for the kinds that have one. Both
 * tests run through a table of calls held as function objects, so a call is made inside the loop
 * under the name of its case and not while the table is being built. Records are looked up by id,
 * which is why the accepted cases use different ids.
 */
#include "host/plugins/Registration.h"

#include <gtest/gtest.h>

#include <functional>

#include "detail/HostTest.h"
#include "host/draw/BaseBitmap.h"
#include "host/plugins/CommandData.h"
#include "host/plugins/MessageData.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using RegistrationTest = test::ScenarioTest;

// Overrides nothing. The tests need an allocator to hand over, and one type can serve for the
// various node kinds.
struct Empty : NodeData {
  static NodeData* alloc() { return new Empty(); }
};

TEST_F(RegistrationTest, EveryKindIsRecordedWithAllItsArguments) {
  BaseBitmap* icon = BaseBitmap::Alloc();
  // The records are compared by this file name, which is what they keep of the icon.
  icon->setSourceFile("/plugins/test/res/icon.png");
  struct Case {
    const char* name;
    std::function<Bool()> call;
    PluginRegistration expected;
  };
  // The order of arguments differs between the calls. A scene hook gives its priority before its
  // disk level, so 3000, 2 is expected as 2, 3000, while a video post gives the disk level first.
  // A preference page names its parent before its sort id, so 1008, 5 is expected as 5, 1008. The
  // functions capture icon by reference, so the bitmap must not be freed before the loop has run.
  const Case cases[] = {
      {"command", [&] { return RegisterCommand(1001, "Command", 0x10000000, icon, "Help", new CommandData()); },
       {PluginKind::Command, 1001, "Command", "Help", 0x10000000, "/plugins/test/res/icon.png", "", 0, 0, 0, 0, true}},
      {"message plug-in", [&] { return RegisterMessagePlugin(1002, "Timer", 0, new MessageData()); },
       {PluginKind::MessagePlugin, 1002, "Timer", "", 0, "", "", 0, 0, 0, 0, true}},
      {"scene hook", [&] { return RegisterSceneHook(1003, "Hook", 0, &Empty::alloc, 3000, 2); },
       {PluginKind::SceneHook, 1003, "Hook", "", 0, "", "", 2, 3000, 0, 0, true}},
      {"tag", [&] { return RegisterTag(1004, "Tag", 1, &Empty::alloc, "Ttag", icon, 3); },
       {PluginKind::Tag, 1004, "Tag", "", 1, "/plugins/test/res/icon.png", "Ttag", 3, 0, 0, 0, true}},
      {"material", [&] { return RegisterMaterial(1005, "Material", 33, &Empty::alloc, "Mmat", 4); },
       {PluginKind::Material, 1005, "Material", "", 33, "", "Mmat", 4, 0, 0, 0, true}},
      {"video post", [&] { return RegisterVideoPost(1006, "Renderer", 8, &Empty::alloc, "Dvp", 5, 7); },
       {PluginKind::VideoPost, 1006, "Renderer", "", 8, "", "Dvp", 5, 7, 0, 0, true}},
      {"object", [&] { return RegisterObject(1007, "Volume", 0x10000004, &Empty::alloc, "Ovol", nullptr, 6); },
       {PluginKind::Object, 1007, "Volume", "", 0x10000004, "", "Ovol", 6, 0, 0, 0, true}},
      {"preference page", [&] { return RegisterPreferencePage(1008, &Empty::alloc, "Page", "Prefs", 0, 10000070); },
       {PluginKind::PreferencePage, 1008, "Page", "", 0, "", "Prefs", 0, 0, 10000070, 0, true}},
      {"preference page with parent", [&] { return RegisterPreferencePage(1009, &Empty::alloc, "Sub", "P2", 1008, 5); },
       {PluginKind::PreferencePage, 1009, "Sub", "", 0, "", "P2", 0, 0, 5, 1008, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.call());
    const auto found = PluginRegistry::find(c.expected.id);
    ASSERT_TRUE(found.has_value());
    const PluginRegistration& r = *found;
    const PluginRegistration& e = c.expected;
    // Compared field by field, so that a failure names the argument that was lost or swapped.
    EXPECT_EQ(r.kind, e.kind);
    EXPECT_EQ(r.name, e.name);
    EXPECT_EQ(r.help, e.help);
    EXPECT_EQ(r.flags, e.flags);
    EXPECT_EQ(r.icon, e.icon);
    EXPECT_EQ(r.description, e.description);
    EXPECT_EQ(r.diskLevel, e.diskLevel);
    EXPECT_EQ(r.priority, e.priority);
    EXPECT_EQ(r.sortId, e.sortId);
    EXPECT_EQ(r.parentId, e.parentId);
    EXPECT_TRUE(r.accepted);
  }
  BaseBitmap::Free(icon);  // the host kept the icon's file name, not the bitmap
  EXPECT_EQ(PluginRegistry::find(1001)->icon.utf8(), "/plugins/test/res/icon.png");
  // One record for each call, nine in total, and none from anywhere else.
  EXPECT_EQ(PluginRegistry::registrations().size(), std::size(cases));
  // The node kinds became node types of their kind with their description.
  EXPECT_EQ(NodeTypes::find(1004)->kind, NodeKind::Tag);
  EXPECT_EQ(NodeTypes::find(1007)->descriptionName.utf8(), "Ovol");
  // An object type registered by a plug-in also counts as an instance of the base object type.
  EXPECT_TRUE(NodeTypes::find(1007)->isInstanceOf(kObjectBase));
  EXPECT_EQ(NodeTypes::find(1008)->kind, NodeKind::PreferencePage);
  EXPECT_EQ(NodeTypes::find(1001), nullptr);  // commands make no node type
}

TEST_F(RegistrationTest, RefusedRegistrationsAnswerFalseAndAreRecorded) {
  // Set before the calls below, as it decides how a later registration of this id is answered.
  host.refuseRegistration(2002);
  struct Case {
    const char* name;
    std::function<Bool()> call;
    const char* reason;
  };
  // Takes the id 2001 for a command. The table then offers the same id for a message plug-in and
  // is refused, so ids are shared between the kinds.
  ASSERT_TRUE(RegisterCommand(2001, "First", 0, nullptr, "", new CommandData()));
  const Case cases[] = {
      {"refused by the host", [] { return RegisterCommand(2002, "Refused", 0, nullptr, "", new CommandData()); },
       "the host refuses it"},
      {"an id taken", [] { return RegisterMessagePlugin(2001, "Again", 0, new MessageData()); },
       "the id is registered already"},
      {"id 0", [] { return RegisterTag(0, "Zero", 1, &Empty::alloc, "", nullptr, 0); }, "the id is not a plug-in id"},
      {"no instance", [] { return RegisterCommand(2003, "Nothing", 0, nullptr, "", nullptr); }, "no instance was given"},
      {"no allocator", [] { return RegisterObject(2004, "Nothing", 0, nullptr, "", nullptr, 0); },
       "no allocator was given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so that a reason logged by an earlier one cannot satisfy the
    // check.
    kalvo::test::LogCapture log;
    EXPECT_FALSE(c.call());
    // A refused call still adds a record, which is the last one at this point.
    EXPECT_FALSE(PluginRegistry::registrations().back().accepted);
    EXPECT_TRUE(log.contains(c.reason)) << log.text();
  }
  // The record of 2002 exists, yet no command can be found under that id, although an instance was
  // given.
  EXPECT_EQ(PluginRegistry::findCommand(2002), nullptr);
  EXPECT_EQ(NodeTypes::find(2004), nullptr);
  // With every registration refused, a later one is refused too; a refused node type makes none.
  host.refuseAllRegistrations();
  EXPECT_FALSE(RegisterTag(2005, "Tag", 1, &Empty::alloc, "", nullptr, 0));
  EXPECT_EQ(NodeTypes::find(2005), nullptr);
}

}  // namespace
}  // namespace kvhost
