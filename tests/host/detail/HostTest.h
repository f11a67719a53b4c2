#pragma once

#include <gtest/gtest.h>

#include "host/HostState.h"
#include "host/nodes/NodeTypes.h"

namespace kvhost::test {

// Every host test starts and ends with the host's defaults: no injected refusals, no fixed time, no
// registered plug-in types, no active document.
class HostTest : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }

  static void reset() {
    HostState::instance().reset();
    NodeTypes::resetRegistrations();
  }
};

}  // namespace kvhost::test
