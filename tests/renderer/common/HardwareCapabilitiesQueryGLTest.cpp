/*
 * Compares the limits that queryHardwareCapabilities collects with values read straight from the
 * same GL context, and checks two others against lower bounds.
 */
#include "renderer/common/HardwareCapabilitiesQuery.h"

#include "support/GlTestContext.h"

namespace pryden {
namespace {

class HardwareCapabilitiesQueryGLTest : public kalvo::test::GlTestContext {};

// The device's limits replace the registry's defaults (16 texture units, 65535 groups).
TEST_F(HardwareCapabilitiesQueryGLTest, FieldsHoldWhatTheContextReports) {
  const HardwareCapabilities hardware = queryHardwareCapabilities();
  // The work group limits are indexed state with one value for each of x, y and z, hence the
  // indexed query per axis.
  for (GLuint axis = 0; axis < 3; ++axis) {
    GLint count = 0;
    GLint size = 0;
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, axis, &count);
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_SIZE, axis, &size);
    EXPECT_EQ(hardware.maxComputeWorkGroupCount[axis], static_cast<std::uint32_t>(count)) << axis;
    EXPECT_EQ(hardware.maxComputeWorkGroupSize[axis], static_cast<std::uint32_t>(size)) << axis;
  }
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  EXPECT_EQ(hardware.maxTextureImageUnits, units);
  EXPECT_GE(hardware.maxCombinedTextureImageUnits, 80) << "OpenGL 4.5 guarantees 80";
  EXPECT_GE(hardware.maxComputeWorkGroupInvocations, 1024);
}

}  // namespace
}  // namespace pryden
