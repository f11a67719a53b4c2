/*
 * Turns a driver's info log into a map from line number to message, and prints the shader source
 * with those messages beside the lines they concern. parseErrorLines produces the map for
 * errorLines; writeListing reads it together with sourceText and fileName, so all three must be
 * set first. An empty map switches the listing from error regions to the full source.
 */
#include "gl/ShaderErrorReport.h"

#include <exception>
#include <iomanip>
#include <regex>
#include <vector>

#include "logging/Log.h"

namespace quillo::gl {

namespace {

const std::string kBar(100, '=');

// Each piece keeps its '\n', so the listing adds none itself: "a\nb" gives "a\n" and "b", and
// empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

// Unsigned operands would wrap if the larger were subtracted from the smaller.
std::uint64_t distance(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : b - a;
}

}  // namespace

std::map<std::uint64_t, std::string> ShaderErrorReport::parseErrorLines(const std::string& infoLog) {
  // Mesa writes "0:<line>(<column>)", which the "<file>(<line>)" form would read as line <column>.
  static const std::regex kPatterns[] = {
      std::regex(R"(\d+:(\d+)\(\d+\).*)", std::regex::ECMAScript),
      std::regex(R"(\d+\((\d+)\).+)", std::regex::ECMAScript),
      std::regex(R"(ERROR: \d+:(\d+):.*)", std::regex::ECMAScript),
  };
  std::map<std::uint64_t, std::string> lines;
  for (const std::regex& pattern : kPatterns) {
    if (!std::regex_search(infoLog, pattern)) {
      continue;
    }
    // The dot in ECMAScript patterns stops at a line end, so a match covers one message: "0:12(7):
    // error" is stored whole under 12.
    for (auto match = std::sregex_iterator(infoLog.begin(), infoLog.end(), pattern); match != std::sregex_iterator();
         ++match) {
      if (!(*match)[1].matched) {
        continue;
      }
      try {
        lines[std::stoull((*match)[1].str())] = match->str();
      } catch (const std::exception& error) {
        LOG(WARNING) << "[Shader] Error parsing shader src: " << error.what();
      }
    }
    break;
  }
  return lines;
}

void ShaderErrorReport::writeListing(std::ostream& out) const {
  const std::vector<std::string> lines = splitLines(sourceText);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::uint64_t i = index + 1;
    const std::string& line = lines[index];
    if (errorLines.empty()) {
      out << std::setw(5) << i << ":\t" << line;
      continue;
    }
    auto near = errorLines.end();
    // Keys ascend, so the lowest error line within ten claims the source line.
    for (auto entry = errorLines.begin(); entry != errorLines.end(); ++entry) {
      if (distance(entry->first, i) <= 10) {
        near = entry;
        break;
      }
    }
    if (near == errorLines.end()) {
      continue;
    }
    const std::uint64_t e = near->first;
    if (e >= 10 && i == e - 10) {
      out << kBar << '\n' << "Shader: " << fileName << '\n' << kBar << '\n';
    }
    if (i == e) {
      out << "ERROR";
    } else {
      out << std::setw(5) << i;
    }
    out << ":\t" << line;
    const bool isLast = index + 1 == lines.size();
    if (i == e + 10 || isLast) {
      if (isLast) {
        out << '\n';
      }
      out << kBar << '\n' << ">>>>> " << near->second << '\n' << kBar << '\n';
    }
  }
}

}  // namespace quillo::gl
