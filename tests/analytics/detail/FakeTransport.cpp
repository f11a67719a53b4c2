/*
 * Holds logins and writes back until the test answers them, so a test decides when and how each
 * request ends. A transport turns a call into a Call, add() logs and queues it, and answerNext()
 * takes the oldest, picks its result and runs its callback on the caller's thread. One mutex
 * guards the queue, the scripted failures and the logs.
 */
#include "detail/FakeTransport.h"

namespace kalvo::analytics::test {

void FakeService::failNextLogin(TransportError error) {
  std::lock_guard lock(m_mutex);
  m_loginFailures.push_back(std::move(error));
}

void FakeService::failNextWrite(TransportError error) {
  std::lock_guard lock(m_mutex);
  m_writeFailures.push_back(std::move(error));
}

bool FakeService::answerNext() {
  Call call;
  std::optional<TransportError> result;
  {
    std::lock_guard lock(m_mutex);
    if (m_waiting.empty()) {
      return false;
    }
    call = std::move(m_waiting.front());
    m_waiting.pop_front();
    // Each kind has its own script: a failure scripted for a write stays queued while logins are
    // answered.
    auto& failures = call.isLogin ? m_loginFailures : m_writeFailures;
    if (!failures.empty()) {
      result = failures.front();
      failures.pop_front();
    } else if (!call.isLogin) {
      m_written.push_back(call.event);
    }
  }
  // Runs after the lock is released, because a callback may start another request; add() would
  // then lock the same non-recursive mutex and deadlock.
  if (call.done) {
    call.done(result);
  }
  return true;
}

void FakeService::answerAll() {
  while (answerNext()) {
  }
}

std::vector<std::string> FakeService::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::vector<EventContents> FakeService::writtenEvents() const {
  std::lock_guard lock(m_mutex);
  return m_written;
}

std::size_t FakeService::waiting() const {
  std::lock_guard lock(m_mutex);
  return m_waiting.size();
}

int FakeService::transportsMade() const {
  std::lock_guard lock(m_mutex);
  return m_transports;
}

bool FakeService::isShutDown() const {
  std::lock_guard lock(m_mutex);
  return m_shutDown;
}

std::optional<TransportSetup> FakeService::lastSetup() const {
  std::lock_guard lock(m_mutex);
  return m_setup;
}

TransportFactory FakeService::factory() {
  return [this](const TransportSetup& setup) -> std::unique_ptr<IAnalyticsTransport> {
    {
      std::lock_guard lock(m_mutex);
      ++m_transports;
      // The flag belongs to the service, not to one transport, so a new transport opens it again.
      m_shutDown = false;
      m_setup = setup;
    }
    return std::make_unique<FakeTransport>(*this);
  };
}

void FakeService::add(Call call) {
  std::lock_guard lock(m_mutex);
  m_requests.push_back(call.isLogin ? "login " + call.customId : "write " + call.event.name);
  // After shutdown a request still shows in requests(), but it is not queued and its callback is
  // destroyed uncalled.
  if (!m_shutDown) {
    m_waiting.push_back(std::move(call));
  }
}

void FakeService::shutdown() {
  // Declared outside the locked block so that the dropped callbacks, and whatever they captured,
  // are destroyed after the mutex is free.
  std::deque<Call> dropped;
  {
    std::lock_guard lock(m_mutex);
    m_shutDown = true;
    dropped.swap(m_waiting);
  }
}

void FakeTransport::loginWithCustomId(const std::string& customId, TransportCallback done) {
  m_service->add({true, customId, {}, std::move(done)});
}

void FakeTransport::writeTelemetryEvent(const EventContents& event, TransportCallback done) {
  m_service->add({false, {}, event, std::move(done)});
}

}  // namespace kalvo::analytics::test
