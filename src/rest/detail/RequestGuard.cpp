/*
 * Judges from header text alone whether a request is addressed to this listener and comes from its
 * own pages. The origin check strips the scheme and passes the rest to the host check, which
 * splits off the port and compares the name with three fixed spellings. Each check lowercases its
 * input first, so letter case does not matter.
 */
#include "rest/detail/RequestGuard.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "rest/detail/DecimalText.h"

namespace pryden::shared::detail {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool isLoopbackHost(std::string_view host, std::uint16_t port) {
  const std::string text = lower(host);
  std::string_view name = text;
  std::uint64_t hostPort = 80;
  // The port follows the last colon outside an IPv6 literal's brackets.
  const auto colon = name.rfind(':');
  const auto bracket = name.rfind(']');
  // In "[::1]" the last colon lies inside the brackets, so nothing is split off and port 80
  // stands; "[::1]:8080" yields 8080.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    const auto parsed = parseDecimal(name.substr(colon + 1));
    if (!parsed) {
      return false;
    }
    hostPort = *parsed;
    name = name.substr(0, colon);
  }
  if (hostPort != port) {
    return false;
  }
  return name == "localhost" || name == "127.0.0.1" || name == "[::1]";
}

bool isLoopbackOrigin(std::string_view origin, std::uint16_t port) {
  const std::string text = lower(origin);
  constexpr std::string_view scheme = "http://";
  if (text.size() <= scheme.size() || text.compare(0, scheme.size(), scheme) != 0) {
    return false;
  }
  const std::string_view rest = std::string_view(text).substr(scheme.size());
  // An origin is scheme, host and port only: no path, user or query.
  if (rest.find_first_of("/?#@") != std::string_view::npos) {
    return false;
  }
  return isLoopbackHost(rest, port);
}

bool isAllowedFetchSite(std::string_view value) {
  const std::string text = lower(value);
  return text == "same-origin" || text == "none";
}

}  // namespace pryden::shared::detail
