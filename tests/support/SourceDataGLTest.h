#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "base/data/Folders.h"
#include "support/GlTestContext.h"

namespace kalvo::test {

// A GL test whose data root is the source tree, so the shipped shader files load.
class SourceDataGLTest : public GlTestContext {
protected:
  void SetUp() override {
    GlTestContext::SetUp();
    const char* root = std::getenv("KALVO_TEST_DATA");
    ASSERT_NE(root, nullptr) << "KALVO_TEST_DATA names the source tree";
    quillo::data::setDataRoot(std::filesystem::path(root));
  }
  void TearDown() override {
    quillo::data::setDataRoot(std::nullopt);
    GlTestContext::TearDown();
  }
};

}  // namespace kalvo::test
