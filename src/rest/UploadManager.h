#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "rest/RestListenerOptions.h"
#include "rest/UploadHandlerInterface.h"

namespace web::http {
class http_request;
}

namespace pryden::shared {

// Whether an upload of a given size may open, and why not.
enum class UploadAdmission {
  Admitted,
  // 0 bytes, or not a whole number of elements: 400.
  BadSize,
  // Larger than one upload may be: 413.
  TooLarge,
  // Would take the open uploads past their common budget: 413.
  OverBudget,
};

// The outcome of one PUT piece. Anything but Stored leaves the upload exactly as it was.
enum class UploadPutStatus {
  Stored,
  // 404: no such upload.
  NotFound,
  // 415: the body is not "application/octet-stream".
  NotBinary,
  // 400: "Content-Range" missing, unparsable or naming another total; an empty or broken body.
  BadRange,
  // 409: the piece does not start where the received bytes end, or another piece is arriving.
  Conflict,
  // 413: the body is longer than the bytes still missing.
  TooLong,
  // 500: the handler has no buffer.
  NoBuffer,
};

int httpStatusOf(UploadPutStatus status);
int httpStatusOf(UploadAdmission admission);

struct ContentRange {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t total = 0;
};

// The registry of resumable uploads, owned by the REST listener and shared by its threads. Every
// operation is atomic against the others; the pieces of one upload are stored one at a time.
// Upload ids are random and never reused while the manager lives, so one client cannot guess
// another's upload.
class UploadManager {
public:
  using Clock = std::chrono::steady_clock;

  explicit UploadManager(UploadLimits limits = {}, std::function<Clock::time_point()> now = {});
  ~UploadManager();
  UploadManager(const UploadManager&) = delete;
  UploadManager& operator=(const UploadManager&) = delete;

  UploadAdmission admits(std::uint64_t byteSize, std::uint64_t elementSize = 1) const;
  // Registers an upload of byteSize bytes, a whole number of elementSize-byte elements, after
  // checking the budgets and before the handler allocates. 0 when refused (logged).
  quillo::data::Identifier createUpload(std::unique_ptr<UploadHandlerInterface> handler, std::uint64_t byteSize,
                                        std::uint64_t elementSize = 1);

  // For an endpoint that opens an upload from the client's announced length (the
  // "X-Upload-Content-Length" text): status 0 and the id when it opened; otherwise the status to
  // answer (400 for a length that is not whole digits or not a whole number of elements, 413 past
  // a budget, 500 when the handler has no buffer), logged.
  struct Opening {
    int status = 0;
    quillo::data::Identifier id{0};
  };
  Opening openAnnounced(std::string_view announcedLength, std::uint64_t elementSize,
                        std::unique_ptr<UploadHandlerInterface> handler);

  // basePath + "uploads/" + id in decimal.
  static std::u16string buildUploadUrl(std::u16string_view basePath, quillo::data::Identifier id);

  bool hasUpload(quillo::data::Identifier id) const;
  // False, both outputs 0, for an unknown id.
  bool getUploadInfo(quillo::data::Identifier id, std::uint64_t& byteSize, std::uint64_t& receivedBytes) const;
  // Stores one piece straight from the request body into the handler's buffer.
  UploadPutStatus handlePutRequest(quillo::data::Identifier id, web::http::http_request& request);
  // Hands a complete upload to its handler and forgets it, whether or not the handler accepts it
  // (a refused upload could never complete, so its buffer is freed at once).
  bool handOver(quillo::data::Identifier id);
  bool removeUpload(quillo::data::Identifier id);

  // Drops every upload idle for longer than the limit; also done whenever an upload opens or a
  // piece arrives.
  std::size_t expireIdleUploads();
  std::size_t uploadCount() const;
  std::uint64_t openBytes() const;

  // "bytes <start>-<end>/<total>"; the unit in any letter case, each number whole digits.
  static std::optional<ContentRange> parseContentRange(std::string_view value);

private:
  struct Entry {
    // Held across the whole body read of a piece and across the hand-over.
    std::mutex mutex;
    std::unique_ptr<UploadHandlerInterface> handler;
    std::uint64_t byteSize = 0;
    std::atomic<std::uint64_t> received{0};
    std::atomic<Clock::rep> lastActivity{0};
    bool removed = false;
  };

  std::shared_ptr<Entry> find(quillo::data::Identifier id) const;
  quillo::data::Identifier newId();
  // Under m_mutex.
  void eraseLocked(std::map<quillo::data::Identifier, std::shared_ptr<Entry>>::iterator it);
  std::size_t expireLocked(Clock::time_point now);
  UploadPutStatus storePiece(quillo::data::Identifier id, Entry& entry, web::http::http_request& request);

  UploadLimits m_limits;
  std::function<Clock::time_point()> m_now;
  mutable std::mutex m_mutex;
  std::map<quillo::data::Identifier, std::shared_ptr<Entry>> m_uploads;
  std::unordered_set<std::uint64_t> m_issued;
  std::uint64_t m_openBytes = 0;
  // Reserved for uploads whose buffer is being allocated.
  std::uint64_t m_reservedBytes = 0;
};

}  // namespace pryden::shared
