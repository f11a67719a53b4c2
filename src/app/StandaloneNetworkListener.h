#pragma once

// The standalone program's owner of its REST server: decides from the settings whether the program
// receives scenes at all and on which port, builds the route table, starts the listener, publishes
// whether it listens ("IsNetworkListening", read by the user interface) and reopens it on another
// port when the user asks. Main thread only; requests are served on the listener's threads.

#include <cstdint>
#include <memory>
#include <string>

#include "rest/RestListenerOptions.h"
#include "rest/SnapshotCommand.h"

namespace pryden::shared {
class ApplicationRepositoryGate;
class PrydenApi;
class PrydenRestListener;
class RestRouter;
}  // namespace pryden::shared

namespace pryden {

struct EngineSettings;
class ImageResourceManager;

// What the route table is built with besides the facade.
struct NetworkRouteOptions {
  // The four debug routes exist only while the debug user interface is enabled.
  bool isDebugUiEnabled = false;
  shared::SnapshotOptions snapshot;
  // The program's image manager when null.
  ImageResourceManager* images = nullptr;
  // The gate every endpoint reaches the facade's repository through; null: one made for the table.
  std::shared_ptr<shared::ApplicationRepositoryGate> gate;
  // The endpoints read JSON bodies up to this (the listener's own cap).
  std::uint64_t maxJsonBodyBytes = shared::RestListenerOptions{}.maxJsonBodyBytes;
};

class StandaloneNetworkListener {
public:
  static constexpr std::int32_t defaultPort = 61056;
  // Application settings: whether a listener is made at all; the listening state, written only.
  static constexpr const char* isNetworkReceiverKey = "IsNetworkReceiver";
  static constexpr const char* isNetworkListeningKey = "IsNetworkListening";
  // User settings (the "-port" option sets the override layer, which wins).
  static constexpr const char* listeningPortKey = "NetworkListeningPort";
  // Application settings: how long a snapshot may wait for its render, in milliseconds.
  static constexpr const char* snapshotWaitKey = "SnapshotMaxWaitMilliseconds";
  // Application settings: the limits of the REST interface (each a positive integer up to a bound
  // of its own; any other value is refused with a warning naming the setting, and the default
  // used). Sizes and rates in the unit their name gives.
  static constexpr const char* maxJsonBodyKey = "RestMaxJsonBodyMiB";
  static constexpr const char* maxUploadKey = "RestMaxUploadMiB";
  static constexpr const char* maxOpenUploadsKey = "RestMaxOpenUploadsMiB";
  static constexpr const char* uploadIdleKey = "RestUploadIdleMinutes";
  static constexpr const char* maxHeaderKey = "RestMaxHeaderKiB";
  static constexpr const char* maxHeaderFieldsKey = "RestMaxHeaderFields";
  static constexpr const char* headerTimeoutKey = "RestHeaderTimeoutMilliseconds";
  static constexpr const char* bodyTimeoutKey = "RestBodyTimeoutMilliseconds";
  static constexpr const char* minBodyRateKey = "RestMinBodyBytesPerSecond";
  static constexpr const char* bodyRateWindowKey = "RestBodyRateWindowMilliseconds";
  static constexpr const char* idleTimeoutKey = "RestIdleTimeoutMilliseconds";
  static constexpr const char* sendTimeoutKey = "RestSendTimeoutMilliseconds";
  static constexpr const char* maxConnectionsKey = "RestMaxConnections";

  // The settings are not owned and must outlive this object; null: nothing is ever started and
  // the port is the default.
  explicit StandaloneNetworkListener(EngineSettings* settings);
  // Tears the listener down, then destroys it with its router and endpoints.
  ~StandaloneNetworkListener();
  StandaloneNetworkListener(const StandaloneNetworkListener&) = delete;
  StandaloneNetworkListener& operator=(const StandaloneNetworkListener&) = delete;

  // With "IsNetworkReceiver" set, builds and starts a listener (replacing one held before). True
  // when a listener object exists afterwards, whether or not it listens. The facade is not owned
  // and must outlive listening (tearDown before it goes). The gate is kept for the route tables
  // built from now on; null: each table makes its own.
  [[nodiscard]] bool start(shared::PrydenApi* api, std::shared_ptr<shared::ApplicationRepositoryGate> gate = nullptr);
  // Builds the route table and the listener and starts it; logs "Kalvo is listening on port <p>"
  // or the warning "Kalvo failed to listen on port <p>", and returns the listener in both cases.
  std::unique_ptr<shared::PrydenRestListener> startHttpListener(shared::PrydenApi* api);
  // Stops listening; the listener object stays. False without a listener.
  bool tearDown();
  // The user's port change: stores the port and reopens the listener on the port now in force (a
  // "-port" override wins). False without a listener (nothing stored) and for a port outside 1 to
  // 65535 (refused with a warning, nothing changed).
  bool restartListener(std::int32_t port);

  // "NetworkListeningPort" (override first), 61056 when absent or outside 1 to 65535.
  std::int32_t getListeningPort() const;
  // "http://localhost:<port>/pryden/v1/" with the port in force now.
  std::string buildBaseUri() const;
  // Writes "IsNetworkListening" into the application settings and the settings registry's store.
  void setNetworkListening(bool isListening);
  // Stores the port in the user settings (not the override layer).
  void updatePortSettings(std::int32_t port);

  // The 21 routes, and the 4 debug routes when enabled, in the program's fixed order; every
  // route has its own endpoint object. Endpoints other than the debug one get the facade.
  static std::unique_ptr<shared::RestRouter> buildRouteTable(shared::PrydenApi* api,
                                                             const NetworkRouteOptions& options);
  // The options the program runs with: the registry's "EnableDebugUi", the snapshot wait bound and
  // the JSON body cap.
  NetworkRouteOptions routeOptions() const;
  // The listener's limits from the application settings (the defaults without settings).
  shared::RestListenerOptions listenerOptions() const;

  // Null before start.
  shared::PrydenRestListener* getListener() const { return m_listener.get(); }

private:
  EngineSettings* m_settings;
  std::unique_ptr<shared::PrydenRestListener> m_listener;
  std::shared_ptr<shared::ApplicationRepositoryGate> m_gate;
};

}  // namespace pryden
