/*
 * Checks that GL facts captured on the thread owning the context reach a thread without one as
 * JSON. The fixture supplies the context, and the expected strings are queried live from the
 * driver afterwards, on the test thread.
 */
#include "engine/RenderApiImpl.h"

#include <thread>

#include <gtest/gtest.h>

#include "settings/SettingsRegistry.h"
#include "gl/Info.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

using RenderApiImplGLTest = kalvo::test::GlTestContext;

TEST_F(RenderApiImplGLTest, SnapshotTakenWithTheContextIsServedToThreadsWithout) {
  SettingsRegistry registry;
  RenderApiImpl api(registry);
  api.captureSystemInformation();

  // Written by the worker and read here only after join, so the two accesses cannot overlap.
  web::json::value json;
  // A REST thread has no current context: it must only read the snapshot.
  std::thread([&] { json = api.getSystemInformation(); }).join();

  EXPECT_EQ(json.at("glVendor").as_string(), quillo::gl::Info::getVendorName());
  EXPECT_EQ(json.at("glRenderer").as_string(), quillo::gl::Info::getRenderer());
  EXPECT_EQ(json.at("glVersion").as_string(), quillo::gl::Info::getVersion());
  EXPECT_FALSE(json.at("glShaderVersion").as_string().empty());
  // Lower bounds, since the actual limits depend on the driver.
  EXPECT_GE(json.at("maxTextureSize").as_integer(), 16384);
  EXPECT_GE(json.at("maxFragmentTextureUnits").as_integer(), 16);
  ASSERT_TRUE(json.at("glExtensions").is_array());
  EXPECT_EQ(json.at("glExtensions").size(), quillo::gl::Info::getExtensions().size());
  // The software rasteriser publishes no video-memory size.
  if (quillo::gl::Info::getVideoMemoryKb() < 0) {
    // A negative size from the driver query is served as the unsigned unknown marker, hence the
    // 64-bit unsigned read.
    EXPECT_EQ(json.at("vram").as_number().to_uint64(), SystemInformation::unknownVideoMemory);
  }
}

}  // namespace
}  // namespace pryden
