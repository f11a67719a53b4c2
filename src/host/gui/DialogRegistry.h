#pragma once

#include <map>
#include <vector>

#include "host/gui/DialogLayout.h"

namespace kvhost {

class GeDialog;

// Dialog types of GeDialog::Open (the host's numbers; names ours). This host has no modal loop:
// every type opens the same way and stays open until it is closed.
inline constexpr Int32 kDialogAsync = 20;

// Where and how a dialog was opened.
struct DialogPlacement {
  Int32 type = 0;
  Int32 pluginId = 0;
  Int32 subId = 0;
  Int32 x = -1;
  Int32 y = -1;
  Int32 width = 0;
  Int32 height = 0;
};

// One open, reopen (an Open of an open dialog), restore or close of a dialog as the host recorded
// it, with the layout and the values the dialog had right after the call (the layout's copy names
// no user area or custom element: those may be gone by the time the record is read).
struct DialogCall {
  enum class Kind { Open, Reopen, Restore, Close };
  Kind kind = Kind::Open;
  DialogPlacement placement;
  Bool answer = false;
  DialogLayout layout;
  std::map<Int32, ElementValues> values;
};

// Ours: the dialogs that are open, in the order they opened, and every dialog call. Main thread.
class DialogRegistry {
public:
  static std::vector<GeDialog*> openDialogs();
  // The open dialog of a plug-in id and sub-id; none when there is none.
  static GeDialog* find(Int32 pluginId, Int32 subId = 0);
  static std::vector<DialogCall> calls();

  // The dialog's own bookkeeping.
  static void opened(GeDialog* dialog);
  static void closed(GeDialog* dialog);
  static void record(DialogCall call);
  // Forgets the calls (open dialogs stay: their owners close them).
  static void reset();
};

}  // namespace kvhost
