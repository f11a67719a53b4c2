#pragma once

#include <string_view>

#include "platform/NamedLock.h"

namespace quillo::platform {

// Answers NamedLock::probe; tests install a scripted one.
class INamedLockProbe {
public:
  virtual ~INamedLockProbe() = default;

  virtual LockProbe probe(std::string_view name) = 0;
};

}  // namespace quillo::platform
