#pragma once

#include <cstdint>
#include <string_view>

// Peer checks of the REST interface. The listener binds only loopback addresses, which keeps out
// other machines; these keep out web pages: a page reaching the port through DNS rebinding still
// sends its own host name, and a page's requests carry its Origin or a cross-site fetch mark.
namespace pryden::shared::detail {

// "localhost", "127.0.0.1" or "[::1]" with the listener's port (the port may be left out only when
// it is 80, as clients do for the default port).
bool isLoopbackHost(std::string_view host, std::uint16_t port);
// "http://" and one of the loopback hosts above; "null" and every other origin are foreign.
bool isLoopbackOrigin(std::string_view origin, std::uint16_t port);
// Only a request the user typed ("none") or one from a page of this very interface ("same-origin").
bool isAllowedFetchSite(std::string_view value);

}  // namespace pryden::shared::detail
