#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/data/qRuntimeLogger.h"

namespace pryden::shared::test {

inline constexpr const char* engineFile = "kalvo_standalone_performance.json";

// A profiler and trace logger of their own, writing into a temporary folder of their own.
class qRuntimeLoggerFixture : public testing::Test {
protected:
  void SetUp() override {
    if (const char* value = std::getenv("TMPDIR")) {
      m_savedTmp = value;
    }
    char pattern[] = "/tmp/kalvo-trace-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    setenv("TMPDIR", m_folder.c_str(), 1);
    m_profiler.startApplication("Kalvo");
    m_logger.setProcessName("Kalvo Standalone");
  }
  void TearDown() override {
    if (m_savedTmp.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", m_savedTmp.c_str(), 1);
    }
    std::filesystem::remove_all(m_folder);
  }

  std::filesystem::path traceFolder() const { return m_folder / "Kalvo" / "perf-trace"; }

  std::vector<std::filesystem::path> traceFiles() const {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(traceFolder(), error)) {
      files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // One frame as the engine loop runs it.
  void runFrame(const std::string& step) {
    m_logger.startFrame(true);
    m_logger.traceCall(step, [] {});
    auto render = m_logger.beginTrace("Render");
    m_logger.endTrace(std::move(render));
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

  std::filesystem::path m_folder;
  std::string m_savedTmp;
  quillo::data::Profiler m_profiler;
  qRuntimeLogger m_logger{m_profiler};
};

}  // namespace pryden::shared::test
