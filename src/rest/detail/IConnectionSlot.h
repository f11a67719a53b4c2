#pragma once

namespace pryden::shared::detail {

// How a connection tells its transport when it may be closed to make room for a new client: while
// it waits for the first byte of a request (a fresh connection, or a kept-alive one between
// requests) nothing of an exchange is lost by closing it. Called on the connection's own thread.
class IConnectionSlot {
public:
  virtual ~IConnectionSlot() = default;

  // The connection waits for a request to begin.
  virtual void becomeIdle() = 0;
  // Bytes of a request arrived; false when the transport closed the connection meanwhile (the
  // connection then ends without reading them).
  [[nodiscard]] virtual bool beginRequest() = 0;
  // The connection is about to close its socket; the transport never touches it afterwards.
  virtual void release() = 0;
};

}  // namespace pryden::shared::detail
