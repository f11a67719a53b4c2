/*
 * Tests the table of process-wide registries. Inside the test process it checks the table's order
 * and the report on GL objects that outlive their context, the latter with a small table of its
 * own. The release order at process exit cannot be observed from within, so a probe runs as a
 * child and prints a line for each release, and the tests compare the whole list.
 */
#include "app/ProcessRegistries.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using kalvo::test::ChildResult;
using kalvo::test::LogCapture;
using kalvo::test::runChild;
using kalvo::test::ScratchFolder;
using quillo::logging::Level;

TEST(ProcessRegistriesTest, RegistriesAreSetUpInTableOrder) {
  std::vector<std::string_view> names;
  for (const ProcessRegistry& registry : processRegistries()) {
    names.push_back(registry.name);
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"analytics instance holder", "live framebuffer objects",
                                                   "framebuffer attachment views", "live textures",
                                                   "live sampler states", "shaders being compiled",
                                                   "shader extension list", "named 2D sample generators"}));
  setUpProcessRegistries();  // makes each without an OpenGL context
  EXPECT_TRUE(registriesWithLiveGlObjects().empty());
}

// Plays the part of a registry's live count. Being a global, it can be read by the table's lambda
// without a capture.
std::size_t g_liveTextures = 0;

TEST(ProcessRegistriesTest, GlObjectsLeftAfterTheContextAreReported) {
  static int setUps = 0;
  // Each entry holds a name, a set-up function and a function counting live GL objects. The count
  // function may be null, in which case the registry must be passed over and not called.
  const ProcessRegistry table[] = {
      {"live textures", [] { ++setUps; }, [] { return g_liveTextures; }},
      {"named 2D sample generators", [] { ++setUps; }, nullptr},
  };
  LogCapture log;
  setUpProcessRegistries(table);
  EXPECT_EQ(setUps, 2);

  // A count of zero is a clean result, so the check returns true. With 3 the same table yields one
  // pair, a false result and a warning that carries the number.
  g_liveTextures = 0;
  EXPECT_TRUE(checkGlObjectsReleased(table));
  g_liveTextures = 3;
  EXPECT_EQ(registriesWithLiveGlObjects(table),
            (std::vector<std::pair<std::string_view, std::size_t>>{{"live textures", 3}}));
  EXPECT_FALSE(checkGlObjectsReleased(table));
  EXPECT_TRUE(log.contains(Level::Warning, "[App] live textures: 3 still alive after the OpenGL context was destroyed"))
      << log.text();
}

// Splits at each newline and drops whatever follows the last one: "a\nb" gives only "a". Output
// cut off in the middle of a line therefore shows up as a missing line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

// The probe's instrumented registries and singletons print their release; the singletons say when
// they find their registry gone already.
TEST(ProcessRegistriesTest, SingletonsGoFirstInReverseOrderThenTheRegistries) {
  ScratchFolder scratch;
  const ChildResult child = runChild(KALVO_EXIT_ORDER_PROBE, {"set-up"}, scratch.path());
  ASSERT_TRUE(child.exited) << child.err;
  EXPECT_EQ(child.exitCode, 0) << child.err;
  // Static objects are destroyed in the reverse order of their construction. The registries were
  // set up first and so go last, and among them the sampler states go before the textures, the
  // reverse of their order in the table.
  EXPECT_EQ(linesOf(child.out), (std::vector<std::string>{
                                    "run ends",
                                    "release singleton screen quad",
                                    "release singleton unit cube",
                                    "release singleton settings registry",
                                    "release singleton application object",
                                    "release registry live sampler states",
                                    "release registry live textures",
                                }));
}

// The counterpart to the test above, showing why the set-up has to come early. Registries made
// after the singletons are destroyed before them, so all four singletons report that their
// registry is already gone.
TEST(ProcessRegistriesTest, ARegistryFirstUsedLateWouldGoBeforeTheSingletons) {
  ScratchFolder scratch;
  const ChildResult child = runChild(KALVO_EXIT_ORDER_PROBE, {"late"}, scratch.path());
  ASSERT_TRUE(child.exited) << child.err;
  EXPECT_EQ(linesOf(child.out), (std::vector<std::string>{
                                    "run ends",
                                    "release registry live sampler states",
                                    "release registry live textures",
                                    "release singleton screen quad after its registry",
                                    "release singleton unit cube after its registry",
                                    "release singleton settings registry after its registry",
                                    "release singleton application object after its registry",
                                }));
}

}  // namespace
}  // namespace pryden
