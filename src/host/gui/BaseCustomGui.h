#pragma once

#include "host/values/BaseContainer.h"
#include "host/values/BaseLink.h"

namespace kvhost {

class BaseList2D;

// Custom element types (the host's numbers).
inline constexpr Int32 kCustomGuiDescription = 1000469;

// A four-character code as the host writes its ids ('titl').
constexpr Int32 FourCharCode(const char (&code)[5]) {
  return static_cast<Int32>((static_cast<UInt32>(static_cast<UChar>(code[0])) << 24) |
                            (static_cast<UInt32>(static_cast<UChar>(code[1])) << 16) |
                            (static_cast<UInt32>(static_cast<UChar>(code[2])) << 8) |
                            static_cast<UInt32>(static_cast<UChar>(code[3])));
}

// Settings of a description view (the host's ids).
inline constexpr Int32 kDescriptionViewShowTitle = FourCharCode("titl");     // bool: the view's title shown
inline constexpr Int32 kDescriptionViewFoldGroups = FourCharCode("fldg");    // bool: groups can be folded
inline constexpr Int32 kDescriptionViewNoUndo = FourCharCode("noun");        // bool: edits make no undo step
inline constexpr Int32 kDescriptionViewModal = FourCharCode("modl");         // int: the modal mode
inline constexpr Int32 kDescriptionViewOutsideDocument = FourCharCode("onid");  // bool: objects in no document

// A custom element of a dialog (AddCustomGui): its type, element id and the settings it was made
// with. Owned by its dialog; it lives until the dialog's layout is made anew or the dialog goes.
class BaseCustomGui {
public:
  BaseCustomGui(Int32 type, Int32 id, const BaseContainer& settings) : m_type(type), m_id(id), m_settings(settings) {}
  virtual ~BaseCustomGui();

  Int32 GetType() const { return m_type; }
  Int32 GetId() const { return m_id; }
  const BaseContainer& GetSettings() const { return m_settings; }

private:
  Int32 m_type;
  Int32 m_id;
  BaseContainer m_settings;
};

// The host's description view (custom element 1000469): shows the parameters of one object, which
// may lie outside any document when the view's 'onid' setting is on. It holds a link to the object,
// not the object: an object freed while shown leaves the view empty (GetObject none), never a
// dangling view. The test host edits a shown parameter or presses a shown button through it
// (HostScenario::editInDescriptionView, pressInDescriptionView).
class DescriptionCustomGui : public BaseCustomGui {
public:
  using BaseCustomGui::BaseCustomGui;
  ~DescriptionCustomGui() override;

  // Shows `object` (none shows nothing); false for an object in no document unless 'onid' is on.
  Bool SetObject(BaseList2D* object);
  // The object shown; none when nothing is shown or the object was freed.
  BaseList2D* GetObject() const;
  // Ours: how many times an object was handed to the view (a view shown anew counts again).
  Int32 objectSets() const { return m_sets; }

private:
  BaseLink m_object;
  Int32 m_sets = 0;
};

}  // namespace kvhost
