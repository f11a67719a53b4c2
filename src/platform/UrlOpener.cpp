/*
 * Checks a web address, looks for xdg-open in PATH and starts it as a child process, unless an
 * installed opener takes the call instead. The check comes first, so a refused address leads to no
 * search and no start. An installed opener gets the address without that check.
 */
#include "platform/UrlOpener.h"

#include <atomic>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "logging/Log.h"
#include "platform/SpawnedProcess.h"

namespace quillo::platform {

namespace {

std::atomic<IUrlOpener*>& installedOpener() {
  static std::atomic<IUrlOpener*> opener{nullptr};
  return opener;
}

// Lowers only `text`, so `prefix` must be given in lower case. Letters are matched by ASCII range,
// so the locale plays no part.
bool startsWithLowered(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) {
    return false;
  }
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != prefix[i]) {
      return false;
    }
  }
  return true;
}

// The address as a log line may show it: control characters become '?'.
std::string printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      c = '?';
    }
  }
  return shown;
}

}  // namespace

bool isOpenableUrl(std::string_view url) {
  std::size_t schemeLength = 0;
  if (startsWithLowered(url, "https://")) {
    schemeLength = 8;
  } else if (startsWithLowered(url, "http://")) {
    schemeLength = 7;
  } else {
    return false;
  }
  if (url.size() == schemeLength) {
    return false;
  }
  // Unsigned, so bytes from 0x80 up do not turn negative and count as control characters.
  for (const unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) {
      return false;
    }
  }
  return true;
}

std::filesystem::path findOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  // A slash in the name could lead out of the PATH folder it is joined to.
  if (path == nullptr || name.empty() || name.find('/') != std::string_view::npos) {
    return {};
  }
  std::string_view folders(path);
  while (true) {
    const auto end = folders.find(':');
    // Without another ':' `end` is npos and substr takes the rest. An empty entry, as in
    // "/bin::/usr/bin", gives an empty path, which is not absolute and is skipped.
    const std::filesystem::path folder(std::string(folders.substr(0, end)));
    if (folder.is_absolute()) {
      const auto candidate = folder / name;
      struct stat info {};
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (end == std::string_view::npos) {
      return {};
    }
    folders.remove_prefix(end + 1);
  }
}

bool openUrlWithXdgOpen(const std::string& url) {
  if (!isOpenableUrl(url)) {
    // Only this message needs printable: addresses in the later ones have passed the check and
    // hold no control characters.
    LOG(WARNING) << "[Browser] not opened: \"" << printable(url) << "\" is not an http or https address";
    return false;
  }
  const auto opener = findOnPath("xdg-open");
  if (opener.empty()) {
    LOG(WARNING) << "[Browser] cannot open " << url << ": no xdg-open on PATH";
    return false;
  }
  std::string error;
  const auto child = SpawnedProcess::start({opener, {url}, {}}, error);
  if (!child) {
    LOG(WARNING) << "[Browser] cannot open " << url << ": " << error;
    return false;
  }
  // xdg-open hands the address over and ends, or waits for a browser it starts: either way it is
  // not ours to wait for. Released children are reaped once they end.
  child->release();
  return true;
}

bool openUrl(const std::string& url) {
  IUrlOpener* installed = installedOpener().load();
  return installed != nullptr ? installed->openUrl(url) : openUrlWithXdgOpen(url);
}

IUrlOpener* installUrlOpener(IUrlOpener* opener) {
  return installedOpener().exchange(opener);
}

}  // namespace quillo::platform
