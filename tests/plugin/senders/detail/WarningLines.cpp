/*
 * Copies the texts of captured warnings in capture order, comparing the file name exactly unless
 * it is empty.
 */
#include "detail/WarningLines.h"

namespace kalvo::test {

std::vector<std::string> warningLines(const LogCapture& log, std::string_view file) {
  std::vector<std::string> lines;
  for (const auto& message : log.messages()) {
    if (message.level == quillo::logging::Level::Warning && (file.empty() || message.file == file)) {
      lines.push_back(message.text);
    }
  }
  return lines;
}

}  // namespace kalvo::test
