#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/values/String.h"

namespace kvhost {

// One element of a dialog resource: its kind as written ("dialog", "group", "text", "button",
// "userarea", ...), its id, its text (empty when none is given), its integer attributes in the order
// written, and for a dialog or group the elements inside it.
struct DialogElement {
  std::string kind;
  Int32 id = 0;
  String text;
  std::vector<std::pair<std::string, Int64>> attributes;
  std::vector<DialogElement> children;

  // The attribute's value, `fallback` when the element has none of that name.
  Int64 attribute(std::string_view name, Int64 fallback = 0) const;
};

// A dialog resource of a plug-in, read from a "*.dlg" file in the "dialogs" folder of its "res"
// folder and found by the dialog's id.
//
// The file (our own form): one element per line; "dialog" and "group" open a block that a line
// "end" closes; the file holds exactly one dialog. After the kind come the element's id, an
// optional quoted text, and any number of attributes, each a word and an integer.
//   dialog 10063 "System information"
//     group 10064 columns 1
//       text 10065 "Renderer" width 150
//       button 10066 "Copy"
//     end
//   end
// Which kinds and attributes mean what is the dialog layer's; here any word is a kind or an
// attribute name. A line of another form, an "end" without a block, a block left open or a second
// dialog refuses the whole file.
struct DialogResource {
  DialogElement dialog;

  Int32 id() const { return dialog.id; }
  static std::optional<DialogResource> parse(std::string_view text, std::string& error);
};

}  // namespace kvhost
