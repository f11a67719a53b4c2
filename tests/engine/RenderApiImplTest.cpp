/*
 * Pins down the single-threaded contract of RenderApiImpl: its initial state, how setters affect
 * each other, and the exact JSON it serves. Each test starts with an empty registry and registers
 * only what it needs. Render mode and version are looked up in that registry, while the system
 * details come from a snapshot handed to the API.
 */
#include "engine/RenderApiImpl.h"

#include <gtest/gtest.h>

#include "settings/SettingsRegistry.h"

namespace pryden {
namespace {

using quillo::data::uuidFromString;

class RenderApiImplTest : public testing::Test {
protected:
  // Declared before m_api, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  SettingsRegistry m_registry;
  RenderApiImpl m_api{m_registry};
};

TEST_F(RenderApiImplTest, NewApiIsCreatedWithoutProgressCloseOrLiveScene) {
  EXPECT_EQ(m_api.getRenderStatus(), 1);
  // Starting at -1 shows that the zeros below were written by the call.
  std::int32_t current = -1;
  std::int32_t total = -1;
  m_api.getProcessingProgress(current, total);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(total, 0);
  EXPECT_FALSE(m_api.isCloseRequested());
  EXPECT_FALSE(m_api.hasLiveId());
  EXPECT_TRUE(m_api.getLiveId().is_nil());
}

TEST_F(RenderApiImplTest, StatusSetsProgressToOneOfOne) {
  // Setting the status is enough to move progress from 0 of 0 to 1 of 1.
  m_api.setRenderStatus(4);
  EXPECT_EQ(m_api.getRenderStatus(), 4);
  std::int32_t current = 0;
  std::int32_t total = 0;
  m_api.getProcessingProgress(current, total);
  EXPECT_EQ(current, 1);
  EXPECT_EQ(total, 1);
}

TEST_F(RenderApiImplTest, LiveIdFollowsSetAndReset) {
  const auto id = uuidFromString("6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7");
  m_api.setLiveId(id);
  EXPECT_TRUE(m_api.hasLiveId());
  EXPECT_EQ(m_api.getLiveId(), id);
  // Storing the nil id counts as having no live id. The real id is then set again so that
  // resetLiveId has something to clear.
  m_api.setLiveId(quillo::data::nilUuid());
  EXPECT_FALSE(m_api.hasLiveId());
  m_api.setLiveId(id);
  m_api.resetLiveId();
  EXPECT_FALSE(m_api.hasLiveId());
}

TEST_F(RenderApiImplTest, CloseRequestIsClearedOnlyByClear) {
  m_api.closeRenderer();
  EXPECT_TRUE(m_api.isCloseRequested());
  // A status change in between must not drop the pending close request.
  m_api.setRenderStatus(4);
  EXPECT_TRUE(m_api.isCloseRequested());
  m_api.clearCloseRequest();
  EXPECT_FALSE(m_api.isCloseRequested());
}

TEST_F(RenderApiImplTest, RenderModeComesFromTheRegistryAndIsRequired) {
  // A missing render mode has no fallback, unlike the version record: the call throws.
  EXPECT_THROW(m_api.getRenderMode(), SettingsRegistryError);
  m_registry.registerSettings<SettingsKey::RenderMode>(2);
  EXPECT_EQ(m_api.getRenderMode(), 2);
  // Changes the registered value in place; the API must return the new one without another
  // registration, so it cannot keep its own copy.
  m_registry.getRenderMode()->store(0);
  EXPECT_EQ(m_api.getRenderMode(), 0);
}

TEST_F(RenderApiImplTest, VersionFallsBackToTheDefaultRecord) {
  EXPECT_EQ(m_api.getVersionInformation(), shared::VersionInformation{});
  shared::VersionInformation version;
  version.application = "KALVO";
  version.major = 2021;
  m_registry.registerSettings<SettingsKey::VersionInformation>(version);
  EXPECT_EQ(m_api.getVersionInformation(), version);
}

TEST_F(RenderApiImplTest, SystemInformationNamesTheVersionAndServesTheSnapshot) {
  shared::VersionInformation version;
  version.application = "KALVO";
  version.major = 2021;
  version.minor = 1;
  version.patch = 3;
  version.build = "1234";
  m_registry.registerSettings<SettingsKey::VersionInformation>(version);

  SystemInformation information;
  information.glVendor = "Vendor";
  information.glRenderer = "Renderer";
  information.glVersion = "4.5 (Core Profile)";
  information.glShaderVersion = "4.50";
  // In kilobytes: 8 * 1024 * 1024, which is 8 GiB.
  information.vramKb = 8388608;
  // The nine limits all differ, so two swapped JSON keys would fail the comparison below.
  information.maxTesselationLevel = 64;
  information.maxVertexTextureUnits = 16;
  information.maxGeometryTextureUnits = 17;
  information.maxTessCtrlTextureUnits = 18;
  information.maxTessEvalTextureUnits = 19;
  information.maxFragmentTextureUnits = 32;
  information.maxComputeTextureUnits = 20;
  information.maxTotalTextureUnits = 192;
  information.maxTextureSize = 16384;
  information.supportedShaderVersions = {"450 core", "110"};
  information.extensions = {"GL_ARB_a", "GL_ARB_b"};
  m_api.setSystemInformation(information);

  const auto json = m_api.getSystemInformation();
  // Minor and patch are padded to two digits, so 1 and 3 become 01 and 03; the build follows a
  // dash.
  EXPECT_EQ(json.at("RenderVersion").as_string(), "KALVO: v2021.01.03-1234");
  EXPECT_EQ(json.at("glVendor").as_string(), "Vendor");
  EXPECT_EQ(json.at("glRenderer").as_string(), "Renderer");
  EXPECT_EQ(json.at("glVersion").as_string(), "4.5 (Core Profile)");
  EXPECT_EQ(json.at("glShaderVersion").as_string(), "4.50");
  EXPECT_EQ(json.at("vram").as_number().to_uint64(), 8388608u);
  const std::pair<const char*, int> limits[] = {
      {"maxTesselationLevel", 64},     {"maxVertexTextureUnits", 16},   {"maxGeometryTextureUnits", 17},
      {"maxTessCtrlTextureUnits", 18}, {"maxTessEvalTextureUnits", 19}, {"maxFragmentTextureUnits", 32},
      {"maxComputeTextureUnits", 20},  {"maxTotalTextureUnits", 192},   {"maxTextureSize", 16384},
  };
  for (const auto& [key, expected] : limits) {
    // Names the key in a failure message, since the loop shares one expectation.
    SCOPED_TRACE(key);
    EXPECT_EQ(json.at(key).as_integer(), expected);
  }
  EXPECT_EQ(json.at("glSupportedShaderVersions").size(), 2u);
  EXPECT_EQ(json.at("glSupportedShaderVersions").at(0).as_string(), "450 core");
  // Reading the second entry shows that the list keeps its order.
  EXPECT_EQ(json.at("glExtensions").at(1).as_string(), "GL_ARB_b");
  // Members come out sorted by key.
  const std::string text = json.serialize();
  // The order is by character code, so the capital R sorts before the lowercase g.
  EXPECT_LT(text.find("\"RenderVersion\""), text.find("\"glExtensions\""));
  EXPECT_LT(text.find("\"maxTextureSize\""), text.find("\"vram\""));
}

TEST_F(RenderApiImplTest, SystemInformationWithoutListsOrSnapshot) {
  const auto json = m_api.getSystemInformation();
  // With the default record the application name is empty, leaving the leading colon, and an empty
  // build drops the dash as well.
  EXPECT_EQ(json.at("RenderVersion").as_string(), ": v0.00.00");
  // Empty lists are served as null, not as empty arrays, so a client has to accept both forms.
  EXPECT_TRUE(json.at("glSupportedShaderVersions").is_null());
  EXPECT_TRUE(json.at("glExtensions").is_null());
  // The default is the largest unsigned 64-bit value, 2^64 - 1, which a signed read could not
  // hold.
  EXPECT_EQ(json.at("vram").as_number().to_uint64(), 18446744073709551615ull);
  EXPECT_EQ(json.at("glVendor").as_string(), "");
}

}  // namespace
}  // namespace pryden
