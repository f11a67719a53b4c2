#include "scenemodel/serialization/detail/HttpBody.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <cpprest/http_msg.h>

#include "logging/Log.h"
#include "scenemodel/serialization/StreambufferInterface.h"
#include "scenemodel/serialization/ReadOnlyByteBuffer.h"

namespace pryden::shared::detail {
namespace {

// A read-only cpprest stream buffer over a standard one that it keeps alive, so a body set on a
// message cannot outlive the stream buffer producing it (the HTTP layer reads it later, on its own
// threads, after the sender may have let go of its serializer).
class OwningInputBuffer final : public ReadOnlyByteBuffer {
public:
  explicit OwningInputBuffer(std::shared_ptr<std::streambuf> source) : m_source(std::move(source)) {}
  ~OwningInputBuffer() override { this->_close_read(); }

  bool has_size() const override { return false; }
  size_t in_avail() const override {
    const auto available = m_source->in_avail();
    return available > 0 ? static_cast<size_t>(available) : 0;
  }
  bool acquire(std::uint8_t*&, size_t&) override { return false; }
  void release(std::uint8_t*, size_t) override {}

private:
  pplx::task<int_type> _bumpc() override { return pplx::task_from_result<int_type>(m_source->sbumpc()); }
  int_type _sbumpc() override { return m_source->sbumpc(); }
  pplx::task<int_type> _getc() override { return pplx::task_from_result<int_type>(m_source->sgetc()); }
  int_type _sgetc() override { return m_source->sgetc(); }
  pplx::task<int_type> _nextc() override { return pplx::task_from_result<int_type>(m_source->snextc()); }
  pplx::task<int_type> _ungetc() override { return pplx::task_from_result<int_type>(m_source->sungetc()); }
  pplx::task<size_t> _getn(std::uint8_t* ptr, size_t count) override {
    return pplx::task_from_result(static_cast<size_t>(m_source->sgetn(reinterpret_cast<char*>(ptr), count)));
  }
  size_t _scopy(std::uint8_t*, size_t) override { return static_cast<size_t>(-1); }

  std::shared_ptr<std::streambuf> m_source;
};

// Bounds one read into a region. Large enough that a body held in memory reaches its record in one
// copy per region, which the C library makes on its large-copy path (non-temporal stores past the
// caches) where steps of a mebibyte each stayed on its cached one.
constexpr std::size_t maxReadStep = std::size_t{256} << 20;

// The message's Content-Length, when it has a well-formed one.
template <typename Message>
std::optional<std::uint64_t> declaredLength(const Message& message) {
  const auto& headers = message.headers();
  const auto found = headers.find("Content-Length");
  if (found == headers.end() || found->second.empty() || found->second.size() > 19 ||
      found->second.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoull(found->second);
}

template <typename Message>
bool readBodyOf(const Message& message, StreambufferInterface& target) {
  using Traits = concurrency::streams::streambuf<std::uint8_t>::traits;
  if (const auto length = declaredLength(message)) {
    target.expectBodySize(*length);
  }
  try {
    const auto body = message.body();
    if (!body.is_valid()) {
      return true;
    }
    auto source = body.streambuf();
    for (;;) {
      // Bytes the body already holds in memory are handed over in place, so a stream can take
      // them straight into its record (one copy, not one into its buffer and one out of it).
      std::uint8_t* held = nullptr;
      std::size_t heldCount = 0;
      if (source.acquire(held, heldCount)) {
        if (heldCount == 0) {
          source.release(held, 0);
          break;
        }
        const auto step = std::min(heldCount, maxReadStep);
        const auto taken = target.sputn(reinterpret_cast<const char*>(held), static_cast<std::streamsize>(step));
        source.release(held, static_cast<std::size_t>(std::max<std::streamsize>(taken, 0)));
        if (taken != static_cast<std::streamsize>(step)) {
          throw std::runtime_error("failed to write all bytes");
        }
        target.pubsync();
        continue;
      }
      const auto area = target.receiveArea();
      if (!area.empty()) {
        const auto step = std::min(area.size(), maxReadStep);
        const auto received = source.getn(reinterpret_cast<std::uint8_t*>(area.data()), step).get();
        if (received == 0) {
          break;
        }
        target.commitReceived(received);
        target.pubsync();
        continue;
      }
      // The region is full (or none is open yet): the next byte moves the stream to its next one.
      const auto next = source.bumpc().get();
      if (next == Traits::eof()) {
        break;
      }
      if (target.sputc(static_cast<char>(next)) == std::char_traits<char>::eof()) {
        throw std::runtime_error("failed to write all bytes");
      }
    }
    return true;
  } catch (const std::exception& e) {
    LOG(WARNING) << "[Network] - exception occured reading binary data request: " << e.what();
    return false;
  }
}

// A standard stream buffer whose get area is a byte range it does not own, kept alive by `owner`.
class ByteRangeBuffer final : public std::streambuf {
public:
  ByteRangeBuffer(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> owner) : m_owner(std::move(owner)) {
    // The get area is only read from; streambuf merely lacks a const form of it.
    auto* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(begin, begin, begin + bytes.size());
  }

private:
  std::shared_ptr<const void> m_owner;
};

template <typename Message>
void setRangeBodyOf(Message& message, std::span<const std::uint8_t> bytes, std::shared_ptr<const void> owner) {
  const concurrency::streams::streambuf<std::uint8_t> buffer(
      std::make_shared<OwningInputBuffer>(std::make_shared<ByteRangeBuffer>(bytes, std::move(owner))));
  message.set_body(concurrency::streams::istream(buffer), bytes.size(), octetStreamContentType);
}

// The first read of a body held in memory whole; each further read asks for as much as has
// arrived so far (up to maxGrowthStep), so the buffer grows geometrically with what actually comes.
constexpr std::size_t firstReadStep = 4u << 10;
constexpr std::size_t maxGrowthStep = 1u << 20;

template <typename Message>
std::optional<std::vector<std::uint8_t>> readBodyBytesOf(const Message& message, std::uint64_t maxBytes) {
  std::vector<std::uint8_t> bytes;
  try {
    const auto body = message.body();
    if (!body.is_valid()) {
      return bytes;
    }
    auto source = body.streambuf();
    for (;;) {
      const std::size_t filled = bytes.size();
      if (filled > maxBytes) {
        LOG(WARNING) << "[Network] - binary body exceeds the limit of " << maxBytes << " bytes";
        return std::nullopt;
      }
      // Up to one byte beyond the limit is asked for, so that a body of exactly the limit passes.
      const std::uint64_t remaining = maxBytes - filled;
      const std::size_t wanted = std::clamp(filled, firstReadStep, maxGrowthStep);
      const std::size_t step = remaining >= wanted ? wanted : static_cast<std::size_t>(remaining) + 1;
      bytes.resize(filled + step);
      const auto received = source.getn(bytes.data() + filled, step).get();
      bytes.resize(filled + received);
      if (received == 0) {
        return bytes;
      }
    }
  } catch (const std::exception& e) {
    LOG(WARNING) << "[Network] - exception occured reading binary data request: " << e.what();
    return std::nullopt;
  }
}

template <typename Message>
void setBytesBodyOf(Message& message, std::vector<std::uint8_t> bytes) {
  message.set_body(std::vector<unsigned char>(std::move(bytes)));
  message.headers().set_content_type(octetStreamContentType);
}

template <typename Message>
void setBodyOf(Message& message, std::shared_ptr<std::streambuf> source, std::optional<std::uint64_t> length) {
  const concurrency::streams::streambuf<std::uint8_t> buffer(std::make_shared<OwningInputBuffer>(std::move(source)));
  if (length) {
    message.set_body(concurrency::streams::istream(buffer), *length, octetStreamContentType);
  } else {
    message.set_body(concurrency::streams::istream(buffer), octetStreamContentType);
  }
}

}  // namespace

std::string getContentType(const web::http::http_request& request) {
  return request.headers().content_type();
}
std::string getContentType(const web::http::http_response& response) {
  return response.headers().content_type();
}

bool readBody(const web::http::http_request& request, StreambufferInterface& target) {
  return readBodyOf(request, target);
}
bool readBody(const web::http::http_response& response, StreambufferInterface& target) {
  return readBodyOf(response, target);
}

std::optional<std::vector<std::uint8_t>> readBodyBytes(const web::http::http_request& request, std::uint64_t maxBytes) {
  return readBodyBytesOf(request, maxBytes);
}
std::optional<std::vector<std::uint8_t>> readBodyBytes(const web::http::http_response& response,
                                                       std::uint64_t maxBytes) {
  return readBodyBytesOf(response, maxBytes);
}

void setBody(web::http::http_request& request, std::vector<std::uint8_t> bytes) {
  setBytesBodyOf(request, std::move(bytes));
}
void setBody(web::http::http_response& response, std::vector<std::uint8_t> bytes) {
  setBytesBodyOf(response, std::move(bytes));
}

void setBody(web::http::http_request& request, std::shared_ptr<std::streambuf> source,
             std::optional<std::uint64_t> length) {
  setBodyOf(request, std::move(source), length);
}
void setBody(web::http::http_response& response, std::shared_ptr<std::streambuf> source,
             std::optional<std::uint64_t> length) {
  setBodyOf(response, std::move(source), length);
}

void setBody(web::http::http_request& request, std::span<const std::uint8_t> bytes,
             std::shared_ptr<const void> owner) {
  setRangeBodyOf(request, bytes, std::move(owner));
}
void setBody(web::http::http_response& response, std::span<const std::uint8_t> bytes,
             std::shared_ptr<const void> owner) {
  setRangeBodyOf(response, bytes, std::move(owner));
}

}  // namespace pryden::shared::detail
