/*
 * Renders the extinction maps of spot, omni and directional lights on a GL context and compares
 * the transmittance read back with exp(-sigma * thickness) for slabs of known size. The usual
 * order is to add volumes and a light, call placeAndBuild() to create the light model and map,
 * upload with updateBuffers(), then call update() on the map and probe points through it. Other
 * tests check sizes, pass order and debug options, and which lights get their map rendered in a
 * frame, for which a counting fake stands in for the map.
 */
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "detail/ExtinctionFixture.h"
#include "settings/RenderDebugSettings.h"
#include "renderer/lights/DirectionalExtinctionMap.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/ExtinctionMap.h"
#include "renderer/lights/ExtinctionmapRendering.h"
#include "renderer/lights/OmniExtinctionMap.h"
#include "renderer/targets/FramebufferObject.h"
#include "support/GlTextures.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

// Extinction per unit of length: a slab 10 thick lets exp(-1), about 0.37, through, and one 4
// thick about 0.67.
constexpr float kSigma = 0.1f;

// Asks the texture object directly, so no texture binding is disturbed. The result stays 0 if GL
// rejects the query.
GLint internalFormat(const quillo::gl::Texture& texture) {
  GLint format = 0;
  glGetTextureLevelParameteriv(texture.getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  return format;
}

glm::ivec3 sizeOf(const quillo::gl::Texture& texture) {
  return {texture.getWidth(), texture.getHeight(), static_cast<int>(texture.getDepth())};
}

class ExtinctionMapsGLTest : public test::ExtinctionGLFixture {
protected:
  // The froxel slice boundary of the spot map's perspective grid.
  static float spotSliceDepth(int k, int n, float nearPlane, float range) {
    // The power of 1.2 makes slices thinner near the light. With 32 slices from 1 to 40, boundary
    // 12 lies at about 13.0 and boundary 16 at about 18.0, where an even split would give 15.6 and
    // 20.5.
    return nearPlane + (range - nearPlane) * std::pow(static_cast<float>(k) / static_cast<float>(n), 1.2f);
  }
};

TEST_F(ExtinctionMapsGLTest, DefaultSizesAndFormats) {
  const quillo::cg::Camera view = viewCamera();
  struct Case {
    const char* name;
    std::int32_t type;
  };
  // The type number selects the kind of map that placeAndBuild() creates; the dynamic casts below
  // then pick the checks for that kind.
  for (const Case& c : {Case{"spot", 1}, Case{"omni", 0}, Case{"directional", 2}}) {
    SCOPED_TRACE(c.name);
    // Resolution and scale come from a default Volumetrics, so this test follows the defaults of
    // the light itself. All three kinds must arrive at 128 x 128 x 256 from them.
    test::FakeLightComponent& light =
        addExtinguishedLight(c.type, glm::mat4(1.0f), 40.0f, shared::Light::Volumetrics{}.resolution,
                             shared::Light::Volumetrics{}.resolutionScale);
    placeAndBuild(light, view);
    ASSERT_NE(light.extinctionMap, nullptr);
    const quillo::gl::Texture* texture = light.extinctionMap->getExtinctionTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(sizeOf(*texture), glm::ivec3(128, 128, 256));
    EXPECT_EQ(internalFormat(*texture), GL_R16F);
    EXPECT_TRUE(light.extinctionMap->needsUpdate()) << "a new map renders at the next frame step";
    if (auto* directional = dynamic_cast<DirectionalExtinctionMap*>(light.extinctionMap.get())) {
      const auto extension = directional->getExtensionTarget().getColorTexture(0);
      EXPECT_EQ(extension->getWidth(), 128);
      EXPECT_EQ(extension->getHeight(), 128);
      EXPECT_EQ(internalFormat(*extension), GL_R16F);
      EXPECT_GT(extension->getMipLevelCount(), 1);
      EXPECT_EQ(directional->getDirectionalShader()->getName(), "Volumetric Directional Accumulation");
      EXPECT_EQ(directional->getReverseShader()->getName(), "Volumetric Reverse Accumulation");
    }
    if (auto* omni = dynamic_cast<OmniExtinctionMap*>(light.extinctionMap.get())) {
      EXPECT_EQ(internalFormat(*omni->getMediaTarget().getColorTexture(0)), GL_R16F);
      EXPECT_EQ(omni->getFaceShader(0)->getName(), "Volumetric Omni Accumulation X");
      EXPECT_EQ(omni->getFaceShader(0)->getMacroDefinitions().at("THREADS_PER_WORKGROUP_Y"), "32");
    }
    if (auto* spot = dynamic_cast<ExtinctionMap*>(light.extinctionMap.get())) {
      EXPECT_EQ(internalFormat(*spot->getMediaTarget().getColorTexture(0)), GL_R16F);
      EXPECT_EQ(spot->getAccumulationShader()->getName(), "Volumetric Spot Accumulation");
    }
    light.extinctionMap.reset();
  }
}

// The threads per dimension stay within what the device allows: a smaller map, and the shader
// built for the same count.
TEST_F(ExtinctionMapsGLTest, AResolutionScaleAboveTheHardwareLimitShrinksTheMap) {
  // The registry is shared by the whole process, so the test notes whether it had to register the
  // capabilities itself and undoes just what it changed.
  SettingsRegistry& registry = SettingsRegistry::instance();
  const bool wasRegistered = registry.isRegistered(SettingsKey::HardwareCapabilities);
  if (!wasRegistered) {
    registry.registerSettings<SettingsKey::HardwareCapabilities>();
  }
  const auto hardware = registry.get<HardwareCapabilities>();
  const HardwareCapabilities saved = *hardware;
  // Threads run in a cube, and 4 * 4 * 4 is 64, so 4 per dimension is the most that fits.
  hardware->maxComputeWorkGroupInvocations = 64;  // 4 threads per dimension
  kalvo::test::LogCapture log;
  // The map has resolution times threads cells per axis. Scale 8 would give 16 x 16 x 32; cut to 4
  // it gives 8 x 8 x 16. The shader must be built for the same 4, or it would not fill the map
  // evenly.
  test::FakeLightComponent& light = addExtinguishedLight(1, glm::mat4(1.0f), 40.0f, {2, 2, 4}, 8);
  placeAndBuild(light, viewCamera());
  *hardware = saved;
  // The limits are put back before the checks below, because a failing ASSERT leaves the function
  // at once and would carry the small limit into later tests.
  if (!wasRegistered) {
    registry.reset();
  }
  auto* spot = dynamic_cast<ExtinctionMap*>(light.extinctionMap.get());
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(sizeOf(*spot->getExtinctionTexture()), glm::ivec3(8, 8, 16));
  EXPECT_EQ(spot->getAccumulationShader()->getMacroDefinitions().at("THREADS_IN_WORKGROUP_PER_DIMENSION"), "4");
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "exceeds hardware limits 4:4:4")) << log.text();
}

// A slab of known extinction between the light and a point dims the point by exp(-sigma t); a
// point on the light's side of the slab is not dimmed.
TEST_F(ExtinctionMapsGLTest, ASpotLightThroughASlab) {
  // Resolution 8 times scale 4 on the depth axis. The slab's borders are computed from this count,
  // so it must match the light built below.
  const int slices = 32;
  const float range = 40.0f;
  const float front = spotSliceDepth(12, slices, 1.0f, range);
  const float back = spotSliceDepth(16, slices, 1.0f, range);
  // An unrotated light shines along -z, so slab depths become negative z. The slab is about 5
  // thick, which leaves about 0.61 of the light.
  m_scene.addBox(kSigma, glm::vec3(0.0f, 0.0f, -(front + back) * 0.5f), glm::vec3(100.0f, 100.0f, back - front));
  const quillo::cg::Camera view = viewCamera();
  test::FakeLightComponent& light = addExtinguishedLight(1, glm::mat4(1.0f), range, {2, 2, 8}, 4);
  placeAndBuild(light, view);
  // The volumes have to be uploaded before update(), which fills the map from them.
  m_scene.updateBuffers(view);
  light.extinctionMap->update(light, m_scene);
  EXPECT_FALSE(light.extinctionMap->needsUpdate());
  // Two points behind the slab, one of them off the axis, and one at depth 5 in front of it, where
  // the light must still be whole.
  const std::vector<float> t = probe(light, view, {{0.0f, 0.0f, -30.0f}, {1.0f, -1.0f, -35.0f}, {0.0f, 0.0f, -5.0f}});
  const float expected = std::exp(-kSigma * (back - front));
  // 3 %: the slab lies on slice borders; the rest is half-float storage and the rays' slant.
  EXPECT_NEAR(t[0], expected, 0.03f * expected);
  EXPECT_NEAR(t[1], expected, 0.03f * expected);
  EXPECT_NEAR(t[2], 1.0f, 0.01f);
}

TEST_F(ExtinctionMapsGLTest, AnOmniLightThroughSlabsOnTwoAxes) {
  struct Case {
    const char* name;
    glm::vec3 slabCentre;
    glm::vec3 slabSize;
    glm::vec3 behind;
    glm::vec3 before;
  };
  // 16 cells of 5 across the cube of edge 80 around the light: the slabs lie on cell borders.
  const Case cases[] = {
      {"across x", {15.0f, 0.0f, 0.0f}, {10.0f, 100.0f, 100.0f}, {32.5f, 2.5f, 2.5f}, {7.5f, 2.5f, 2.5f}},
      {"across -z (the map's depth)", {0.0f, 0.0f, -15.0f}, {100.0f, 100.0f, 10.0f}, {2.5f, -2.5f, -32.5f},
       {2.5f, -2.5f, -7.5f}},
  };
  const quillo::cg::Camera view = viewCamera();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's slab and light must go, or the old slab would dim this light too.
    m_scene.volumes.clear();
    m_scene.lights.clear();
    m_scene.addBox(kSigma, c.slabCentre, c.slabSize);
    test::FakeLightComponent& light = addExtinguishedLight(0, glm::mat4(1.0f), 40.0f, {4, 4, 4}, 4);
    placeAndBuild(light, view);
    m_scene.updateBuffers(view);
    light.extinctionMap->update(light, m_scene);
    EXPECT_FALSE(light.extinctionMap->needsUpdate());
    const std::vector<float> t = probe(light, view, {c.behind, c.before});
    // 10 units at 0.1 leave exp(-1), about 0.37, on both axes.
    const float expected = std::exp(-kSigma * 10.0f);
    EXPECT_NEAR(t[0], expected, 0.03f * expected);
    EXPECT_NEAR(t[1], 1.0f, 0.01f);
  }
}

TEST_F(ExtinctionMapsGLTest, ADirectionalLightThroughASlabInTheBoxAndInACascade) {
  struct Case {
    const char* name;
    float slabBottom;
  };
  // A slab from 8 to 12 is inside the volume the view is fitted to, while one from 45 to 49 is far
  // above it and can reach the probes just through the cascades. Both lie above the probes and are
  // 4 thick, so the expected value is the same.
  const Case cases[] = {{"slab inside the fitted box", 8.0f}, {"slab in the cascades above it", 45.0f}};
  quillo::cg::Camera view = viewCamera(0.8f, 1.0f, 100.0f, 30.0f);
  view.updateViewMatrix(glm::inverse(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 5.0f, 20.0f))));
  // Shining straight down from above.
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 50.0f, 0.0f)) *
                          glm::rotate(glm::mat4(1.0f), -glm::half_pi<float>(), glm::vec3(1, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_scene.volumes.clear();
    m_scene.lights.clear();
    m_scene.addBox(kSigma, glm::vec3(0.0f, c.slabBottom + 2.0f, 0.0f), glm::vec3(1000.0f, 4.0f, 1000.0f));
    test::FakeLightComponent& light = addExtinguishedLight(2, world, 120.0f, {2, 2, 8}, 4);
    placeAndBuild(light, view);
    const auto* model = dynamic_cast<DirectionalLight*>(light.lightModel.get());
    // Without cascades the second case would not test what its name says.
    ASSERT_FALSE(model->getVolumetricCascades().empty());
    m_scene.updateBuffers(view);
    light.extinctionMap->update(light, m_scene);
    EXPECT_FALSE(light.extinctionMap->needsUpdate());
    const std::vector<float> t = probe(light, view, {{0.0f, 2.0f, 0.0f}, {1.0f, 0.0f, -2.0f}});
    const float expected = std::exp(-kSigma * 4.0f);
    EXPECT_NEAR(t[0], expected, 0.03f * expected);
    EXPECT_NEAR(t[1], expected, 0.03f * expected);
  }
}

// The froxels' in-scattered light goes through the light's extinction map: a slab between a
// directional light and the view (outside the view's own froxels) dims what each froxel scatters
// by its transmittance, against the same light without extinction.
TEST_F(ExtinctionMapsGLTest, ScatteringOfAnExtinguishedLightIsDimmedByItsMap) {
  m_scene.addBox(1e-5f, glm::vec3(0.0f), glm::vec3(1000.0f), 1);  // a trace of fog to scatter in
  // The slab spans y from 60 to 64, above even the light's position at y = 50. It still counts,
  // because the light is directional and its range of 120 extends the cascades that far up.
  m_scene.addBox(kSigma, glm::vec3(0.0f, 62.0f, 0.0f), glm::vec3(1000.0f, 4.0f, 1000.0f), 2);
  quillo::cg::Camera view = viewCamera(0.8f, 1.0f, 100.0f, 30.0f);
  view.updateViewMatrix(glm::inverse(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 5.0f, 20.0f))));
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 50.0f, 0.0f)) *
                          glm::rotate(glm::mat4(1.0f), -glm::half_pi<float>(), glm::vec3(1, 0, 0));
  test::FakeLightComponent& light = addExtinguishedLight(2, world, 120.0f, {2, 2, 8}, 4);
  light.light.source.intensity = 1.0f;
  light.light.source.color = glm::vec3(1.0f);
  placeAndBuild(light, view);
  m_scene.updateBuffers(view);
  light.extinctionMap->update(light, m_scene);

  // Resetting the history keeps an earlier frame from being blended in, so each call returns the
  // scattering of its own frame. The most recent history entry, at(-1), is the one just rendered.
  const auto litFroxels = [&]() {
    m_frame.historyReset = true;
    renderFrame(view);
    return readVolume(*pass().getHistory().at(-1).scatteringTexture);
  };
  const std::vector<glm::vec4> dimmed = litFroxels();
  // The map has been used for the first frame; switching extinction off now gives the same light
  // undimmed. Fog, light colour and geometry are equal in both frames and cancel in the ratio.
  light.light.volumetrics.extinctionEnabled = false;
  const std::vector<glm::vec4> plain = litFroxels();
  const float expected = std::exp(-kSigma * 4.0f);
  for (const int k : {2, 8, 14}) {
    SCOPED_TRACE(k);
    // Indexes froxel (4, 4) of slice k in a grid 8 wide and 8 high: for k = 2 this is (16 + 4) * 8
    // + 4 = 164.
    const std::size_t i = static_cast<std::size_t>((k * 8 + 4) * 8 + 4);
    // Guards the division below: an unlit froxel would make the ratio meaningless.
    ASSERT_GT(plain[i].r, 0.1f);
    EXPECT_NEAR(dimmed[i].r / plain[i].r, expected, 0.03f * expected);
  }
}

// Writes down the passes in the order they run. Media generation is logged with its variant and an
// accumulation with its shader's name. If the program has the extensionPass uniform, its value at
// the time of the call is added, which tells repeated runs of one shader apart. Scattering is left
// out.
class ShaderRecorder : public IVolumetricsRecorder {
public:
  void onGenerateMedia(std::int32_t variant, std::uint32_t, float) override { steps.push_back("media " + std::to_string(variant)); }
  void onComputeScattering(float, float, std::uint32_t, std::uint32_t) override {}
  void onAccumulation(quillo::gl::Shader& shader) override {
    std::string step = shader.getName();
    const GLint location = glGetUniformLocation(shader.getProgram(), "extensionPass");
    if (location >= 0) {
      GLint pass = -1;
      glGetUniformiv(shader.getProgram(), location, &pass);
      step += " " + std::to_string(pass);
    }
    steps.push_back(step);
  }
  std::vector<std::string> steps;
};

TEST_F(ExtinctionMapsGLTest, DirectionalPassOrderWithThreeCascades) {
  m_scene.addBox(kSigma, glm::vec3(0.0f, 10.0f, 0.0f), glm::vec3(1000.0f, 4.0f, 1000.0f));
  quillo::cg::Camera view = viewCamera(0.8f, 1.0f, 100.0f, 30.0f);
  const glm::mat4 world = glm::rotate(glm::mat4(1.0f), -glm::half_pi<float>(), glm::vec3(1, 0, 0));
  // The range of 1 is a placeholder: the box depth E is known after the first build. The light is
  // then built again with 2.5 E, which splits into cascades of 1, 1 and 0.5 E.
  test::FakeLightComponent& light = addExtinguishedLight(2, world, 1.0f, {2, 2, 4}, 4);
  placeAndBuild(light, view);
  auto* model = dynamic_cast<DirectionalLight*>(light.lightModel.get());
  const float E = model->getLightSpaceBounds().max.z;
  light.light.volumetrics.extinctionShadowRange = 2.5f * E;
  placeAndBuild(light, view);
  ASSERT_EQ(model->getVolumetricCascades().size(), 3u);
  m_scene.updateBuffers(view);
  ShaderRecorder recorder;
  // The recorder is a local object held through a shared pointer, so it is taken off again right
  // after the update and before it goes out of scope.
  ParticipatingMediaPass::setSharedRecorder(&recorder);
  light.extinctionMap->update(light, m_scene);
  ParticipatingMediaPass::setSharedRecorder(nullptr);
  const std::string extension = DirectionalExtinctionMap::kExtensionName;
  // Media is generated anew before each accumulation, ten steps in all: the three cascades come
  // first, then the reverse pass, and last the pass that fills the box.
  const std::vector<std::string> expected = {"media 1", extension + " 0", "media 1", extension + " 1",
                                             "media 1", extension + " 2", "media 1",
                                             "Volumetric Reverse Accumulation", "media 1",
                                             "Volumetric Directional Accumulation"};
  EXPECT_EQ(recorder.steps, expected);
  GLint unit2 = 0;
  // Asks GL which texture is bound to image unit 2 after the update has returned.
  glGetIntegeri_v(GL_IMAGE_BINDING_NAME, 2, &unit2);
  auto* map = dynamic_cast<DirectionalExtinctionMap*>(light.extinctionMap.get());
  EXPECT_EQ(unit2, static_cast<GLint>(map->getExtensionTarget().getColorTexture(0)->getTextureId()))
      << "the extension buffer stays on image unit 2";
}

// Without volumes nothing is generated; each map kind treats its flag and textures as follows.
TEST_F(ExtinctionMapsGLTest, WithoutVolumes) {
  const quillo::cg::Camera view = viewCamera();
  test::FakeLightComponent& spot = addExtinguishedLight(1, glm::mat4(1.0f), 40.0f);
  test::FakeLightComponent& omni = addExtinguishedLight(0, glm::mat4(1.0f), 40.0f);
  const glm::mat4 down = glm::rotate(glm::mat4(1.0f), -glm::half_pi<float>(), glm::vec3(1, 0, 0));
  // A range of 0.01 is a tiny fraction of the box depth, so it is dropped and no cascade is made.
  test::FakeLightComponent& directional = addExtinguishedLight(2, down, 0.01f);
  for (test::FakeLightComponent* light : {&spot, &omni, &directional}) {
    placeAndBuild(*light, view);
  }
  // Uploads a scene that has lights but no volumes.
  m_scene.updateBuffers(view);
  for (test::FakeLightComponent* light : {&spot, &omni, &directional}) {
    light->extinctionMap->update(*light, m_scene);
  }
  EXPECT_FALSE(spot.extinctionMap->needsUpdate());
  EXPECT_TRUE(omni.extinctionMap->needsUpdate()) << "the omni map retries while there are no volumes";
  EXPECT_FALSE(directional.extinctionMap->needsUpdate());
  auto* map = dynamic_cast<DirectionalExtinctionMap*>(directional.extinctionMap.get());
  ASSERT_TRUE(dynamic_cast<DirectionalLight*>(directional.lightModel.get())->getVolumetricCascades().empty());
  // A value of 1 is full transmittance, so a later lookup in this buffer does not dim the light.
  for (const glm::vec4& texel : kalvo::test::readRgbaTexels(*map->getExtensionTarget().getColorTexture(0))) {
    ASSERT_EQ(texel.r, 1.0f) << "no cascades: the extension buffer is cleared to 1";
  }
}

TEST_F(ExtinctionMapsGLTest, OmniDebugFaceAndMediaDownload) {
  SettingsRegistry& registry = SettingsRegistry::instance();
  // RenderDebugSettings is process-wide as well; the test registers it if needed and removes it
  // again at the end.
  const bool wasRegistered = registry.isRegistered(SettingsKey::RenderDebugSettings);
  if (!wasRegistered) {
    registry.registerSettings<SettingsKey::RenderDebugSettings>();
  }
  RenderDebugSettings& debug = *registry.get<RenderDebugSettings>();
  m_scene.addBox(kSigma, glm::vec3(15.0f, 0.0f, 0.0f), glm::vec3(10.0f, 100.0f, 100.0f));
  const quillo::cg::Camera view = viewCamera();
  // Resolution 1 times scale 4 gives a map of 4 x 4 x 4 cells, each 20 wide in the cube of edge
  // 80.
  test::FakeLightComponent& light = addExtinguishedLight(0, glm::mat4(1.0f), 40.0f, {1, 1, 1}, 4);
  placeAndBuild(light, view);
  m_scene.updateBuffers(view);
  debug.debugOmniTextureFace = 3;
  debug.downloadMediaBuffer = true;
  light.extinctionMap->update(light, m_scene);
  auto* omni = dynamic_cast<OmniExtinctionMap*>(light.extinctionMap.get());
  // With a face chosen in the debug settings, the other faces are skipped.
  EXPECT_EQ(omni->getLastFaces(), std::vector<int>{3});
  EXPECT_FALSE(debug.downloadMediaBuffer) << "the request is consumed";
  ASSERT_EQ(omni->getDownloadedMedia().size(), 64u);
  // Cell (3, y, z) spans x 20 to 40: outside the slab; cell (2, y, z) spans 0 to 20, half in it.
  EXPECT_FLOAT_EQ(omni->getDownloadedMedia()[3], 0.0f);
  // The index runs over x first, so 2 and 3 are neighbours on x in the first row. The slab spans x
  // from 10 to 20.
  EXPECT_GT(omni->getDownloadedMedia()[2], 0.0f);
  // Only the bottom face ran, after the clear: the +x border cells were not written.
  std::vector<float> texels(64, -1.0f);
  // The size argument is in bytes: 64 floats of 4. The -1 fill shows that a 0 below was really
  // read from the texture.
  glGetTextureImage(omni->getExtinctionTexture()->getTextureId(), 0, GL_RED, GL_FLOAT, 64 * 4, texels.data());
  // Index 43 is the cell x = 3, y = 2, z = 2, next to the +x face.
  EXPECT_EQ(texels[(2 * 4 + 2) * 4 + 3], 0.0f);
  // If the settings were registered before this test, the object lives on, so the face selection
  // is put back.
  debug.debugOmniTextureFace = -1;
  if (!wasRegistered) {
    registry.reset();
  }
}

// Fake maps count their renders.
class CountingMap : public IExtinctionmap {
public:
  bool needsUpdate() const override { return m_needsUpdate; }
  void setNeedsUpdate(bool value) override { m_needsUpdate = value; }
  const quillo::gl::Texture* getExtinctionTexture() const override { return nullptr; }
  void initialize(const ILightComponent&) override {}
  // Clears the flag as a finished render does; without that, the runs below that are not
  // continuous could not show that a map keeps its contents.
  void update(ILightComponent&, IMediaScene&) override {
    ++renders;
    m_needsUpdate = false;
  }
  void loadShaders() override {}
  void renderDebug(int, int, ILightComponent&, quillo::gl::Shader&) override {}
  int renders = 0;

private:
  bool m_needsUpdate = true;
};

TEST_F(ExtinctionMapsGLTest, FrameStepRendersOnlyTheMapsOfContributingLights) {
  struct Case {
    const char* name;
    void (*change)(shared::Light&);
    int renders;
  };
  // Two calls to renderExtinctionmaps() are counted for each row, so a light that takes part
  // yields 2. The last row turns off all three kinds of contribution together; the map then has
  // nothing to shade.
  const Case cases[] = {
      {"enabled light", [](shared::Light&) {}, 2},
      {"disabled light", [](shared::Light& l) { l.enabled = false; }, 0},
      {"extinction off", [](shared::Light& l) { l.volumetrics.extinctionEnabled = false; }, 0},
      {"no diffuse, specular or volumetric light",
       [](shared::Light& l) {
         l.source.diffuseEnabled = false;
         l.source.specularEnabled = false;
         l.volumetrics.castVolumetricLight = false;
       },
       0},
  };
  m_scene.addBox(kSigma, glm::vec3(0.0f), glm::vec3(10.0f));
  const quillo::cg::Camera view = viewCamera();
  m_scene.updateBuffers(view);
  clusters().cullLights(view, m_scene.lightBuffer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with a single light. The list owns the light and the light owns its map, so
    // references and pointers from the previous round end here.
    m_scene.lights.clear();
    test::FakeLightComponent& light = addExtinguishedLight(1, glm::mat4(1.0f), 40.0f);
    c.change(light.light);
    // Replaces the map with the fake; the raw pointer below is just for reading the counter.
    light.extinctionMap = std::make_unique<CountingMap>();
    auto* map = static_cast<CountingMap*>(light.extinctionMap.get());
    RenderDebugSettings debug;
    renderExtinctionmaps(pass(), m_scene, debug);
    renderExtinctionmaps(pass(), m_scene, debug);
    EXPECT_EQ(map->renders, c.renders) << "continuous: every frame";
  }
  // Not continuous: once after creation, then the map keeps its contents.
  m_scene.lights.clear();
  test::FakeLightComponent& light = addExtinguishedLight(1, glm::mat4(1.0f), 40.0f);
  light.extinctionMap = std::make_unique<CountingMap>();
  RenderDebugSettings once;
  once.renderExtinctionMapsContinuous = false;
  renderExtinctionmaps(pass(), m_scene, once);
  renderExtinctionmaps(pass(), m_scene, once);
  EXPECT_EQ(static_cast<CountingMap*>(light.extinctionMap.get())->renders, 1);
  // Volumetrics off for the scene: no map renders at all.
  m_scene.settings->volumetricsEnabled = false;
  // The flag is raised by hand, so that the scene's switch is the one thing left to hold the
  // render back. The count stays at 1.
  light.extinctionMap->setNeedsUpdate(true);
  renderExtinctionmaps(pass(), m_scene, once);
  EXPECT_EQ(static_cast<CountingMap*>(light.extinctionMap.get())->renders, 1);
}

// The frame's preparation renders the maps before the frame's culling runs: a first frame, and the
// first frame after clustered shading is switched on, must already see volumetrics enabled.
TEST_F(ExtinctionMapsGLTest, TheFirstFrameRendersTheMapsBeforeAnyCulling) {
  m_scene.addBox(kSigma, glm::vec3(0.0f), glm::vec3(10.0f));
  const quillo::cg::Camera view = viewCamera();
  m_scene.updateBuffers(view);
  test::FakeLightComponent& light = addExtinguishedLight(1, glm::mat4(1.0f), 40.0f);
  light.extinctionMap = std::make_unique<CountingMap>();
  auto* map = static_cast<CountingMap*>(light.extinctionMap.get());
  RenderDebugSettings once;
  // With continuous rendering off, a render needs the flag, which makes each expected increase
  // traceable to one call.
  once.renderExtinctionMapsContinuous = false;

  ASSERT_TRUE(m_registry.get<ClusteredShadingSettings>()->activateClusteredShading);
  renderExtinctionmaps(pass(), m_scene, once);  // nothing culled yet
  EXPECT_EQ(map->renders, 1) << "first frame";

  // Switched off, culled, then on again: the frame that switches it on renders the map.
  m_registry.get<ClusteredShadingSettings>()->activateClusteredShading = false;
  // This cull lets the clustering pass take in that it is switched off.
  clusters().cullLights(view, m_scene.lightBuffer);
  // The first render cleared the flag. It is raised again and, as the next call renders nothing,
  // stays up for the call after the switch on.
  map->setNeedsUpdate(true);
  renderExtinctionmaps(pass(), m_scene, once);
  EXPECT_EQ(map->renders, 1) << "clustered shading off: no volumetrics";
  m_registry.get<ClusteredShadingSettings>()->activateClusteredShading = true;
  // No cull runs between the switch and this call, so the decision has to come from the setting
  // and not from the state left by the last culling.
  renderExtinctionmaps(pass(), m_scene, once);
  EXPECT_EQ(map->renders, 2) << "switched on: this frame, before its culling";
}

}  // namespace
}  // namespace pryden
