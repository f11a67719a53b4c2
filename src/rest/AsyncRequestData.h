#pragma once

#include <cstdint>
#include <memory>

namespace pryden::shared {

// What an endpoint attaches to one request. The dispatcher keeps it until the reply has been sent,
// so the payload can hold whatever the response body is read from.
class AsyncRequestData {
public:
  enum class Type : std::int32_t { Get = 1, Post = 2, Put = 3, Delete = 4 };

  explicit AsyncRequestData(Type type) : m_type(type) {}
  virtual ~AsyncRequestData() = default;

  Type type() const { return m_type; }
  const std::shared_ptr<void>& payload() const { return m_payload; }
  void setPayload(std::shared_ptr<void> payload) { m_payload = std::move(payload); }
  virtual void resetPayload() { m_payload.reset(); }

private:
  Type m_type;
  std::shared_ptr<void> m_payload;
};

}  // namespace pryden::shared
