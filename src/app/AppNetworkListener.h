#pragma once

// What the application object needs of its network listener, and the program's one: the
// standalone network listener with its route table. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "app/StandaloneNetworkListener.h"

namespace pryden::shared {
class ApplicationRepositoryGate;
class PrydenApi;
}  // namespace pryden::shared

namespace pryden {

struct EngineSettings;

class IAppNetworkListener {
public:
  virtual ~IAppNetworkListener() = default;
  // Creates and starts the listener when receiving is enabled; true when a listener exists
  // afterwards, listening or not. The facade is not owned and must outlive listening. The REST
  // threads reach the facade's repository through the gate, which the program shares with its
  // user interface; null: the listener makes one of its own.
  virtual bool start(shared::PrydenApi* api, std::shared_ptr<shared::ApplicationRepositoryGate> gate) = 0;
  // Stops listening (the listener object stays); false without listener.
  virtual bool tearDown() = 0;
  // Stores the port and listens on it; false when there is no listener, the port is refused or
  // it could not listen.
  virtual bool restartListener(std::int32_t port) = 0;
  virtual std::int32_t getListeningPort() const = 0;
  // "http://localhost:<port>/pryden/v1/".
  virtual std::string buildBaseUri() const = 0;
};

// The standalone network listener behind the application's interface. Tearing down also
// publishes that the program no longer listens, so the interface never shows a closed port as open.
class AppNetworkListener final : public IAppNetworkListener {
public:
  // The settings are not owned and must outlive the listener.
  explicit AppNetworkListener(EngineSettings* settings) : m_listener(settings) {}

  bool start(shared::PrydenApi* api, std::shared_ptr<shared::ApplicationRepositoryGate> gate) override {
    return m_listener.start(api, std::move(gate));
  }
  bool tearDown() override;
  bool restartListener(std::int32_t port) override { return m_listener.restartListener(port); }
  std::int32_t getListeningPort() const override { return m_listener.getListeningPort(); }
  std::string buildBaseUri() const override { return m_listener.buildBaseUri(); }

  StandaloneNetworkListener& listener() { return m_listener; }

private:
  StandaloneNetworkListener m_listener;
};

}  // namespace pryden
