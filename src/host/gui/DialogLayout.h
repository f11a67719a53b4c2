#pragma once

#include <map>
#include <vector>

#include "host/values/BaseContainer.h"

namespace kvhost {

class BaseCustomGui;
class GeUserArea;

// Layout flags of dialog elements (ours): where an element sits in its cell, horizontally and
// vertically; "scale" lets it grow with the dialog, "fit" fills its cell.
inline constexpr Int32 kAlignLeft = 0x0001;
inline constexpr Int32 kAlignRight = 0x0002;
inline constexpr Int32 kAlignCenter = 0x0004;
inline constexpr Int32 kFitH = 0x0008;
inline constexpr Int32 kScaleH = 0x0010;
inline constexpr Int32 kScaleFitH = kFitH | kScaleH;
inline constexpr Int32 kAlignTop = 0x0100;
inline constexpr Int32 kAlignBottom = 0x0200;
inline constexpr Int32 kAlignCenterV = 0x0400;
inline constexpr Int32 kFitV = 0x0800;
inline constexpr Int32 kScaleV = 0x1000;
inline constexpr Int32 kScaleFitV = kFitV | kScaleV;

// Colour ids of SetDefaultColor (the host's numbers; names ours).
inline constexpr Int32 kColorTextDefault = 1003;

enum class DialogElementKind { Group, StaticText, Button, EditText, MultiLineText, UserArea, CustomGui };

// One element of a dialog's layout as the layout step made it (names ours).
struct LayoutElement {
  DialogElementKind kind = DialogElementKind::Group;
  Int32 id = 0;
  Int32 flags = 0;
  Int32 width = 0;   // the minimum width and height asked for
  Int32 height = 0;
  String text;       // static texts, buttons, group titles; a custom element's name
  // Groups.
  Int32 columns = 0;
  Int32 rows = 0;
  Int32 groupFlags = 0;
  Int32 borderSpace[4] = {0, 0, 0, 0};  // left, top, right, bottom
  std::vector<LayoutElement> children;
  // Multi-line texts: their style.
  Int32 style = 0;
  // User areas: the attached area (none until attached, and after it is gone), the attach flags,
  // Init's answer and the minimum size the area asked for (none when GetMinSize answered false).
  GeUserArea* userArea = nullptr;
  Int32 userAreaFlags = 0;
  bool userAreaInitialised = false;
  bool hasMinimumSize = false;
  Int32 minimumWidth = 0;
  Int32 minimumHeight = 0;
  // Custom elements: the type, the settings and the element the dialog owns.
  Int32 customType = 0;
  BaseContainer settings;
  BaseCustomGui* custom = nullptr;
};

// The current value of an element: its text (a static text and a button start with their layout
// text, edit texts empty), whether it is enabled, and the colours set by colour id.
struct ElementValues {
  String text;
  bool enabled = true;
  std::map<Int32, Vector> colors;
};

// A dialog's layout: its title and the outermost group (the dialog itself: its border space and
// elements).
struct DialogLayout {
  String title;
  LayoutElement root;
};

}  // namespace kvhost
