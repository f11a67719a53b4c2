#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/scenario/HostScenario.h"

namespace pryden::test {

// Whether exactly the `expected` install slots (by name, in any order) were used while empty
// since their uses were last forgotten; the failure names the slots that differ.
::testing::AssertionResult slotsUsedUninstalled(std::vector<std::string> expected);

// The shared fixture of the plug-in's tests: a fresh host, and an install-slot check. A test that
// calls a lower room's interface through an empty slot (a parse without final-render queries, a
// material reader or a scene-hook lookup) fails in the tear-down, naming the slot, unless it said
// so with expectUninstalledUse. Fixtures deriving from it that tear down more call this TearDown
// last.
class PluginTest : public ::testing::Test {
protected:
  PluginTest();
  void TearDown() override;
  // The test uses these slots while empty on purpose (and checks their answers and error).
  void expectUninstalledUse(std::vector<std::string> names);
  // Reads the plug-in's own resources (src/plugin/res: strings, descriptions, images) as the
  // module does when the host sends the resource message; false when they do not read. They are
  // released in the tear-down.
  bool loadPluginResources();

  kvhost::HostScenario host;

private:
  std::vector<std::string> m_expectedUninstalled;
  bool m_resourcesLoaded = false;
};

}  // namespace pryden::test
