#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace kalvo::test {

// Fixture for tests of lock files: each test gets a fresh runtime folder ($XDG_RUNTIME_DIR) of its
// own, removed afterwards, and the caller's value is restored.
class PrivateRuntimeFolderTest : public testing::Test {
protected:
  void SetUp() override {
    if (const char* value = std::getenv("XDG_RUNTIME_DIR")) m_saved = value;
    char pattern[] = "/tmp/kalvo-runtime-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
  }
  void TearDown() override {
    if (m_saved.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", m_saved.c_str(), 1);
    }
    std::filesystem::remove_all(m_folder);
  }

  std::filesystem::path m_folder;
  std::string m_saved;
};

}  // namespace kalvo::test
