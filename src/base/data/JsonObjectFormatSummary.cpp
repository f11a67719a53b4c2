/*
 * Turns profiler entries into trace-event JSON text and sends it to a stream or a file. format
 * builds the whole document in memory, write puts it on a stream and reports failure, and
 * writeToFile opens the file and hands write a stream over it. The makeFileName pair derives a
 * time-stamped file name, asking the shared profiler for the time when the caller gives none.
 */
#include "base/data/JsonObjectFormatSummary.h"

#include <ext/stdio_filebuf.h>

#include <cpprest/json.h>

#include "base/data/Profiler.h"
#include "base/data/Stopwatch.h"
#include "logging/Log.h"
#include "platform/PrivateFiles.h"

namespace pryden::shared {

namespace {

using quillo::data::ProfilerEntry;

web::json::value makeEvent(const std::string& processName, const ProfilerEntry& entry) {
  // Never negative, so the casts to unsigned below keep the value. Both lengths are cut to whole
  // units: 2,345,678 ns gives "dur" 2345 and "ms" 2.
  const std::int64_t durationNs = entry.durationNs();
  web::json::value args = web::json::value::object();
  args["ms"] = web::json::value::number(static_cast<std::uint64_t>(durationNs / 1000000));
  if (!entry.remark.empty()) {
    args["remark"] = web::json::value::string(entry.remark);
  }
  web::json::value event = web::json::value::object();
  event["args"] = std::move(args);
  event["cat"] = web::json::value::string(entry.category);
  event["dur"] = web::json::value::number(static_cast<std::uint64_t>(durationNs / 1000));
  event["name"] = web::json::value::string(entry.name);
  event["ph"] = web::json::value::string("X");
  event["pid"] = web::json::value::string(processName);
  event["tid"] = entry.threadName.empty() ? web::json::value::number(entry.threadHash)
                                             : web::json::value::string(entry.threadName);
  // "ts" is unsigned: an entry that never started (or was placed before the clock's zero) starts at 0.
  const std::int64_t startUs = entry.startNs > 0 ? entry.startNs / 1000 : 0;
  event["ts"] = web::json::value::number(static_cast<std::uint64_t>(startUs));
  return event;
}

}  // namespace

std::string JsonObjectFormatSummary::format(const std::string& processName,
                                            const quillo::data::ProfilerEntryList& entries, std::int64_t) {
  web::json::value events = web::json::value::array();
  // Counts only the events written, so null entries leave no gap in the array: a, null, b become
  // events 0 and 1.
  std::size_t index = 0;
  for (const auto& entry : entries) {
    if (entry) {
      events[index++] = makeEvent(processName, *entry);
    }
  }
  web::json::value document = web::json::value::object();
  document["traceEvents"] = std::move(events);
  return document.serialize();
}

bool JsonObjectFormatSummary::write(const std::string& processName, const quillo::data::ProfilerEntryList& entries,
                                    std::int64_t frameStartNs, std::ostream& out) {
  if (!out.good()) {
    LOG(WARNING) << "Could not write JSON to stream";
    return false;
  }
  out << format(processName, entries, frameStartNs);
  // Pushes buffered text out now, so that a failure to write it shows in the stream state checked
  // next.
  out.flush();
  if (!out.good()) {
    LOG(WARNING) << "Could not write JSON to stream: writing failed";
    return false;
  }
  return true;
}

bool JsonObjectFormatSummary::writeToFile(const std::string& processName,
                                          const quillo::data::ProfilerEntryList& entries, std::int64_t frameStartNs,
                                          const std::string& path) {
  std::string error;
  const int fd = quillo::platform::openPrivateFileForWriting(path, error);
  if (fd < 0) {
    LOG(WARNING) << "[JsonObjectFormatSummary] Could not open trace file: " << error;
    // A stream without a buffer is bad from the start, so write logs the failure and returns false
    // without formatting anything.
    std::ostream failed(nullptr);
    return write(processName, entries, frameStartNs, failed);
  }
  // Must be declared before the stream that uses it, so that the stream is destroyed first.
  __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::out);  // closes the descriptor
  std::ostream out(&file);
  return write(processName, entries, frameStartNs, out);
}

std::string JsonObjectFormatSummary::makeFileName(const std::string& baseName) {
  auto& profiler = quillo::data::Profiler::instance();
  return makeFileName(baseName, profiler.getMillisecondsSinceStart(quillo::data::monotonicNanoseconds()));
}

std::string JsonObjectFormatSummary::makeFileName(const std::string& baseName, std::int64_t millisecondsSinceStart) {
  const std::string suffix = "_" + std::to_string(millisecondsSinceStart > 0 ? millisecondsSinceStart : 0);
  // The stamp goes before the last dot: with 1500 ms, "trace.json" becomes "trace_1500.json", and
  // so does plain "trace".
  const auto dot = baseName.find_last_of('.');
  if (dot == std::string::npos) {
    return baseName + suffix + ".json";
  }
  return baseName.substr(0, dot) + suffix + baseName.substr(dot);
}

}  // namespace pryden::shared
