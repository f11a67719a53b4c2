/*
 * Fetches a JSON catalogue of released versions, keeps its usable entries and answers whether one
 * is newer than the installed version. retrieveUpdateInformation chains the download and the
 * parsing, which appends to m_entries; getLatestUpdate and isNewerVersionAvailable only read that
 * list, so they find nothing before a successful retrieval. Failures are logged and come back as a
 * null value or false, and a malformed entry is dropped without losing the others. isCheckDue
 * stands apart and decides from two times whether a check should run.
 */
#include "engine/UpdateChecker.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <tuple>

#include <cpprest/http_client.h>

#include "base/data/Text.h"
#include "logging/Log.h"

namespace pryden::shared {

using web::json::value;

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool isLoopbackHost(const std::string& host) { return host == "localhost" || host.rfind("127.", 0) == 0; }

// Why the address may not be asked, or empty when it may.
std::string refusalOf(const std::string& address, const UpdateCheckerOptions& options) {
  // Validated first, because constructing a web::uri from malformed text throws.
  if (address.empty() || !web::uri::validate(address)) {
    return "not a valid address";
  }
  const web::uri uri(address);
  // Schemes and host names ignore case, so both are lowered before they are compared: "HTTPS"
  // passes like "https".
  const std::string scheme = lowered(uri.scheme());
  if (uri.host().empty()) {
    return "no host";
  }
  if (scheme == "https") {
    return {};
  }
  if (scheme == "http" && options.allowPlainHttpToLoopbackForTests && isLoopbackHost(lowered(uri.host()))) {
    return {};
  }
  return "only https is accepted";
}

// Changes out only on success. The field must be a whole number that fits 32 bits: 1.5 fails the
// is_int64 test, and 3000000000 passes it but exceeds the limit of 2147483647.
bool readInt(const value& object, const char* key, std::int32_t& out) {
  if (!object.has_field(key)) {
    return false;
  }
  const value& field = object.at(key);
  if (!field.is_number() || !field.as_number().is_int64()) {
    return false;
  }
  const std::int64_t number = field.as_number().to_int64();
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  out = static_cast<std::int32_t>(number);
  return true;
}

// Absent: true, unchanged. Present: true only when it is text.
bool readOptionalText(const value& object, const char* key, std::string& out) {
  if (!object.has_field(key)) {
    return true;
  }
  const value& field = object.at(key);
  if (!field.is_string()) {
    return false;
  }
  out = field.as_string();
  return true;
}

// Numbers and suffix are required, the other fields optional. A missing required field or a field
// of the wrong type rejects the whole element, so no half-filled entry reaches the list.
std::optional<UpdateEntry> readEntry(const value& element, const std::string& application) {
  if (!element.is_object() || !element.has_field("version") || !element.at("version").is_object()) {
    return std::nullopt;
  }
  const value& version = element.at("version");
  UpdateEntry entry;
  entry.version.application = application;
  if (!readInt(version, "major", entry.version.major) || !readInt(version, "minor", entry.version.minor) ||
      !readInt(version, "patch", entry.version.patch) || !version.has_field("suffix") ||
      !version.at("suffix").is_string()) {
    return std::nullopt;
  }
  entry.version.suffix = version.at("suffix").as_string();
  // Stays in force when the catalogue names no channel. A name that is present but unknown rejects
  // the entry instead of falling back to this one.
  std::string channel = "Stable";
  if (!readOptionalText(version, "build", entry.version.build) || !readOptionalText(version, "url", entry.url) ||
      !readOptionalText(version, "timestamp", entry.timestamp) ||
      !readOptionalText(version, "message", entry.message) || !readOptionalText(version, "channel", channel)) {
    return std::nullopt;
  }
  const auto known = UpdateChecker::channelFromName(channel);
  if (!known) {
    return std::nullopt;
  }
  entry.version.releaseChannel = static_cast<std::int32_t>(*known);
  // Checked with default options and not the checker's own, so a loopback permission given to the
  // checker does not extend to download addresses. A refused address is only blanked; the entry
  // itself still counts as a version.
  if (!entry.url.empty() && refusalOf(entry.url, {}).size() != 0) {
    // The updater offers this address for download: only a certificate-checked one.
    LOG(WARNING) << "[UpdateChecker] Download address of " << entry.version.toString()
                 << " is not an https address and is ignored: " << entry.url;
    entry.url.clear();
  }
  // Tells an entry that was read from the empty one getLatestUpdate returns when nothing matches.
  entry.valid = true;
  return entry;
}

}  // namespace

UpdateChecker::UpdateChecker(UpdateCheckerOptions options) : m_options(options) {}

bool UpdateChecker::isCheckDue(const std::tm& lastCheck, const std::tm& now, std::int32_t interval) {
  // Answered before the dates are looked at, so an unusable last date does not matter for this
  // setting.
  if (interval == static_cast<std::int32_t>(UpdateInterval::EveryStart)) {
    return true;
  }
  // mktime normalises the structure it is given, so it works on copies; both times are read as
  // local time.
  std::tm last = lastCheck;
  std::tm current = now;
  const std::time_t lastSeconds = std::mktime(&last);
  const std::time_t nowSeconds = std::mktime(&current);
  // mktime gives -1 for a time it cannot represent. That, or a last check lying in the future
  // after the clock was set back, means not due.
  if (lastSeconds == static_cast<std::time_t>(-1) || nowSeconds == static_cast<std::time_t>(-1) ||
      nowSeconds < lastSeconds) {
    return false;
  }
  // Whole hours, rounded down: 23 hours 59 minutes are 86340 seconds, which gives 23, so a daily
  // check is not due yet.
  const auto hours = static_cast<std::int64_t>(nowSeconds - lastSeconds) / 3600;
  switch (static_cast<UpdateInterval>(interval)) {
    case UpdateInterval::Daily:
      return hours >= 24;
    case UpdateInterval::Weekly:
      return hours >= 168;
    // A month counts as 30 days of 24 hours, whatever the calendar says.
    case UpdateInterval::Monthly:
      return hours >= 720;
    // Any other interval value, including one outside the enumeration, never makes a check due.
    default:
      return false;
  }
}

// The comparison is exact and minds the case: "stable" gives no channel.
std::optional<UpdateChannel> UpdateChecker::channelFromName(const std::string& name) {
  static const std::pair<const char*, UpdateChannel> names[] = {
      {"Alpha", UpdateChannel::Alpha},     {"Beta", UpdateChannel::Beta},     {"Insider", UpdateChannel::Insider},
      {"Preview", UpdateChannel::Preview}, {"Stable", UpdateChannel::Stable},
  };
  for (const auto& [text, channel] : names) {
    if (name == text) {
      return channel;
    }
  }
  return std::nullopt;
}

// A refused address, a status other than OK and an exception all end in a JSON null, which
// parseJsonUpdateInfo turns into false. Callers therefore need no exception handling for network
// errors.
value UpdateChecker::fetchUpdatesFromServer(const std::u16string& baseUrl, const std::u16string& path) const {
  const std::string base = quillo::data::wstringToString(baseUrl);
  const std::string refusal = refusalOf(base, m_options);
  if (!refusal.empty()) {
    LOG(WARNING) << "[UpdateChecker] Unable to retrieve server for update check. Refused address \"" << base
                 << "\": " << refusal;
    return value::null();
  }
  try {
    const web::uri baseUri(base);
    web::http::client::http_client_config config;
    config.set_validate_certificates(true);
    config.set_timeout(m_options.timeout);
    web::http::client::http_client client(baseUri, config);

    web::http::http_request request(web::http::methods::GET);
    request.headers().add("Accept", "application/json");
    request.headers().add("Accept-Encoding", "gzip, deflate");
    request.headers().add("Cache-Control", "no-cache");
    request.headers().add("Pragma", "no-cache");
    request.headers().add("Host", baseUri.host());
    request.set_request_uri(web::uri(quillo::data::wstringToString(path)));

    // get() blocks the calling thread until the response arrives or the request fails; a failure
    // is thrown here and ends in the catch below.
    const web::http::http_response response = client.request(request).get();
    if (response.status_code() != web::http::status_codes::OK) {
      LOG(WARNING) << "[UpdateChecker] JSON installedVersion file could not be retrieved from server. Status "
                   << response.status_code() << " from " << base;
      return value::null();
    }
    // The argument true makes the library parse the body whatever content type the server
    // declares. A body that is not JSON throws into the same catch.
    return response.extract_json(true).get();
  } catch (const std::exception& error) {
    LOG(WARNING) << "[UpdateChecker] Unable to retrieve server for update check. " << base << ": " << error.what();
  }
  return value::null();
}

// The result says whether the catalogue could be read, not whether it held a usable entry: an
// object without a "versions" array gives true. Entries are added to those already held, so
// several catalogues can be read one after another.
bool UpdateChecker::parseJsonUpdateInfo(const value& catalogue, const std::string& application,
                                        const std::u16string& catalogueUrl) {
  if (catalogue.is_null()) {
    LOG(WARNING) << "[UpdateChecker] Update information was empty.";
    return false;
  }
  if (!catalogue.is_object()) {
    LOG(WARNING) << "[UpdateChecker] Update information is not a catalogue object: "
                 << quillo::data::wstringToString(catalogueUrl);
    return false;
  }
  if (!catalogue.has_field("versions") || !catalogue.at("versions").is_array()) {
    return true;
  }
  for (const value& element : catalogue.at("versions").as_array()) {
    if (auto entry = readEntry(element, application)) {
      entry->catalogueUrl = catalogueUrl;
      m_entries.push_back(std::move(*entry));
    }
  }
  return true;
}

// The joined address is only stored with the entries as their origin; the request takes base and
// path separately.
bool UpdateChecker::retrieveUpdateInformation(const std::u16string& baseUrl, const std::u16string& path,
                                              const std::string& application) {
  return parseJsonUpdateInfo(fetchUpdatesFromServer(baseUrl, path), application, baseUrl + path);
}

UpdateEntry UpdateChecker::getLatestUpdate(const VersionInformation& installed) const {
  const UpdateEntry* latest = nullptr;
  // Compares major, then minor, then patch, as numbers: 1.10.0 ranks above 1.9.9. Suffix and build
  // take no part. The tuple holds references, which stay valid because the versions are passed by
  // reference.
  const auto key = [](const VersionInformation& v) { return std::tie(v.major, v.minor, v.patch); };
  for (const UpdateEntry& entry : m_entries) {
    // Never across channels: a pre-release is offered only to installations of its channel.
    if (entry.version.releaseChannel != installed.releaseChannel) {
      continue;
    }
    // The strict comparison keeps the first of several entries with equal numbers.
    if (latest == nullptr || key(entry.version) > key(latest->version)) {
      latest = &entry;
    }
  }
  return latest != nullptr ? *latest : UpdateEntry{};
}

// The channel rule comes from getLatestUpdate. Equal numbers are not newer: with 1.4.2 installed,
// a catalogue entry 1.4.2 gives false even if its suffix differs.
bool UpdateChecker::isNewerVersionAvailable(const VersionInformation& installed) const {
  const UpdateEntry latest = getLatestUpdate(installed);
  return latest.valid && std::tie(latest.version.major, latest.version.minor, latest.version.patch) >
                             std::tie(installed.major, installed.minor, installed.patch);
}

}  // namespace pryden::shared
