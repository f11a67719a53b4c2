#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analytics/AnalyticsOptions.h"
#include "analytics/IAnalyticsTransport.h"

namespace kalvo::analytics::test {

// The service behind FakeTransport. Requests wait until the test answers them (on the test's
// thread), each with the next scripted result of its kind (success when none is left).
class FakeService {
public:
  struct Call {
    bool isLogin = false;
    std::string customId;  // logins
    EventContents event;   // writes
    TransportCallback done;
  };

  // Scripted answers, used in order.
  void failNextLogin(TransportError error);
  void failNextWrite(TransportError error);

  // Answers the oldest waiting request; false when none waits.
  bool answerNext();
  // Answers until nothing waits, including requests the answers start.
  void answerAll();

  // "login <id>" and "write <event name>", in the order the requests were made.
  std::vector<std::string> requests() const;
  std::vector<EventContents> writtenEvents() const;
  std::size_t waiting() const;
  int transportsMade() const;
  bool isShutDown() const;
  std::optional<TransportSetup> lastSetup() const;

  TransportFactory factory();

private:
  friend class FakeTransport;
  void add(Call call);
  void shutdown();

  mutable std::mutex m_mutex;
  std::deque<Call> m_waiting;
  std::deque<TransportError> m_loginFailures;
  std::deque<TransportError> m_writeFailures;
  std::vector<std::string> m_requests;
  std::vector<EventContents> m_written;
  int m_transports = 0;
  bool m_shutDown = false;
  std::optional<TransportSetup> m_setup;
};

class FakeTransport final : public IAnalyticsTransport {
public:
  // The service outlives every client a test makes.
  explicit FakeTransport(FakeService& service) : m_service(&service) {}
  ~FakeTransport() override { shutdown(); }
  void loginWithCustomId(const std::string& customId, TransportCallback done) override;
  void writeTelemetryEvent(const EventContents& event, TransportCallback done) override;
  void shutdown() override { m_service->shutdown(); }

private:
  FakeService* m_service;
};

}  // namespace kalvo::analytics::test
