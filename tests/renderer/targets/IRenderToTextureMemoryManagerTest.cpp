/*
 * Runs a table of sizes through the shadow sampler lookup, checking the index and the log output
 * of each. Accepted sizes are also converted back through getSlotSize, so the two functions must
 * stay inverses.
 */
#include "renderer/targets/IRenderToTextureMemoryManager.h"

#include <string>

#include <gtest/gtest.h>

#include "logging/LogMessage.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

TEST(IRenderToTextureMemoryManagerTest, SamplerIndexOfEverySizeAndRefusal) {
  struct Case {
    std::int32_t size;
    int index;
    const char* message;  // the refusal, or null
  };
  // The index is the exponent above 256: 1024 is 2^10, giving 10 - 8 = 2. Sizes 0 and -256 lie
  // below the minimum yet get the power-of-two message, so that check comes before the range
  // checks.
  const Case cases[] = {
      {256, 0, nullptr},
      {512, 1, nullptr},
      {1024, 2, nullptr},
      {2048, 3, nullptr},
      {4096, 4, nullptr},
      {8192, 5, nullptr},
      {16384, 6, nullptr},
      {0, -1, "Tried to get shadow sampler idx for non-power-of-two size: 0"},
      {-256, -1, "Tried to get shadow sampler idx for non-power-of-two size: -256"},
      {300, -1, "Tried to get shadow sampler idx for non-power-of-two size: 300"},
      {128, -1, "Tried to get shadow sampler idx < MIN_SIZE_PX = 256"},
      {32768, -1, "Tried to get shadow sampler idx > MAX_SIZE_PX = 16384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    kalvo::test::LogCapture log;
    EXPECT_EQ(IRenderToTextureMemoryManager::getSamplerIndex(c.size), c.index);
    if (c.message != nullptr) {
      EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, c.message)) << log.text();
    } else {
      EXPECT_TRUE(log.messages().empty()) << log.text();
      EXPECT_EQ(IRenderToTextureMemoryManager::getSlotSize(c.index), c.size);
    }
  }
}

}  // namespace
}  // namespace pryden
