/*
 * Fails a test when the install slots it used while empty differ from those it announced. The
 * record of uses is cleared on construction, expectations gather during the test, and the
 * tear-down compares the two.
 */
#include "support/plugin/PluginTest.h"

#include <algorithm>

#include "host/plugins/kit/PluginResourceAccess.h"

#include "plugin/core/InstallSlot.h"

namespace pryden::test {

namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text.empty() ? "none" : text;
}

}  // namespace

::testing::AssertionResult slotsUsedUninstalled(std::vector<std::string> expected) {
  std::vector<std::string> used = InstallSlots::usedUninstalled();
  std::sort(used.begin(), used.end());
  std::sort(expected.begin(), expected.end());
  // Both lists are sorted, so order is irrelevant, but a name listed twice must also be reported
  // twice.
  if (used == expected) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "install slots used before their room installed them: " << joined(used)
                                       << " (expected: " << joined(expected) << ")";
}

PluginTest::PluginTest() { InstallSlots::forgetUninstalledUses(); }

void PluginTest::TearDown() {
  // Released before the check, so slot uses during the release count too.
  if (m_resourcesLoaded) {
    kvhost::ReleasePluginResources();
  }
  EXPECT_TRUE(slotsUsedUninstalled(m_expectedUninstalled));
}

bool PluginTest::loadPluginResources() {
  // The folder must be set before the resources are read from it.
  host.setPluginFolder(kvhost::Filename(KALVO_PLUGIN_SOURCE_FOLDER));
  m_resourcesLoaded = kvhost::InitialisePluginResources();
  return m_resourcesLoaded;
}

void PluginTest::expectUninstalledUse(std::vector<std::string> names) {
  // Appends, so several calls add up.
  m_expectedUninstalled.insert(m_expectedUninstalled.end(), names.begin(), names.end());
}

}  // namespace pryden::test
