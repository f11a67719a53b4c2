/*
 * Finds the LTC tables through KALVO_TEST_DATA and loads them, reporting problems as non-fatal
 * failures.
 */
#include "detail/CommittedLtcTables.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace pryden::test {

std::filesystem::path committedLtcTablesPath() {
  const char* root = std::getenv("KALVO_TEST_DATA");
  EXPECT_NE(root, nullptr) << "KALVO_TEST_DATA names the source tree";
  // Without the variable the path starts at the working directory, as a path cannot be built from
  // null.
  return std::filesystem::path(root ? root : ".") / "data" / LtcTables::kDataPath;
}

LtcTables loadCommittedLtcTables() {
  const std::optional<LtcTables> tables = LtcTables::load(committedLtcTablesPath());
  EXPECT_TRUE(tables.has_value()) << "could not load " << committedLtcTablesPath();
  return tables.value_or(LtcTables());
}

}  // namespace pryden::test
