#include "host/services/HostInteractions.h"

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
};

State& state() {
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
    if (!state().fileAnswers.empty()) {
      answer = std::move(state().fileAnswers.front());
      state().fileAnswers.pop_front();
    }
  }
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

std::optional<String> HostInteractions::clipboard() {
  std::lock_guard lock(state().mutex);
  return state().clipboard;
}

void HostInteractions::reset() {
  state().records.clear();
  std::lock_guard lock(state().mutex);
  state().fileAnswers.clear();
  state().clipboard.reset();
}

}  // namespace kvhost
