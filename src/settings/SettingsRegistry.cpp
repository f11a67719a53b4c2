/*
 * Keeps one shared object per settings key and tells subscribers when a key's object is registered
 * or reset. registerSettings() builds the object and store() puts it into the key's entry as a
 * shared_ptr<void>; get() casts it back to the type that SettingsEntry names for the key. Each
 * entry has two mutexes, objectMutex for the object and mutex for the subscriber list.
 * Registration comes before use: get() throws for an empty entry unless the caller passes a
 * fallback, and a key can be registered again only after reset(). The locks guard the pointers,
 * not the contents of the objects.
 */
#include "settings/SettingsRegistry.h"

#include <algorithm>

#include "settings/CameraDebugSettings.h"
#include "settings/ClusteredShadingSettings.h"
#include "settings/EquirectRenderMode.h"
#include "settings/HardwareCapabilities.h"
#include "settings/ImageCacheConfigSettings.h"
#include "settings/RenderDebugSettings.h"
#include "settings/RenderMode.h"
#include "settings/SSAODebugSettings.h"
#include "settings/SceneContentMetaData.h"
#include "settings/ShadowDebugSettings.h"
#include "settings/TraceSettings.h"
#include "settings/VolumetricNoiseSettings.h"
#include "settings/WindowSettings.h"
#include "gl/TextureHealthChecker.h"
#include "scenemodel/VersionInformation.h"

namespace pryden {

namespace {

// The enumerator's number is its position in m_entries, so each key has to lie below the array's
// size; reset() turns positions back into keys the same way.
constexpr std::size_t indexOf(SettingsKey key) {
  return static_cast<std::size_t>(key);
}

// What registerSettings<K>() registers.
template <SettingsKey K>
typename SettingsEntry<K>::Init defaultValue() {
  // Only the branch for K is compiled, which lets the branches differ in type. Keys not named here
  // get a value-initialised Init.
  if constexpr (K == SettingsKey::RenderMode) {
    return static_cast<std::int32_t>(RenderMode::RenderResult);
  } else if constexpr (K == SettingsKey::UseReverseZBuffer) {
    return true;
  } else if constexpr (K == SettingsKey::UseCompressedNormals) {
    return false;
  } else if constexpr (K == SettingsKey::EquirectRenderMode) {
    return EquirectRenderMode::ViaSlices;
  } else {
    return typename SettingsEntry<K>::Init{};
  }
}

}  // namespace

// Built on the first call, just once even if several threads make it together, and destroyed at
// program exit.
SettingsRegistry& SettingsRegistry::instance() {
  static SettingsRegistry registry;
  return registry;
}

SettingsRegistry::SettingsRegistry() = default;

SettingsRegistry::~SettingsRegistry() {
  // Last to first, as they were laid out.
  for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
    // Declared before the lock and so destroyed after it: the mutex is already free when the
    // object's destructor runs.
    std::shared_ptr<void> released;
    std::lock_guard lock(it->objectMutex);
    released.swap(it->object);
  }
}

// Copies the pointer under the lock, so a caller's object survives a reset() on another thread for
// as long as the caller holds it.
std::shared_ptr<void> SettingsRegistry::load(SettingsKey key) const {
  const Entry& entry = m_entries[indexOf(key)];
  std::lock_guard lock(entry.objectMutex);
  return entry.object;
}

void SettingsRegistry::store(SettingsKey key, std::shared_ptr<void> object) {
  Entry& entry = m_entries[indexOf(key)];
  {
    std::lock_guard lock(entry.objectMutex);
    // Tested again under the lock, because two threads may both pass the test in
    // registerSettings(); the later one then throws here and its object is dropped.
    if (entry.object) {
      throw SettingsRegistryError(alreadyInitializedMessage);
    }
    entry.object = std::move(object);
  }
  // Called after objectMutex is released, so the entry's two mutexes are not held together.
  notifyChanged(key);
}

template <SettingsKey K>
std::shared_ptr<SettingsRegistry::TypeOf<K>> SettingsRegistry::get(std::shared_ptr<TypeOf<K>> fallback) const {
  if (auto object = load(K)) {
    // The cast is valid because registerSettings<K>() creates exactly a TypeOf<K> for this entry.
    return std::static_pointer_cast<TypeOf<K>>(std::move(object));
  }
  // The fallback is handed back without being registered, so the entry stays empty for the next
  // caller.
  if (fallback) {
    return fallback;
  }
  throw SettingsRegistryError(notInitializedMessage);
}

template <SettingsKey K>
void SettingsRegistry::registerSettings(const typename SettingsEntry<K>::Init& value) {
  // The presence test comes first so that a second registration never builds an object.
  if (load(K)) {
    throw SettingsRegistryError(alreadyInitializedMessage);
  }
  store(K, std::make_shared<TypeOf<K>>(value));
}

template <SettingsKey K>
void SettingsRegistry::registerSettings() {
  registerSettings<K>(defaultValue<K>());
}

// The member templates are defined in this file, so other files can link only against the keys
// instantiated below. A new SettingsKey needs its own line here.
#define KALVO_SETTINGS_INSTANTIATE(key)                                                                        \
  template std::shared_ptr<SettingsRegistry::TypeOf<SettingsKey::key>> SettingsRegistry::get<SettingsKey::key>( \
      std::shared_ptr<TypeOf<SettingsKey::key>>) const;                                                        \
  template void SettingsRegistry::registerSettings<SettingsKey::key>(                                          \
      const typename SettingsEntry<SettingsKey::key>::Init&);                                                  \
  template void SettingsRegistry::registerSettings<SettingsKey::key>();
KALVO_SETTINGS_INSTANTIATE(VersionInformation)
KALVO_SETTINGS_INSTANTIATE(RenderDebugSettings)
KALVO_SETTINGS_INSTANTIATE(SSAODebugSettings)
KALVO_SETTINGS_INSTANTIATE(WindowSettings)
KALVO_SETTINGS_INSTANTIATE(CameraDebugSettings)
KALVO_SETTINGS_INSTANTIATE(RenderMode)
KALVO_SETTINGS_INSTANTIATE(UseReverseZBuffer)
KALVO_SETTINGS_INSTANTIATE(UseCompressedNormals)
KALVO_SETTINGS_INSTANTIATE(ImageCacheConfigSettings)
KALVO_SETTINGS_INSTANTIATE(ShadowDebugSettings)
KALVO_SETTINGS_INSTANTIATE(SceneContentMetaData)
KALVO_SETTINGS_INSTANTIATE(TraceSettings)
KALVO_SETTINGS_INSTANTIATE(ClusteredShadingSettings)
KALVO_SETTINGS_INSTANTIATE(HardwareCapabilities)
KALVO_SETTINGS_INSTANTIATE(EquirectRenderMode)
KALVO_SETTINGS_INSTANTIATE(TextureNanInfStats)
KALVO_SETTINGS_INSTANTIATE(VolumetricNoiseSettings)
#undef KALVO_SETTINGS_INSTANTIATE

std::shared_ptr<std::atomic<std::int32_t>> SettingsRegistry::getRenderMode(
    std::shared_ptr<std::atomic<std::int32_t>> fallback) const {
  // The caller shares the atomic itself: a value stored in it is seen by the other holders, but
  // sets no subscriber's flag.
  return get<SettingsKey::RenderMode>(std::move(fallback));
}

std::shared_ptr<bool> SettingsRegistry::getUseReverseZBuffer(std::shared_ptr<bool> fallback) const {
  return get<SettingsKey::UseReverseZBuffer>(std::move(fallback));
}

std::shared_ptr<bool> SettingsRegistry::getUseCompressedNormals(std::shared_ptr<bool> fallback) const {
  return get<SettingsKey::UseCompressedNormals>(std::move(fallback));
}

// Copies the application settings into the registry, then registers the engine's keys. A second
// call without reset() in between throws at the first registration.
void SettingsRegistry::registerEngineDefaults(const SettingsManager& applicationSettings,
                                              const shared::VersionInformation& version,
                                              std::optional<std::int32_t> renderMode) {
  if (&applicationSettings != &m_settings) {
    m_settings = applicationSettings;
  }
  const std::int32_t renderModeDefault = renderMode.value_or(static_cast<std::int32_t>(RenderMode::RenderResult));
  registerSettings<SettingsKey::VersionInformation>(version);
  // A "RenderMode" in the settings, override before JSON, beats the `renderMode` argument, which
  // beats RenderResult. With 2 in the JSON and 0 as argument the mode is 2; with no such setting
  // it is 0.
  registerSettings<SettingsKey::RenderMode>(applicationSettings.getInt("RenderMode", renderModeDefault));
  registerSettings<SettingsKey::UseReverseZBuffer>();
  registerSettings<SettingsKey::UseCompressedNormals>();
  registerSettings<SettingsKey::RenderDebugSettings>();
  registerSettings<SettingsKey::SSAODebugSettings>();
  registerSettings<SettingsKey::WindowSettings>(WindowSettings{true});
  registerSettings<SettingsKey::ImageCacheConfigSettings>();
  registerSettings<SettingsKey::TraceSettings>();
  registerSettings<SettingsKey::SceneContentMetaData>();
  registerSettings<SettingsKey::CameraDebugSettings>();
  registerSettings<SettingsKey::ShadowDebugSettings>();
  registerSettings<SettingsKey::ClusteredShadingSettings>();
  registerSettings<SettingsKey::HardwareCapabilities>();
  registerSettings<SettingsKey::EquirectRenderMode>();
  registerSettings<SettingsKey::TextureNanInfStats>();
  registerSettings<SettingsKey::VolumetricNoiseSettings>();
}

// Empties the entries one by one, not as a single step, so another thread can meet a mix of filled
// and empty entries. Objects that callers still hold live on until those pointers go.
void SettingsRegistry::reset() {
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    std::shared_ptr<void> released;  // freed outside the lock: a destructor may read the registry
    {
      std::lock_guard lock(m_entries[i].objectMutex);
      released.swap(m_entries[i].object);
    }
    // Runs for entries that were already empty too, and before `released` frees the object at the
    // end of the pass.
    notifyChanged(static_cast<SettingsKey>(i));
  }
}

void SettingsRegistry::subscribe(SettingsKey key, SettingsSubscriber& subscriber) {
  Entry& entry = m_entries[indexOf(key)];
  std::lock_guard lock(entry.mutex);
  // A subscriber is listed once per key, so a repeated subscribe() is undone by one unsubscribe().
  // The list keeps a plain pointer, so the subscriber must be unsubscribed before it is destroyed.
  if (std::find(entry.subscribers.begin(), entry.subscribers.end(), &subscriber) == entry.subscribers.end()) {
    entry.subscribers.push_back(&subscriber);
  }
}

// Waits for a notification in progress on this key; once it returns, notifyChanged() no longer
// touches the subscriber for that key. Unsubscribing one that is not listed does nothing.
void SettingsRegistry::unsubscribe(SettingsKey key, SettingsSubscriber& subscriber) {
  Entry& entry = m_entries[indexOf(key)];
  std::lock_guard lock(entry.mutex);
  std::erase(entry.subscribers, &subscriber);
}

void SettingsRegistry::notifyChanged(SettingsKey key) {
  Entry& entry = m_entries[indexOf(key)];
  std::lock_guard lock(entry.mutex);
  for (SettingsSubscriber* subscriber : entry.subscribers) {
    // Sets a flag and calls no subscriber code, so nothing can re-enter the registry under this
    // lock. Several changes before the subscriber looks merge into one.
    subscriber->changed.exchange(true);
  }
}

}  // namespace pryden
