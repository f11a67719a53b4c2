/*
 * Gives each logger test a private profiler and logger, plus helpers that run a frame and read
 * back what was recorded or written. A request made by the test takes effect in runFrame's frame
 * start, and the same call tries to collect at the end.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/data/qRuntimeLogger.h"
#include "support/PrivateFolderTest.h"

namespace pryden::shared::test {

inline constexpr const char* engineFile = "kalvo_standalone_performance.json";

// A profiler and trace logger of their own, writing into a temporary folder ($TMPDIR) of their own.
class qRuntimeLoggerFixture : public kalvo::test::PrivateFolderTest {
protected:
  qRuntimeLoggerFixture() : PrivateFolderTest("TMPDIR", "kalvo-trace-test") {}

  void SetUp() override {
    PrivateFolderTest::SetUp();
    m_profiler.startApplication("Kalvo");
    m_logger.setProcessName("Kalvo Standalone");
  }

  std::filesystem::path traceFolder() const { return m_folder / "Kalvo" / "perf-trace"; }

  std::vector<std::filesystem::path> traceFiles() const {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code a missing folder gives an empty list instead of an exception.
    for (const auto& item : std::filesystem::directory_iterator(traceFolder(), error)) {
      files.push_back(item.path());
    }
    // Directory order is unspecified, so sorting makes indexed checks repeatable.
    std::sort(files.begin(), files.end());
    return files;
  }

  // One frame as the engine loop runs it.
  void runFrame(const std::string& step) {
    m_logger.startFrame(true);
    m_logger.traceCall(step, [] {});
    auto render = m_logger.beginTrace("Render");
    m_logger.endTrace(std::move(render));
    // Only a frame trace is collected here; a render trace is refused and goes on recording into
    // the next frame.
    if (m_logger.isTracing()) {
      static_cast<void>(m_logger.collectTraceStatistics(engineFile, qRuntimeLogger::frameTrace));
    }
  }

  std::vector<std::string> recordedNames() {
    std::vector<std::string> names;
    for (const auto& entry : m_profiler.getTimelineLogger("PERF-TRACE").getEntries()) {
      names.push_back(entry->name);
    }
    return names;
  }

  // Declared before the logger, which is constructed with it and destroyed first.
  quillo::data::Profiler m_profiler;
  qRuntimeLogger m_logger{m_profiler};
};

}  // namespace pryden::shared::test
