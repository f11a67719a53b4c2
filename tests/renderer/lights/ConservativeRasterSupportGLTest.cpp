/*
 * Follows which object instance() reports as ConservativeRasterSupport objects are created and
 * destroyed in a GL context, and checks the mode found there.
 */
#include "renderer/lights/ConservativeRasterSupport.h"

#include <memory>

#include "support/GlTestContext.h"

namespace pryden {
namespace {

class ConservativeRasterSupportGLTest : public kalvo::test::GlTestContext {};

// Mesa's software rasteriser offers neither extension.
TEST_F(ConservativeRasterSupportGLTest, SoftwareRasteriserHasNoConservativeRaster) {
  EXPECT_EQ(ConservativeRasterSupport::instance(), nullptr);
  auto first = std::make_unique<ConservativeRasterSupport>();
  EXPECT_EQ(first->mode, ConservativeRasterSupport::kNone);
  EXPECT_EQ(ConservativeRasterSupport::instance(), first.get());
  auto second = std::make_unique<ConservativeRasterSupport>();
  EXPECT_EQ(ConservativeRasterSupport::instance(), second.get()) << "the most recent one";
  // Destroying an object that is no longer the current one must leave the pointer alone; clearing
  // it regardless would lose the second.
  first.reset();
  EXPECT_EQ(ConservativeRasterSupport::instance(), second.get());
  second.reset();
  EXPECT_EQ(ConservativeRasterSupport::instance(), nullptr);
}

}  // namespace
}  // namespace pryden
