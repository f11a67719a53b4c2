#pragma once

#include <stdexcept>
#include <string>

namespace pryden::shared {

// Malformed client input found deep inside an endpoint (an unparsable UUID, for example). The
// listener answers it 400 with the reason; it never stands for a fault of the server.
class RestRequestError : public std::runtime_error {
public:
  explicit RestRequestError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace pryden::shared
