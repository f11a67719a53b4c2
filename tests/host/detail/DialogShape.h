/*
 * Writes a dialog layout, nested groups included, as a single string, so that a test can compare
 * the whole tree with one expected text.
 */
#pragma once

#include <sstream>
#include <string>

#include "host/gui/DialogLayout.h"

namespace kvhost::test {

// A layout element as one line of text: kind, id, flags, size and text, then what the kind adds;
// a group's elements in braces.
inline std::string shape(const LayoutElement& e) {
  // Indexed by the numeric value of the kind, so the names must follow the enum's order, and a
  // kind added at its end needs a name here.
  static const char* kinds[] = {"group", "text", "button", "edit", "multiline", "userarea", "custom"};
  std::ostringstream out;
  out << kinds[static_cast<int>(e.kind)] << ' ' << e.id << " f" << e.flags << ' ' << e.width << 'x' << e.height;
  if (e.text.IsPopulated()) {
    out << " \"" << e.text.utf8() << '"';
  }
  switch (e.kind) {
    case DialogElementKind::Group: {
      out << " cols" << e.columns;
      if (e.borderSpace[0] || e.borderSpace[1] || e.borderSpace[2] || e.borderSpace[3]) {
        out << " border" << e.borderSpace[0] << ',' << e.borderSpace[1] << ',' << e.borderSpace[2] << ','
            << e.borderSpace[3];
      }
      out << " {";
      for (std::size_t i = 0; i < e.children.size(); ++i) {
        // Each child is written by the same function, so nesting needs no extra code; two children
        // come out as "{first; second}" and an empty group as "{}".
        out << (i == 0 ? "" : "; ") << shape(e.children[i]);
      }
      out << '}';
      break;
    }
    case DialogElementKind::UserArea:
      out << " attach" << e.userAreaFlags << (e.userAreaInitialised ? " init" : "");
      if (e.hasMinimumSize) {
        out << " min" << e.minimumWidth << 'x' << e.minimumHeight;
      }
      break;
    case DialogElementKind::CustomGui: out << " type" << e.customType; break;
    default: break;
  }
  return out.str();
}

}  // namespace kvhost::test
