/*
 * Reads typed members of a JSON reply into the caller's fields, with one error reason for the
 * whole reading. The readers share one lookup that stops handing out members once a reason is set,
 * so a chain of calls can run to its end and be checked once with isRead().
 */
#include "plugin/senders/detail/ReplyFields.h"

#include <cmath>
#include <exception>

#include <cpprest/json.h>

#include "scenemodel/JsonSettingParser.h"

namespace pryden::shared::detail {

using web::json::value;

ReplyFields::ReplyFields(const value& object) : m_object(object) {
  if (!object.is_object()) {
    fail("the reply is not a JSON object");
  }
}

void ReplyFields::fail(std::string reason) {
  // Later failures are ignored. The text passed in must not be empty, as an empty reason means
  // success.
  if (m_reason.empty()) {
    m_reason = std::move(reason);
  }
}

const value* ReplyFields::member(const char* key, bool (value::*isType)() const, const char* expected) {
  // Also keeps memberOf from being called on a reply that is not an object, since the constructor
  // has already failed it.
  if (!isRead()) {
    return nullptr;
  }
  const value* found = memberOf(m_object, key);
  if (found == nullptr) {
    return nullptr;
  }
  if (!(found->*isType)()) {
    fail(std::string("\"") + key + "\" is not " + expected);
    return nullptr;
  }
  return found;
}

ReplyFields& ReplyFields::int32(const char* key, std::int32_t& field) {
  if (const value* found = member(key, &value::is_number, "a number")) {
    field = parseIntTruncated(*found);
  }
  return *this;
}

ReplyFields& ReplyFields::uint64(const char* key, std::uint64_t& field) {
  const value* found = member(key, &value::is_number, "a number");
  if (found == nullptr) {
    return *this;
  }
  const auto& number = found->as_number();
  if (number.is_integral()) {
    // Integers are read as they are, without going through double, which cannot hold every whole
    // number above 2^53.
    if (!number.is_uint64()) {
      fail(std::string("\"") + key + "\" is negative");
      return *this;
    }
    field = number.to_uint64();
    return *this;
  }
  // The range test below is negated so that NaN fails too. 3.7 truncates to 3 and passes, -0.5
  // truncates to negative zero and passes as well, and -1.5 gives -1 and fails.
  const double truncated = std::trunc(number.to_double());
  // 2^64: the first value an unsigned 64-bit number cannot hold.
  if (!(truncated >= 0.0 && truncated < 18446744073709551616.0)) {
    fail(std::string("\"") + key + "\" is out of range");
    return *this;
  }
  field = parseUInt64(*found);
  return *this;
}

ReplyFields& ReplyFields::text(const char* key, std::string& field) {
  if (const value* found = member(key, &value::is_string, "a string")) {
    field = found->as_string();
  }
  return *this;
}

ReplyFields& ReplyFields::uuid(const char* key, quillo::data::Uuid& field) {
  const value* found = member(key, &value::is_string, "a string");
  if (found == nullptr) {
    return *this;
  }
  try {
    // When the conversion throws, the assignment has not happened, so the field keeps its value.
    field = quillo::data::uuidFromString(found->as_string());
  } catch (const std::exception&) {
    fail(std::string("\"") + key + "\" is no UUID: \"" + found->as_string() + "\"");
  }
  return *this;
}

const value* ReplyFields::object(const char* key) { return member(key, &value::is_object, "an object"); }

}  // namespace pryden::shared::detail
