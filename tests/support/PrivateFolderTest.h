#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace kalvo::test {

// Fixture base: each test gets a fresh private folder (/tmp/<prefix>-XXXXXX) that the environment
// variable names while it runs; afterwards the folder is removed and the caller's value restored.
class PrivateFolderTest : public testing::Test {
protected:
  PrivateFolderTest(const char* variable, const char* prefix) : m_variable(variable), m_prefix(prefix) {}

  void SetUp() override {
    if (const char* value = std::getenv(m_variable.c_str())) {
      m_saved = value;
    }
    std::string pattern = "/tmp/" + m_prefix + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_folder = pattern;
    setenv(m_variable.c_str(), m_folder.c_str(), 1);
  }
  void TearDown() override {
    if (m_saved.empty()) {
      unsetenv(m_variable.c_str());
    } else {
      setenv(m_variable.c_str(), m_saved.c_str(), 1);
    }
    std::filesystem::remove_all(m_folder);
  }

  std::filesystem::path m_folder;

private:
  std::string m_variable;
  std::string m_prefix;
  std::string m_saved;
};

}  // namespace kalvo::test
