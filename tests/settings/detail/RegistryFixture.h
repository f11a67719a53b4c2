#pragma once

#include <gtest/gtest.h>

#include "settings/SettingsRegistry.h"

namespace pryden::test {

// The registry is process-wide: every test starts and ends with it empty.
class RegistryFixture : public ::testing::Test {
protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }

  static SettingsRegistry& registry() { return SettingsRegistry::instance(); }

private:
  static void clear() {
    registry().reset();
    registry().settings() = SettingsManager();
  }
};

}  // namespace pryden::test
