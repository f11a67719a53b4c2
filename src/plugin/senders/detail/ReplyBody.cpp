/*
 * Collects an HTTP reply body in memory while the client library delivers it, with a fixed limit
 * on its size. The constructor installs a custom stream buffer as the request's response stream,
 * the library writes into it, and the readers wait for the end of the transfer before taking the
 * bytes out. An overrun is remembered in a flag that the readers turn into a reason text. The body
 * can be read only once, because reading moves the bytes out of the buffer.
 */
#include "plugin/senders/detail/ReplyBody.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <ios>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <cpprest/astreambuf.h>
#include <cpprest/http_msg.h>
#include <cpprest/json.h>

namespace pryden::shared::detail {

// A write-only cpprest stream buffer that keeps what it is given up to a bound and refuses the
// write that would pass it: the HTTP client then gives up on the reply.
class BoundedReplyBuffer final : public concurrency::streams::details::streambuf_state_manager<std::uint8_t> {
public:
  explicit BoundedReplyBuffer(std::uint64_t maxBytes)
      : streambuf_state_manager(std::ios_base::out), m_maxBytes(maxBytes) {}
  ~BoundedReplyBuffer() override { this->_close_write(); }

  bool can_seek() const override { return false; }
  bool has_size() const override { return false; }
  size_t buffer_size(std::ios_base::openmode) const override { return 0; }
  void set_buffer_size(size_t, std::ios_base::openmode) override {}
  size_t in_avail() const override { return 0; }
  pos_type getpos(std::ios_base::openmode) const override { return static_cast<pos_type>(traits::eof()); }
  pos_type seekpos(pos_type, std::ios_base::openmode) override { return static_cast<pos_type>(traits::eof()); }
  pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override {
    return static_cast<pos_type>(traits::eof());
  }
  // Direct access to the memory is declined here and in _alloc, so data has to come in through
  // _putn, where the bound is checked.
  bool acquire(std::uint8_t*& ptr, size_t& count) override {
    ptr = nullptr;
    count = 0;
    return false;
  }
  void release(std::uint8_t*, size_t) override {}

  bool isOverBound() const {
    std::lock_guard lock(m_mutex);
    return m_isOverBound;
  }
  std::string take() {
    // The lock keeps a library write from touching the bytes while they are moved out. A second
    // call cannot count on getting the body again.
    std::lock_guard lock(m_mutex);
    return std::move(m_bytes);
  }

private:
  pplx::task<int_type> _putc(std::uint8_t c) override {
    // The address of the parameter is enough because _putn copies the byte before it returns. If
    // the write is refused, the continuation is skipped and the error travels on in the task.
    return _putn(&c, 1).then([c](size_t written) { return written == 1 ? static_cast<int_type>(c) : traits::eof(); });
  }
  pplx::task<size_t> _putn(const std::uint8_t* ptr, size_t count) override {
    std::lock_guard lock(m_mutex);
    // Written as a subtraction so that a huge count cannot overflow a sum; the difference cannot
    // wrap, as the stored size never exceeds the bound. With a bound of 10 and 8 bytes held, 2
    // more fit and 3 are refused whole.
    if (count > m_maxBytes - m_bytes.size()) {
      m_isOverBound = true;
      return pplx::task_from_exception<size_t>(std::length_error("reply body over its bound"));
    }
    m_bytes.append(reinterpret_cast<const char*>(ptr), count);
    return pplx::task_from_result(count);
  }
  pplx::task<int_type> _bumpc() override { return pplx::task_from_result<int_type>(traits::eof()); }
  int_type _sbumpc() override { return traits::eof(); }
  pplx::task<int_type> _getc() override { return pplx::task_from_result<int_type>(traits::eof()); }
  int_type _sgetc() override { return traits::eof(); }
  pplx::task<int_type> _nextc() override { return pplx::task_from_result<int_type>(traits::eof()); }
  pplx::task<int_type> _ungetc() override { return pplx::task_from_result<int_type>(traits::eof()); }
  pplx::task<size_t> _getn(std::uint8_t*, size_t) override { return pplx::task_from_result<size_t>(0); }
  size_t _scopy(std::uint8_t*, size_t) override { return 0; }
  pplx::task<bool> _sync() override { return pplx::task_from_result(true); }
  std::uint8_t* _alloc(size_t) override { return nullptr; }
  void _commit(size_t) override {}

  const std::uint64_t m_maxBytes;
  mutable std::mutex m_mutex;
  std::string m_bytes;
  bool m_isOverBound = false;
};

namespace {

// "application/json", "text/json" and their "x-" forms, in any letter case, parameters allowed.
bool isJsonContentType(std::string_view contentType) {
  // Cuts off parameters, so "Application/JSON; charset=utf-8" ends up as "application/json".
  // Without a semicolon, find gives npos and substr keeps the whole text.
  std::string media(contentType.substr(0, contentType.find(';')));
  media.erase(std::remove_if(media.begin(), media.end(), [](unsigned char c) { return std::isspace(c); }),
              media.end());
  std::transform(media.begin(), media.end(), media.begin(), [](unsigned char c) { return std::tolower(c); });
  return media == "application/json" || media == "text/json" || media == "application/x-json" ||
         media == "text/x-json";
}

}  // namespace

ReplyBody::ReplyBody(web::http::http_request& request, std::uint64_t maxBytes)
    : m_buffer(std::make_shared<BoundedReplyBuffer>(maxBytes)), m_maxBytes(maxBytes) {
  // The stream shares ownership of the buffer, so a transfer still running after this object is
  // gone has a live place to write to.
  request.set_response_stream(
      concurrency::streams::ostream(concurrency::streams::streambuf<std::uint8_t>(m_buffer)));
}

ReplyBody::~ReplyBody() = default;

std::optional<std::string> ReplyBody::text(const web::http::http_response& response, std::string& reason) const {
  const auto overBound = [this] { return "the body is longer than " + std::to_string(m_maxBytes) + " bytes"; };
  const auto& headers = response.headers();
  // A declared length over the bound is refused without waiting for the body. The header may be
  // absent, so the bytes are counted on arrival as well.
  if (headers.has(web::http::header_names::content_length) && headers.content_length() > m_maxBytes) {
    reason = overBound();
    return std::nullopt;
  }
  try {
    response.content_ready().get();
  } catch (const std::exception& e) {
    // The flag is asked first, since an overrun also shows up as a failed transfer; otherwise the
    // exception's own text gives the cause.
    reason = m_buffer->isOverBound() ? overBound() : std::string("the body broke off: ") + e.what();
    return std::nullopt;
  }
  if (m_buffer->isOverBound()) {
    reason = overBound();
    return std::nullopt;
  }
  return m_buffer->take();
}

bool ReplyBody::json(const web::http::http_response& response, web::json::value& document,
                     std::string& reason) const {
  const std::string contentType = response.headers().content_type();
  // Checked before the wait, so a reply of another type is turned down without its body being
  // awaited.
  if (!isJsonContentType(contentType)) {
    reason = "the body is not JSON (content type \"" + contentType + "\")";
    return false;
  }
  const auto body = text(response, reason);
  if (!body) {
    return false;
  }
  std::error_code error;
  auto parsed = web::json::value::parse(*body, error);
  if (error) {
    reason = "the body is no JSON document: " + error.message();
    return false;
  }
  // Assigned only after a full parse; on failure the caller's document keeps its value.
  document = std::move(parsed);
  return true;
}

}  // namespace pryden::shared::detail
