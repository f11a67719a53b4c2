#pragma once

// The standalone program's owner of its REST server: whether it receives scenes at all
// ("IsNetworkReceiver"), on which port ("NetworkListeningPort"), the routes it serves, and
// whether it listens right now ("IsNetworkListening", for the user interface). Main thread.

#include <cstdint>
#include <memory>
#include <string>

namespace pryden::shared {
class PrydenApi;
class PrydenRestListener;
}  // namespace pryden::shared

namespace pryden {

struct EngineSettings;

// What the application object needs of its network listener.
class IAppNetworkListener {
public:
  virtual ~IAppNetworkListener() = default;
  // Creates and starts the listener when receiving is enabled; true when a listener exists
  // afterwards, listening or not. The facade is not owned and must outlive listening.
  virtual bool start(shared::PrydenApi* api) = 0;
  // Stops listening (the listener object stays); false without listener.
  virtual bool tearDown() = 0;
  // Stores the port and listens on it; false when there is no listener or it could not listen.
  virtual bool restartListener(std::int32_t port) = 0;
  virtual std::int32_t getListeningPort() const = 0;
  // "http://localhost:<port>/pryden/v1/".
  virtual std::string buildBaseUri() const = 0;
};

// The listener over the REST library's endpoints: status, scenes and their records, uploads, and
// the debug routes while the debug user interface is enabled.
// TODO: the full route table (images, manifests, snapshots) replaces this route set once its
// listener class exists; the application only sees IAppNetworkListener.
class AppNetworkListener final : public IAppNetworkListener {
public:
  static constexpr const char* receiverKey = "IsNetworkReceiver";
  static constexpr const char* listeningKey = "IsNetworkListening";

  // The settings are not owned and must outlive the listener.
  explicit AppNetworkListener(EngineSettings* settings);
  ~AppNetworkListener() override;
  AppNetworkListener(const AppNetworkListener&) = delete;
  AppNetworkListener& operator=(const AppNetworkListener&) = delete;

  bool start(shared::PrydenApi* api) override;
  bool tearDown() override;
  bool restartListener(std::int32_t port) override;
  std::int32_t getListeningPort() const override;
  std::string buildBaseUri() const override;

  // Publishes "IsNetworkListening" in the application settings and the registry's key store.
  void setNetworkListening(bool isListening);
  // Stores the port as a user setting.
  void updatePortSettings(std::int32_t port);

private:
  std::unique_ptr<shared::PrydenRestListener> startHttpListener(shared::PrydenApi* api);

  EngineSettings* m_settings;
  std::unique_ptr<shared::PrydenRestListener> m_listener;
};

}  // namespace pryden
