#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/data/Hash.h"

namespace quillo::cg {
class Image;
}

namespace pryden {

// What the cache keeps for one name.
struct ImageCacheEntry {
  std::weak_ptr<quillo::cg::Image> image;
  // The image in linear colour space: the image itself when it is linear or unspecified; for an
  // sRGB image empty until getDecodedImage makes it.
  std::weak_ptr<quillo::cg::Image> linearView;
  // Holds the source while a converted copy may be in use; dropped by garbage collection.
  std::shared_ptr<quillo::cg::Image> keepAlive;
};

// The images the renderer currently uses, by name (an image's name is its key). Images are held
// weakly: an entry lives only while somebody else holds its image. Every operation takes one
// mutex for its whole duration, so REST threads and the render thread may call any of them; the
// returned pointers stay valid after the lock is released.
class ImageCache {
public:
  // Stores the image under its name. False, changing nothing, for an image without pixels or when a
  // held image of the same name has the same modification hash. A held image with another hash is
  // replaced (logged).
  [[nodiscard]] bool addImage(const std::shared_ptr<quillo::cg::Image>& image);
  // Empty when the name is absent or its image is no longer held.
  std::shared_ptr<quillo::cg::Image> getImage(const std::string& name) const;
  // The linear-colour-space version, converted once and kept while in use; empty when the name is
  // absent or its image expired. The conversion runs under the lock.
  std::shared_ptr<quillo::cg::Image> getDecodedImage(const std::string& name);
  [[nodiscard]] bool removeImage(const std::string& name);
  // Erases every entry; the live names of the last garbage collection stay.
  void clear();
  // Releases keep-alives no converted copy needs any more, erases expired entries and records the
  // names that are left.
  void collectGarbage();
  std::vector<std::string> getLiveImageNames() const;
  std::size_t getEntryCount() const;

private:
  mutable std::mutex m_mutex;
  std::unordered_map<std::string, ImageCacheEntry, quillo::data::TextHash> m_entries;
  std::vector<std::string> m_liveNames;
};

}  // namespace pryden
