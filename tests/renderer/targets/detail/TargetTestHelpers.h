#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "renderer/targets/IRenderBufferConsumer.h"

namespace pryden::test {

// A private folder (mode 0700) for one test, removed with the object.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalvo-targets-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed";
    }
    // Canonical, so that paths the code under test canonicalises compare equal.
    m_path = std::filesystem::canonical(pattern);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return m_path / relative; }

private:
  std::filesystem::path m_path;
};

// A pass stand-in: a consumer with a name.
class NamedConsumer : public IRenderBufferConsumer {
public:
  explicit NamedConsumer(std::string name) : m_name(std::move(name)) {}
  std::string getName() const override { return m_name; }

private:
  std::string m_name;
};

}  // namespace pryden::test
