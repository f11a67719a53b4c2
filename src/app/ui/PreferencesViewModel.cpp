/*
 * Edits a working copy of the port, update and usage settings in an ImGui window. When the window
 * appears, load() fills the copy from the user settings, and the controls then change only the
 * copy. OK passes it to store(), which writes the update and usage values itself but hands a new
 * port to a callback; Cancel reloads it. The close box does neither, so those edits last only
 * until the next opening. The interval passes through a list index on its way to the combo box and
 * back.
 */
#include "app/ui/PreferencesViewModel.h"

#include <imgui.h>

#include "app/ApplicationUpdater.h"
#include "app/ui/NetworkPort.h"
#include "app/ui/UiControls.h"
#include "base/data/qRuntimeLogger.h"
#include "settings/EngineSettings.h"
#include "logging/Log.h"

namespace pryden {

PreferencesViewModel::PreferencesViewModel(EngineSettings* settings, PortChange portChange,
                                           UsageConsentChange usageConsentChange)
    : m_settings(settings), m_portChange(std::move(portChange)), m_usageConsentChange(std::move(usageConsentChange)) {}

void PreferencesViewModel::load() {
  if (m_settings == nullptr) {
    return;
  }
  const SettingsManager& user = m_settings->userSettings;
  networkPort = listeningPort(user);
  updateInterval = ApplicationUpdater::getUpdateInterval(user);
  updateCheckEnabled = ApplicationUpdater::isUpdateCheckEnabled(user);
  // Consent counts as not given until the user settings hold a value.
  sendAnonymousUsage = user.getBool(usageKey, false);
  m_confirmedSendAnonymousUsage = sendAnonymousUsage;
}

void PreferencesViewModel::store() {
  if (m_settings == nullptr) {
    return;
  }
  SettingsManager& user = m_settings->userSettings;
  ApplicationUpdater::setUpdateCheckEnabled(updateCheckEnabled, user);
  ApplicationUpdater::setUpdateInterval(updateInterval, user);
  // Compares with the port in effect, not the raw setting: if 70000 is stored, load() shows the
  // default, and pressing OK without an edit requests no change.
  if (listeningPort(user) != networkPort && m_portChange) {
    if (isUsablePort(networkPort)) {
      m_portChange(networkPort);
    } else {
      // A refused port does not stop the store: the update settings are already written and the
      // usage choice still follows.
      LOG(WARNING) << "[Preferences] Refused network port " << networkPort << ": a port is 1 to 65535";
    }
  }
  user.setBool(usageKey, sendAnonymousUsage);
  m_confirmedSendAnonymousUsage = sendAnonymousUsage;
  // Runs on every store, even when the choice is unchanged, unlike the port callback.
  if (m_usageConsentChange) {
    m_usageConsentChange(sendAnonymousUsage);
  }
}

// With the settings pointer cleared, later load() and store() calls return at once, so a window
// still being drawn cannot reach the settings.
void PreferencesViewModel::detach() {
  m_settings = nullptr;
  m_portChange = nullptr;
}

// The order is tied to the indices in the two switches below; moving an entry means changing both.
const std::vector<std::string>& updateIntervalChoices() {
  static const std::vector<std::string> choices = {"On Startup", "Daily", "Weekly", "Monthly"};
  return choices;
}

shared::UpdateInterval updateIntervalForChoice(int index) {
  switch (index) {
    case 0:
      return shared::UpdateInterval::EveryStart;
    case 2:
      return shared::UpdateInterval::Weekly;
    case 3:
      return shared::UpdateInterval::Monthly;
    default:
      return shared::UpdateInterval::Daily;
  }
}

// Inverse of updateIntervalForChoice: Weekly gives 2, and 2 gives Weekly. A value without its own
// case becomes 1, Daily.
int choiceForUpdateInterval(shared::UpdateInterval interval) {
  switch (interval) {
    case shared::UpdateInterval::EveryStart:
      return 0;
    case shared::UpdateInterval::Weekly:
      return 2;
    case shared::UpdateInterval::Monthly:
      return 3;
    default:
      return 1;
  }
}

bool drawPreferencesWindow(PreferencesViewModel* model) {
  const auto trace = shared::qRuntimeLogger::getInstance().createScopedTraceEvent("Draw Preferences UI", "UI");
  if (model == nullptr) {
    return false;
  }
  bool isOpen = true;
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  bool isOkPressed = false;
  bool isCancelPressed = false;
  const bool isVisible = ImGui::Begin("Preferences###preferences", &isOpen, ImGuiWindowFlags_AlwaysAutoResize);
  // Every opening starts from the stored settings, not from edits left by the close box.
  if (ImGui::IsWindowAppearing()) {
    model->load();
  }
  if (isVisible) {
    if (ImGui::CollapsingHeader("Communication###communication", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted("Communication Port:");
      ImGui::SameLine();
      ImGui::InputInt("###network_port", &model->networkPort, 1, 100);
    }
    if (ImGui::CollapsingHeader("Updates###updates", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::Checkbox("Check for Updates###update_check_enabled", &model->updateCheckEnabled);
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted("Time Interval: ");
      ImGui::SameLine();
      int choice = choiceForUpdateInterval(model->updateInterval);
      stringCombo("###update_interval", &choice, updateIntervalChoices());
      model->updateInterval = updateIntervalForChoice(choice);
    }
    if (ImGui::CollapsingHeader("Application Analytics###analytics", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::Checkbox("Enable anonymous usage data for product improvements###send_anonymous_usage_enabled",
                      &model->sendAnonymousUsage);
    }
    ImGui::Separator();
    ImGui::Spacing();
    if (ImGui::Button("OK")) {
      isOkPressed = true;
      isOpen = false;
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) {
      isCancelPressed = true;
      isOpen = false;
    }
  }
  // ImGui requires End() after every Begin(), even one that returned false, so this stays outside
  // the visibility check.
  ImGui::End();
  if (isOkPressed) {
    model->store();
  } else if (isCancelPressed) {
    model->load();
  }
  return isOpen;
}

}  // namespace pryden
