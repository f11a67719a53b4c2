#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "base/data/Hash.h"
#include "scenemodel/HashedArray.h"

namespace pryden::shared {

// The content hash of a large array made on a thread of its own while the array's bytes arrive:
// the receiver says how far the bytes are final, the hash follows behind, and it is ready soon
// after the last byte instead of one whole pass over the array later. The value is the array hash
// of the geometry arrays (HashedArray::hashOf) over the bytes. The thread runs while bytes arrive;
// after pause() it hashes what is final and waits a moment for the next piece (an upload's pieces
// follow each other closely, and a thread for each would cost more than the piece), then ends, so
// an array waiting for its next piece holds no thread for long. All calls come from one thread at
// a time.
class ArrayHashFollower {
public:
  // Arrays smaller than this are hashed in one pass after they arrived; a thread is not worth it.
  static constexpr std::size_t smallestFollowed = std::size_t{4} << 20;

  // Follows bytes [0, size), which must stay where they are until the follower is gone.
  ArrayHashFollower(const std::uint8_t* bytes, std::size_t size);
  // Stops without waiting for the rest.
  ~ArrayHashFollower();
  ArrayHashFollower(const ArrayHashFollower&) = delete;
  ArrayHashFollower& operator=(const ArrayHashFollower&) = delete;

  // Bytes [0, finalBytes) will not change any more.
  void advance(std::size_t finalBytes);
  // No bytes arrive for now; those from `finalBytes` on may change again (a piece that failed is
  // sent anew), and the hash starts over where it had gone past them. When every byte reported
  // final stays so, this does not wait for the thread.
  void pause(std::size_t finalBytes);
  // Waits for the hash of all the bytes; nothing unless all were reported final.
  std::optional<ArrayHash> finish();

private:
  void start();
  void stop();
  void run();

  const std::uint8_t* m_bytes;
  std::size_t m_size;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::size_t m_final = 0;
  std::atomic<bool> m_isStopping{false};
  // Between pause() and the next advance(); the thread ends soon after it has caught up.
  bool m_isPaused = false;
  // The thread is inside run(); under m_mutex.
  bool m_isRunning = false;
  std::optional<std::uint64_t> m_value;
  bool m_isBroken = false;
  // Touched by the thread while it runs, by the caller only when it does not.
  quillo::data::SipHashStream m_stream{0, 0};
  std::size_t m_hashed = 0;
  std::thread m_thread;
};

}  // namespace pryden::shared
