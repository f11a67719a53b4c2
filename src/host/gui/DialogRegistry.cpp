/*
 * Keeps the process-wide list of open dialogs and the log of dialog calls. Dialogs enter and leave
 * the list through opened and closed, under one mutex; the list holds plain pointers and owns no
 * dialog, so each must be taken out before it is destroyed.
 */
#include "host/gui/DialogRegistry.h"

#include <algorithm>
#include <mutex>

#include "host/detail/RecordLog.h"
#include "host/gui/GeDialog.h"

namespace kvhost {
namespace {

struct State {
  std::mutex mutex;
  std::vector<GeDialog*> open;
  detail::RecordLog<DialogCall> calls;
};

State& state() {
  // Never deleted, so a dialog destroyed during program exit can still sign off here.
  static State* held = new State();
  return *held;
}

}  // namespace

std::vector<GeDialog*> DialogRegistry::openDialogs() {
  std::lock_guard lock(state().mutex);
  return state().open;
}

GeDialog* DialogRegistry::find(Int32 pluginId, Int32 subId) {
  std::lock_guard lock(state().mutex);
  for (GeDialog* dialog : state().open) {
    if (dialog->placement().pluginId == pluginId && dialog->placement().subId == subId) {
      return dialog;
    }
  }
  return nullptr;
}

std::vector<DialogCall> DialogRegistry::calls() { return state().calls.all(); }

void DialogRegistry::opened(GeDialog* dialog) {
  std::lock_guard lock(state().mutex);
  state().open.push_back(dialog);
}

void DialogRegistry::closed(GeDialog* dialog) {
  std::lock_guard lock(state().mutex);
  std::erase(state().open, dialog);
}

void DialogRegistry::record(DialogCall call) { state().calls.add(std::move(call)); }

void DialogRegistry::reset() { state().calls.clear(); }

}  // namespace kvhost
