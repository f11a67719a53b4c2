#pragma once

// The values the preferences window edits: the REST listener's port, the update check with its
// interval and the permission to send anonymous usage data. Edits stay in the model until they
// are stored ("OK"); loading throws them away ("Cancel", and every opening of the window).
// Main thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/UpdateChecker.h"

namespace pryden {

struct EngineSettings;

class PreferencesViewModel {
public:
  static constexpr const char* usageKey = "SendAnonymousUsage";

  // Told the new port when a stored edit changed it (the application restarts its listener).
  using PortChange = std::function<void(std::int32_t port)>;
  // Told the user's answer whenever the edits are stored (the application's analytics consent).
  using UsageConsentChange = std::function<void(bool agreed)>;

  // The settings are not owned and must outlive the model (or be detached); either function may
  // be empty.
  PreferencesViewModel(EngineSettings* settings, PortChange portChange, UsageConsentChange usageConsentChange = {});

  // Reads the four values from the user settings (the port through the override layer, so a port
  // given on the command line shows). Without settings nothing changes.
  void load();
  // Stores the update switch and interval and the usage permission as user settings, and hands a
  // changed port to the port-change function. A port outside 1 to 65535 is refused with a warning
  // and not handed on (a stored bad port would make every later start fail to listen). Without
  // settings nothing happens.
  void store();
  // Forgets the settings and the port-change function.
  void detach();

  // The usage permission as last loaded or stored: what the user confirmed, not an edit in
  // progress.
  bool isUsageConfirmed() const { return m_confirmedSendAnonymousUsage; }

  std::int32_t networkPort = 0;
  bool updateCheckEnabled = true;
  shared::UpdateInterval updateInterval = shared::UpdateInterval::Daily;
  // Opt-in: absent from the user settings means no.
  bool sendAnonymousUsage = false;

private:
  EngineSettings* m_settings;
  PortChange m_portChange;
  UsageConsentChange m_usageConsentChange;
  bool m_confirmedSendAnonymousUsage = false;
};

// "On Startup", "Daily", "Weekly", "Monthly".
const std::vector<std::string>& updateIntervalChoices();
// Index 0 startup, 2 weekly, 3 monthly, anything else daily; and back (anything else index 1).
shared::UpdateInterval updateIntervalForChoice(int index);
int choiceForUpdateInterval(shared::UpdateInterval interval);

// Draws one frame of the preferences window over the model and returns whether it stays open.
// Every opening reloads the model; "OK" stores it, "Cancel" reloads it, the close box does
// neither. A null model draws nothing and gives false.
bool drawPreferencesWindow(PreferencesViewModel* model);

}  // namespace pryden
