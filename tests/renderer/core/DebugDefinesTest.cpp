/*
 * Checks the debug define toggle: missing, empty or "0" becomes "1", and the other values tried,
 * such as "2" or "yes", become "0".
 */
#include "renderer/core/DebugDefines.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

TEST(DebugDefinesTest, ToggleTable) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {std::nullopt, "1"}, {"", "1"}, {"0", "1"}, {"1", "0"}, {"2", "0"}, {"yes", "0"}};
  for (const auto& [current, next] : cases) {
    EXPECT_EQ(toggledDebugDefineValue(current), next) << current.value_or("<missing>");
  }
}

}  // namespace
}  // namespace pryden
