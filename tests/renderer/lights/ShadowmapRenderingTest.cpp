/*
 * Drives the per-frame shadow pass with fake lights whose maps merely count their renders, so no
 * GL work takes place. Each call of frame() runs the pass over the scene's lights, and the debug
 * settings decide whether unmarked maps are rendered as well. The settings object is shared
 * between frames, and the pass writes to it when it uses up the one-time request.
 */
#include "renderer/lights/ShadowmapRendering.h"

#include <gtest/gtest.h>

#include "base/cg/Camera.h"
#include "detail/LightFixtures.h"
#include "settings/ShadowDebugSettings.h"
#include "renderer/lights/ILightShaderLibrary.h"
#include "renderer/lights/IShadowmap.h"

namespace pryden {
namespace {

using test::FakeLightComponent;
using test::FakeLightScene;

// A map that counts its renders and, like every kind, clears its mark when it rendered.
class CountingShadowmap : public IShadowmap {
public:
  void allocateBuffers(const ILightComponent&) override {}
  void render(ILightComponent&, ILightShaderLibrary&, ILightScene&, const quillo::cg::Camera&) override {
    ++renders;
    // The tests depend on this: a map that kept its mark would render again in the frames after a
    // one-time request.
    setNeedsUpdate(false);
  }
  int renders = 0;
};

// Null results are enough, because the counting map ignores the library it is handed.
class NoShaders : public ILightShaderLibrary {
public:
  quillo::gl::Shader* getLightShaderVariant(const std::string&) override { return nullptr; }
  quillo::gl::Shader* getAreaLightShaderVariant(const std::string&) override { return nullptr; }
  quillo::gl::Shader* getDirectionalShaderVariant(const std::string&) override { return nullptr; }
  quillo::gl::Shader* getShadowDepthShader(bool) override { return nullptr; }
  quillo::gl::Shader* getParaboloidShadowShader() override { return nullptr; }
};

class ShadowmapRenderingTest : public testing::Test {
protected:
  // A point light with shadows; its map starts rendered (unmarked).
  CountingShadowmap& addShadowedLight() {
    m_lights.push_back(std::make_unique<FakeLightComponent>(shared::Light::typePoint));
    FakeLightComponent& light = *m_lights.back();
    light.light.enabled = true;
    light.light.source.diffuseEnabled = true;
    light.light.shadow.type = 1;
    auto map = std::make_unique<CountingShadowmap>();
    map->setNeedsUpdate(false);
    // The reference is taken before the move and stays valid, since moving the unique_ptr does not
    // move the map itself.
    CountingShadowmap& result = *map;
    light.shadowMap = std::move(map);
    m_scene.lights.push_back(&light);
    return result;
  }
  void frame() { renderShadowmaps(m_scene, m_shaders, m_debug, m_camera); }

  // The scene holds raw pointers to these lights. Storing them through unique_ptr keeps their
  // addresses fixed when the vector grows.
  std::vector<std::unique_ptr<FakeLightComponent>> m_lights;
  FakeLightScene m_scene;
  NoShaders m_shaders;
  ShadowDebugSettings m_debug;
  quillo::cg::Camera m_camera{"CameraEntity"};
};

// "Render Shadowmaps Once" renders every casting light's map in the next frame and not in the one
// after; a hidden light's map is left alone.
TEST_F(ShadowmapRenderingTest, RenderOnceActsInExactlyTheNextFrame) {
  CountingShadowmap& first = addShadowedLight();
  CountingShadowmap& second = addShadowedLight();
  CountingShadowmap& hidden = addShadowedLight();
  // back() is the light added just before, so this has to follow its addShadowedLight call
  // directly.
  m_lights.back()->visible = false;
  frame();
  EXPECT_EQ(first.renders, 0) << "nothing marked, nothing rendered";

  m_debug.renderShadowmapsOnce = true;
  frame();
  // The pass clears the request itself, which is what limits it to one frame.
  EXPECT_FALSE(m_debug.renderShadowmapsOnce);
  EXPECT_EQ(first.renders, 1);
  EXPECT_EQ(second.renders, 1);
  EXPECT_EQ(hidden.renders, 0);
  frame();
  frame();
  EXPECT_EQ(first.renders, 1);
  EXPECT_EQ(second.renders, 1);
}

TEST_F(ShadowmapRenderingTest, ContinuousRendersEveryFrameAndSkipsLightsThatCastNothing) {
  CountingShadowmap& casting = addShadowedLight();
  CountingShadowmap& disabled = addShadowedLight();
  m_lights.back()->light.enabled = false;
  CountingShadowmap& unlit = addShadowedLight();
  // The light stays enabled but contributes no diffuse, specular or volumetric light, so its
  // shadow could not be seen. The three are switched off together.
  m_lights.back()->light.source.diffuseEnabled = false;
  m_lights.back()->light.source.specularEnabled = false;
  m_lights.back()->light.volumetrics.castVolumetricLight = false;
  m_debug.renderShadowmapsContinuous = true;
  for (int i = 0; i < 3; ++i) {
    frame();
  }
  // Three frames give three renders although each render clears the mark, so the continuous
  // setting must take effect anew in each frame.
  EXPECT_EQ(casting.renders, 3);
  EXPECT_EQ(disabled.renders, 0);
  EXPECT_EQ(unlit.renders, 0);
}

}  // namespace
}  // namespace pryden
