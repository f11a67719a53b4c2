/*
 * Redirects data lookups to a private folder for as long as an object lives, so a test can supply
 * its own data files.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/data/Folders.h"

namespace quillo::gl::test {

// A data root in a fresh temporary folder for the running test; removed again on destruction.
class TempDataRoot {
public:
  // Process id and test name keep parallel runs apart. current_test_info() is null outside a
  // running test, so construct this only inside one.
  explicit TempDataRoot(const std::string& prefix)
      : m_root(std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(m_root / "data");
    data::setDataRoot(m_root);
  }
  ~TempDataRoot() {
    data::setDataRoot(std::nullopt);
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  TempDataRoot(const TempDataRoot&) = delete;
  TempDataRoot& operator=(const TempDataRoot&) = delete;

  void write(const std::string& name, const std::string& text) const {
    // Names are relative to the root, not to its data subfolder; binary mode keeps line endings as
    // given.
    std::ofstream(m_root / name, std::ios::binary) << text;
  }
  const std::filesystem::path& path() const { return m_root; }

private:
  std::filesystem::path m_root;
};

}  // namespace quillo::gl::test
