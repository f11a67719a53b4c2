#pragma once

#include <cstdint>

#include "base/data/Identifier.h"

namespace pryden::shared {

class UploadManager;

// The receiver of one resumable upload. The manager calls it under the upload's own lock, never
// from two threads at once.
class UploadHandlerInterface {
public:
  virtual ~UploadHandlerInterface() = default;

  // Delivers the completed bytes where they belong; true on success.
  virtual bool handOver() = 0;
  // Provides the buffer for byteSize bytes. A handler that cannot must answer hasPayload false or
  // payload null; a buffer smaller than byteSize breaks the contract (the manager fills all of it).
  virtual void preparePayload(std::uint64_t byteSize) = 0;
  virtual bool hasPayload() const = 0;
  virtual std::uint8_t* payload() = 0;
  // While a piece arrives: bytes [0, finalBytes) of the buffer hold what the client sent. When the
  // piece has ended, payloadPieceEnded tells how far the bytes are final now (less than reported
  // when the piece failed: it is sent anew). For a handler that follows its buffer as it fills
  // (hashing it); nothing by default.
  virtual void payloadReceived(std::uint64_t finalBytes) { (void)finalBytes; }
  virtual void payloadPieceEnded(std::uint64_t finalBytes) { (void)finalBytes; }

  // 0 until the manager registers the handler.
  quillo::data::Identifier uploadId() const { return m_uploadId; }
  std::uint64_t byteSize() const { return m_byteSize; }
  // Always the prefix from byte 0; advanced only by the manager.
  std::uint64_t receivedBytes() const { return m_receivedBytes; }

private:
  friend class UploadManager;
  quillo::data::Identifier m_uploadId{0};
  std::uint64_t m_byteSize = 0;
  std::uint64_t m_receivedBytes = 0;
};

}  // namespace pryden::shared
