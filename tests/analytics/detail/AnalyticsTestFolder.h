#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace kalvo::analytics::test {

// Each test gets a fresh folder standing in for the local application-data folder, removed
// afterwards, and the development title-id variable cleared (restored afterwards).
class AnalyticsTestFolder : public testing::Test {
protected:
  void SetUp() override {
    if (const char* value = std::getenv("KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID")) m_savedVariable = value;
    unsetenv("KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID");
    char pattern[] = "/tmp/kalvo-analytics-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_localAppData = m_root / "local";
  }
  void TearDown() override {
    if (m_savedVariable) {
      setenv("KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID", m_savedVariable->c_str(), 1);
    } else {
      unsetenv("KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID");
    }
    std::filesystem::remove_all(m_root);
  }

  static void setVariable(const std::optional<std::string>& value) {
    if (value) {
      setenv("KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID", value->c_str(), 1);
    } else {
      unsetenv("KALVO_RENDERER_ANALYTICS_DEV_TITLE_ID");
    }
  }

  // The permission bits of a file or folder, -1 when it is missing.
  static int modeOf(const std::filesystem::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
  }

  std::filesystem::path m_root;
  std::filesystem::path m_localAppData;
  std::optional<std::string> m_savedVariable;
};

}  // namespace kalvo::analytics::test
