/*
 * Checks the light shader library against real GL programs. Apart from the check of an unloaded
 * library, the tests call loadShaders first, then fetch shaders by variant name and compare their
 * macro definitions, readiness and active uniforms with tables. The base shaders serve as
 * templates: the variants take their definitions from them, and they hold no program until
 * reloadShaders compiles them. Pointers and program names fetched before a reload are not used as
 * shaders after it; the variants are fetched again.
 */
#include "renderer/common/LightShaderLibrary.h"

#include <gtest/gtest.h>

#include "detail/SourceDataGLTest.h"
#include "gl/FeaturedShader.h"
#include "gl/Shader.h"

namespace pryden {
namespace {

using quillo::gl::MacroDefinitions;
using quillo::gl::Shader;

class LightShaderLibraryGLTest : public test::SourceDataGLTest {
protected:
  // Members are destroyed only after TearDown returns, so without this reset the library would
  // outlive the base fixture's teardown. Its shaders hold GL objects, which have to go before
  // that.
  void TearDown() override {
    m_library.reset();
    SourceDataGLTest::TearDown();
  }
  // GoogleTest builds a new fixture for each test, so no test sees shaders that another one
  // loaded. This initialiser runs before SetUp.
  std::unique_ptr<LightShaderLibrary> m_library = std::make_unique<LightShaderLibrary>();
};

// Tells a macro defined with an empty value, which gives "", from one that is not defined, which
// gives "<absent>". Feature macros have empty values, so a plain empty string for both would hide
// a missing one. The result is a copy, so callers may pass a temporary map.
std::string valueOf(const MacroDefinitions& definitions, const std::string& name) {
  const auto entry = definitions.find(name);
  return entry != definitions.end() ? entry->second : "<absent>";
}

// Lookups on an unloaded library give null instead of failing, while the feature names are there
// from the start. Index 4 also pins the order of that list.
TEST_F(LightShaderLibraryGLTest, NothingBeforeLoading) {
  EXPECT_EQ(m_library->getDirectionalShaderVariant("NoShadows"), nullptr);
  EXPECT_EQ(m_library->getLightShaderVariant("PlanarShadows"), nullptr);
  EXPECT_EQ(m_library->getDirectionalLightShader(), nullptr);
  EXPECT_EQ(m_library->getShadowDepthShader(true), nullptr);
  EXPECT_EQ(m_library->getFeatureNames()[4], "FEATURE_USE_DUAL_PARABOLOID_PROJECTION");
}

TEST_F(LightShaderLibraryGLTest, LoadingBuildsTheShadowShadersAndLeavesTheTemplatesUncompiled) {
  m_library->loadShaders();
  Shader::updateCompilingShaders();
  for (Shader* shader :
       {m_library->getShadowDepthShader(false), m_library->getShadowDepthShader(true),
        m_library->getPointLightShadowOnlyShader(), m_library->getShadowmapBlurShader(),
        m_library->getCubemapShadowShader(), m_library->getParaboloidShadowShader(),
        m_library->getIzbConstructionShader(), m_library->getIzbDebugShader(), m_library->getIzbVisibilityShader(),
        m_library->getIzbResolveShader()}) {
    // Stops at a null before the next line dereferences it, while the readiness check lets the
    // loop go on and report the other shaders by name.
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->isReady()) << shader->getName();
  }
  // The flag chooses the tessellated version: false defines DISABLE_TESSELLATION as "1", true
  // leaves the macro out altogether instead of setting it to "0".
  EXPECT_EQ(valueOf(m_library->getShadowDepthShader(false)->getMacroDefinitions(), "DISABLE_TESSELLATION"), "1");
  EXPECT_EQ(valueOf(m_library->getShadowDepthShader(true)->getMacroDefinitions(), "DISABLE_TESSELLATION"),
            "<absent>");
  EXPECT_TRUE(m_library->getShadowDepthShader(true)->hasTessellation());
  const MacroDefinitions paraboloid = m_library->getParaboloidShadowShader()->getMacroDefinitions();
  // An empty string here means defined without a value; an undefined macro would read "<absent>".
  EXPECT_EQ(valueOf(paraboloid, "FEATURE_USE_DUAL_PARABOLOID_PROJECTION"), "");
  EXPECT_EQ(valueOf(paraboloid, "DISABLE_PREV_WORLD_MATRIX"), "1");
  for (Shader* base :
       {m_library->getAreaBaseShader(), m_library->getDirectionalBaseShader(), m_library->getPointBaseShader()}) {
    SCOPED_TRACE(base->getName());
    // Program 0 is GL's name for no program, so the template has not been linked, yet its switches
    // are already set for the variants to take over.
    EXPECT_EQ(base->getProgram(), 0u);
    EXPECT_EQ(valueOf(base->getMacroDefinitions(), "PRYD_REVERSE_ZBUFFER"), "1");
    EXPECT_EQ(valueOf(base->getMacroDefinitions(), "PRYD_COMPRESSED_NORMALS"), "0");
  }
  EXPECT_EQ(m_library->getDirectionalLightShader()->getBaseShader(), m_library->getDirectionalBaseShader());
}

// Variant name to the feature macros it adds, as the light models ask for them.
TEST_F(LightShaderLibraryGLTest, VariantsCarryTheirFeatureMacros) {
  m_library->loadShaders();
  // Shared by four rows below. VirtualCubeShadows has its own list because it goes without
  // FEATURE_BIND_DEPTH_SHADOW_MAP.
  const std::vector<std::string> planar = {"FEATURE_USE_SHADOW_MAP_PLANAR", "FEATURE_USE_SHADOW_MAP_ARRAY",
                                           "FEATURE_BIND_DEPTH_SHADOW_MAP"};
  const struct {
    bool isDirectional;
    const char* variant;
    std::vector<std::string> macros;
  } cases[] = {
      {true, "NoShadows", {}},
      {true, "PlanarShadows", planar},
      {true, "Cascades", planar},
      {false, "NoShadows", {}},
      {false, "UseShadowBuffer", {"FEATURE_USE_SHADOW_BUFFER"}},
      {false, "PlanarShadows", planar},
      {false, "VirtualCubeShadows", {"FEATURE_USE_SHADOW_MAP_PLANAR", "FEATURE_USE_SHADOW_MAP_ARRAY"}},
      {false, "DualParaboloidShadows", planar},
      {false, "CubicShadows", {"FEATURE_USE_SHADOW_MAP_CUBIC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    Shader* variant = c.isDirectional ? m_library->getDirectionalShaderVariant(c.variant)
                                      : m_library->getLightShaderVariant(c.variant);
    ASSERT_NE(variant, nullptr);
    EXPECT_TRUE(variant->isReady());
    const MacroDefinitions definitions = variant->getMacroDefinitions();
    // Goes through the library's whole feature list, not just the row's macros, so a feature too
    // many fails as well as one missing. For UseShadowBuffer, one name must be defined and the
    // others absent. A new feature is covered only once getFeatureNames lists it.
    for (const std::string& feature : m_library->getFeatureNames()) {
      const bool expected = std::find(c.macros.begin(), c.macros.end(), feature) != c.macros.end();
      EXPECT_EQ(definitions.count(feature) != 0, expected) << feature;
      if (expected) {
        EXPECT_EQ(definitions.at(feature), "");
      }
    }
    EXPECT_EQ(valueOf(definitions, "PRYD_REVERSE_ZBUFFER"), "1");
  }
  // A variant's name is its base shader's name, then " : " and the variant.
  EXPECT_EQ(m_library->getDirectionalShaderVariant("NoShadows")->getName(), "Directional Light Shader : NoShadows");
  EXPECT_NE(m_library->getAreaLightShader()->getShader("NoShadows"), nullptr);
}

// Each light kind draws with programs that hold its own path alone: a software rasteriser runs every
// branch under a mask, so another kind's code would cost every pixel as much as its own. For each
// kind and shadow-map kind (the variant the light models ask for): the shader it comes from, the
// definitions that leave the other paths out, the LTC table only where area lights are drawn and
// the scene's view (which only the cascade lookup reads) only in the directional light's maps.
TEST_F(LightShaderLibraryGLTest, EachLightKindGetsAProgramWithItsOwnPathAlone) {
  m_library->loadShaders();
  enum Source { Directional, PointOrSpot, Area };
  const MacroDefinitions directional = {{"DIRECTIONAL_LIGHT_ONLY", "1"}};
  const MacroDefinitions pointOrSpot = {{"POINT_OR_SPOT_LIGHT_ONLY", "1"}};
  const MacroDefinitions area = {{"AREA_LIGHT_ONLY", "1"}};
  // Takes the map by value, so the extra macro goes into a copy and pointOrSpot and area keep
  // their single entry for the other rows.
  const auto with = [](MacroDefinitions definitions, const char* macro) {
    definitions[macro] = "1";
    return definitions;
  };
  const struct {
    const char* kind;
    Source source;
    const char* variant;
    MacroDefinitions definitions;
  } cases[] = {
      {"directional", Directional, "NoShadows", directional},
      {"directional", Directional, "Cascades", directional},
      {"point or spot", PointOrSpot, "NoShadows", pointOrSpot},
      {"spot", PointOrSpot, "PlanarShadows", with(pointOrSpot, "PLANAR_SHADOW_ONLY")},
      {"point", PointOrSpot, "VirtualCubeShadows", pointOrSpot},
      {"point", PointOrSpot, "DualParaboloidShadows", with(pointOrSpot, "PARABOLOID_SHADOW_ONLY")},
      {"area", Area, "NoShadows", area},
      {"area", Area, "VirtualCubeShadows", area},
      {"area", Area, "DualParaboloidShadows", with(area, "PARABOLOID_SHADOW_ONLY")},
  };
  // Each row is checked against all five. The spot row expects "1" for POINT_OR_SPOT_LIGHT_ONLY
  // and PLANAR_SHADOW_ONLY and "<absent>" for the other three, so a definition leaking from
  // another light kind fails.
  const char* onlyMacros[] = {"DIRECTIONAL_LIGHT_ONLY", "POINT_OR_SPOT_LIGHT_ONLY", "AREA_LIGHT_ONLY",
                              "PLANAR_SHADOW_ONLY", "PARABOLOID_SHADOW_ONLY"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.variant);
    Shader* variant = c.source == Directional   ? m_library->getDirectionalShaderVariant(c.variant)
                      : c.source == PointOrSpot ? m_library->getLightShaderVariant(c.variant)
                                                : m_library->getAreaLightShaderVariant(c.variant);
    ASSERT_NE(variant, nullptr);
    // The uniform queries below need a linked program, so a variant that is not ready ends the
    // test here.
    ASSERT_TRUE(variant->isReady());
    const MacroDefinitions definitions = variant->getMacroDefinitions();
    for (const char* macro : onlyMacros) {
      const auto expected = c.definitions.find(macro);
      EXPECT_EQ(valueOf(definitions, macro), expected != c.definitions.end() ? expected->second : "<absent>") << macro;
    }
    // glGetUniformLocation gives -1 for a uniform that is not active in the linked program, so a
    // location of 0 or more shows that the code reading it is still compiled in.
    EXPECT_EQ(glGetUniformLocation(variant->getProgram(), "uLTC_Data") >= 0, c.source == Area);
    EXPECT_EQ(glGetUniformLocation(variant->getProgram(), "uSceneViewMatrix") >= 0,
              c.source == Directional && std::string(c.variant) == "Cascades");
  }
  // A reload keeps the definitions beside the switched ones.
  m_library->reloadShaders(true, true);
  EXPECT_EQ(valueOf(m_library->getDirectionalBaseShader()->getMacroDefinitions(), "DIRECTIONAL_LIGHT_ONLY"), "1");
  EXPECT_EQ(valueOf(m_library->getPointBaseShader()->getMacroDefinitions(), "POINT_OR_SPOT_LIGHT_ONLY"), "1");
  EXPECT_EQ(valueOf(m_library->getAreaBaseShader()->getMacroDefinitions(), "AREA_LIGHT_ONLY"), "1");
}

// The first argument sets PRYD_COMPRESSED_NORMALS and the second PRYD_REVERSE_ZBUFFER. Passing
// true and false turns the loaded values of "0" and "1" round, so a switch that the reload
// ignored, or two that were swapped, would show.
TEST_F(LightShaderLibraryGLTest, ReloadRebuildsVariantsWithTheNewSwitches) {
  m_library->loadShaders();
  Shader* before = m_library->getLightShaderVariant("PlanarShadows");
  ASSERT_NE(before, nullptr);
  // The number is copied now because the old pointer is not used again once the reload has run.
  const GLuint programBefore = before->getProgram();
  m_library->reloadShaders(true, false);
  for (Shader* base :
       {m_library->getAreaBaseShader(), m_library->getDirectionalBaseShader(), m_library->getPointBaseShader()}) {
    EXPECT_EQ(valueOf(base->getMacroDefinitions(), "PRYD_COMPRESSED_NORMALS"), "1");
    EXPECT_EQ(valueOf(base->getMacroDefinitions(), "PRYD_REVERSE_ZBUFFER"), "0");
    // Reload compiles the templates once each.
    EXPECT_NE(base->getProgram(), 0u);
  }
  Shader* after = m_library->getLightShaderVariant("PlanarShadows");
  ASSERT_NE(after, nullptr);
  const MacroDefinitions definitions = after->getMacroDefinitions();
  EXPECT_EQ(valueOf(definitions, "PRYD_COMPRESSED_NORMALS"), "1");
  EXPECT_EQ(valueOf(definitions, "PRYD_REVERSE_ZBUFFER"), "0");
  EXPECT_TRUE(after->isReady());
  EXPECT_NE(after->getProgram(), programBefore);
}

}  // namespace
}  // namespace pryden
