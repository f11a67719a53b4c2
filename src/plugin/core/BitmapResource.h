#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace kvhost {
class BaseBitmap;
}

namespace pryden {

// One image file of the plug-in's "res" folder, loaded on the first successful get and kept until
// the resource is destroyed. The resource owns its bitmap.
//
// Thread-safe: a loaded bitmap is read without a lock; loads (the first one, or a retry after a
// failed one) of one resource take its lock, so a failed load on one thread never frees a bitmap
// another thread was handed.
class BitmapResource {
public:
  explicit BitmapResource(std::string fileName);
  ~BitmapResource();
  BitmapResource(const BitmapResource&) = delete;
  BitmapResource& operator=(const BitmapResource&) = delete;

  // The bitmap, loading it when none is held; none when the file is missing or does not load (a
  // WARNING says which; the next call tries again). The resource keeps ownership.
  [[nodiscard]] kvhost::BaseBitmap* get();
  const std::string& fileName() const { return m_fileName; }

private:
  std::string m_fileName;
  std::mutex m_loading;
  std::atomic<kvhost::BaseBitmap*> m_bitmap{nullptr};
};

}  // namespace pryden
