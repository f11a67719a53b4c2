#pragma once

namespace pryden::shared {

// What the application sees of a network listener: it only starts and stops it.
class INetworkListener {
public:
  virtual ~INetworkListener() = default;
  // True when it listens afterwards.
  [[nodiscard]] virtual bool startListen() = 0;
  // True when it no longer listens afterwards.
  [[nodiscard]] virtual bool tearDown() = 0;
};

}  // namespace pryden::shared
