#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

namespace quillo::gl {

// What a failed stage compile is reported with: the compiled text from its first source line, the
// stage's file and the error lines the driver named.
struct ShaderErrorReport {
  // Line numbers count from 1 at the first source line (the line after the prologue's "#line 1").
  std::string sourceText;
  std::string fileName;
  std::map<std::uint64_t, std::string> errorLines;

  // The error lines of a driver info log: line to the whole matched message, a later message for
  // the same line replacing an earlier one. Recognised forms, tried in this order (the first that
  // matches anywhere in the log is used for all of it): Mesa "0:12(7): error: ...",
  // "0(12) : error ...", "ERROR: 0:12: ...". A number that does not fit is logged and skipped.
  static std::map<std::uint64_t, std::string> parseErrorLines(const std::string& infoLog);

  // Without error lines every line, numbered. Otherwise only the lines within ten of an error,
  // each error's region opened by a header (when it starts at line 1 or later) and closed by a
  // footer with the message ten lines after it or at the last line.
  void writeListing(std::ostream& out) const;
};

}  // namespace quillo::gl
