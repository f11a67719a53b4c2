#pragma once

#include <cstdint>
#include <string>

#include "base/data/Uuid.h"

namespace web::json {
class value;
}

namespace pryden::shared::detail {

// Reads the members of one JSON object of a reply, each looked up by its exact name into a result
// field. An absent member leaves its field as it is; a present one is converted, or, when it has
// another JSON type or its value does not convert, leaves its field and marks the reading failed
// with the first such reason. A value that is not an object fails at once. The caller keeps its
// results only when the whole reading succeeded. `object` must outlive the reader.
class ReplyFields {
public:
  explicit ReplyFields(const web::json::value& object);

  // A number; a fraction is truncated toward zero, values beyond 32 bits saturate.
  ReplyFields& int32(const char* key, std::int32_t& field);
  // A whole number from 0 to 2^64 - 1 as it stands, or a fraction in that range truncated.
  ReplyFields& uint64(const char* key, std::uint64_t& field);
  // A string, as UTF-8.
  ReplyFields& text(const char* key, std::string& field);
  // A string in UUID form.
  ReplyFields& uuid(const char* key, quillo::data::Uuid& field);
  // The member when it is an object; null when it is absent or (failing) of another type.
  const web::json::value* object(const char* key);

  bool isRead() const { return m_reason.empty(); }
  // Why the reading failed; empty while it has not.
  const std::string& reason() const { return m_reason; }

private:
  // The member when present and of the type (`isType` of web::json::value); null otherwise, when
  // the type is wrong failing with "\"key\" is not <expected>".
  const web::json::value* member(const char* key, bool (web::json::value::*isType)() const, const char* expected);
  void fail(std::string reason);

  const web::json::value& m_object;
  std::string m_reason;
};

}  // namespace pryden::shared::detail
