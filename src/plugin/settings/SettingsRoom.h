#pragma once

// The settings room's start and end, called by the plug-in's start and end handlers on the host's
// main thread (the registrations of the preference page and the dashboard's settings object, and
// the one pass that puts every missing preference in place, are their own steps of the start).
namespace pryden::SettingsRoom {

// Installs the dashboard's writer into the slot the tracked parameters mirror their sets through
// (ITrackedParameterWriter).
void start();
// Empties that slot, then frees the dashboard's settings object while its code is still loaded.
void end();

}  // namespace pryden::SettingsRoom
