/*
 * Keeps the open resumable uploads and moves request bodies into their handlers' buffers.
 * createUpload reserves budget, lets the handler allocate and registers an entry; handlePutRequest
 * then appends pieces through storePiece until handOver or removeUpload takes the entry out, or it
 * expires from idleness. Two kinds of lock are at work: m_mutex guards the map, the issued ids and
 * the byte counts, while each entry's mutex guards its handler and its removed flag. A thread that
 * needs both blocks on the entry's mutex first and m_mutex second; expiry goes the other way round
 * and therefore just tries the entry's mutex.
 */
#include "rest/UploadManager.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <cpprest/http_msg.h>

#include "base/data/Text.h"
#include "constants/RestPathWords.h"
#include "logging/Log.h"
#include "rest/detail/DecimalText.h"

namespace pryden::shared {

using quillo::data::Identifier;

int httpStatusOf(UploadPutStatus status) {
  switch (status) {
    case UploadPutStatus::Stored: return 200;
    case UploadPutStatus::NotFound: return 404;
    case UploadPutStatus::NotBinary: return 415;
    case UploadPutStatus::BadRange: return 400;
    case UploadPutStatus::Conflict: return 409;
    case UploadPutStatus::TooLong: return 413;
    case UploadPutStatus::NoBuffer: return 500;
  }
  // Reached by a value outside the enumerators alone. The switch has no default label, so a
  // compiler that checks coverage can point out an enumerator added later.
  return 500;
}

int httpStatusOf(UploadAdmission admission) {
  switch (admission) {
    case UploadAdmission::Admitted: return 200;
    case UploadAdmission::BadSize: return 400;
    case UploadAdmission::TooLarge:
    case UploadAdmission::OverBudget: return 413;
  }
  return 500;
}

// An empty clock function is replaced by the steady clock, because calling an empty std::function
// throws. Passing one in lets the caller control what counts as idle time.
UploadManager::UploadManager(UploadLimits limits, std::function<Clock::time_point()> now)
    : m_limits(limits), m_now(now ? std::move(now) : [] { return Clock::now(); }) {}

UploadManager::~UploadManager() = default;

// Judges a size without reserving anything, so the answer can be outdated once it returns;
// createUpload repeats the budget test when it reserves. It locks m_mutex itself and must not be
// called with that lock held.
UploadAdmission UploadManager::admits(std::uint64_t byteSize, std::uint64_t elementSize) const {
  if (byteSize > m_limits.maxUploadBytes) {
    return UploadAdmission::TooLarge;
  }
  // The elementSize test has to come before the remainder, which would otherwise divide by zero.
  // For example, 10 bytes of 4-byte elements leave 2 over and are a BadSize.
  if (byteSize == 0 || elementSize == 0 || byteSize % elementSize != 0) {
    return UploadAdmission::BadSize;
  }
  std::lock_guard lock(m_mutex);
  const std::uint64_t open = m_openBytes + m_reservedBytes;
  // Compares against the room left instead of adding byteSize to open, as that sum could wrap
  // around. With a budget of 100 and 70 open, 40 exceeds the remaining 30 and is refused, while 30
  // still fits. The first test keeps the subtraction from going below zero.
  if (open > m_limits.maxOpenUploadBytes || byteSize > m_limits.maxOpenUploadBytes - open) {
    return UploadAdmission::OverBudget;
  }
  return UploadAdmission::Admitted;
}

// Needs m_mutex held, since it records the id in m_issued. Zero, which stands for "no upload", and
// values handed out before are drawn again; m_issued is not trimmed when uploads end, which is
// what rules out reuse.
Identifier UploadManager::newId() {
  for (;;) {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
      continue;  // interrupted before the pool was ready; the kernel never fails otherwise
    }
    const Identifier id{value};
    if (id.isAssigned() && m_issued.insert(value).second) {
      return id;
    }
  }
}

// Works in three locked steps with the allocation between the last two: expire and check, reserve
// the bytes, then turn the reservation into an open upload. The handler is destroyed on every
// refusal, as this method owns it.
Identifier UploadManager::createUpload(std::unique_ptr<UploadHandlerInterface> handler, std::uint64_t byteSize,
                                       std::uint64_t elementSize) {
  if (!handler) {
    return Identifier{0};
  }
  {
    // Idle uploads go first so that their bytes are back in the budget before the new size is
    // judged. The lock ends with this block because admits takes the same non-recursive mutex.
    std::lock_guard lock(m_mutex);
    expireLocked(m_now());
  }
  const UploadAdmission admission = admits(byteSize, elementSize);
  if (admission != UploadAdmission::Admitted) {
    LOG(WARNING) << "[Upload] refused to open an upload of " << byteSize << " bytes (element size " << elementSize
                 << "): "
                 << (admission == UploadAdmission::BadSize    ? "not a whole number of elements"
                     : admission == UploadAdmission::TooLarge ? "larger than one upload may be"
                                                              : "open uploads would exceed their budget");
    return Identifier{0};
  }
  {
    std::lock_guard lock(m_mutex);
    // Checked again under the lock that reserves, as another upload may have opened meanwhile.
    const std::uint64_t open = m_openBytes + m_reservedBytes;
    if (open > m_limits.maxOpenUploadBytes || byteSize > m_limits.maxOpenUploadBytes - open) {
      LOG(WARNING) << "[Upload] refused to open an upload of " << byteSize
                   << " bytes: open uploads would exceed their budget";
      return Identifier{0};
    }
    // Counts the bytes while no entry exists yet, so that uploads opening at the same time can't
    // together pass the budget during their allocations.
    m_reservedBytes += byteSize;
  }
  // Allocating may take long; other uploads go on meanwhile.
  handler->preparePayload(byteSize);
  const bool hasBuffer = handler->hasPayload() && handler->payload() != nullptr;

  std::lock_guard lock(m_mutex);
  // Given back under the same lock that adds to m_openBytes below, so no other thread sees the sum
  // without these bytes while the upload is opening. A failed allocation returns them here as
  // well.
  m_reservedBytes -= byteSize;
  if (!hasBuffer) {
    LOG(WARNING) << "[Upload] handler could not provide a buffer of " << byteSize << " bytes";
    return Identifier{0};
  }
  auto entry = std::make_shared<Entry>();
  entry->byteSize = byteSize;
  // Opening counts as activity. Left at 0, the entry would look idle since the clock's epoch and
  // could be dropped before its first piece.
  entry->lastActivity = m_now().time_since_epoch().count();
  // The size, count and id are written through the friend access while the handler is still
  // unpublished; storePiece later checks each piece against the first two.
  handler->m_byteSize = byteSize;
  handler->m_receivedBytes = 0;
  const Identifier id = newId();
  handler->m_uploadId = id;
  entry->handler = std::move(handler);
  m_uploads.emplace(id, std::move(entry));
  m_openBytes += byteSize;
  return id;
}

// Turns the header text into a size and maps each refusal to the status the endpoint answers.
// Status 0 means opened, so it isn't an HTTP code to send.
UploadManager::Opening UploadManager::openAnnounced(std::string_view announcedLength, std::uint64_t elementSize,
                                                  std::unique_ptr<UploadHandlerInterface> handler) {
  const auto length = detail::parseDecimal(announcedLength);
  if (!length) {
    LOG(WARNING) << "[Upload] 'X-Upload-Content-Length' is not a byte count: '" << announcedLength << "'";
    return {400, Identifier{0}};
  }
  const UploadAdmission admission = admits(*length, elementSize);
  if (admission != UploadAdmission::Admitted) {
    LOG(WARNING) << "[Upload] refused to open an upload of " << *length << " bytes (element size " << elementSize
                 << ")";
    return {httpStatusOf(admission), Identifier{0}};
  }
  const Identifier id = createUpload(std::move(handler), *length, elementSize);
  if (!id.isAssigned()) {
    // Refused after all: the budget was taken meanwhile, or the handler found no memory.
    return {admits(*length, elementSize) == UploadAdmission::Admitted ? 500 : 413, Identifier{0}};
  }
  return {0, id};
}

// Adds no slash after basePath, which must bring its own: "/x/" with id 42 gives "/x/uploads/42".
std::u16string UploadManager::buildUploadUrl(std::u16string_view basePath, Identifier id) {
  std::u16string url(basePath);
  url += restPathWords::uploads;
  url += u'/';
  url += quillo::data::stringToWString(id.toString());
  return url;
}

// The shared pointer keeps the entry alive after m_mutex is released, even if another thread
// erases it. A caller that goes on to use the handler must lock the entry's mutex and check
// removed first.
std::shared_ptr<UploadManager::Entry> UploadManager::find(Identifier id) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_uploads.find(id);
  return found == m_uploads.end() ? nullptr : found->second;
}

bool UploadManager::hasUpload(Identifier id) const { return find(id) != nullptr; }

bool UploadManager::getUploadInfo(Identifier id, std::uint64_t& byteSize, std::uint64_t& receivedBytes) const {
  byteSize = 0;
  receivedBytes = 0;
  const auto entry = find(id);
  if (!entry) {
    return false;
  }
  byteSize = entry->byteSize;
  // Read from the atomic copy, not from the handler, so a progress query needn't wait for the
  // entry's mutex, which is held while a piece arrives. Bytes of a piece still under way are not
  // included.
  receivedBytes = entry->received.load();
  return true;
}

std::optional<ContentRange> UploadManager::parseContentRange(std::string_view value) {
  const auto space = value.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  std::string unit(value.substr(0, space));
  for (char& c : unit) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (unit != "bytes") {
    return std::nullopt;
  }
  const auto dash = value.find('-', space);
  const auto slash = dash == std::string_view::npos ? dash : value.find('/', dash);
  if (slash == std::string_view::npos) {
    return std::nullopt;
  }
  const auto start = detail::parseDecimal(value.substr(space + 1, dash - space - 1));
  const auto end = detail::parseDecimal(value.substr(dash + 1, slash - dash - 1));
  const auto total = detail::parseDecimal(value.substr(slash + 1));
  // The fields of ContentRange are signed, so larger values are refused here instead of turning
  // negative in the casts.
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX);
  if (!start || !end || !total || *start > limit || *end > limit || *total > limit) {
    return std::nullopt;
  }
  return ContentRange{static_cast<std::int64_t>(*start), static_cast<std::int64_t>(*end),
                      static_cast<std::int64_t>(*total)};
}

// Checks run from cheap to costly: content type, expiry, lookup, then the entry's lock. A wrong
// content type is thus 415 even for an unknown id, and an upload already past the idle limit can
// be dropped by the very request that wanted to continue it.
UploadPutStatus UploadManager::handlePutRequest(Identifier id, web::http::http_request& request) {
  if (request.headers().content_type() != "application/octet-stream") {
    LOG(WARNING) << "[Upload] is not a binary 'application/octet-stream'!" << id;
    return UploadPutStatus::NotBinary;
  }
  (void)expireIdleUploads();
  const auto entry = find(id);
  if (!entry) {
    LOG(WARNING) << "[Upload] No upload handler found! ID=" << id;
    return UploadPutStatus::NotFound;
  }
  std::unique_lock lock(entry->mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    // Waiting would hold a listener thread for as long as the other piece takes to arrive.
    LOG(WARNING) << "[Upload] another piece of this upload is being received. ID=" << id;
    return UploadPutStatus::Conflict;
  }
  // The entry may have been erased between the lookup and the lock. After a hand-over its handler
  // is gone too, so going on would dereference null.
  if (entry->removed) {
    LOG(WARNING) << "[Upload] No upload handler found! ID=" << id;
    return UploadPutStatus::NotFound;
  }
  entry->lastActivity = m_now().time_since_epoch().count();
  const UploadPutStatus status = storePiece(id, *entry, request);
  // Stamped again because a large body can take long to arrive; idle time counts from its end, not
  // its start.
  entry->lastActivity = m_now().time_since_epoch().count();
  return status;
}

// Needs the entry's mutex held throughout. The received count changes after the last check, so a
// refused piece may leave bytes in the buffer beyond that count, and the next piece overwrites
// them.
UploadPutStatus UploadManager::storePiece(Identifier id, Entry& entry, web::http::http_request& request) {
  auto& headers = request.headers();
  const auto rangeHeader = headers.find("Content-Range");
  if (rangeHeader == headers.end()) {
    LOG(WARNING) << "[Upload] has no 'Content-Range'. (ID=" << id << ")";
    return UploadPutStatus::BadRange;
  }
  const auto range = parseContentRange(rangeHeader->second);
  if (!range) {
    LOG(WARNING) << "[Upload] Error parsing 'Content-Range' for upload ID=" << id;
    return UploadPutStatus::BadRange;
  }
  UploadHandlerInterface& handler = *entry.handler;
  if (!handler.hasPayload()) {
    LOG(WARNING) << "[Upload] handler does not store payload. ID=" << id;
    return UploadPutStatus::NoBuffer;
  }
  if (static_cast<std::uint64_t>(range->total) != handler.m_byteSize) {
    LOG(WARNING) << "[Upload] 'Content-Range' byte size (" << range->total << ") does not match handler byte size ("
                 << handler.m_byteSize << "). ID=" << id;
    return UploadPutStatus::BadRange;
  }
  // Pieces have to join without gap or overlap: with 40 bytes received, the start must be 40. A
  // client that lost track can ask for the received count and resume there.
  if (static_cast<std::uint64_t>(range->start) != handler.m_receivedBytes) {
    LOG(WARNING) << "[Upload] 'Content-Range' start does not match last upload end. ID=" << id;
    return UploadPutStatus::Conflict;
  }
  std::uint8_t* target = handler.payload();
  if (target == nullptr) {
    LOG(WARNING) << "[Upload] payload target is nullptr. ID=" << id;
    return UploadPutStatus::NoBuffer;
  }
  // The space left in the buffer, and the upper bound for every write below. Of 100 bytes with 40
  // received it is 60, so a body of 61 is too long.
  const std::uint64_t window = handler.m_byteSize - handler.m_receivedBytes;
  const auto lengthHeader = headers.find("Content-Length");
  if (lengthHeader != headers.end()) {
    // An early refusal before any byte is read. A missing or unparsable length is let through, as
    // the read loop bounds the body by itself.
    const auto length = detail::parseDecimal(std::string_view(lengthHeader->second));
    if (length && *length > window) {
      LOG(WARNING) << "[Upload] (ID=" << id << "): exception while reading binary data from request: body of "
                   << *length << " bytes is longer than the " << window << " bytes still missing";
      return UploadPutStatus::TooLong;
    }
  }

  // Straight from the connection's buffer into the final place: one copy, no intermediate body.
  std::uint8_t* const begin = target + handler.m_receivedBytes;
  std::uint64_t read = 0;
  // What the handler was told of a piece that is then refused is taken back.
  const auto refused = [&handler](UploadPutStatus status) {
    handler.payloadPieceEnded(handler.m_receivedBytes);
    return status;
  };
  try {
    auto body = request.body().streambuf();
    constexpr std::uint64_t step = std::uint64_t{1} << 30;
    while (read < window) {
      const std::size_t count = static_cast<std::size_t>(std::min(window - read, step));
      // May deliver fewer bytes than asked for, hence the loop; 0 means the body has ended. A body
      // that ends early is still stored as a shorter piece, and the upload continues from there.
      const std::size_t got = body.getn(begin + read, count).get();
      if (got == 0) {
        break;
      }
      read += got;
      handler.payloadReceived(handler.m_receivedBytes + read);
    }
    if (read == window) {
      // The window is full, so one more byte is requested into a local variable, outside the
      // buffer, to detect a body that runs on without having announced its length. For an upload
      // already complete the window is 0 and the loop is skipped, so this is the first read.
      std::uint8_t extra = 0;
      if (body.getn(&extra, 1).get() != 0) {
        LOG(WARNING) << "[Upload] (ID=" << id << "): exception while reading binary data from request: body is "
                     << "longer than the " << window << " bytes still missing";
        return refused(UploadPutStatus::TooLong);
      }
    }
  } catch (const std::exception& error) {
    LOG(WARNING) << "[Upload] (ID=" << id << "): exception while reading binary data from request: " << error.what();
    return refused(UploadPutStatus::BadRange);
  }
  if (read == 0) {
    LOG(WARNING) << "[Upload] Zero bytes uploaded. ID=" << id;
    return refused(UploadPutStatus::BadRange);
  }
  // The point where the piece becomes part of the upload. The handler's count is updated first,
  // then its atomic copy for getUploadInfo, and the handler is told last so that it sees the new
  // count.
  handler.m_receivedBytes += read;
  entry.received = handler.m_receivedBytes;
  handler.payloadPieceEnded(handler.m_receivedBytes);
  return UploadPutStatus::Stored;
}

// Needs m_mutex held as well. The caller must also own another reference to the entry, since
// erasing drops the map's, and a mutex must not be destroyed while locked.
void UploadManager::eraseLocked(std::map<Identifier, std::shared_ptr<Entry>>::iterator it) {
  // The caller holds the entry's own lock, so a thread that found the entry before sees this.
  it->second->removed = true;
  m_openBytes -= it->second->byteSize;
  m_uploads.erase(it);
}

// The handler runs under the entry's lock but without m_mutex, so a slow hand-over blocks this
// upload's other users and not the whole registry. Of two simultaneous calls the second waits,
// finds removed set and returns false.
bool UploadManager::handOver(Identifier id) {
  const auto entry = find(id);
  if (!entry) {
    return false;
  }
  std::unique_lock entryLock(entry->mutex);
  if (entry->removed) {
    return false;
  }
  const bool handedOver = entry->handler->handOver();
  LOG_IF(WARNING, !handedOver) << "[Upload] Could not hand over upload! ID:" << id;
  std::unique_ptr<UploadHandlerInterface> handler;
  {
    std::lock_guard lock(m_mutex);
    const auto found = m_uploads.find(id);
    if (found != m_uploads.end()) {
      eraseLocked(found);
    }
    // Moved into a local declared outside the block, so the handler and whatever it still owns are
    // destroyed after m_mutex is released.
    handler = std::move(entry->handler);
  }
  return handedOver;
}

// Blocks until a piece being received has ended. The entry pointer is declared before both locks
// and so is released after them, which keeps the mutex valid while it is unlocked.
bool UploadManager::removeUpload(Identifier id) {
  const auto entry = find(id);
  if (!entry) {
    return false;
  }
  std::unique_lock entryLock(entry->mutex);
  std::lock_guard lock(m_mutex);
  const auto found = m_uploads.find(id);
  // Looked up again because the upload may have been handed over, removed or expired while this
  // thread waited for the entry's lock.
  if (found == m_uploads.end() || found->second != entry) {
    return false;
  }
  eraseLocked(found);
  return true;
}

// Needs m_mutex held. An upload is dropped once its idle time exceeds the limit; at exactly the
// limit it stays.
std::size_t UploadManager::expireLocked(Clock::time_point now) {
  std::size_t expired = 0;
  for (auto it = m_uploads.begin(); it != m_uploads.end();) {
    Entry& entry = *it->second;
    const Clock::time_point last{Clock::duration{entry.lastActivity.load()}};
    // A piece being received is activity; such an upload is looked at again next time.
    std::unique_lock entryLock(entry.mutex, std::try_to_lock);
    if (now - last > m_limits.idleExpiry && entryLock.owns_lock()) {
      LOG(WARNING) << "[Upload] dropped upload idle for too long. ID=" << it->first;
      // Kept until the entry's lock is released.
      const std::shared_ptr<Entry> keep = it->second;
      // Taken before the erase, which invalidates the current iterator but leaves the others of a
      // std::map usable.
      auto next = std::next(it);
      eraseLocked(it);
      entryLock.unlock();
      it = next;
      ++expired;
    } else {
      ++it;
    }
  }
  return expired;
}

std::size_t UploadManager::expireIdleUploads() {
  std::lock_guard lock(m_mutex);
  return expireLocked(m_now());
}

std::size_t UploadManager::uploadCount() const {
  std::lock_guard lock(m_mutex);
  return m_uploads.size();
}

// Counts the full announced size of each registered upload, however little has arrived;
// reservations still being allocated are left out.
std::uint64_t UploadManager::openBytes() const {
  std::lock_guard lock(m_mutex);
  return m_openBytes;
}

}  // namespace pryden::shared
