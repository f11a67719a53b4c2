/*
 * Holds browser items in a process-wide map keyed by path text, each with its bytes in memory and
 * in a temporary file. Registering writes the file first and then swaps the item in under the
 * mutex; look-ups hand out shared pointers. Replacing an item or calling reset deletes its file.
 */
#include "host/services/ContentBrowser.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "logging/Log.h"

namespace kvhost {
namespace {

// The mutex guards the map alone. An item a caller still holds outlives its removal here, but its
// local file does not.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const BrowserItem>> items;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

void removeFile(const std::shared_ptr<const BrowserItem>& item) {
  // With an error code given, a file that is already gone raises no exception.
  std::error_code ignored;
  std::filesystem::remove(item->localFile(), ignored);
}

// A new private file holding `bytes`, made so no other file is touched (mkstemp); empty on failure.
std::string writePrivateFile(const std::vector<unsigned char>& bytes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvhost-browser-XXXXXX").string();
  // mkstemp overwrites the six X's in place, so from here on pattern is the real path.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    return {};
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; on an
    // error the half-written file is removed.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) {
      ::close(fd);
      std::filesystem::remove(pattern);
      return {};
    }
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return pattern;
}

}  // namespace

BrowserItem::BrowserItem(Filename path, DateTime modified, std::vector<unsigned char> bytes, std::string localFile)
    : m_path(std::move(path)), m_modified(modified), m_bytes(std::move(bytes)), m_localFile(std::move(localFile)) {}

Bool BrowserPath::Exists() const { return ContentBrowser::FindItem(*this) != nullptr; }

std::shared_ptr<const BrowserItem> ContentBrowser::FindItem(const BrowserPath& path) {
  if (!path.GetPath().IsBrowserUrl()) {
    return nullptr;
  }
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.items.find(path.GetPath().GetString().utf8());
  return it == r.items.end() ? nullptr : it->second;
}

bool ContentBrowser::registerItem(const Filename& path, std::vector<unsigned char> bytes, const DateTime& modified) {
  if (!path.IsBrowserUrl()) {
    LOG(WARNING) << "[Host] ContentBrowser: \"" << path.GetString().utf8() << "\" is no browser path";
    return false;
  }
  // Done before taking the lock, so disk work does not hold up look-ups, and before touching the
  // map, so a failure leaves an earlier item in place.
  const std::string file = writePrivateFile(bytes);
  if (file.empty()) {
    LOG(WARNING) << "[Host] ContentBrowser: the bytes of \"" << path.GetString().utf8() << "\" cannot be kept";
    return false;
  }
  auto item = std::make_shared<const BrowserItem>(path, modified, std::move(bytes), file);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Indexing creates an empty slot for a new path; a filled one means an item is being replaced,
  // and its file must go first.
  auto& slot = r.items[path.GetString().utf8()];
  if (slot) {
    removeFile(slot);
  }
  slot = std::move(item);
  return true;
}

std::vector<std::shared_ptr<const BrowserItem>> ContentBrowser::items() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<std::shared_ptr<const BrowserItem>> all;
  for (const auto& [path, item] : r.items) {
    all.push_back(item);
  }
  return all;
}

void ContentBrowser::reset() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // The files go before the map is cleared, since their names are known only from the items.
  for (const auto& [path, item] : r.items) {
    removeFile(item);
  }
  r.items.clear();
}

}  // namespace kvhost
