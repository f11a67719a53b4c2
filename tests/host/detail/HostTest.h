#pragma once

#include <gtest/gtest.h>

#include "host/HostState.h"
#include "host/nodes/NodeTypes.h"
#include "host/scenario/HostScenario.h"

namespace kvhost::test {

// Every host test starts and ends with the host's defaults: no injected refusals, no fixed time, no
// registered plug-in types or plug-ins, no records, no active document.
class HostTest : public ::testing::Test {
protected:
  void SetUp() override { HostScenario::resetHost(); }
  void TearDown() override { HostScenario::resetHost(); }
};

// A test with its own scenario (which resets the host when it starts and ends).
class ScenarioTest : public ::testing::Test {
protected:
  HostScenario host;
};

}  // namespace kvhost::test
