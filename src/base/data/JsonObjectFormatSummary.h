#pragma once

// Writes profiler entries as a trace-event JSON document ("traceEvents": one complete "X" event
// per entry), the format Perfetto and chrome://tracing load. Serialised without white space, the
// members of every object in key order.

#include <cstdint>
#include <ostream>
#include <string>

#include "base/data/ProfilerEntry.h"

namespace pryden::shared {

class JsonObjectFormatSummary {
public:
  // The document as UTF-8. "ts" and "dur" are microseconds and "args"/"ms" milliseconds of the
  // entry; an entry that has not ended has length 0. "tid" is the thread name, or the thread hash
  // as a number when the name is empty. The frame start does not appear in the output.
  static std::string format(const std::string& processName, const quillo::data::ProfilerEntryList& entries,
                            std::int64_t frameStartNs);
  // False, writing nothing, when the stream is already in a failed state; false too when writing
  // fails. Both are logged.
  [[nodiscard]] static bool write(const std::string& processName, const quillo::data::ProfilerEntryList& entries,
                                  std::int64_t frameStartNs, std::ostream& out);
  // Creates or truncates the file with mode 0600; a symbolic link in its place is refused.
  [[nodiscard]] static bool writeToFile(const std::string& processName,
                                        const quillo::data::ProfilerEntryList& entries, std::int64_t frameStartNs,
                                        const std::string& path);
  // The base name with "_" and the milliseconds since application start before its extension
  // (".json" appended when it has none).
  static std::string makeFileName(const std::string& baseName);
  static std::string makeFileName(const std::string& baseName, std::int64_t millisecondsSinceStart);
};

}  // namespace pryden::shared
