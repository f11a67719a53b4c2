#pragma once

// A keyed settings store: a JSON object whose fields are the settings, plus an override layer of
// typed values that win over the JSON and are never written to a file (command-line options).
//
// Keys and texts are UTF-8 at this interface. A manager is a value: copying copies the JSON and
// the override layer. No lock: one thread at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace web::json {
class value;
}

namespace pryden {

struct WindowPlacement;

enum class SettingsLoadResult {
  Loaded,       // the file's fields were taken
  Missing,      // no file of that name
  Unreadable,   // it exists but cannot be read (access denied, a folder, ...)
  Empty,        // nothing but white space: no settings, and nothing to lose by saving over it
  Malformed,    // not JSON text
  NotAnObject,  // JSON, but its top level is not an object
};

// "loaded", "missing", ... for log texts.
std::string_view toString(SettingsLoadResult result);

class SettingsManager {
public:
  using OverrideValue = std::variant<std::int32_t, bool, std::u16string>;

  SettingsManager();
  ~SettingsManager();
  SettingsManager(const SettingsManager& other);
  SettingsManager& operator=(const SettingsManager& other);
  SettingsManager(SettingsManager&& other) noexcept;
  SettingsManager& operator=(SettingsManager&& other) noexcept;

  // The override entry of the key when it holds T (std::int32_t, bool or std::u16string); nothing
  // without an entry; an entry of another kind is logged and gives nothing.
  template <typename T>
  std::optional<T> getOverride(std::string_view key) const;

  // The override value, else the JSON field, else the default. A JSON field of another type (a
  // hand-edited "800" for a number) is logged and gives the default.
  bool getBool(std::string_view key, bool defaultValue) const;
  std::int32_t getInt(std::string_view key, std::int32_t defaultValue) const;
  // As getInt, for settings whose values may pass 32 bits (sizes); an override is a 32-bit one.
  std::int64_t getInt64(std::string_view key, std::int64_t defaultValue) const;
  std::string getString(std::string_view key, std::string_view defaultValue) const;

  // With `asOverride` the override entry is set (replacing one of another kind); otherwise the
  // JSON field is written. An empty key changes nothing; so does a JSON write while the store
  // holds something other than an object (logged).
  void setBool(std::string_view key, bool value, bool asOverride = false);
  void setInt(std::string_view key, std::int32_t value, bool asOverride = false);
  void setString(std::string_view key, std::string_view value, bool asOverride = false);
  void setString(std::string_view key, std::u16string_view value, bool asOverride = false);

  // Erases the key from the override layer and the JSON object.
  void remove(std::string_view key);
  bool hasOverride(std::string_view key) const;
  bool hasJsonField(std::string_view key) const;

  // A deep copy of the JSON store (null before anything was set or loaded); overrides excluded.
  web::json::value toJson() const;
  // A copy holding the JSON store only.
  SettingsManager withoutOverrides() const;
  // Compact JSON text of the store, as saved.
  std::string toJsonText() const;

  // With `merge`, copies every field of the object `json` into the store (false and nothing
  // changed when `json` is not an object); without, the store becomes a copy of `json`. The
  // override layer is untouched.
  bool mergeJson(const web::json::value& json, bool merge);

  // Reads a settings file (Algorithms of the store: without `merge` the store is emptied first).
  // Anything but Loaded is logged with the reason and takes nothing from the file; a file that
  // exists but is not a JSON object (Unreadable, Malformed, NotAnObject) is remembered, and
  // saveToFile refuses to replace it, so a hand-edit with a typo is never lost.
  [[nodiscard]] SettingsLoadResult loadFromFile(const std::filesystem::path& file, bool merge);

  // Writes the JSON store (compact UTF-8, no overrides) by replacing the file atomically: the old
  // file stays whole if anything fails. False (logged) when it cannot be written or when the file
  // is one that failed to load.
  [[nodiscard]] bool saveToFile(const std::filesystem::path& file) const;

  // Writes "WindowLeft", "WindowTop", "WindowRight", "WindowBottom" and "WindowState" as JSON
  // numbers, or removes the five keys for an empty pointer.
  void storeWindowPlacement(const std::shared_ptr<WindowPlacement>& placement);

private:
  struct Json;

  void set(std::string_view key, OverrideValue newValue, bool asOverride);
  // The JSON store's field of the key, or null.
  const web::json::value* jsonField(std::string_view key) const;
  bool isProtected(const std::filesystem::path& file) const;

  std::unique_ptr<Json> m_json;
  std::map<std::string, OverrideValue, std::less<>> m_overrides;
  // Files whose contents could not be taken; never overwritten by this manager.
  std::set<std::filesystem::path> m_protectedFiles;
};

extern template std::optional<std::int32_t> SettingsManager::getOverride<std::int32_t>(std::string_view) const;
extern template std::optional<bool> SettingsManager::getOverride<bool>(std::string_view) const;
extern template std::optional<std::u16string> SettingsManager::getOverride<std::u16string>(std::string_view) const;

}  // namespace pryden
