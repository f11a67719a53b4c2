/*
 * Reads and writes the plug-in's preference entries in the host's world container, holding one
 * lock for each access. Reads run a small callback under that lock and fall back to a fixed answer
 * without a container; several accessors then translate the stored number into the value callers
 * use. Writes take the same route and are dropped when there is no container. The mutex is not
 * recursive, so code that holds a PreferenceLock, callbacks included, must not call these
 * accessors. The port override is kept apart in an atomic and needs no lock.
 */
#include "plugin/settings/PreferenceAccess.h"

#include <atomic>

#include "host/services/HostFacts.h"
#include "host/services/WorldPreferences.h"
#include "host/values/BaseContainer.h"
#include "plugin/constants/PreferenceDefaults.h"
#include "plugin/constants/PreferenceIds.h"
#include "plugin/core/StringHelper.h"

namespace pryden {

namespace {

using kvhost::BaseContainer;
using kvhost::Int32;

// Built on first use, which the language makes thread-safe, so it is ready even for a call made
// during static initialisation.
std::mutex& preferenceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::atomic<Int32>& portOverride() {
  static std::atomic<Int32> port{-1};
  return port;
}

// `read` of the container under the lock, or `unavailable` without one.
template <class T, class Read>
T readPreferences(T unavailable, Read read) {
  // The lock outlives the callback, and the result is returned by value, so nothing refers into
  // the container once it is released.
  const PreferenceLock lock;
  const BaseContainer* preferences = getPreferenceContainer(lock);
  return preferences != nullptr ? read(*preferences) : unavailable;
}

Int32 storedInt(Int32 id, Int32 unavailable) {
  return readPreferences(unavailable, [id](const BaseContainer& preferences) { return preferences.GetInt32(id); });
}

template <class Write>
void writePreferences(Write write) {
  const PreferenceLock lock;
  if (BaseContainer* preferences = getPreferenceContainer(lock)) {
    write(*preferences);
  }
}

}  // namespace

PreferenceLock::PreferenceLock() : m_lock(preferenceMutex()) {}

// The unused parameter makes the compiler demand that a lock exists at the call. An existing
// sub-container is returned on any thread; only creating it is tied to the main thread.
BaseContainer* getPreferenceContainer(const PreferenceLock&) {
  BaseContainer* world = kvhost::GetWorldPreferences();
  if (world == nullptr) {
    return nullptr;
  }
  if (BaseContainer* preferences = world->GetContainerInstance(kPreferencePageId)) {
    return preferences;
  }
  if (!kvhost::IsMainThread()) {
    return nullptr;
  }
  world->SetContainer(kPreferencePageId, BaseContainer());
  // Fetched again after the store so that the caller gets the entry inside the world container and
  // not the temporary.
  return world->GetContainerInstance(kPreferencePageId);
}

bool getPreferenceBool(Int32 id, bool fallback) {
  return readPreferences(fallback, [id](const BaseContainer& preferences) { return preferences.GetInt32(id) != 0; });
}

// The type of the fallback picks the overload. This form can carry a third answer, such as -1 for
// an unavailable container, which the bool form cannot.
Int32 getPreferenceBool(Int32 id, Int32 fallback) {
  return readPreferences(fallback, [id](const BaseContainer& preferences) {
    return preferences.GetInt32(id) != 0 ? Int32{1} : Int32{0};
  });
}

Int32 getNetworkPort() {
  // An override of 0 or below falls through to the stored port, so storing -1 again cancels it.
  if (const Int32 port = networkPortOverride(); port > 0) {
    return port;
  }
  return storedInt(kPrefNetworkPort, -1);
}

Int32 getLiveUpdateInterval() { return storedInt(kPrefLiveUpdateInterval, 40); }

std::string getStandalonePath() {
  return readPreferences(std::string(), [](const BaseContainer& preferences) {
    return StringHelper::toStdString(preferences.GetFilename(kPrefStandalonePath));
  });
}

bool getAutoStartStandaloneDefault() { return getPreferenceBool(kPrefAutoStartStandalone, false); }
bool getCloseStandaloneOnExit() { return getPreferenceBool(kPrefCloseStandaloneOnExit, false); }
bool getAutoUpdateCheck() { return getPreferenceBool(kPrefAutoUpdateCheck, false); }

// The fallback 0 passes through the switch like a stored value, so an unavailable container
// answers 1. Stored 1 has no case of its own and reaches 2 through the default, as does an
// unexpected 7.
Int32 getUpdateCheckInterval() {
  switch (storedInt(kPrefUpdateCheckInterval, 0)) {
    case 0:
      return 1;
    case 2:
      return 3;
    case 3:
      return 4;
    default:
      return 2;
  }
}

kvhost::DateTime getLastUpdateCheck() {
  return readPreferences(kvhost::DateTime{}, [](const BaseContainer& preferences) {
    // The type is checked first, so the date parser only ever sees an entry stored as text.
    return preferences.GetType(kPrefLastUpdateCheck) == kvhost::kDataString
               ? parsePreferenceDate(preferences.GetString(kPrefLastUpdateCheck))
               : kvhost::DateTime{};
  });
}

Int32 getUpdateChannel() {
  switch (storedInt(kPrefUpdateChannel, 0)) {
    case 1:
      return 0;
    case 2:
      return 1;
    default:
      return 4;
  }
}

Int32 getMaterialPreviewSize() {
  // The fallback is a stored choice and not a size: 3 becomes 512. An entry that was never written
  // reads as 0 and ends at -1 instead.
  switch (storedInt(kPrefMaterialPreviewSize, 3)) {
    case 1:
      return 128;
    case 2:
      return 256;
    case 3:
      return 512;
    case 4:
      return 1024;
    default:
      return -1;
  }
}

// Takes the lock itself instead of using readPreferences, whose fallback is an argument and would
// be computed on every call; here the default count is worked out only without a container.
Int32 getShaderRenderThreadCount() {
  const PreferenceLock lock;
  const BaseContainer* preferences = getPreferenceContainer(lock);
  return preferences != nullptr ? preferences->GetInt32(kPrefShaderRenderThreads) : defaultShaderRenderThreadCount();
}

bool getClearSceneBeforeFinalRender() { return getPreferenceBool(kPrefClearSceneBeforeFinalRender, false); }
bool getAlternateShaderBake() { return getPreferenceBool(kPrefAlternateShaderBake, false); }
bool getShowLiveStatistics() { return getPreferenceBool(kPrefShowLiveStatistics, false); }
bool getAnalyticsSwitch() { return getPreferenceBool(kPrefAnalytics, false); }

// Any stored value other than 0 reads as 1, so after setRendererSelection(5) this answers 1
// although 5 is stored.
Int32 getRendererSelection() { return storedInt(kPrefRendererSelection, 0) != 0 ? 1 : 0; }

void setRendererSelection(Int32 value) { setPreferenceInt(kPrefRendererSelection, value); }

void setLastUpdateCheck(const kvhost::DateTime& value) {
  // The text is made before the lock is taken, which keeps the locked part to the single store.
  const kvhost::String text = formatPreferenceDate(value);
  writePreferences([&text](BaseContainer& preferences) { preferences.SetString(kPrefLastUpdateCheck, text); });
}

// Switches are stored as integers because getPreferenceBool reads them back with GetInt32.
void setPreferenceBool(Int32 id, bool value) { setPreferenceInt(id, value ? 1 : 0); }

void setPreferenceInt(Int32 id, Int32 value) {
  writePreferences([id, value](BaseContainer& preferences) { preferences.SetInt32(id, value); });
}

void setNetworkPortOverride(Int32 port) { portOverride().store(port); }

Int32 networkPortOverride() { return portOverride().load(); }

}  // namespace pryden
