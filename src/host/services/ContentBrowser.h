#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/values/DateTime.h"
#include "host/values/Filename.h"

namespace kvhost {

// One item of the host's content browser: its browser path, its modification date and its bytes
// (an image file). The host keeps the bytes in a private file of its own (localFile), which is
// where the host's loaders read a browser path from.
class BrowserItem {
public:
  BrowserItem(Filename path, DateTime modified, std::vector<unsigned char> bytes, std::string localFile);

  const Filename& GetPath() const { return m_path; }
  const DateTime& GetModificationDate() const { return m_modified; }
  const std::vector<unsigned char>& bytes() const { return m_bytes; }
  const std::string& localFile() const { return m_localFile; }

private:
  Filename m_path;
  DateTime m_modified;
  std::vector<unsigned char> m_bytes;
  std::string m_localFile;
};

// The path object a look-up is made with; Exists is the host's check of it: whether an item lies
// at the path.
class BrowserPath {
public:
  explicit BrowserPath(const Filename& path) : m_path(path) {}
  const Filename& GetPath() const { return m_path; }
  Bool Exists() const;

private:
  Filename m_path;
};

// The host's content browser (only what the plug-in reads of it): items by browser path. Look-ups
// are by exact path text; a name without the browser flag finds nothing. The test host registers
// the items (registerItem, the document file's "contentBrowser"). Safe from any thread.
class ContentBrowser {
public:
  // The item at the path; none (and nothing logged) when there is none.
  static std::shared_ptr<const BrowserItem> FindItem(const BrowserPath& path);

  // Ours. Registers (or replaces) an item; false (logged) for a name without the browser flag or
  // when its private file cannot be written.
  static bool registerItem(const Filename& path, std::vector<unsigned char> bytes, const DateTime& modified);
  static std::vector<std::shared_ptr<const BrowserItem>> items();
  // No items; their private files are removed.
  static void reset();
};

}  // namespace kvhost
