#pragma once

// The process-wide home of the engine's runtime settings: one shared settings object per entry,
// registered once at start-up and then read and changed in place by every holder (the registry
// never copies an object), plus a keyed settings store holding a copy of the application's
// settings ("DebugContext", "EnableDebugUi", "IsNetworkListening", ...).
//
// Threads: getters, registration and reset read and swap each entry's pointer as one step, so a reader on
// any thread gets a valid object or the empty-entry outcome. The settings objects themselves and
// the keyed store carry no lock: they belong to the engine thread (RenderMode, an atomic, and
// VersionInformation, never changed after registration, are also read by REST threads).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "settings/SettingsManager.h"

namespace quillo::gl {
struct TextureNanInfStats;
}

namespace pryden::shared {
struct VersionInformation;
}

namespace pryden {

struct RenderDebugSettings;
struct SSAODebugSettings;
struct WindowSettings;
struct CameraDebugSettings;
class ImageCacheConfigSettings;
struct ShadowDebugSettings;
class SceneContentMetaData;
struct TraceSettings;
struct ClusteredShadingSettings;
struct HardwareCapabilities;
struct VolumetricNoiseSettings;
enum class EquirectRenderMode : std::int32_t;

// The entries, in table order.
enum class SettingsKey : std::size_t {
  VersionInformation,
  RenderDebugSettings,
  SSAODebugSettings,
  WindowSettings,
  CameraDebugSettings,
  RenderMode,            // std::atomic<std::int32_t>, see RenderMode.h; read across threads
  UseReverseZBuffer,     // bool
  UseCompressedNormals,  // bool
  ImageCacheConfigSettings,
  ShadowDebugSettings,
  SceneContentMetaData,
  TraceSettings,
  ClusteredShadingSettings,
  HardwareCapabilities,
  EquirectRenderMode,
  TextureNanInfStats,
  VolumetricNoiseSettings,
  Count,
};

// Type: the entry's object. Init: what its registration takes.
template <SettingsKey K>
struct SettingsEntry;

#define KALVO_SETTINGS_ENTRY(key, type, init) \
  template <>                                 \
  struct SettingsEntry<SettingsKey::key> {    \
    using Type = type;                        \
    using Init = init;                        \
  };
KALVO_SETTINGS_ENTRY(VersionInformation, shared::VersionInformation, shared::VersionInformation)
KALVO_SETTINGS_ENTRY(RenderDebugSettings, RenderDebugSettings, RenderDebugSettings)
KALVO_SETTINGS_ENTRY(SSAODebugSettings, SSAODebugSettings, SSAODebugSettings)
KALVO_SETTINGS_ENTRY(WindowSettings, WindowSettings, WindowSettings)
KALVO_SETTINGS_ENTRY(CameraDebugSettings, CameraDebugSettings, CameraDebugSettings)
KALVO_SETTINGS_ENTRY(RenderMode, std::atomic<std::int32_t>, std::int32_t)
KALVO_SETTINGS_ENTRY(UseReverseZBuffer, bool, bool)
KALVO_SETTINGS_ENTRY(UseCompressedNormals, bool, bool)
KALVO_SETTINGS_ENTRY(ImageCacheConfigSettings, ImageCacheConfigSettings, ImageCacheConfigSettings)
KALVO_SETTINGS_ENTRY(ShadowDebugSettings, ShadowDebugSettings, ShadowDebugSettings)
KALVO_SETTINGS_ENTRY(SceneContentMetaData, SceneContentMetaData, SceneContentMetaData)
KALVO_SETTINGS_ENTRY(TraceSettings, TraceSettings, TraceSettings)
KALVO_SETTINGS_ENTRY(ClusteredShadingSettings, ClusteredShadingSettings, ClusteredShadingSettings)
KALVO_SETTINGS_ENTRY(HardwareCapabilities, HardwareCapabilities, HardwareCapabilities)
KALVO_SETTINGS_ENTRY(EquirectRenderMode, EquirectRenderMode, EquirectRenderMode)
KALVO_SETTINGS_ENTRY(TextureNanInfStats, quillo::gl::TextureNanInfStats, quillo::gl::TextureNanInfStats)
KALVO_SETTINGS_ENTRY(VolumetricNoiseSettings, VolumetricNoiseSettings, VolumetricNoiseSettings)
#undef KALVO_SETTINGS_ENTRY

// The entry of a settings type that has one of its own (the plain values go by key).
template <typename T>
struct SettingsKeyOf;
#define KALVO_SETTINGS_KEY_OF(type, key)                          \
  template <>                                                     \
  struct SettingsKeyOf<type> {                                    \
    static constexpr SettingsKey value = SettingsKey::key;        \
  };
KALVO_SETTINGS_KEY_OF(shared::VersionInformation, VersionInformation)
KALVO_SETTINGS_KEY_OF(RenderDebugSettings, RenderDebugSettings)
KALVO_SETTINGS_KEY_OF(SSAODebugSettings, SSAODebugSettings)
KALVO_SETTINGS_KEY_OF(WindowSettings, WindowSettings)
KALVO_SETTINGS_KEY_OF(CameraDebugSettings, CameraDebugSettings)
KALVO_SETTINGS_KEY_OF(ImageCacheConfigSettings, ImageCacheConfigSettings)
KALVO_SETTINGS_KEY_OF(ShadowDebugSettings, ShadowDebugSettings)
KALVO_SETTINGS_KEY_OF(SceneContentMetaData, SceneContentMetaData)
KALVO_SETTINGS_KEY_OF(TraceSettings, TraceSettings)
KALVO_SETTINGS_KEY_OF(ClusteredShadingSettings, ClusteredShadingSettings)
KALVO_SETTINGS_KEY_OF(HardwareCapabilities, HardwareCapabilities)
KALVO_SETTINGS_KEY_OF(EquirectRenderMode, EquirectRenderMode)
KALVO_SETTINGS_KEY_OF(quillo::gl::TextureNanInfStats, TextureNanInfStats)
KALVO_SETTINGS_KEY_OF(VolumetricNoiseSettings, VolumetricNoiseSettings)
#undef KALVO_SETTINGS_KEY_OF

// A programming error: an entry read before it was registered, or registered twice.
class SettingsRegistryError : public std::logic_error {
public:
  using std::logic_error::logic_error;
};

// Told when an entry's object is replaced (registered or reset): `changed` is set to true.
class SettingsSubscriber {
public:
  // Reads and clears the flag.
  bool takeChanged() { return changed.exchange(false); }

  std::atomic<bool> changed{false};
};

class SettingsRegistry {
public:
  static constexpr const char* notInitializedMessage = "Please ensure that this type or this key is initialized!";
  static constexpr const char* alreadyInitializedMessage = "This type or this key is already initialized!";

  template <SettingsKey K>
  using TypeOf = typename SettingsEntry<K>::Type;

  // The single registry, created on first use.
  static SettingsRegistry& instance();

  SettingsRegistry();
  ~SettingsRegistry();
  SettingsRegistry(const SettingsRegistry&) = delete;
  SettingsRegistry& operator=(const SettingsRegistry&) = delete;

  // The entry's object, shared with every other holder. An empty entry gives the fallback (which
  // is not stored) or, without one, throws SettingsRegistryError(notInitializedMessage).
  template <SettingsKey K>
  std::shared_ptr<TypeOf<K>> get(std::shared_ptr<TypeOf<K>> fallback = {}) const;
  template <typename T>
  std::shared_ptr<T> get(std::shared_ptr<T> fallback = {}) const {
    return get<SettingsKeyOf<T>::value>(std::move(fallback));
  }
  std::shared_ptr<std::atomic<std::int32_t>> getRenderMode(std::shared_ptr<std::atomic<std::int32_t>> fallback = {}) const;
  std::shared_ptr<bool> getUseReverseZBuffer(std::shared_ptr<bool> fallback = {}) const;
  std::shared_ptr<bool> getUseCompressedNormals(std::shared_ptr<bool> fallback = {}) const;

  // Creates the entry's object from the value, or with its defaults. A set entry throws
  // SettingsRegistryError(alreadyInitializedMessage) and keeps its object.
  template <SettingsKey K>
  void registerSettings(const typename SettingsEntry<K>::Init& value);
  template <SettingsKey K>
  void registerSettings();

  // Registers every entry with the engine defaults after copying `applicationSettings` into the
  // keyed store. "RenderMode" comes from those settings, else `renderMode`, else 3. Throws at the
  // first entry when called twice without reset().
  void registerEngineDefaults(const SettingsManager& applicationSettings, const shared::VersionInformation& version,
                              std::optional<std::int32_t> renderMode = std::nullopt);

  bool isRegistered(SettingsKey key) const { return load(key) != nullptr; }

  // Empties every entry; holders keep their objects alive and valid.
  void reset();

  // The keyed store: the engine thread's, no lock.
  SettingsManager& settings() { return m_settings; }
  const SettingsManager& settings() const { return m_settings; }

  // The subscriber must stay alive until unsubscribed.
  void subscribe(SettingsKey key, SettingsSubscriber& subscriber);
  void unsubscribe(SettingsKey key, SettingsSubscriber& subscriber);
  void notifyChanged(SettingsKey key);

private:
  struct Entry {
    std::vector<SettingsSubscriber*> subscribers;
    std::mutex mutex;  // guards the subscriber list
    // The object pointer is swapped under its own lock: each read or swap is one short step, so
    // a reader gets the old or the new object with its own reference.
    mutable std::mutex objectMutex;
    std::shared_ptr<void> object;
  };

  void store(SettingsKey key, std::shared_ptr<void> object);
  std::shared_ptr<void> load(SettingsKey key) const;

  SettingsManager m_settings;
  std::array<Entry, static_cast<std::size_t>(SettingsKey::Count)> m_entries;
};

}  // namespace pryden
