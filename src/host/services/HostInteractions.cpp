/*
 * Stands in for the user and the desktop: requests to show, copy, open or choose something are
 * answered from memory and leave a HostInteraction in a record log. Clipboard text, status bar and
 * scripted file answers sit beside that log in one shared State, and its mutex guards these three.
 * An answer for a file selection must be queued before the selection that is to use it; reset
 * empties everything between scenarios.
 */
#include "host/services/HostInteractions.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "host/detail/RecordLog.h"

namespace kvhost {
namespace {

struct State {
  detail::RecordLog<HostInteraction> records;
  std::mutex mutex;
  std::deque<std::optional<Filename>> fileAnswers;
  std::optional<String> clipboard;
  HostInteractions::StatusBar statusBar;
};

State& state() {
  // Allocated once and never freed, so calls made while static objects are being destroyed still
  // find a live State.
  static State* held = new State();
  return *held;
}

void record(HostInteraction::Kind kind, const String& text) {
  HostInteraction interaction;
  interaction.kind = kind;
  interaction.text = text;
  state().records.add(std::move(interaction));
}

}  // namespace

void MessageDialog(const String& text) { record(HostInteraction::Kind::MessageDialog, text); }

Int32 ShowMessageBox(const String& title, const String& text, Int32 style) {
  HostInteraction interaction;
  interaction.kind = HostInteraction::Kind::MessageBox;
  interaction.text = text;
  interaction.title = title;
  interaction.style = style;
  state().records.add(std::move(interaction));
  return 1;
}

void StatusSetText(const String& text) {
  {
    std::lock_guard lock(state().mutex);
    state().statusBar.text = text;
  }
  record(HostInteraction::Kind::StatusText, text);
}

void StatusSetBar(Int32 percent) {
  // The clamped value goes to both the bar and the record: 130 is kept as 100 and -5 as 0.
  const Int32 clamped = std::clamp(percent, Int32{0}, Int32{100});
  {
    std::lock_guard lock(state().mutex);
    state().statusBar.percent = clamped;
  }
  HostInteraction interaction;
  interaction.kind = HostInteraction::Kind::StatusBar;
  interaction.percent = clamped;
  state().records.add(std::move(interaction));
}

void StatusClear() {
  {
    std::lock_guard lock(state().mutex);
    // An empty StatusBar has no percent at all, which differs from a progress of 0.
    state().statusBar = {};
  }
  record(HostInteraction::Kind::StatusClear, String());
}

Bool OpenInWebBrowser(const String& address) {
  record(HostInteraction::Kind::WebBrowser, address);
  return address.IsPopulated();
}

Bool CopyStringToClipboard(const String& text) {
  record(HostInteraction::Kind::Clipboard, text);
  std::lock_guard lock(state().mutex);
  state().clipboard = text;
  return true;
}

Bool GetStringFromClipboard(String& text) {
  std::lock_guard lock(state().mutex);
  // Copied empty text counts as held: after CopyStringToClipboard with an empty string this
  // answers true and gives empty text.
  if (!state().clipboard) {
    return false;
  }
  text = *state().clipboard;
  return true;
}

Bool FileSelect(Filename& file, Int32 type, Int32 mode, const String& title, const String& forcedSuffix) {
  std::optional<Filename> answer;
  {
    std::lock_guard lock(state().mutex);
    // An empty queue and a queued none both end as a cancel, but only the queued one uses up an
    // entry.
    if (!state().fileAnswers.empty()) {
      answer = std::move(state().fileAnswers.front());
      state().fileAnswers.pop_front();
    }
  }
  // The suffix is adjusted before recording, so the record's chosen file equals the one the caller
  // gets.
  if (answer && forcedSuffix.IsPopulated() && !(answer->GetSuffix() == forcedSuffix)) {
    answer->SetSuffix(forcedSuffix);
  }
  HostInteraction interaction;
  interaction.kind = HostInteraction::Kind::FileSelection;
  interaction.text = title;
  interaction.type = type;
  interaction.mode = mode;
  interaction.forcedSuffix = forcedSuffix;
  interaction.chosen = answer;
  state().records.add(std::move(interaction));
  if (!answer) {
    return false;
  }
  file = *answer;
  return true;
}

std::vector<HostInteraction> HostInteractions::records() { return state().records.all(); }

void HostInteractions::scriptFileSelection(std::optional<Filename> answer) {
  std::lock_guard lock(state().mutex);
  state().fileAnswers.push_back(std::move(answer));
}

HostInteractions::StatusBar HostInteractions::statusBar() {
  std::lock_guard lock(state().mutex);
  return state().statusBar;
}

std::optional<String> HostInteractions::clipboard() {
  std::lock_guard lock(state().mutex);
  return state().clipboard;
}

void HostInteractions::reset() {
  state().records.clear();
  std::lock_guard lock(state().mutex);
  state().fileAnswers.clear();
  state().clipboard.reset();
  state().statusBar = {};
}

}  // namespace kvhost
