/*
 * Builds a dialog's layout as a tree of elements and keeps the current values beside it, by
 * element id. openAs clears the old layout, runs CreateLayout, in which the Group, Add, Attach and
 * Load calls are accepted, then InitValues, and enters the dialog in the registry if both succeed.
 * Open groups form a stack of pointers into the tree, and a new element goes into the innermost
 * one. Setters and getters work on the values of elements found in the tree, also after the layout
 * step.
 */
#include "host/gui/GeDialog.h"

#include <algorithm>
#include <functional>

#include "host/gui/BaseCustomGui.h"
#include "host/gui/GeUserArea.h"
#include "host/resources/ResourceRegistry.h"
#include "logging/Log.h"

namespace kvhost {
namespace {

// Depth first, a parent before its children, so the first match in layout order wins where ids
// repeat. Element may be const or not, and the result follows it.
template <typename Element, typename Visit>
Element* findIn(Element& element, const Visit& matches) {
  if (matches(element)) {
    return &element;
  }
  for (auto& child : element.children) {
    if (Element* found = findIn(child, matches)) {
      return found;
    }
  }
  return nullptr;
}

bool hasText(DialogElementKind kind) {
  return kind == DialogElementKind::StaticText || kind == DialogElementKind::Button ||
         kind == DialogElementKind::EditText || kind == DialogElementKind::MultiLineText;
}

// The kinds a dialog resource may use, checked before anything is added.
bool knownResourceKinds(const DialogElement& element, std::string& unknown) {
  // Each kind listed here needs its branch in LoadDialogResource: one without would pass this
  // check and then be left out of the layout without a word.
  static const char* kinds[] = {"group", "text", "button", "edittext", "multilinetext", "userarea", "custom"};
  for (const DialogElement& child : element.children) {
    if (std::find_if(std::begin(kinds), std::end(kinds), [&](const char* k) { return child.kind == k; }) ==
        std::end(kinds)) {
      unknown = child.kind;
      return false;
    }
    if (!knownResourceKinds(child, unknown)) {
      return false;
    }
  }
  return true;
}

Int32 attribute(const DialogElement& element, const char* name, Int32 fallback = 0) {
  return static_cast<Int32>(element.attribute(name, fallback));
}

// An element of the layout with the id, flags and size every Add call gives.
LayoutElement sizedElement(DialogElementKind kind, Int32 id, Int32 flags, Int32 width, Int32 height) {
  LayoutElement element;
  element.kind = kind;
  element.id = id;
  element.flags = flags;
  element.width = width;
  element.height = height;
  return element;
}

}  // namespace

GeDialog::GeDialog() { m_layout.root.kind = DialogElementKind::Group; }

// A dialog destroyed while open leaves the registry, which would otherwise keep a dangling
// pointer. No Close call is recorded for it.
GeDialog::~GeDialog() {
  if (m_open) {
    DialogRegistry::closed(this);
  }
  clearLayout();
}

// Notes the id of a message that reaches this default handler and answers 0, leaving the result
// container untouched.
Int32 GeDialog::Message(const BaseContainer& message, BaseContainer& /*result*/) {
  m_defaultMessages.push_back(message.GetId());
  return 0;
}

void GeDialog::clearLayout() {
  // The areas are not owned here but point back to this dialog, so they are told before the layout
  // goes.
  for (GeUserArea* area : m_areas) {
    area->attachedTo(nullptr, 0);
  }
  m_areas.clear();
  m_layout = DialogLayout();
  m_layout.root.kind = DialogElementKind::Group;
  // These pointers lead into the tree just replaced. Clearing the custom elements further down
  // destroys them, which ends the life of the pointers AddCustomGui and FindCustomGui gave out.
  m_groups.clear();
  m_values.clear();
  m_customs.clear();
}

// A record's copy of the layout keeps no pointers: areas and custom elements may go before it.
static void forgetPointers(LayoutElement& element) {
  element.userArea = nullptr;
  element.custom = nullptr;
  for (LayoutElement& child : element.children) {
    forgetPointers(child);
  }
}

void GeDialog::record(DialogCall::Kind kind, Bool answer) const {
  DialogCall call;
  call.kind = kind;
  call.placement = m_placement;
  call.answer = answer;
  // A full copy, so later changes to the dialog do not alter the record.
  call.layout = m_layout;
  forgetPointers(call.layout.root);
  call.values = m_values;
  DialogRegistry::record(std::move(call));
}

Bool GeDialog::Open(Int32 type, Int32 pluginId, Int32 x, Int32 y, Int32 width, Int32 height, Int32 subId) {
  return openAs(DialogCall::Kind::Open, DialogPlacement{type, pluginId, subId, x, y, width, height});
}

// The common path of Open and RestoreLayout. A dialog already open is left as it is: the new
// placement is ignored, a Reopen is recorded and the answer is true. Otherwise the attempt is
// recorded under the given kind, whether it succeeds or not.
Bool GeDialog::openAs(DialogCall::Kind kind, const DialogPlacement& placement) {
  if (m_open) {
    record(DialogCall::Kind::Reopen, true);
    return true;
  }
  clearLayout();
  m_placement = placement;
  m_building = true;
  const Bool laidOut = CreateLayout();
  // The step ends before InitValues runs, so InitValues can set values but no longer add elements.
  m_building = false;
  if (!m_groups.empty()) {
    LOG(WARNING) << "[Host] GeDialog " << placement.pluginId << ": " << m_groups.size()
                 << " groups were left open by the layout step";
    m_groups.clear();
  }
  // InitValues is not called when CreateLayout answered false. A dialog that fails here stays out
  // of the registry.
  const Bool opened = laidOut && InitValues();
  if (opened) {
    m_open = true;
    DialogRegistry::opened(this);
  }
  record(kind, opened);
  return opened;
}

// The layout and values stay in place, so the record shows the last state; they are cleared by the
// next opening or by the destructor.
Bool GeDialog::Close() {
  if (!m_open) {
    return false;
  }
  m_open = false;
  DialogRegistry::closed(this);
  record(DialogCall::Kind::Close, true);
  return true;
}

Bool GeDialog::RestoreLayout(Int32 pluginId, Int32 subId, void* secret) {
  const auto* saved = static_cast<const LayoutRestoreData*>(secret);
  // The saved data must be for this very dialog: with 100 and 0 saved, a call for 100 and 1
  // answers false and nothing is opened or recorded.
  if (saved == nullptr || saved->pluginId != pluginId || saved->subId != subId) {
    return false;
  }
  return openAs(DialogCall::Kind::Restore,
                DialogPlacement{kDialogAsync, pluginId, subId, saved->x, saved->y, saved->width, saved->height});
}

bool GeDialog::inLayoutStep(const char* call) const {
  if (!m_building) {
    LOG(WARNING) << "[Host] GeDialog::" << call << " outside the layout step is refused";
  }
  return m_building;
}

// The reference returned holds until the same group gets another child, as its vector may move its
// elements. The pointers in m_groups stay good because an open group is the last child of its
// parent, and the parent gets no further child until that group is closed.
LayoutElement& GeDialog::add(LayoutElement element) {
  LayoutElement& group = m_groups.empty() ? m_layout.root : *m_groups.back();
  group.children.push_back(std::move(element));
  LayoutElement& added = group.children.back();
  // Elements with the same id share one entry, and the first one decides its text: after static
  // texts "A" and "B", both with id 5, the value of 5 is "A".
  if (hasText(added.kind) && m_values.find(added.id) == m_values.end()) {
    m_values[added.id].text = added.kind == DialogElementKind::StaticText || added.kind == DialogElementKind::Button
                                  ? added.text
                                  : String();
  } else if (m_values.find(added.id) == m_values.end()) {
    m_values[added.id];
  }
  return added;
}

// Allowed outside the layout step too, but opening clears the layout, so a title set before Open
// is lost.
Bool GeDialog::SetTitle(const String& title) {
  m_layout.title = title;
  return true;
}

Bool GeDialog::GroupBegin(Int32 id, Int32 flags, Int32 columns, Int32 rows, const String& title, Int32 groupFlags,
                          Int32 width, Int32 height) {
  if (!inLayoutStep("GroupBegin")) {
    return false;
  }
  LayoutElement group = sizedElement(DialogElementKind::Group, id, flags, width, height);
  group.columns = columns;
  group.rows = rows;
  group.text = title;
  group.groupFlags = groupFlags;
  m_groups.push_back(&add(std::move(group)));
  return true;
}

Bool GeDialog::GroupEnd() {
  if (!inLayoutStep("GroupEnd")) {
    return false;
  }
  if (m_groups.empty()) {
    LOG(WARNING) << "[Host] GeDialog::GroupEnd without an open group is refused";
    return false;
  }
  m_groups.pop_back();
  return true;
}

Bool GeDialog::GroupBorderSpace(Int32 left, Int32 top, Int32 right, Int32 bottom) {
  if (!inLayoutStep("GroupBorderSpace")) {
    return false;
  }
  // With no group open, the border belongs to the dialog itself.
  LayoutElement& group = m_groups.empty() ? m_layout.root : *m_groups.back();
  group.borderSpace[0] = left;
  group.borderSpace[1] = top;
  group.borderSpace[2] = right;
  group.borderSpace[3] = bottom;
  return true;
}

Bool GeDialog::AddStaticText(Int32 id, Int32 flags, Int32 width, Int32 height, const String& text, Int32 borderStyle) {
  if (!inLayoutStep("AddStaticText")) {
    return false;
  }
  LayoutElement element = sizedElement(DialogElementKind::StaticText, id, flags, width, height);
  element.text = text;
  element.style = borderStyle;
  add(std::move(element));
  return true;
}

Bool GeDialog::AddButton(Int32 id, Int32 flags, Int32 width, Int32 height, const String& text) {
  if (!inLayoutStep("AddButton")) {
    return false;
  }
  LayoutElement element = sizedElement(DialogElementKind::Button, id, flags, width, height);
  element.text = text;
  add(std::move(element));
  return true;
}

Bool GeDialog::AddEditText(Int32 id, Int32 flags, Int32 width, Int32 height) {
  if (!inLayoutStep("AddEditText")) {
    return false;
  }
  LayoutElement element = sizedElement(DialogElementKind::EditText, id, flags, width, height);
  add(std::move(element));
  return true;
}

Bool GeDialog::AddMultiLineEditText(Int32 id, Int32 flags, Int32 width, Int32 height, Int32 style) {
  if (!inLayoutStep("AddMultiLineEditText")) {
    return false;
  }
  LayoutElement element = sizedElement(DialogElementKind::MultiLineText, id, flags, width, height);
  element.style = style;
  add(std::move(element));
  return true;
}

Bool GeDialog::AddUserArea(Int32 id, Int32 flags, Int32 width, Int32 height) {
  if (!inLayoutStep("AddUserArea")) {
    return false;
  }
  LayoutElement element = sizedElement(DialogElementKind::UserArea, id, flags, width, height);
  add(std::move(element));
  return true;
}

Bool GeDialog::AttachUserArea(GeUserArea& area, Int32 id, Int32 userAreaFlags) {
  if (!inLayoutStep("AttachUserArea")) {
    return false;
  }
  // Skips areas already taken, so of two user areas with the same id the second attach gets the
  // second one.
  LayoutElement* element = findIn(m_layout.root, [id](const LayoutElement& e) {
    return e.kind == DialogElementKind::UserArea && e.id == id && e.userArea == nullptr;
  });
  if (element == nullptr) {
    LOG(WARNING) << "[Host] GeDialog::AttachUserArea: no free user area " << id << " in the layout";
    return false;
  }
  if (area.dialog() != nullptr && area.dialog() != this) {
    LOG(WARNING) << "[Host] GeDialog::AttachUserArea: the area is attached to another dialog";
    return false;
  }
  element->userArea = &area;
  element->userAreaFlags = userAreaFlags;
  // The area learns its dialog and id before Init and GetMinSize, so both can use them.
  area.attachedTo(this, id);
  // An area attached twice in this dialog is listed once, so clearLayout detaches it once.
  if (std::find(m_areas.begin(), m_areas.end(), &area) == m_areas.end()) {
    m_areas.push_back(&area);
  }
  element->userAreaInitialised = area.Init();
  Int32 width = 0;
  Int32 height = 0;
  element->hasMinimumSize = area.GetMinSize(width, height);
  // Whatever GetMinSize wrote is dropped when it answers false.
  element->minimumWidth = element->hasMinimumSize ? width : 0;
  element->minimumHeight = element->hasMinimumSize ? height : 0;
  return true;
}

// Removes every pointer to the area, in the list and throughout the tree, so that clearLayout does
// not call an area that no longer exists.
void GeDialog::userAreaGone(GeUserArea* area) {
  std::erase(m_areas, area);
  std::function<void(LayoutElement&)> forget = [&](LayoutElement& element) {
    if (element.userArea == area) {
      element.userArea = nullptr;
    }
    for (LayoutElement& child : element.children) {
      forget(child);
    }
  };
  forget(m_layout.root);
}

BaseCustomGui* GeDialog::AddCustomGui(Int32 id, Int32 type, const String& name, Int32 flags, Int32 minimumWidth,
                                      Int32 minimumHeight, const BaseContainer& settings) {
  if (!inLayoutStep("AddCustomGui")) {
    return nullptr;
  }
  if (type == kCustomGuiDescription) {
    // The dialog owns the element through a unique_ptr, so its address stays the same while
    // m_customs grows.
    m_customs.push_back(std::make_unique<DescriptionCustomGui>(type, id, settings));
  } else {
    m_customs.push_back(std::make_unique<BaseCustomGui>(type, id, settings));
  }
  LayoutElement element = sizedElement(DialogElementKind::CustomGui, id, flags, minimumWidth, minimumHeight);
  element.text = name;
  element.customType = type;
  element.settings = settings;
  element.custom = m_customs.back().get();
  add(std::move(element));
  return m_customs.back().get();
}

// Both id and type must match; the first one added wins.
BaseCustomGui* GeDialog::FindCustomGui(Int32 id, Int32 type) const {
  for (const auto& custom : m_customs) {
    if (custom->GetId() == id && custom->GetType() == type) {
      return custom.get();
    }
  }
  return nullptr;
}

// Adds the resource's elements to the innermost open group, so a resource can be combined with
// elements added by hand. All checks come before the first change, so a refused resource leaves
// the layout and title as they were.
Bool GeDialog::LoadDialogResource(Int32 id, Int32 /*flags*/) {
  if (!inLayoutStep("LoadDialogResource")) {
    return false;
  }
  const auto resource = ResourceRegistry::findDialog(id);
  if (!resource) {
    LOG(WARNING) << "[Host] GeDialog::LoadDialogResource: no dialog resource " << id;
    return false;
  }
  std::string unknown;
  if (!knownResourceKinds(resource->dialog, unknown)) {
    LOG(WARNING) << "[Host] GeDialog::LoadDialogResource " << id << ": the kind " << unknown
                 << " is no dialog element";
    return false;
  }
  if (resource->dialog.text.IsPopulated()) {
    SetTitle(resource->dialog.text);
  }
  // Goes through the same calls a hand-written layout uses, so the values and the group stack are
  // kept in the same way. Recursion between GroupBegin and GroupEnd puts the children into their
  // group.
  std::function<void(const DialogElement&)> build = [&](const DialogElement& element) {
    const Int32 flags = attribute(element, "flags");
    const Int32 width = attribute(element, "width");
    const Int32 height = attribute(element, "height");
    if (element.kind == "group") {
      GroupBegin(element.id, flags, attribute(element, "columns", 1), attribute(element, "rows"), element.text,
                 attribute(element, "groupflags"), width, height);
      const Int32 border = attribute(element, "border");
      // One number serves all four sides: a border of 4 becomes 4, 4, 4, 4. It must be set before
      // GroupEnd, while this group is still the innermost one.
      GroupBorderSpace(border, border, border, border);
      for (const DialogElement& child : element.children) {
        build(child);
      }
      GroupEnd();
    } else if (element.kind == "text") {
      AddStaticText(element.id, flags, width, height, element.text);
    } else if (element.kind == "button") {
      AddButton(element.id, flags, width, height, element.text);
    } else if (element.kind == "edittext") {
      AddEditText(element.id, flags, width, height);
    } else if (element.kind == "multilinetext") {
      AddMultiLineEditText(element.id, flags, width, height, attribute(element, "style"));
    } else if (element.kind == "userarea") {
      AddUserArea(element.id, flags, width, height);
    } else if (element.kind == "custom") {
      AddCustomGui(element.id, attribute(element, "type"), element.text, flags, width, height, BaseContainer());
    }
  };
  for (const DialogElement& child : resource->dialog.children) {
    build(child);
  }
  return true;
}

LayoutElement* GeDialog::elementOf(Int32 id) {
  // The dialog's own group (id 0) is no element.
  LayoutElement* found = nullptr;
  // Starts at the children, since the root also carries an id of 0 and would match first.
  for (LayoutElement& child : m_layout.root.children) {
    if ((found = findIn(child, [id](const LayoutElement& e) { return e.id == id; })) != nullptr) {
      break;
    }
  }
  return found;
}

const LayoutElement* GeDialog::findElement(Int32 id) const { return const_cast<GeDialog*>(this)->elementOf(id); }

// The pointer leads into the map and holds until the layout is cleared.
const ElementValues* GeDialog::valuesOf(Int32 id) const {
  const auto found = m_values.find(id);
  return found != m_values.end() && findElement(id) != nullptr ? &found->second : nullptr;
}

Bool GeDialog::SetString(Int32 id, const String& text) {
  // Without this check, the index operator below would create values for an id that has no
  // element.
  if (elementOf(id) == nullptr) {
    return false;
  }
  m_values[id].text = text;
  return true;
}

Bool GeDialog::GetString(Int32 id, String& text) const {
  const ElementValues* values = valuesOf(id);
  if (values == nullptr) {
    return false;
  }
  text = values->text;
  return true;
}

Bool GeDialog::Enable(Int32 id, Bool enabled) {
  if (elementOf(id) == nullptr) {
    return false;
  }
  m_values[id].enabled = enabled;
  return true;
}

// An id without an element counts as not enabled.
Bool GeDialog::IsEnabled(Int32 id) const {
  const ElementValues* values = valuesOf(id);
  return values != nullptr && values->enabled;
}

Bool GeDialog::SetDefaultColor(Int32 id, Int32 colorId, const Vector& color) {
  if (elementOf(id) == nullptr) {
    return false;
  }
  // Setting a colour id again replaces its colour; other colour ids of the element keep theirs.
  m_values[id].colors[colorId] = color;
  return true;
}

}  // namespace kvhost
