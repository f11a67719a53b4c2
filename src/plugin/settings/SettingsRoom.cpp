/*
 * Connects the dashboard's writer at start and, at end, empties the slot before the settings
 * object it belongs to is freed.
 */
#include "plugin/settings/SettingsRoom.h"

#include "plugin/constants/ITrackedParameterWriter.h"
#include "plugin/settings/DashboardSettingsObject.h"

namespace pryden::SettingsRoom {

void start() { TrackedParameterWriter::install(DashboardSettingsObject::trackedParameterWriter()); }

void end() {
  TrackedParameterWriter::install(nullptr);
  DashboardSettingsObject::releaseInstance();
}

}  // namespace pryden::SettingsRoom
