#pragma once

#include <filesystem>

#include "renderer/lights/LtcTables.h"

namespace pryden::test {

// The tables committed in the source tree's data folder (KALVO_TEST_DATA names the tree).
std::filesystem::path committedLtcTablesPath();
// Loaded; a failed load fails the calling test and gives zero tables.
LtcTables loadCommittedLtcTables();

}  // namespace pryden::test
