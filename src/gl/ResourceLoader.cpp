/*
 * Reads text files under the data root and splices included files into shader source.
 * preprocessShader starts expand with an empty in-progress set; expand copies the source piece by
 * piece, reads the file each live directive names and calls itself on that text. Two sets steer
 * the recursion: includes holds finished names for as long as the caller keeps it, inProgress only
 * those on the current include path.
 */
#include "gl/ResourceLoader.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/data/Folders.h"
#include "logging/Log.h"

namespace quillo::gl {

namespace {

constexpr std::string_view kDirective = "#include \"";
constexpr std::string_view kOptOut = "#pragma once_disabled";

// The directive at d is commented out when a "//" stands between the start of its line and d.
bool isCommentedOut(const std::string& source, std::size_t d) {
  if (d < 2) {
    return false;
  }
  // Walks back over overlapping pairs. When a line starting the source has two slashes and a blank
  // before the directive, d is 3: the pair at 1 is a slash and a blank, the pair at 0 is the
  // comment mark. The test for 0 comes before the decrement because size_t would wrap.
  for (std::size_t start = d - 2;; --start) {
    const char first = source[start];
    const char second = source[start + 1];
    if (first == '/' && second == '/') {
      return true;
    }
    if (first == '\n' || second == '\n') {
      return false;
    }
    if (start == 0) {
      return false;
    }
  }
}

std::size_t findLiveDirective(const std::string& source, std::size_t from) {
  std::size_t d = source.find(kDirective, from);
  while (d != std::string::npos && isCommentedOut(source, d)) {
    d = source.find(kDirective, d + 1);
  }
  return d;
}

}  // namespace

std::string ResourceLoader::readFromFile(const std::string& path) {
  try {
    const std::filesystem::path absolute = data::makeAbsoluteDataPath(path);
    std::error_code error;
    const auto status = std::filesystem::status(absolute, error);
    // Tested before the error code, since status() may report a missing file through both, and
    // absence returns without a log line.
    if (status.type() == std::filesystem::file_type::not_found) {
      return {};
    }
    if (error) {
      throw std::filesystem::filesystem_error("status", absolute, error);
    }
    if (std::filesystem::is_directory(status)) {
      return {};
    }
    std::ifstream stream(absolute, std::ios::in | std::ios::binary);
    if (!stream) {
      return {};
    }
    std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
      throw std::ios_base::failure("read failed");
    }
    return content;
  } catch (const std::exception& error) {
    LOG(WARNING) << "[ResourceLoader] Could not load from File: " << path << " - " << error.what();
    return {};
  }
}

std::string ResourceLoader::preprocessShader(const std::string& source, IncludeSet& includes,
                                             const std::string& mainFilePath) {
  IncludeSet inProgress;
  return expand(source, includes, mainFilePath, inProgress);
}

std::string ResourceLoader::expand(const std::string& source, IncludeSet& includes, const std::string& mainFilePath,
                                   IncludeSet& inProgress) {
  if (source.empty()) {
    return {};
  }
  std::size_t d = findLiveDirective(source, 0);
  if (d == std::string::npos) {
    return source;
  }
  std::string result;
  std::size_t c = 0;
  while (true) {
    // Copies the text since the previous directive's closing quote; the added newline puts the
    // marker comments on a line of their own.
    result.append(source, c, d - c);
    result += '\n';
    const std::size_t nameStart = d + kDirective.size();
    const std::size_t quote = source.find('"', nameStart);
    if (quote == std::string::npos) {
      // Nothing after an unterminated directive can be read as a name: keep it as text.
      LOG(WARNING) << "[ResourceLoader] Include directive without closing quote: "
                   << source.substr(d, source.find('\n', d) - d);
      result.append(source, d, std::string::npos);
      return result;
    }
    const std::string name = source.substr(nameStart, quote - nameStart);
    const std::size_t n = quote + 1;
    if (name.empty()) {
      LOG(WARNING) << "[ResourceLoader] Include file name is empty";
    } else if (includes.count(name) != 0) {
      result += "// === skipped secondary include: " + name + "\n";
    } else if (inProgress.count(name) != 0) {
      LOG(WARNING) << "[ResourceLoader] Include cycle stopped at: " << name;
      result += "// === skipped cyclic include: " + name + "\n";
    } else {
      result += "// === start include from file: " + name + "\n";
      // Entered before recursing: if a includes b and b includes a, the inner a is found here and
      // stopped. Erasing it afterwards lets an opted-out file be expanded again elsewhere.
      inProgress.insert(name);
      // The empty path keeps the main-file line out of nested text.
      const std::string expansion = expand(readFromFile(name), includes, std::string(), inProgress);
      inProgress.erase(name);
      if (expansion.empty()) {
        result += "// !!! include content is empty\n";
        LOG(WARNING) << "[ResourceLoader] Include from " << name << " is empty";
      }
      result += expansion;
      result += "\n// === end include from file: " + name + "\n";
      if (expansion.compare(0, kOptOut.size(), kOptOut) == 0) {
        LOG(DEBUG) << "[ResourceLoader] Skipping automatic include guarding because #pragma once_disabled";
      } else {
        // An empty or missing include is recorded too, so later directives naming it are skipped
        // without another read or warning.
        includes.insert(name);
      }
    }
    // Continues in the original source behind the quote, so spliced text is not scanned again.
    d = findLiveDirective(source, n);
    if (d == std::string::npos) {
      if (!mainFilePath.empty()) {
        result += "// MAIN FILE: " + mainFilePath + "\n";
      }
      result.append(source, n, std::string::npos);
      return result;
    }
    c = n;
  }
}

}  // namespace quillo::gl
