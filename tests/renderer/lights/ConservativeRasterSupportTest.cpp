/*
 * Checks how a vendor and two extension flags select a mode, as a pure function without a GL
 * context.
 */
#include "renderer/lights/ConservativeRasterSupport.h"

#include <gtest/gtest.h>

namespace pryden {
namespace {

using quillo::gl::GpuVendor;

TEST(ConservativeRasterSupportTest, ModeNeedsTheVendorAndItsOwnExtension) {
  struct Case {
    GpuVendor vendor;
    bool hasNvidia;
    bool hasIntel;
    std::int32_t mode;
  };
  // Nvidia gives 1 and Intel 2 when their own extension is present. Crossed or missing extensions
  // give 3, and so do other vendors with both flags set.
  const Case cases[] = {
      {GpuVendor::Nvidia, true, false, 1},  {GpuVendor::Nvidia, false, true, 3}, {GpuVendor::Intel, false, true, 2},
      {GpuVendor::Intel, true, false, 3},   {GpuVendor::Amd, true, true, 3},     {GpuVendor::Unknown, true, true, 3},
      {GpuVendor::Nvidia, false, false, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConservativeRasterSupport::detectMode(c.vendor, c.hasNvidia, c.hasIntel), c.mode)
        << static_cast<int>(c.vendor) << " " << c.hasNvidia << " " << c.hasIntel;
  }
}

}  // namespace
}  // namespace pryden
