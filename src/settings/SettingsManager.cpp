/*
 * Keeps settings in two layers, a JSON object and typed overrides, and answers a read from the
 * override first, then the JSON field, then the caller's default. Writes go through set(), which
 * picks the layer and converts the value when it goes to the JSON. loadFromFile() parses a file
 * and hands it to mergeJson(); a path whose contents could not be taken goes into
 * m_protectedFiles, which saveToFile() consults before it writes. That guard works only within one
 * manager and its copies, and only if the load comes before the save.
 */
#include "settings/SettingsManager.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <cpprest/json.h>

#include "base/data/Text.h"
#include "settings/WindowPlacement.h"
#include "logging/Log.h"
#include "platform/AtomicFile.h"

namespace pryden {

using quillo::data::stringToWString;
using quillo::data::wstringToString;
using web::json::value;

// Wraps the cpprest value so that the header can do with a forward declaration. A new store is
// JSON null until something is set or loaded.
struct SettingsManager::Json {
  value store;
};

namespace {

constexpr std::size_t maxLoggedValueLength = 80;

// Serialises a field for a log line and cuts it, so that a large nested object does not flood the
// log: 200 bytes become the first 80 plus "...", 83 in all.
std::string loggedValue(const value& field) {
  std::string text = field.serialize();
  if (text.size() > maxLoggedValueLength) {
    text.resize(maxLoggedValueLength);
    text += "...";
  }
  return text;
}

void logWrongType(std::string_view key, const value& field, const char* expected, const std::string& fallback) {
  LOG(WARNING) << "[Settings] \"" << key << "\" is not " << expected << " (" << loggedValue(field)
               << "); using the default " << fallback;
}

// Gives a path one spelling so that lookups in the protected set match: with /app as working
// directory, "cfg/../a.json" and "a.json" both become "/app/a.json". lexically_normal() works on
// the text alone and resolves no symbolic links. If absolute() fails, the path is normalised as
// given.
std::filesystem::path normalised(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return (error ? file : absolute).lexically_normal();
}

// An empty text counts as blank too, since the search finds no character in it.
bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

template <typename T>
constexpr const char* kindName() {
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return "an integer";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "a bool";
  } else {
    return "a text";
  }
}

}  // namespace

// The switch has no default branch, so a compiler can warn when a new enumerator is not handled;
// the last return serves values outside the enumeration.
std::string_view toString(SettingsLoadResult result) {
  switch (result) {
    case SettingsLoadResult::Loaded:
      return "loaded";
    case SettingsLoadResult::Missing:
      return "missing";
    case SettingsLoadResult::Unreadable:
      return "unreadable";
    case SettingsLoadResult::Empty:
      return "empty";
    case SettingsLoadResult::Malformed:
      return "not JSON";
    case SettingsLoadResult::NotAnObject:
      return "not a JSON object";
  }
  return "unknown";
}

SettingsManager::SettingsManager() : m_json(std::make_unique<Json>()) {}
// Defined here because unique_ptr needs the complete Json type to delete it.
SettingsManager::~SettingsManager() = default;

// Clones the Json object instead of sharing it, so a later write to one manager does not show in
// the other. The protected paths come along, so the copy refuses to overwrite the same files.
SettingsManager::SettingsManager(const SettingsManager& other)
    : m_json(std::make_unique<Json>(*other.m_json)),
      m_overrides(other.m_overrides),
      m_protectedFiles(other.m_protectedFiles) {}

SettingsManager& SettingsManager::operator=(const SettingsManager& other) {
  if (this != &other) {
    *m_json = *other.m_json;
    m_overrides = other.m_overrides;
    m_protectedFiles = other.m_protectedFiles;
  }
  return *this;
}

// Delegates to the default constructor first, so the swap leaves `other` with an empty Json of its
// own. The other methods dereference m_json without a test and rely on it being non-null, even
// after a move.
SettingsManager::SettingsManager(SettingsManager&& other) noexcept : SettingsManager() {
  std::swap(m_json, other.m_json);
  m_overrides.swap(other.m_overrides);
  m_protectedFiles.swap(other.m_protectedFiles);
}

// Swapping hands this manager's former contents to `other` and keeps m_json non-null on both
// sides.
SettingsManager& SettingsManager::operator=(SettingsManager&& other) noexcept {
  if (this != &other) {
    std::swap(m_json, other.m_json);
    m_overrides.swap(other.m_overrides);
    m_protectedFiles.swap(other.m_protectedFiles);
  }
  return *this;
}

template <typename T>
std::optional<T> SettingsManager::getOverride(std::string_view key) const {
  const auto it = m_overrides.find(key);
  if (it == m_overrides.end()) {
    return std::nullopt;
  }
  // Nothing is converted between kinds: after setInt() as an override, getBool() for that key gets
  // nothing here and goes on to the JSON field.
  if (const T* held = std::get_if<T>(&it->second)) {
    return *held;
  }
  LOG(WARNING) << "Invalid variant-access in Settings-Manager for key: " << key;
  return std::nullopt;
}

// The template's body is visible only in this file, so other files link against these three
// instantiations; the header declares the same three as extern.
template std::optional<std::int32_t> SettingsManager::getOverride<std::int32_t>(std::string_view) const;
template std::optional<bool> SettingsManager::getOverride<bool>(std::string_view) const;
template std::optional<std::u16string> SettingsManager::getOverride<std::u16string>(std::string_view) const;

// The pointer refers into the store and is good only until the store next changes, so the getters
// use it at once. The object test is needed because the store starts as null and mergeJson()
// without `merge` accepts a value of any kind.
const value* SettingsManager::jsonField(std::string_view key) const {
  const value& store = m_json->store;
  const std::string name(key);
  if (!store.is_object() || !store.has_field(name)) {
    return nullptr;
  }
  return &store.at(name);
}

bool SettingsManager::getBool(std::string_view key, bool defaultValue) const {
  if (const auto held = getOverride<bool>(key)) {
    return *held;
  }
  const value* field = jsonField(key);
  if (field == nullptr) {
    return defaultValue;
  }
  // No conversion is tried: the number 1 and the text "true" both count as the wrong type.
  if (!field->is_boolean()) {
    logWrongType(key, *field, "a bool", defaultValue ? "true" : "false");
    return defaultValue;
  }
  return field->as_bool();
}

namespace {

// A JSON number that is a whole number from `lowest` to `highest` (800.0 is one as well; 800.5 or
// a value past the range are not), or nothing.
std::optional<std::int64_t> wholeNumber(const value& field, std::int64_t lowest, std::int64_t highest) {
  if (!field.is_number()) {
    return std::nullopt;
  }
  const auto& number = field.as_number();
  // Integers are compared as 64-bit values, because a detour through double would lose digits
  // above 2^53. With getInt()'s limits, 3000000000 lies past 2147483647 and gives nothing.
  if (number.is_int64()) {
    const std::int64_t whole = number.to_int64();
    return whole >= lowest && whole <= highest ? std::optional(whole) : std::nullopt;
  }
  // Beyond 2^53 a double is no exact whole number any more.
  const double real = field.as_double();
  // The 2^53 limit also keeps the cast below in range. The comparison with `highest` alone would
  // not, because INT64_MAX rounds up to 2^63 when converted to double.
  if (std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9007199254740992.0 &&
      real >= static_cast<double>(lowest) && real <= static_cast<double>(highest)) {
    return static_cast<std::int64_t>(real);
  }
  return std::nullopt;
}

}  // namespace

std::int32_t SettingsManager::getInt(std::string_view key, std::int32_t defaultValue) const {
  if (const auto held = getOverride<std::int32_t>(key)) {
    return *held;
  }
  const value* field = jsonField(key);
  if (field == nullptr) {
    return defaultValue;
  }
  // The range is tested before the cast, so a number too large for 32 bits gives the default, not
  // a truncated value.
  if (const auto whole = wholeNumber(*field, INT32_MIN, INT32_MAX)) {
    return static_cast<std::int32_t>(*whole);
  }
  logWrongType(key, *field, "a 32-bit integer", std::to_string(defaultValue));
  return defaultValue;
}

std::int64_t SettingsManager::getInt64(std::string_view key, std::int64_t defaultValue) const {
  // OverrideValue has no 64-bit alternative, so the override is read as 32 bits and widened.
  if (const auto held = getOverride<std::int32_t>(key)) {
    return *held;
  }
  const value* field = jsonField(key);
  if (field == nullptr) {
    return defaultValue;
  }
  if (const auto whole = wholeNumber(*field, INT64_MIN, INT64_MAX)) {
    return *whole;
  }
  logWrongType(key, *field, "a 64-bit integer", std::to_string(defaultValue));
  return defaultValue;
}

std::string SettingsManager::getString(std::string_view key, std::string_view defaultValue) const {
  if (const auto held = getOverride<std::u16string>(key)) {
    // An override set from UTF-16 text is stored unchecked, so an unpaired surrogate first shows
    // up in this conversion. The default is then returned without a look at the JSON field.
    try {
      return wstringToString(*held);
    } catch (const std::range_error&) {
      LOG(WARNING) << "[Settings] override of \"" << key << "\" is not valid UTF-16; using the default";
      return std::string(defaultValue);
    }
  }
  const value* field = jsonField(key);
  if (field == nullptr) {
    return std::string(defaultValue);
  }
  if (!field->is_string()) {
    logWrongType(key, *field, "a text", "\"" + std::string(defaultValue) + "\"");
    return std::string(defaultValue);
  }
  return field->as_string();
}

// The setters all end here. For the JSON layer the new field is built completely before the store
// is touched, so a text that fails to convert leaves the store exactly as it was, even if it was
// still null.
void SettingsManager::set(std::string_view key, OverrideValue newValue, bool asOverride) {
  if (key.empty()) {
    return;
  }
  if (asOverride) {
    m_overrides.insert_or_assign(std::string(key), std::move(newValue));
    return;
  }
  value field;
  if (const bool* flag = std::get_if<bool>(&newValue)) {
    field = value::boolean(*flag);
  } else if (const std::int32_t* number = std::get_if<std::int32_t>(&newValue)) {
    field = value::number(*number);
  } else {
    try {
      field = value::string(wstringToString(std::get<std::u16string>(newValue)));
    } catch (const std::range_error&) {
      LOG(WARNING) << "[Settings] cannot set \"" << key << "\": the text is not valid UTF-16";
      return;
    }
  }
  value& store = m_json->store;
  // The first write turns a new manager's null store into an object. A store of any other kind is
  // left alone by the test that follows.
  if (store.is_null()) {
    store = value::object();
  }
  if (!store.is_object()) {
    LOG(WARNING) << "[Settings] cannot set \"" << key << "\": the settings are not a JSON object";
    return;
  }
  store[std::string(key)] = std::move(field);
}

void SettingsManager::setBool(std::string_view key, bool newValue, bool asOverride) {
  set(key, newValue, asOverride);
}

void SettingsManager::setInt(std::string_view key, std::int32_t newValue, bool asOverride) {
  set(key, newValue, asOverride);
}

void SettingsManager::setString(std::string_view key, std::string_view newValue, bool asOverride) {
  // Tested before the conversion, so an empty key is ignored silently even when the text is
  // malformed.
  if (key.empty()) {
    return;
  }
  try {
    set(key, stringToWString(newValue), asOverride);
  } catch (const std::range_error&) {
    LOG(WARNING) << "[Settings] cannot set \"" << key << "\": the text is not valid UTF-8";
  }
}

// Takes UTF-16 without checking it: an override keeps the text as given, while set() converts it
// to UTF-8 for the JSON layer and rejects it if that fails.
void SettingsManager::setString(std::string_view key, std::u16string_view newValue, bool asOverride) {
  set(key, std::u16string(newValue), asOverride);
}

// Both layers have to be cleared: if the override stayed, the getters would go on returning it,
// and if the field stayed, it would come to light once the override was gone.
void SettingsManager::remove(std::string_view key) {
  if (const auto it = m_overrides.find(key); it != m_overrides.end()) {
    m_overrides.erase(it);
  }
  value& store = m_json->store;
  const std::string name(key);
  if (store.is_object() && store.has_field(name)) {
    store.erase(name);
  }
}

bool SettingsManager::hasOverride(std::string_view key) const {
  return m_overrides.find(key) != m_overrides.end();
}

bool SettingsManager::hasJsonField(std::string_view key) const {
  return jsonField(key) != nullptr;
}

value SettingsManager::toJson() const {
  return m_json->store;
}

// The override layer and the protected paths start out empty in the copy.
SettingsManager SettingsManager::withoutOverrides() const {
  SettingsManager copy;
  copy.m_json->store = m_json->store;
  return copy;
}

std::string SettingsManager::toJsonText() const {
  return m_json->store.serialize();
}

// Without `merge`, `json` may be of any kind, null included, and the result is true.
bool SettingsManager::mergeJson(const value& json, bool merge) {
  if (!merge) {
    m_json->store = json;
    return true;
  }
  if (!json.is_object()) {
    return false;
  }
  value& store = m_json->store;
  // A store that is not an object cannot take fields, so it is replaced by an empty object first.
  if (!store.is_object()) {
    store = value::object();
  }
  // Merges top-level fields only, so a nested object is replaced whole: {"a":{"x":1}} merged into
  // {"a":{"y":2},"b":3} gives {"a":{"x":1},"b":3}.
  for (const auto& [key, field] : json.as_object()) {
    store[key] = field;
  }
  return true;
}

SettingsLoadResult SettingsManager::loadFromFile(const std::filesystem::path& file, bool merge) {
  // Happens before the file is looked at, so a failed load without `merge` leaves an empty store
  // and the getters fall back to overrides and defaults. With `merge`, a failed load keeps the
  // earlier fields.
  if (!merge) {
    m_json->store = value();
  }
  const std::filesystem::path key = normalised(file);
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (!std::filesystem::exists(status)) {
    // status() may set the error code even for a plain missing file, so that one code is excluded.
    // A missing file does not add its path to the protected set, which lets a later save create
    // it.
    if (error && error != std::errc::no_such_file_or_directory) {
      LOG(WARNING) << "[Settings] cannot read " << file.string() << ": " << error.message();
      m_protectedFiles.insert(key);
      return SettingsLoadResult::Unreadable;
    }
    LOG(INFO) << "[Settings] no settings file " << file.string() << "; using the defaults";
    return SettingsLoadResult::Missing;
  }
  std::ifstream in(file, std::ios::binary);
  // The type test catches folders, which a file stream can open without an error on some
  // platforms.
  if (!std::filesystem::is_regular_file(status) || !in) {
    LOG(WARNING) << "[Settings] cannot read " << file.string() << ": not a readable file";
    m_protectedFiles.insert(key);
    return SettingsLoadResult::Unreadable;
  }
  std::ostringstream text;
  text << in.rdbuf();  // sets failbit on `text` for an empty file, which is fine
  if (in.bad()) {
    LOG(WARNING) << "[Settings] cannot read " << file.string() << ": read error";
    m_protectedFiles.insert(key);
    return SettingsLoadResult::Unreadable;
  }
  const std::string contents = text.str();
  if (isBlank(contents)) {
    LOG(WARNING) << "[Settings] " << file.string() << " is empty; using the defaults";
    // Lifts the protection left by an earlier failed load, as blank contents are no loss when
    // saved over.
    m_protectedFiles.erase(key);
    return SettingsLoadResult::Empty;
  }
  // The overload with an error code reports bad syntax through parseError instead of throwing.
  std::error_code parseError;
  const value parsed = value::parse(contents, parseError);
  if (parseError) {
    LOG(WARNING) << "[Settings] " << file.string() << " is not JSON (" << parseError.message()
                 << "); nothing taken from it, and it is kept as it is";
    m_protectedFiles.insert(key);
    return SettingsLoadResult::Malformed;
  }
  // Valid JSON such as 5 or [1, 2] is stopped here, because mergeJson() without `merge` would take
  // it as the whole store.
  if (!parsed.is_object()) {
    LOG(WARNING) << "[Settings] " << file.string() << " does not hold a JSON object; nothing taken from it, and it "
                 << "is kept as it is";
    m_protectedFiles.insert(key);
    return SettingsLoadResult::NotAnObject;
  }
  (void)mergeJson(parsed, merge);
  // A file mended since an earlier failed load may be saved again from here on.
  m_protectedFiles.erase(key);
  return SettingsLoadResult::Loaded;
}

// Normalises the path as loadFromFile() does, so a relative and an absolute spelling of one file
// match while the working directory stays the same.
bool SettingsManager::isProtected(const std::filesystem::path& file) const {
  return m_protectedFiles.count(normalised(file)) != 0;
}

bool SettingsManager::saveToFile(const std::filesystem::path& file) const {
  if (isProtected(file)) {
    LOG(WARNING) << "[Settings] not saving " << file.string()
                 << ": it could not be loaded and is kept for the user to mend";
    return false;
  }
  // An empty store is saved as an empty object, which loads again; "null" would not.
  const std::string text = m_json->store.is_null() ? std::string("{}") : m_json->store.serialize();
  std::string error;
  if (!quillo::platform::writeFileAtomically(file, text, error)) {
    LOG(WARNING) << "[Settings] cannot save settings: " << error;
    return false;
  }
  return true;
}

void SettingsManager::storeWindowPlacement(const std::shared_ptr<WindowPlacement>& placement) {
  if (!placement) {
    // remove() clears overrides of these keys as well as the JSON fields.
    for (const char* key : {WindowPlacement::leftKey, WindowPlacement::topKey, WindowPlacement::rightKey, WindowPlacement::bottomKey,
                            WindowPlacement::stateKey}) {
      remove(key);
    }
    return;
  }
  // These calls write the JSON layer, so an existing override of one of the keys still wins when
  // it is read.
  setInt(WindowPlacement::leftKey, placement->left);
  setInt(WindowPlacement::topKey, placement->top);
  setInt(WindowPlacement::rightKey, placement->right);
  setInt(WindowPlacement::bottomKey, placement->bottom);
  setInt(WindowPlacement::stateKey, placement->showState);
}

}  // namespace pryden
