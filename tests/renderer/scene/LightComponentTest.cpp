/*
 * Checks how a light component turns a light record into a light model, a shadow map and an
 * extinction map, and which of these survive an update. The tests build a record, construct a
 * component from it, change the record and pass it in again, then compare the objects before and
 * after. Shadow maps are told apart by their update mark and extinction maps by a serial number
 * from a fake. The fake is installed through a process-wide factory hook, which the fixture puts
 * back after each test.
 */
#include "renderer/scene/LightComponent.h"

#include <functional>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "renderer/lights/ExtinctionmapFactory.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using shared::Light;

// An extinction map reduced to what the rebuild rules need: a serial number that identifies the
// object and an update mark that can be set and read. Everything else does nothing, and there is
// no texture. The mark starts cleared, so a set mark on a fake comes from a later call and not
// from its construction.
class FakeExtinctionmap : public IExtinctionmap {
public:
  explicit FakeExtinctionmap(int serial) : m_serial(serial) {}
  bool needsUpdate() const override { return m_needsUpdate; }
  void setNeedsUpdate(bool needsUpdate) override { m_needsUpdate = needsUpdate; }
  const quillo::gl::Texture* getExtinctionTexture() const override { return nullptr; }
  void initialize(const ILightComponent&) override {}
  void update(ILightComponent&, IMediaScene&) override {}
  void loadShaders() override {}
  void renderDebug(int, int, ILightComponent&, quillo::gl::Shader&) override {}
  int serial() const { return m_serial; }

private:
  int m_serial;
  bool m_needsUpdate = false;
};

// The real shadow-map factory (without a shadow pool its maps hold no layers, which these rules do
// not need) and a counting extinction-map factory registered for each test.
class LightComponentTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The hook returns the function it replaces, which TearDown restores. Without that, the
    // registered lambda would keep a pointer to a destroyed fixture and later tests could call it.
    m_previousExtinction = ExtinctionmapFactory::setCreateFunction([this](const ILightComponent& component) {
      // Recorded at the moment of creation because reading the camera afterwards could not show
      // whether its range was set before or after the map was built.
      m_farClipAtExtinctionCreation = component.getShadowCamera().getVolumetricsFarClip();
      // Counting starts at 1, which leaves 0 free for serialOf to report that there is no map.
      return std::make_unique<FakeExtinctionmap>(++m_extinctionCount);
    });
  }
  void TearDown() override { ExtinctionmapFactory::setCreateFunction(m_previousExtinction); }

  // A record with everything switched on that leads to both maps. The enabled flag keeps its
  // default, so a test that wants the light off has to clear it.
  static Light shadowedLight(std::int32_t type) {
    Light light(7);
    light.type = type;
    light.shadow.type = 1;
    light.volumetrics.extinctionEnabled = true;
    light.volumetrics.extinctionShadowRange = 250.0f;
    return light;
  }
  // A new map starts marked for rendering; a kept one keeps the mark the test cleared.
  static bool isFreshMap(const IShadowmap* map) { return map != nullptr && map->needsUpdate(); }
  // The cast is valid because each extinction map in these tests comes from the factory registered
  // in SetUp.
  static int serialOf(const IExtinctionmap* map) {
    return map ? static_cast<const FakeExtinctionmap*>(map)->serial() : 0;
  }

  int m_extinctionCount = 0;
  float m_farClipAtExtinctionCreation = 0.0f;
  ExtinctionmapFactory::CreateFunction m_previousExtinction;
};

TEST_F(LightComponentTest, ANewComponentHasItsInitialState) {
  Light light(7);
  light.type = Light::typeSpot;
  // Only the type is set and no update follows, so the values below are what construction alone
  // produces.
  const LightComponent component(light);
  EXPECT_EQ(component.getName(), "Light7");
  EXPECT_EQ(component.getId(), quillo::data::Identifier(7));
  EXPECT_EQ(component.getBufferIndex(), -1);
  EXPECT_FLOAT_EQ(component.getShadowNear(), 10.0f);
  EXPECT_FLOAT_EQ(component.getShadowFar(), 100.0f);
  EXPECT_TRUE(component.hasCascadeUpdates());
  EXPECT_TRUE(component.isSnappingShadowTexelsToWorld());
  EXPECT_TRUE(component.isShrinkingCascadesToWorld());
  EXPECT_TRUE(component.isShadowFilterLinear());
  EXPECT_FALSE(component.isDebuggingShadowInfluence());
  EXPECT_EQ(component.getDebugShadowTexels(), 0);
  EXPECT_FALSE(component.isDebuggingCascadeRanges());
  EXPECT_EQ(component.getShadowCamera().getName(), "CameraEntity");
  EXPECT_EQ(component.getLightMatrix(), glm::mat4(1.0f));
  ASSERT_NE(component.getLightModel(), nullptr);
  EXPECT_EQ(component.getLightModel()->getName(), "SpotLight");
  EXPECT_EQ(component.getShadowMap(), nullptr);  // no shadow type
  EXPECT_EQ(component.getShadowBufferSlot(), 0);
  EXPECT_EQ(component.getVolumetricViewMatrix(), glm::mat4(1.0f));
  EXPECT_EQ(component.getVolumetricProjectionMatrix(), glm::mat4(1.0f));
}

TEST_F(LightComponentTest, ModelsFollowTheType) {
  const struct {
    std::int32_t type;
    const char* name;
  } cases[] = {{0, "PointLight"}, {1, "SpotLight"}, {2, "DirectionalLight"}, {3, "AreaLight"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Light light(1);
    light.type = c.type;
    const LightComponent component(light);
    ASSERT_NE(component.getLightModel(), nullptr);
    EXPECT_EQ(component.getLightModel()->getLightType(), c.type);
    EXPECT_EQ(component.getLightModel()->getName(), c.name);
    EXPECT_TRUE(component.getLightModel()->isDebugDrawEnabled());
    // The toggle returns the new state: the first call switches drawing off and returns false, the
    // second switches it on again.
    EXPECT_FALSE(component.getLightModel()->toggleDebugDraw());
    EXPECT_TRUE(component.getLightModel()->toggleDebugDraw());
  }
}

TEST_F(LightComponentTest, AnUnknownTypeKeepsTheModel) {
  kalvo::test::LogCapture log;
  Light light(1);
  light.type = Light::typePoint;
  LightComponent component(light);
  LightModel* before = component.getLightModel();
  // Type 5 has no model. The component keeps the old one and warns, yet still stores the new
  // record, so the record's type and the model's type can differ afterwards.
  light.type = 5;
  component.update(light);
  EXPECT_EQ(component.getLightModel(), before);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Unknown light-model type requested"));
  EXPECT_EQ(component.getLight().type, 5);

  // A component constructed with the unknown type has no earlier model to keep, so callers must
  // expect a null model.
  const LightComponent unknown(light);
  EXPECT_EQ(unknown.getLightModel(), nullptr);
}

TEST_F(LightComponentTest, MapsAreBuiltAtConstructionOnlyForEnabledLights) {
  const LightComponent component(shadowedLight(Light::typeSpot));
  EXPECT_TRUE(isFreshMap(component.getShadowMap()));
  EXPECT_FALSE(component.getShadowMap()->isCascaded());
  EXPECT_EQ(serialOf(component.getExtinctionMap()), 1);
  // The temporary component lives until the end of the full expression, long enough for the map it
  // owns to be queried.
  EXPECT_TRUE(LightComponent(shadowedLight(Light::typeDirectional)).getShadowMap()->isCascaded());
  // The camera carries the extinction range before the map is built from it.
  EXPECT_FLOAT_EQ(m_farClipAtExtinctionCreation, 250.0f);

  // The record still asks for shadows and extinction, so the enabled flag alone must suppress both
  // maps.
  Light disabled = shadowedLight(Light::typeSpot);
  disabled.enabled = false;
  const LightComponent off(disabled);
  EXPECT_EQ(off.getShadowMap(), nullptr);
  EXPECT_EQ(off.getExtinctionMap(), nullptr);
}

// Each row changes the record of a shadowed spot light (or a directional one) in one way and says
// whether the model, the shadow map and the extinction map are new objects afterwards.
TEST_F(LightComponentTest, UpdatesRebuildOnlyWhatTheChangeNeeds) {
  // The two "new" flags for maps mean that a different object exists afterwards, so a map that was
  // removed counts as not new and its "has" flag is false.
  struct Case {
    const char* name;
    std::int32_t startType;
    std::function<void(Light&)> change;
    bool newModel;
    bool newShadowMap;
    bool hasShadowMap;
    bool newExtinctionMap;
    bool hasExtinctionMap;
  };
  // Changing the type renews all three objects. Cascade settings matter only to a directional
  // light, so the same count of 2 leaves the spot's map alone and rebuilds the sun's. A changed
  // extinction resolution or scale needs a new extinction map, while a changed range keeps the old
  // one.
  const Case cases[] = {
      {"nothing", 1, [](Light&) {}, false, false, true, false, true},
      {"intensity", 1, [](Light& l) { l.source.intensity = 3.0f; }, false, false, true, false, true},
      {"name", 1, [](Light& l) { l.name = "Key"; }, false, false, true, false, true},
      {"view matrix", 1, [](Light& l) { l.viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)); }, false,
       false, true, false, true},
      {"type 1 to 0", 1, [](Light& l) { l.type = 0; }, true, true, true, true, true},
      {"size", 1, [](Light& l) { l.shadow.shadowMap.sizePx = 2048; }, false, true, true, false, true},
      {"size override", 1, [](Light& l) { l.shadow.shadowMap.sizeOverride = 512; }, false, true, true, false, true},
      {"shadow type", 1, [](Light& l) { l.shadow.type = 2; }, false, true, true, false, true},
      {"soft shadow mode", 1, [](Light& l) { l.shadow.softShadowMode = 1; }, false, true, true, false, true},
      {"one sided", 1, [](Light& l) { l.source.oneSided = true; }, false, true, true, false, true},
      {"cascades of a spot", 1, [](Light& l) { l.shadow.cascades.count = 2; }, false, false, true, false, true},
      {"cascades of a sun", 2, [](Light& l) { l.shadow.cascades.count = 2; }, false, true, true, false, true},
      {"shadows off", 1, [](Light& l) { l.shadow.type = 0; }, false, false, false, false, true},
      {"disabled", 1, [](Light& l) { l.enabled = false; }, false, false, false, false, true},
      {"extinction off", 1, [](Light& l) { l.volumetrics.extinctionEnabled = false; }, false, false, true, false,
       false},
      {"extinction resolution", 1, [](Light& l) { l.volumetrics.resolution.z = 64; }, false, false, true, true, true},
      {"extinction scale", 1, [](Light& l) { l.volumetrics.resolutionScale = 4; }, false, false, true, true, true},
      {"extinction range", 1, [](Light& l) { l.volumetrics.extinctionShadowRange = 900.0f; }, false, false, true, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Restarting the count for each row gives the first component's map serial 1, so a rebuilt map
    // has serial 2.
    m_extinctionCount = 0;
    const Light start = shadowedLight(c.startType);
    LightComponent component(start);
    const LightModel* model = component.getLightModel();
    ASSERT_NE(component.getShadowMap(), nullptr);
    // Clearing the mark is what separates the outcomes: if it is set after the update, the map is
    // a new one.
    component.getShadowMap()->setNeedsUpdate(false);
    Light changed = start;
    c.change(changed);
    component.update(changed);
    EXPECT_EQ(component.getLightModel() != model, c.newModel);
    EXPECT_EQ(component.getShadowMap() != nullptr, c.hasShadowMap);
    EXPECT_EQ(isFreshMap(component.getShadowMap()), c.newShadowMap);
    EXPECT_EQ(component.getExtinctionMap() != nullptr, c.hasExtinctionMap);
    // A kept map still reports 1 and a missing one 0, so only a rebuild matches 2.
    EXPECT_EQ(serialOf(component.getExtinctionMap()) == 2, c.newExtinctionMap);
    // The whole record must be stored even when the change rebuilds nothing, as for the intensity
    // or the name.
    EXPECT_TRUE(component.getLight() == changed);
    EXPECT_EQ(component.getTransform(), changed.viewMatrix);
  }
}

TEST_F(LightComponentTest, ANewExtinctionRangeReachesTheKeptMap) {
  Light light = shadowedLight(Light::typeSpot);
  LightComponent component(light);
  // The pointer stays usable after the update only because a range change keeps the map. Since the
  // object is reused, the camera must carry the new range and the map must be marked so that its
  // contents are rendered again.
  auto* map = static_cast<FakeExtinctionmap*>(component.getExtinctionMap());
  map->setNeedsUpdate(false);
  light.volumetrics.extinctionShadowRange = 900.0f;
  component.update(light);
  EXPECT_EQ(component.getExtinctionMap(), map);
  EXPECT_FLOAT_EQ(component.getShadowCamera().getVolumetricsFarClip(), 900.0f);
  EXPECT_TRUE(map->needsUpdate());
}

TEST_F(LightComponentTest, AnEnabledLightGainsAShadowMapWhenItHadNone) {
  Light light = shadowedLight(Light::typePoint);
  light.enabled = false;
  LightComponent component(light);
  // The enabled flag is the only difference between the two records, so the missing map has to be
  // built by the update, not just at construction.
  ASSERT_EQ(component.getShadowMap(), nullptr);
  light.enabled = true;
  component.update(light);
  EXPECT_NE(component.getShadowMap(), nullptr);
}

TEST_F(LightComponentTest, ShadowSizesMapToShadowMemorySlots) {
  // A positive override replaces the size, while -1 and 0 leave it alone: 1024 with override 256
  // gives 256. In the rows with a slot, the slot is log2(size) - 8, so 256 gives 0, 1024 gives 2
  // and 16384 gives 6. 128 and 32768 are powers of two but lie outside the supported range, and
  // 1000 is not a power of two; all three give -1.
  const struct {
    std::int32_t sizePx;
    std::int32_t sizeOverride;
    std::int32_t size;
    std::int32_t slot;
    bool hasShadowMap;
  } cases[] = {
      {1024, -1, 1024, 2, true},   {1000, -1, 1000, -1, false},   {1024, 256, 256, 0, true}, {1024, 0, 1024, 2, true},
      {16384, -1, 16384, 6, true}, {32768, -1, 32768, -1, false}, {128, -1, 128, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sizePx * 100000 + c.sizeOverride);
    // A new capture for each row, so the message checked below can only come from this row's
    // component.
    kalvo::test::LogCapture log;
    Light light = shadowedLight(Light::typeSpot);
    light.shadow.shadowMap.sizePx = c.sizePx;
    light.shadow.shadowMap.sizeOverride = c.sizeOverride;
    const LightComponent component(light);
    EXPECT_EQ(component.getShadowMapSize(), c.size);
    EXPECT_EQ(component.getShadowSamplerIndex(), c.slot);
    // A light whose size has no slot would make the shaders index their shadow arrays with -1:
    // the factory builds no map for it.
    EXPECT_EQ(component.getShadowMap() != nullptr, c.hasShadowMap);
    if (c.sizePx == 1000) {
      EXPECT_TRUE(log.contains("Tried to get shadow sampler idx for non-power-of-two size: 1000"));
    }
  }
}

TEST_F(LightComponentTest, TheDefaultLightIsAWhiteSunWithoutShadows) {
  // The model follows the record's type and not its name, so this light gets the directional
  // model. Its shadow type is 0, hence no shadow map although bias values are set, and its
  // identifier 0 shows in the component name.
  const auto component = LightComponent::createDefaultLight();
  const Light& light = component->getLight();
  EXPECT_EQ(light.type, Light::typeDirectional);
  EXPECT_EQ(light.name, "Default Pointlight");
  EXPECT_EQ(light.source.color, glm::vec3(1.0f));
  EXPECT_FLOAT_EQ(light.source.intensity, 1.0f);
  EXPECT_TRUE(light.source.diffuseEnabled);
  EXPECT_TRUE(light.source.specularEnabled);
  EXPECT_EQ(light.shadow.type, 0);
  EXPECT_FLOAT_EQ(light.shadow.absoluteBias, 0.0001f);
  EXPECT_FLOAT_EQ(light.shadow.slopeBias, 0.0001f);
  EXPECT_EQ(component->getName(), "Light0");
  EXPECT_EQ(component->getShadowMap(), nullptr);
  EXPECT_EQ(component->getLightModel()->getName(), "DirectionalLight");
}

TEST_F(LightComponentTest, DirectionsFollowTheViewMatrix) {
  Light light(3);
  light.type = Light::typeSpot;
  // A quarter turn about Y takes the local -Z axis to -X and the local X axis to -Z, which gives
  // the direction and right vector expected below. The scale of 3 is there to show that the
  // direction is normalised.
  light.viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)) *
                     glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 1, 0)) *
                     glm::scale(glm::mat4(1.0f), glm::vec3(3.0f));
  const LightComponent component(light);
  const glm::vec3 direction = component.getDirection();
  EXPECT_NEAR(direction.x, -1.0f, 1e-5f);
  EXPECT_NEAR(glm::length(direction), 1.0f, 1e-5f);
  EXPECT_NEAR(component.getRightVector().z, -1.0f, 1e-5f);
  EXPECT_NEAR(component.getUpVector().y, 1.0f, 1e-5f);
  // The bounds reach 5 units to each side of the light's position (10, 0, 0), and the scale of 3
  // does not enlarge them.
  const auto bounds = component.getShapeBounds();
  EXPECT_EQ(bounds.min, glm::vec3(5, -5, -5));
  EXPECT_EQ(bounds.max, glm::vec3(15, 5, 5));
}

}  // namespace
}  // namespace pryden
