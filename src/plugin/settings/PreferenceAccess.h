#pragma once

#include <mutex>
#include <string>

#include "host/values/DateTime.h"
#include "host/values/HostTypes.h"

namespace kvhost {
class BaseContainer;
}

// The plug-in's preferences as the rest of the plug-in reads and writes them: one sub-container of
// the host's world preferences (kPreferencePageId), which the host keeps from one run to the next.
// The host's world container has no lock of its own, and the accessors run on worker threads of
// the plug-in and the host while the preference page stores on the main thread, so every read and
// write of the sub-container here and on the page holds one lock (PreferenceLock). Every function
// is safe on any thread.
//
// Each accessor has a fixed answer while the host cannot provide the container, and reads an entry
// that was never written as the host's empty value (integer 0, empty text); once the module's start
// has initialised the preferences (initialiseMissingPreferences), every entry exists.
namespace pryden {

// Holds the preference lock while it lives. Take it before getPreferenceContainer and keep it while
// the container is used; host calls that may call back into the plug-in (dialogs, interface
// updates) are made after it is gone.
class PreferenceLock {
public:
  PreferenceLock();
  PreferenceLock(const PreferenceLock&) = delete;
  PreferenceLock& operator=(const PreferenceLock&) = delete;

private:
  std::unique_lock<std::mutex> m_lock;
};

// The plug-in's sub-container of the world preferences, for the life of `lock`. When it does not
// exist yet it is made, empty, but only on the host's main thread: another thread gets none rather
// than write into the host's container. None while the host provides no world preferences.
kvhost::BaseContainer* getPreferenceContainer(const PreferenceLock& lock);

// The stored integer of an on/off preference is not 0. The default is answered only when the
// container is unavailable; the integer form answers its default unchanged then, else 1 or 0.
bool getPreferenceBool(kvhost::Int32 id, bool fallback);
kvhost::Int32 getPreferenceBool(kvhost::Int32 id, kvhost::Int32 fallback);

// Accessor                         container unavailable  entry missing   otherwise
// getNetworkPort                   -1                     0               stored; an override above 0 first
// getLiveUpdateInterval            40                     0               stored, not clamped
// getStandalonePath                ""                     ""              the file name's text
// getAutoStartStandaloneDefault    false                  false           stored != 0 (also the five below)
// getCloseStandaloneOnExit, getAutoUpdateCheck, getClearSceneBeforeFinalRender, getAlternateShaderBake,
// getShowLiveStatistics, getAnalyticsSwitch
// getUpdateCheckInterval           1                      1               0 -> 1, 2 -> 3, 3 -> 4, other -> 2
// getLastUpdateCheck               2000-01-01 00:00:00    the same        the text parsed (not text: the same)
// getUpdateChannel                 4                      4               1 -> 0, 2 -> 1, other -> 4
// getMaterialPreviewSize           512                    -1              1 -> 128, 2 -> 256, 3 -> 512, 4 -> 1024, other -> -1
// getShaderRenderThreadCount       the default count      0               stored
// getRendererSelection             0                      0               1 when stored != 0
kvhost::Int32 getNetworkPort();
kvhost::Int32 getLiveUpdateInterval();
std::string getStandalonePath();
bool getAutoStartStandaloneDefault();
bool getCloseStandaloneOnExit();
bool getAutoUpdateCheck();
kvhost::Int32 getUpdateCheckInterval();
kvhost::DateTime getLastUpdateCheck();
kvhost::Int32 getUpdateChannel();
kvhost::Int32 getMaterialPreviewSize();
kvhost::Int32 getShaderRenderThreadCount();
bool getClearSceneBeforeFinalRender();
bool getAlternateShaderBake();
bool getShowLiveStatistics();
bool getAnalyticsSwitch();
kvhost::Int32 getRendererSelection();

// Writers: each stores one entry and does nothing while the container is unavailable.
void setRendererSelection(kvhost::Int32 value);
// The date and time as its preference text.
void setLastUpdateCheck(const kvhost::DateTime& value);
void setPreferenceBool(kvhost::Int32 id, bool value);
void setPreferenceInt(kvhost::Int32 id, kvhost::Int32 value);

// The port the host's command line gave ("-kalvo_port="), -1 until then. getNetworkPort answers it
// in place of the stored port while it is above 0; the stored preference is never changed by it.
void setNetworkPortOverride(kvhost::Int32 port);
kvhost::Int32 networkPortOverride();

}  // namespace pryden
