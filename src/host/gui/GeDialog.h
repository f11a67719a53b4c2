#pragma once

#include <memory>
#include <vector>

#include "host/gui/BaseCustomGui.h"
#include "host/gui/DialogLayout.h"
#include "host/gui/DialogRegistry.h"

namespace kvhost {

class BaseCustomGui;
class GeUserArea;

// The message a dialog's Command receives with a user's action (ours): a container of this id with
// the element's id under kDialogActionElement.
inline constexpr Int32 kDialogAction = FourCharCode("bAct");
inline constexpr Int32 kDialogActionElement = 1;

// What the host keeps of a dialog in a saved layout, handed to a command's RestoreLayout as its
// `secret` (ours): the dialog's plug-in id, sub-id and place.
struct LayoutRestoreData {
  Int32 pluginId = 0;
  Int32 subId = 0;
  Int32 x = -1;
  Int32 y = -1;
  Int32 width = 0;
  Int32 height = 0;
};

// The host's dialog. A plug-in derives from it and overrides the steps the host calls:
//   CreateLayout  the layout step, run by Open: the layout calls below build the dialog's elements
//                 (recorded as a tree, DialogLayout); base: true;
//   InitValues    the value step, run by Open right after a layout step that answered true; base:
//                 true;
//   Command       a user's action on an element (a pressed button, a changed text), driven by the
//                 test host; base: false;
//   Message       a message to the dialog, driven by the test host; base: the host's default
//                 handling, which records the message's id (defaultMessageIds) and answers 0.
// Open runs the layout step and then the value step and opens the dialog when both answer true
// (false otherwise, the dialog left closed with what the layout step built). An Open of an open
// dialog only brings it to the front: it answers true and runs neither step again. Close closes.
// RestoreLayout opens the dialog from a saved layout when the saved plug-in id and sub-id are its
// own. Every Open, reopen, restore and close is recorded (DialogRegistry).
//
// Layout calls are taken only inside the layout step (false, logged, otherwise); groups left open
// when it returns are closed (logged). Values (SetString, Enable, SetDefaultColor) need an element
// of that id in the current layout (false otherwise); the first element of an id answers.
// A dialog may be a base of another host class (a command that is its own dialog). Main thread.
class GeDialog {
public:
  GeDialog();
  virtual ~GeDialog();
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  virtual Bool CreateLayout() { return true; }
  virtual Bool InitValues() { return true; }
  virtual Bool Command(Int32 /*id*/, const BaseContainer& /*message*/) { return false; }
  virtual Int32 Message(const BaseContainer& message, BaseContainer& result);

  Bool Open(Int32 type, Int32 pluginId, Int32 x = -1, Int32 y = -1, Int32 width = 0, Int32 height = 0,
            Int32 subId = 0);
  Bool IsOpen() const { return m_open; }
  Bool Close();
  // `secret` is the host's LayoutRestoreData; false for none or another dialog's.
  Bool RestoreLayout(Int32 pluginId, Int32 subId, void* secret);

  // Layout calls.
  Bool SetTitle(const String& title);
  Bool GroupBegin(Int32 id, Int32 flags, Int32 columns, Int32 rows, const String& title = String(),
                  Int32 groupFlags = 0, Int32 width = 0, Int32 height = 0);
  Bool GroupEnd();
  // The border space of the group being built (the dialog's own outside any group).
  Bool GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom);
  Bool AddStaticText(Int32 id, Int32 flags, Int32 width, Int32 height, const String& text = String(),
                     Int32 borderStyle = 0);
  Bool AddButton(Int32 id, Int32 flags, Int32 width, Int32 height, const String& text);
  Bool AddEditText(Int32 id, Int32 flags, Int32 width = 0, Int32 height = 0);
  Bool AddMultiLineEditText(Int32 id, Int32 flags, Int32 width = 0, Int32 height = 0, Int32 style = 0);
  Bool AddUserArea(Int32 id, Int32 flags, Int32 width = 0, Int32 height = 0);
  // Attaches the plug-in's area (which it owns and keeps alive while the dialog shows it) to the
  // user-area element of that id, then runs its Init and asks its minimum size.
  Bool AttachUserArea(GeUserArea& area, Int32 id, Int32 userAreaFlags = 0);
  // A custom element, owned by the dialog: a DescriptionCustomGui for type 1000469, a plain one for
  // any other type. None outside the layout step.
  BaseCustomGui* AddCustomGui(Int32 id, Int32 type, const String& name, Int32 flags, Int32 minimumWidth,
                              Int32 minimumHeight, const BaseContainer& settings);
  BaseCustomGui* FindCustomGui(Int32 id, Int32 type) const;
  // Adds the elements of the dialog resource of that id (ResourceRegistry) where the layout stands;
  // its text, when given, becomes the title. Kinds: group (attributes flags, columns, rows,
  // groupflags, width, height, border), text, button, edittext (flags, width, height),
  // multilinetext (also style), userarea, custom (also type). False, nothing added, for an id
  // nobody published or a resource with a kind the dialog does not know (logged).
  Bool LoadDialogResource(Int32 id, Int32 flags = 0);

  // Values.
  Bool SetString(Int32 id, const String& text);
  Bool GetString(Int32 id, String& text) const;
  Bool Enable(Int32 id, Bool enabled);
  Bool IsEnabled(Int32 id) const;
  Bool SetDefaultColor(Int32 id, Int32 colorId, const Vector& color);

  // Ours.
  const DialogLayout& layout() const { return m_layout; }
  const DialogPlacement& placement() const { return m_placement; }
  // The first element of that id in the layout; none when there is none.
  const LayoutElement* findElement(Int32 id) const;
  // An element's values; none for an id without element.
  const ElementValues* valuesOf(Int32 id) const;
  const std::vector<Int32>& defaultMessageIds() const { return m_defaultMessages; }
  // The user area's element tells the dialog that the area was destroyed.
  void userAreaGone(GeUserArea* area);

private:
  Bool openAs(DialogCall::Kind kind, const DialogPlacement& placement);
  void record(DialogCall::Kind kind, Bool answer) const;
  bool inLayoutStep(const char* call) const;
  LayoutElement& add(LayoutElement element);
  LayoutElement* elementOf(Int32 id);
  void clearLayout();

  DialogLayout m_layout;
  std::vector<LayoutElement*> m_groups;  // the groups being built, innermost last
  std::map<Int32, ElementValues> m_values;
  std::vector<std::unique_ptr<BaseCustomGui>> m_customs;
  std::vector<GeUserArea*> m_areas;
  std::vector<Int32> m_defaultMessages;
  DialogPlacement m_placement;
  bool m_open = false;
  bool m_building = false;
};

}  // namespace kvhost
