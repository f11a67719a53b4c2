#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rest/RestListenerOptions.h"

namespace pryden::shared::detail {

// One request head, checked against the transport's rules.
struct RequestHead {
  std::string method;
  // The path and query an endpoint sees ("/pryden/v1/...?..."), also of an absolute-form target.
  std::string target;
  // The host an absolute-form target ("http://host:port/path") names; empty for a plain path.
  std::string targetAuthority;
  bool hasAbsoluteTarget = false;
  std::vector<std::pair<std::string, std::string>> fields;
  // 10 or 11.
  unsigned version = 11;
  bool keepsAlive = true;
  std::uint64_t contentLength = 0;
  bool expectsContinue = false;
};

// Where reading a head stands.
struct HeadReading {
  enum class State {
    // The bytes end inside the head.
    NeedMore,
    Complete,
    // Refused with `status` and the logged `reason`.
    Refused,
  };
  State state = State::NeedMore;
  // Complete: the head's bytes; the body follows them.
  std::size_t consumed = 0;
  // Refused: 400 (malformed), 411 (a body without a length), 417, 431 (past the header limits).
  int status = 0;
  std::string reason;
  // Refused: whether the client may still be sending (a body, or the rest of a huge head), so the
  // connection should linger for it to read the answer.
  bool isBodyComing = false;
  RequestHead head;
};

// A text the client sent, as it goes into a log line: cut to 200 bytes, control characters as '?'.
std::string quotedClientText(std::string_view text);

// Reads one request head with Boost.Beast's parser under the header limits, then applies our own
// rules: every body must carry a Content-Length (a chunked one, or a PUT or POST without a length,
// is refused 411), an "Expect" other than "100-continue" is refused 417, and the target is a path
// or the absolute form of one. One reader per head; not thread-safe.
class RequestHeadReader {
public:
  explicit RequestHeadReader(const HttpLimits& limits);
  ~RequestHeadReader();
  RequestHeadReader(const RequestHeadReader&) = delete;
  RequestHeadReader& operator=(const RequestHeadReader&) = delete;

  // `bytes`: everything received of the head so far, the same prefix as at the last call with
  // more after it. A Complete or Refused result is final.
  HeadReading read(std::string_view bytes);

private:
  struct Parser;

  HeadReading finish(std::size_t consumed);

  const HttpLimits& m_limits;
  std::unique_ptr<Parser> m_parser;
  // Bytes the parser has taken so far (it may take the request line before the fields are all there).
  std::size_t m_consumed = 0;
};

}  // namespace pryden::shared::detail
