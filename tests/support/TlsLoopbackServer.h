#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace kalvo::test {

// A TLS server on 127.0.0.1 with a freshly made self-signed certificate for "127.0.0.1": a client
// that checks certificates must refuse it. Answers one HTTP request per connection with a login
// answer when a client does complete the handshake.
class TlsLoopbackServer {
public:
  TlsLoopbackServer();
  ~TlsLoopbackServer();
  TlsLoopbackServer(const TlsLoopbackServer&) = delete;
  TlsLoopbackServer& operator=(const TlsLoopbackServer&) = delete;

  bool isReady() const { return m_port != 0; }
  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(m_port); }
  int completedHandshakes() const { return m_handshakes; }
  // Connects with certificate checks off and completes a TLS handshake (the counter-check).
  bool handshakeWithoutVerification() const;

private:
  void serve();

  void* m_context = nullptr;  // SSL_CTX
  int m_listener = -1;
  int m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_handshakes{0};
  std::thread m_thread;
};

}  // namespace kalvo::test
