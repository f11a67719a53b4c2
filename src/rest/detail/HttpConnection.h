#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "rest/RestListenerOptions.h"
#include "rest/detail/ConnectionSocket.h"
#include "rest/detail/HttpExchange.h"

namespace pryden::shared::detail {

class IConnectionSlot;
class StopSignal;

// One client connection: reads requests one after the other (keep-alive), parses each head with
// the header limits, hands the request to the handler with its body still on the socket, and
// writes the answer. A head or body past its limit or its time-out is answered by the connection
// itself and ends it. Runs on a thread of its own.
class HttpConnection {
public:
  // `listenerPath`: the listener's base path, which the requests' relative URIs are taken from.
  // `slot` (not owned, may be null) learns when the connection waits idle; it is released before
  // the socket closes.
  HttpConnection(int descriptor, const HttpLimits& limits, const StopSignal& stop, const RequestHandler& handler,
                 const std::string& listenerPath, IConnectionSlot* slot = nullptr);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Serves requests until the client leaves, a limit or a time-out ends the connection, or the
  // transport stops.
  void run();

private:
  enum class HeadStatus { Ready, Refused, Ended };

  // Receives more header bytes into the input buffer until the deadline; false when none came.
  ConnectionSocket::Status receiveInput(ConnectionSocket::Clock::time_point deadline);
  // Parses and serves one request; false when the connection is to end.
  bool serveOne(ConnectionSocket::Clock::time_point firstByteDeadline);
  // Answers a request the transport refuses itself, then ends the connection. `isBodyComing`:
  // the client may still be sending, so the connection lingers for it to read the answer.
  void refuse(int status, unsigned httpVersion, bool isBodyComing = false);

  ConnectionSocket m_socket;
  IConnectionSlot* m_slot;
  const HttpLimits& m_limits;
  const StopSignal& m_stop;
  const RequestHandler& m_handler;
  const std::string& m_listenerPath;
  // Bytes received and not parsed yet: [m_begin, m_end). Grows with what arrives.
  std::vector<char> m_input;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
};

}  // namespace pryden::shared::detail
