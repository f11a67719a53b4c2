#pragma once

#include <string>

namespace quillo::platform {

// Hands an address to the user's browser; the real one is openUrlWithXdgOpen, tests install a
// recording fake.
class IUrlOpener {
public:
  virtual ~IUrlOpener() = default;

  // False when the address was refused or nothing could be started.
  virtual bool openUrl(const std::string& url) = 0;
};

}  // namespace quillo::platform
