/*
 * Checks the GPU light records byte by byte: fake components go into a fake scene, the buffer's
 * update collects those that shine, and the tests read both GL buffers back and compare fields at
 * literal offsets. Each collected light owns one light record and eight cascade records, found
 * through its bufferIndex. Rebuilds hinge on hashed state, so a test that edits a light's settings
 * calls test::rehash before it updates. Whether a rebuild took place is seen from a sentinel
 * planted in a record, which survives only if nothing was uploaded over it.
 */
#include "renderer/lights/PrydenLightBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "detail/BufferReadback.h"
#include "detail/LightFixtures.h"
#include "detail/ShadowGLFixture.h"
#include "renderer/lights/CascadedShadowmaps.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/DualParaboloidShadowmap.h"
#include "renderer/lights/Shadowmap.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using test::FakeLightComponent;
using test::FakeLightScene;
using test::RecordField;
using test::addMat4;
using test::addVec3;
using test::floatField;
using test::intField;
using test::uintField;

// 464 bytes, the stride from one light to the next; the storage test states the number literally.
constexpr std::size_t kLightSize = sizeof(GpuLightData);
// Eight records of 272 bytes, 2176 in all. A light takes the full block whatever its cascade
// count, so light i's block starts at i * kCascadesSize.
constexpr std::size_t kCascadesSize = sizeof(GpuCascadeData) * PrydenLightBuffer::kCascadesPerLight;

// Owns the camera, the scene, the components and the buffer under test. The scene refers to the
// components by raw pointer while m_lights keeps them alive, so a test that empties one list has
// to empty the other before the next update.
class PrydenLightBufferGLTest : public test::ShadowGLFixture {
protected:
  // The view and the bounds are set up before any light, because addDirectionalLight() derives its
  // shadow camera from both.
  void SetUp() override {
    ShadowGLFixture::SetUp();
    m_view.applyPerspective(glm::radians(60.0f), 1.5f, 0.5f, 200.0f);
    m_view.updateViewMatrix(glm::lookAt(glm::vec3(0, 2, 10), glm::vec3(0, 2, 0), glm::vec3(0, 1, 0)));
    m_scene.objectBounds = quillo::cg::BoundingBox(glm::vec3(-20, -1, -20), glm::vec3(20, 5, 20));
    m_scene.sceneBounds = m_scene.objectBounds;
  }
  // The buffer and the shadow maps inside the lights hold GL objects, so they are released before
  // the base fixture tears down. Left to the member destructors, they would go only after this
  // function had returned.
  void TearDown() override {
    m_buffer.reset();
    m_lights.clear();
    ShadowGLFixture::TearDown();
  }

  // The order of the calls is the order of the records. The returned reference stays valid when
  // more lights are added, since the vector may move its pointers but not the components. Neither
  // a shadow map nor a new hash is made here, so a caller that edits the light rehashes it.
  FakeLightComponent& add(std::int32_t type, std::uint64_t id) {
    m_lights.push_back(test::makeModelledLight(type, id));
    m_scene.lights.push_back(m_lights.back().get());
    return *m_lights.back();
  }

  // A point light with a dual-paraboloid shadow map and every field given a distinct value.
  FakeLightComponent& addPointLight() {
    // The two halves of the id differ, 5 above and 7 below, so a swap of the words at offsets 0
    // and 4 would show.
    FakeLightComponent& point = add(shared::Light::typePoint, (std::uint64_t{5} << 32) | 7u);
    shared::Light& light = point.light;
    light.source.diffuseEnabled = true;
    // Opposite to diffuseEnabled, so that a mix-up of the two neighbouring flags is caught.
    light.source.specularEnabled = false;
    light.source.intensity = 2.5f;
    light.source.color = glm::vec3(0.125f, 0.25f, 0.375f);
    light.source.oneSided = true;
    light.source.photometricModeEnabled = true;
    light.source.customAttenuation = 1.5f;
    light.source.attenuationMultiplier = 0.75f;
    light.source.falloffType = 2;
    light.source.falloff = glm::vec2(1.0f, 20.0f);
    light.source.clipNearEnabled = true;
    light.source.clipNearRange = glm::vec2(0.5f, 1.0f);
    light.source.clipFarEnabled = true;
    light.source.clipFarRange = glm::vec2(15.0f, 18.0f);
    light.spot.innerAngle = 0.5f;  // not a spot: not written
    light.spot.outerAngle = 1.0f;
    light.area.size = glm::vec3(3.0f);  // not an area light: not written
    light.shadow.type = 2;
    light.shadow.shadowMap.sizePx = 256;
    light.shadow.shadowMap.sizeReference = 3;
    light.shadow.absoluteBias = 0.0625f;
    light.shadow.slopeBias = 0.125f;
    light.shadow.sampleRadius = 1.25f;
    light.shadow.color = glm::vec3(0.5f, 0.625f, 0.75f);
    light.volumetrics.castVolumetricLight = true;
    light.volumetrics.castObjectShadows = true;
    light.volumetrics.applyShadowColor = false;
    light.volumetrics.extinctionEnabled = true;
    light.volumetrics.resolution = glm::ivec3(8, 12, 16);
    light.volumetrics.extinctionShadowRange = 250.0f;
    light.subsurface.scale = 0.5f;
    // The scale differs per axis and there is no rotation: the scale field has to read (2, 4, 8)
    // while direction, up and right still come out with length 1.
    point.world = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * glm::scale(glm::mat4(1.0f), glm::vec3(2, 4, 8));
    point.shadowSamplerIndex = 2;
    point.shadowNear = 0.25f;
    point.shadowFar = 40.0f;
    point.debugShadowTexels = 2;
    point.debugCascadeRanges = true;
    point.camera.applyPerspective(glm::radians(90.0f), 1.0f, 0.25f, 40.0f);
    point.camera.updateViewMatrix(glm::inverse(point.world));
    point.shadowMap = std::make_unique<DualParaboloidShadowmap>();
    // The component is passed in, so its shadow settings are complete before the buffers are
    // allocated.
    point.shadowMap->allocateBuffers(point);
    // Comes last so that the hash covers all of the settings above.
    test::rehash(point);
    return point;
  }

  FakeLightComponent& addSpotLight() {
    FakeLightComponent& spot = add(shared::Light::typeSpot, 11);
    spot.light.spot.innerAngle = 0.5f;
    spot.light.spot.outerAngle = 1.0f;
    spot.light.shadow.type = 1;
    spot.light.shadow.shadowMap.sizePx = 512;
    // Set here and left off on the point light, so the word at offset 460 is seen with both
    // values.
    spot.debugShadowInfluence = true;
    // Looking down from (0, 6, 0).
    spot.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 6, 0)) *
                 glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), glm::vec3(1, 0, 0));
    spot.camera.applyPerspective(1.0f, 1.0f, 0.5f, 30.0f);
    spot.camera.updateViewMatrix(glm::inverse(spot.world));
    spot.shadowMap = std::make_unique<Shadowmap>();
    spot.shadowMap->allocateBuffers(spot);
    test::rehash(spot);
    return spot;
  }

  FakeLightComponent& addDirectionalLight() {
    FakeLightComponent& sun = add(shared::Light::typeDirectional, 12);
    sun.light.shadow.type = 1;
    sun.light.shadow.shadowMap.sizePx = 256;
    // Four of the eight cascade slots are in use, which lets the record test check filled and
    // empty slots in one light.
    sun.light.shadow.cascades.count = 4;
    sun.light.shadow.automaticShadowRangeEnabled = true;
    sun.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 50, 0)) *
                glm::rotate(glm::mat4(1.0f), glm::radians(-60.0f), glm::vec3(1, 0, 0));
    sun.volumetricView = glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 5));
    sun.volumetricProjection = glm::ortho(-10.0f, 10.0f, -5.0f, 5.0f, 0.0f, 30.0f);
    // Runs once the world matrix is in place, since the shadow camera is fitted to the light's
    // pose, the scene and the view. The cascade records later have to carry this camera's view
    // matrix.
    DirectionalLight().updateShadowCamera(sun, m_scene, m_view);
    sun.shadowMap = std::make_unique<CascadedShadowmaps>();
    sun.shadowMap->allocateBuffers(sun);
    test::rehash(sun);
    return sun;
  }

  void update(const std::vector<ILightComponent*>& extra = {}) { m_buffer->update(m_scene, m_view, extra); }

  // Overwrites light i's intensity on the GPU: a rebuild replaces it, a skipped one keeps it.
  void markLight(std::size_t i) {
    // A value no test gives a light, planted in the intensity word at byte 176 of the record.
    // glNamedBufferSubData may write there because the storage is created with the dynamic bit.
    const float sentinel = -12345.0f;
    glNamedBufferSubData(m_buffer->getLightBuffer(), static_cast<GLintptr>(i * kLightSize + 176), 4, &sentinel);
  }
  bool isMarked(std::size_t i) {
    // An exact comparison is right here: the same four bytes come back unless an upload replaced
    // them.
    return test::readAt<float>(test::readBuffer(m_buffer->getLightBuffer()), i * kLightSize + 176) == -12345.0f;
  }

  FakeLightScene m_scene;
  quillo::cg::Camera m_view{"CameraEntity"};
  std::vector<std::unique_ptr<FakeLightComponent>> m_lights;
  // Built together with the fixture, which gtest does before it calls SetUp().
  std::unique_ptr<PrydenLightBuffer> m_buffer = std::make_unique<PrydenLightBuffer>();
};

// Uses one light of each shadow kind, because the kinds fill different parts of the records: the
// point light has a dual-paraboloid map, the spot a single map and the sun cascades. Literal
// offsets stand for the layout a shader reads, so moving a field in the struct has to fail here.
TEST_F(PrydenLightBufferGLTest, RecordsHoldEveryFieldAtItsOffset) {
  FakeLightComponent& point = addPointLight();
  FakeLightComponent& spot = addSpotLight();
  FakeLightComponent& sun = addDirectionalLight();
  update();
  ASSERT_EQ(m_buffer->getLights().size(), 3u);
  EXPECT_EQ(point.bufferIndex, 0);
  EXPECT_EQ(spot.bufferIndex, 1);
  EXPECT_EQ(sun.bufferIndex, 2);
  const std::vector<std::uint8_t> lights = test::readBuffer(m_buffer->getLightBuffer());
  const std::vector<std::uint8_t> cascades = test::readBuffer(m_buffer->getCascadeBuffer());
  // Exact sizes come first, since the reads below index up to the last cascade record of the third
  // light.
  ASSERT_EQ(lights.size(), 3 * kLightSize);
  ASSERT_EQ(cascades.size(), 3 * kCascadesSize);

  {
    SCOPED_TRACE("point light");
    // Three-component vectors start on 16-byte boundaries and pairs on 8, so a lone flag can leave
    // a gap: ClipNearEnabled at 232 is followed by an unused word at 236 and the range at 240. The
    // filter word packs its kind into the low byte and the tap count into the next, 3 + 8 * 256 =
    // 2051. The spot and area fields are expected as 0 although the component has values for them,
    // as its type does not use them.
    std::vector<RecordField> f = {uintField(0, 5, "id upper"),
                                  uintField(4, 7, "id lower"),
                                  intField(8, 1, "DiffuseEnabled"),
                                  intField(12, 0, "SpecularEnabled"),
                                  intField(16, 0, "Type"),
                                  floatField(176, 2.5, "Intensity"),
                                  intField(204, 1, "OneSided"),
                                  intField(208, 1, "PhotometricModeEnabled"),
                                  floatField(212, 1.5, "CustomAttenuation"),
                                  floatField(216, 0.75, "AttenuationMultiplier"),
                                  intField(220, 2, "FalloffType"),
                                  floatField(224, 1.0, "Falloff.x"),
                                  floatField(228, 20.0, "Falloff.y"),
                                  intField(232, 1, "ClipNearEnabled"),
                                  floatField(240, 0.5, "ClipNearRange.x"),
                                  floatField(244, 1.0, "ClipNearRange.y"),
                                  intField(248, 1, "ClipFarEnabled"),
                                  floatField(256, 15.0, "ClipFarRange.x"),
                                  floatField(260, 18.0, "ClipFarRange.y"),
                                  intField(264, 0, "is spot"),
                                  floatField(268, 0.0, "cos inner (spots only)"),
                                  floatField(272, 0.0, "cos outer (spots only)"),
                                  floatField(288, 0.0, "area size (area only)"),
                                  intField(300, 0, "area shape (area only)"),
                                  intField(304, 2, "shadow sampler index"),
                                  intField(308, point.shadowMap->getBufferSlot(), "buffer slot"),
                                  floatField(312, 0.25, "shadow near"),
                                  floatField(316, 40.0, "shadow far"),
                                  intField(320, 2, "ShadowType"),
                                  intField(324, 1, "dual paraboloid"),
                                  floatField(328, 0.0625, "AbsoluteBias"),
                                  floatField(332, 0.125, "SlopeBias"),
                                  floatField(336, 1.25, "SampleRadius"),
                                  intField(340, 3, "SizeReference"),
                                  intField(344, 3 | (8 << 8), "shadow filter: Vogel disk of 8 taps"),
                                  floatField(348, 3.0, "light size"),
                                  intField(364, 4, "Cascades Count"),
                                  floatField(368, 0.0, "far split 0 (cascades only)"),
                                  floatField(400, 0.0, "split multiple (cascades only)"),
                                  intField(404, 1, "CastVolumetricLight"),
                                  intField(408, 1, "CastObjectShadows"),
                                  intField(412, 0, "ApplyShadowColor"),
                                  intField(416, 1, "ExtinctionEnabled"),
                                  floatField(444, 250.0, "ExtinctionShadowRange"),
                                  floatField(448, 0.5, "Subsurface Scale"),
                                  intField(452, 2, "shadow-texel debug mode"),
                                  intField(456, 1, "debug cascade ranges"),
                                  intField(460, 0, "debug shadow influence")};
    // The position is the translation of the world matrix, and the direction is its negative z
    // axis scaled to length 1.
    addVec3(f, 32, 1, 2, 3, "position");
    addVec3(f, 48, 2, 4, 8, "scale");
    addVec3(f, 64, 0, 0, -1, "direction");
    addVec3(f, 80, 0, 1, 0, "up");
    addVec3(f, 96, 1, 0, 0, "right");
    addVec3(f, 192, 0.125, 0.25, 0.375, "Color");
    addVec3(f, 352, 0.5, 0.625, 0.75, "shadow Color");
    addVec3(f, 432, 8, 12, 16, "volumetric Resolution");
    // Inverse of translate(1, 2, 3) * scale(2, 4, 8).
    const glm::mat4 inverse(glm::vec4(0.5f, 0, 0, 0), glm::vec4(0, 0.25f, 0, 0), glm::vec4(0, 0, 0.125f, 0),
                            glm::vec4(-0.5f, -0.5f, -0.375f, 1));
    // The inverse undoes the translation before the scale, so its last column is (-1/2, -2/4,
    // -3/8) = (-0.5, -0.5, -0.375).
    addMat4(f, 112, inverse, "inverse world");
    test::expectFields(lights, 0, f, 1e-6);
    // A light without cascades repeats its one shadow camera in all eight records, so the same
    // matrices are found whichever index is read.
    for (std::size_t j = 0; j < 8; ++j) {
      SCOPED_TRACE("cascade record " + std::to_string(j));
      std::vector<RecordField> c;
      addMat4(c, 0, glm::mat4(1.0f), "volumetric view");
      addMat4(c, 64, glm::mat4(1.0f), "volumetric projection");
      addMat4(c, 128, point.camera.getViewMatrix(), "shadow view");
      addMat4(c, 192, point.camera.getProjectionMatrix(), "shadow projection");
      c.push_back(floatField(256, 0.0, "depth extent (cascades only)"));
      test::expectFields(cascades, j * sizeof(GpuCascadeData), c);
    }
  }
  {
    SCOPED_TRACE("spot light");
    // The component holds full cone angles in radians and the record the cosines of their halves:
    // 1.0 for the outer cone becomes cos(0.5), about 0.878.
    std::vector<RecordField> f = {uintField(0, 0, "id upper"),
                                  uintField(4, 11, "id lower"),
                                  intField(16, 1, "Type"),
                                  intField(264, 1, "is spot"),
                                  floatField(268, std::cos(0.25), "cos(InnerAngle / 2)"),
                                  floatField(272, std::cos(0.5), "cos(OuterAngle / 2)"),
                                  intField(308, spot.shadowMap->getBufferSlot(), "buffer slot"),
                                  intField(320, 1, "ShadowType"),
                                  intField(324, 0, "dual paraboloid"),
                                  intField(460, 1, "debug shadow influence")};
    addVec3(f, 32, 0, 6, 0, "position");
    // A turn of -90 degrees about x takes the forward axis -z to -y and the up axis y to -z.
    addVec3(f, 64, 0, -1, 0, "direction");
    addVec3(f, 80, 0, 0, -1, "up");
    test::expectFields(lights, kLightSize, f, 1e-6);
    std::vector<RecordField> c;
    addMat4(c, 192, spot.camera.getProjectionMatrix(), "shadow projection");
    // Byte kCascadesSize opens the second light's block, and the 7 picks its last record, so a
    // copy loop that stopped short would be noticed.
    test::expectFields(cascades, kCascadesSize + 7 * sizeof(GpuCascadeData), c);
  }
  {
    SCOPED_TRACE("directional light with four cascades");
    const auto* map = dynamic_cast<const CascadedShadowmaps*>(sun.shadowMap.get());
    ASSERT_NE(map, nullptr);
    // The expected values are taken from the split itself. The update changed it to suit the view,
    // so they are read after that call and not before.
    const MSShadowCascadeSplitImpl& split = map->getCascadeSplit();
    ASSERT_GT(split.getFarSplitDistance(0), 0.0f) << "the rebuild placed the cascades for the view";
    std::vector<RecordField> f = {intField(16, 2, "Type"), intField(364, 4, "Cascades Count"),
                                  floatField(400, split.getWorldSizeMultiple(), "split multiple")};
    // The eight distances lie in bytes 368 to 399, right before the split multiple at 400. Slots
    // from the cascade count upwards are 0.
    for (int i = 0; i < 8; ++i) {
      f.push_back(floatField(368 + 4 * static_cast<std::size_t>(i), i < 4 ? split.getFarSplitDistance(i) : 0.0,
                             "far split " + std::to_string(i)));
    }
    test::expectFields(lights, 2 * kLightSize, f);
    // All eight records share the sun's volumetric matrices and shadow view; only the projection
    // and the depth extent belong to a cascade. Unlike the repeated camera of the point light,
    // slots 4 to 7 hold a zero matrix and a zero extent.
    for (int j = 0; j < 8; ++j) {
      SCOPED_TRACE("cascade record " + std::to_string(j));
      std::vector<RecordField> c;
      addMat4(c, 0, sun.volumetricView, "volumetric view");
      addMat4(c, 64, sun.volumetricProjection, "volumetric projection");
      addMat4(c, 128, sun.camera.getViewMatrix(), "shadow view");
      addMat4(c, 192, j < 4 ? split.getProjectionMatrix(j) : glm::mat4(0.0f), "cascade projection");
      c.push_back(floatField(256, j < 4 ? split.getDepthExtent(j) : 0.0, "depth extent"));
      test::expectFields(cascades, 2 * kCascadesSize + static_cast<std::size_t>(j) * sizeof(GpuCascadeData), c);
    }
  }
}

// The light gets no shadow map and few settings, so words that nothing writes can be told from
// written ones. They have to be zero, which means a record must be cleared before it is filled.
TEST_F(PrydenLightBufferGLTest, AreaLightsWriteSizeAndShapeAndPaddingStaysZero) {
  FakeLightComponent& area = add(shared::Light::typeArea, 3);
  area.light.area.size = glm::vec3(4, 6, 8);
  area.light.area.shape = 4;
  test::rehash(area);
  update();
  const std::vector<std::uint8_t> lights = test::readBuffer(m_buffer->getLightBuffer());
  std::vector<RecordField> f = {intField(300, 4, "Shape"), intField(264, 0, "is spot")};
  addVec3(f, 288, 4, 6, 8, "Size");
  test::expectFields(lights, 0, f);
  // Without a shadow the filter and light-size words stay 0 too.
  for (std::size_t offset : {344u, 348u}) {
    EXPECT_EQ(test::readAt<std::uint32_t>(lights, offset), 0u) << "shadow filter word at " << offset;
  }
  // These are the gaps between fields, for instance 20, 24 and 28 between the type at 16 and the
  // position at 32. A field that is later put into one of them has to leave this list.
  for (std::size_t offset : {20u, 24u, 28u, 44u, 60u, 76u, 92u, 108u, 180u, 184u, 188u, 236u, 252u, 276u, 280u, 284u,
                             420u, 424u, 428u}) {
    EXPECT_EQ(test::readAt<std::uint32_t>(lights, offset), 0u) << "padding at " << offset;
  }
}

TEST_F(PrydenLightBufferGLTest, BuffersHoldExactlyTheRecordsWithDynamicImmutableStorage) {
  // Zero is the edge case: the buffers still need names, but hold no bytes.
  for (const std::size_t count : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(std::to_string(count) + " lights");
    m_lights.clear();
    m_scene.lights.clear();
    for (std::size_t i = 0; i < count; ++i) {
      add(i % 2 == 0 ? shared::Light::typePoint : shared::Light::typeDirectional, 100 + i);
    }
    // A fresh object per count, so that sizes and storage cannot be left over from the previous
    // round.
    m_buffer = std::make_unique<PrydenLightBuffer>();
    update();
    for (const GLuint buffer : {m_buffer->getLightBuffer(), m_buffer->getCascadeBuffer()}) {
      ASSERT_NE(buffer, 0u) << "a name even without lights";
      EXPECT_EQ(glIsBuffer(buffer), GL_TRUE);
      // GL rejects immutable storage of size 0, so without lights there are no storage flags to
      // check.
      if (count > 0) {
        EXPECT_EQ(test::bufferParameter(buffer, GL_BUFFER_IMMUTABLE_STORAGE), GL_TRUE);
        // The dynamic bit and no other: contents may be replaced with glNamedBufferSubData, but
        // the buffers cannot be mapped for reading or writing.
        EXPECT_EQ(test::bufferParameter(buffer, GL_BUFFER_STORAGE_FLAGS), GL_DYNAMIC_STORAGE_BIT);
      }
    }
    // Written as numbers and not with sizeof, so a struct that grows by accident fails here even
    // though the offsets computed from it would shift along.
    EXPECT_EQ(test::bufferParameter(m_buffer->getLightBuffer(), GL_BUFFER_SIZE), static_cast<GLint64>(count * 464));
    EXPECT_EQ(test::bufferParameter(m_buffer->getCascadeBuffer(), GL_BUFFER_SIZE), static_cast<GLint64>(count * 2176));
  }
  // The edge case of one point and one directional light.
  EXPECT_EQ(2 * kLightSize, 928u);
  EXPECT_EQ(2 * kCascadesSize, 4352u);
}

// A light is collected when it is enabled, visible, has a model and has at least one of diffuse,
// specular and volumetric switched on. Collected lights keep the scene's order and the extra ones
// follow.
TEST_F(PrydenLightBufferGLTest, CollectsLightsThatShineWithAModelSceneLightsFirst) {
  struct Case {
    const char* name;
    bool enabled;
    bool diffuse;
    bool specular;
    bool volumetric;
    bool hasModel;
    bool isCollected;
  };
  const Case cases[] = {
      {"everything on", true, true, true, true, true, true},
      {"diffuse only", true, true, false, false, true, true},
      {"specular only", true, false, true, false, true, true},
      {"volumetric only", true, false, false, true, true, true},
      {"enabled with nothing on", true, false, false, false, true, false},
      {"disabled", false, true, true, true, true, false},
      {"no light model", true, true, true, true, false, false},
  };
  std::vector<FakeLightComponent*> expected;
  // Each light gets its own id, so the low word at byte 4 of a record shows whose record it is.
  std::uint64_t id = 1;
  for (const Case& c : cases) {
    FakeLightComponent& light = add(shared::Light::typePoint, id++);
    light.light.name = c.name;
    light.light.enabled = c.enabled;
    light.light.source.diffuseEnabled = c.diffuse;
    light.light.source.specularEnabled = c.specular;
    light.light.volumetrics.castVolumetricLight = c.volumetric;
    if (!c.hasModel) {
      light.lightModel.reset();
    }
    test::rehash(light);
    if (c.isCollected) {
      expected.push_back(&light);
    }
  }
  // Everything on, but hidden by the developer's "Light Visible".
  FakeLightComponent& hidden = add(shared::Light::typePoint, id++);
  hidden.light.name = "invisible";
  hidden.light.source.diffuseEnabled = true;
  hidden.light.source.specularEnabled = true;
  hidden.visible = false;
  test::rehash(hidden);
  auto extra = test::makeModelledLight(shared::Light::typeDirectional, 99);
  auto extraOff = test::makeModelledLight(shared::Light::typeDirectional, 98);
  extraOff->light.enabled = false;
  expected.push_back(extra.get());
  // The disabled extra light stands first: it has to be skipped without leaving a gap, so the
  // other takes the index right after the scene's last collected light.
  update({extraOff.get(), extra.get()});

  ASSERT_EQ(m_buffer->getLights().size(), expected.size());
  const std::vector<std::uint8_t> lights = test::readBuffer(m_buffer->getLightBuffer());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i]->light.name);
    EXPECT_EQ(m_buffer->getLights()[i], expected[i]);
    EXPECT_EQ(expected[i]->bufferIndex, static_cast<std::int32_t>(i));
    EXPECT_EQ(test::readAt<std::uint32_t>(lights, i * kLightSize + 4), expected[i]->light.id.value);
  }
  for (const auto& light : m_lights) {
    // A light that is left out must carry -1 and not some index, since updateLight() goes by that
    // field to find the record.
    if (std::find(expected.begin(), expected.end(), light.get()) == expected.end()) {
      EXPECT_EQ(light->bufferIndex, -1) << light->light.name << " gets no record";
    }
  }
  EXPECT_EQ(extraOff->bufferIndex, -1);
}

// Works by planting the sentinel, calling update() and looking whether it survived. The light has
// no shadow map, so the camera alone must not cause a rebuild.
TEST_F(PrydenLightBufferGLTest, RebuildsOnlyWhenTheHashedStateChanged) {
  FakeLightComponent& point = add(shared::Light::typePoint, 1);
  update();
  markLight(0);
  update();
  EXPECT_TRUE(isMarked(0)) << "nothing changed: no rebuild";

  point.light.source.intensity = 7.0f;
  // The settings inside the light count through a stored hash, so without this call the new
  // intensity would go unnoticed, as the last row of the table below shows.
  test::rehash(point);
  update();
  ASSERT_FALSE(isMarked(0)) << "an intensity change rebuilds";
  EXPECT_EQ(test::readAt<float>(test::readBuffer(m_buffer->getLightBuffer()), 176), 7.0f);

  struct Change {
    const char* name;
    std::function<void()> apply;
    bool rebuilds;
  };
  // The rows act on the same light one after another and are not undone. World matrix, shadow
  // range, sampler index and debug switches are noticed without a rehash, so the buffer takes them
  // directly from the component; the intensity in the last row sits behind the stored hash and is
  // missed.
  const Change changes[] = {
      {"camera moved without a cascaded light",
       [&] { m_view.updateViewMatrix(glm::lookAt(glm::vec3(5, 2, 10), glm::vec3(0), glm::vec3(0, 1, 0))); }, false},
      {"light moved", [&] { point.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 0)); }, true},
      {"shadow far plane", [&] { point.shadowFar = 55.0f; }, true},
      {"shadow sampler index", [&] { point.shadowSamplerIndex = 3; }, true},
      {"volumetric projection", [&] { point.volumetricProjection = glm::mat4(2.0f); }, true},
      {"shadow-texel debug mode", [&] { point.debugShadowTexels = 1; }, true},
      {"debug shadow influence", [&] { point.debugShadowInfluence = true; }, true},
      {"scene object bounds", [&] { m_scene.objectBounds.max.y = 9.0f; }, true},
      {"light's record replaced by an unhashed change", [&] { point.light.source.intensity = 9.0f; }, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // Planted anew for each row, because a rebuild in the row before has overwritten it.
    markLight(0);
    change.apply();
    update();
    EXPECT_EQ(!isMarked(0), change.rebuilds);
  }
}

// The photometric flag changes nothing the renderer draws: the buffer says so once, naming the first
// light that sets it, and not again when it rebuilds.
TEST_F(PrydenLightBufferGLTest, AnUnhonouredPhotometricFlagIsLoggedOnce) {
  // Has to exist before the first update(), which is where the warning is issued.
  kalvo::test::LogCapture log;
  FakeLightComponent& first = add(shared::Light::typePoint, 1);
  first.light.name = "Lamp A";
  first.light.source.photometricModeEnabled = true;
  FakeLightComponent& second = add(shared::Light::typeSpot, 2);
  second.light.name = "Lamp B";
  second.light.source.photometricModeEnabled = true;
  test::rehash(first);
  test::rehash(second);
  update();
  // Forces a second rebuild with both flags still set. Without a real change update() would skip
  // the work, and a single report would prove nothing.
  first.light.source.intensity = 7.0f;
  test::rehash(first);
  update();
  int reports = 0;
  for (const auto& message : log.messages()) {
    reports += message.text.find("\"PhotometricModeEnabled\" cannot be honoured") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(reports, 1) << log.text();
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "first set on light \"Lamp A\"")) << log.text();
}

TEST_F(PrydenLightBufferGLTest, CameraMovesRebuildOnlyWithACascadedLight) {
  add(shared::Light::typePoint, 1);
  // The sun comes second, so its cascade block starts at kCascadesSize.
  FakeLightComponent& sun = addDirectionalLight();
  update();
  const auto* map = dynamic_cast<const CascadedShadowmaps*>(sun.shadowMap.get());
  const glm::mat4 before = map->getCascadeSplit().getProjectionMatrix(0);
  // Marks the point light, not the sun: losing the mark shows that the whole buffer was rebuilt
  // and not just the cascaded light's record.
  markLight(0);
  // Position and target move by the same 8 units, so the view slides sideways without turning.
  m_view.updateViewMatrix(glm::lookAt(glm::vec3(8, 2, 10), glm::vec3(8, 2, 0), glm::vec3(0, 1, 0)));
  update();
  EXPECT_FALSE(isMarked(0)) << "the cascades follow the view";
  const glm::mat4 after = map->getCascadeSplit().getProjectionMatrix(0);
  EXPECT_NE(before, after);
  std::vector<RecordField> c;
  addMat4(c, 192, after, "cascade 0 projection");
  test::expectFields(test::readBuffer(m_buffer->getCascadeBuffer()), kCascadesSize, c);

  // Once the map is no longer marked, the split keeps its cascades; the records still follow.
  sun.shadowMap->setNeedsUpdate(false);
  m_view.updateViewMatrix(glm::lookAt(glm::vec3(-8, 2, 10), glm::vec3(-8, 2, 0), glm::vec3(0, 1, 0)));
  update();
  EXPECT_EQ(map->getCascadeSplit().getProjectionMatrix(0), after);
}

TEST_F(PrydenLightBufferGLTest, ReplacedComponentsAreCollectedAgainWithTheirIndices) {
  add(shared::Light::typePoint, 1);
  update();
  // The scene replaced the component by an equal one: same hashed state, new object.
  auto replacement = test::makeModelledLight(shared::Light::typePoint, 1);
  // The old component stays alive in m_lights, so the new one is sure to have another address.
  // With equal hashes, only the change of pointer can tell update() to collect again; otherwise
  // its list would keep pointing at the old object.
  m_scene.lights = {replacement.get()};
  update();
  ASSERT_EQ(m_buffer->getLights().size(), 1u);
  EXPECT_EQ(m_buffer->getLights()[0], replacement.get());
  EXPECT_EQ(replacement->bufferIndex, 0);
}

TEST_F(PrydenLightBufferGLTest, UpdateLightRewritesOneLightInPlace) {
  add(shared::Light::typePoint, 1);
  FakeLightComponent& second = add(shared::Light::typeDirectional, 2);
  update();
  const GLuint lightBuffer = m_buffer->getLightBuffer();
  // No rehash here: updateLight() writes when it is called, whether or not the hashed state
  // changed.
  second.world = glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6));
  second.camera.updateViewMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(-1, -2, -3)));
  markLight(0);
  m_buffer->updateLight(m_scene, &m_view, &second);
  EXPECT_EQ(m_buffer->getLightBuffer(), lightBuffer) << "written in place";
  // The sentinel in light 0 separates a write to one record from a full rebuild, which would have
  // replaced it.
  EXPECT_TRUE(isMarked(0)) << "the other light's record is untouched";
  const std::vector<std::uint8_t> lights = test::readBuffer(lightBuffer);
  std::vector<RecordField> f;
  addVec3(f, 32, 4, 5, 6, "position");
  test::expectFields(lights, kLightSize, f);
  std::vector<RecordField> c;
  addMat4(c, 128, second.camera.getViewMatrix(), "shadow view");
  // Record 3 of the second light stands for its whole block: the new view has to go beyond the
  // first cascade slot.
  test::expectFields(test::readBuffer(m_buffer->getCascadeBuffer()), kCascadesSize + 3 * sizeof(GpuCascadeData), c);
}

// The index on a component is not enough to be given a record: it must lie in the list, and the
// entry there must be that very component. Otherwise a stale index would overwrite another light's
// data.
TEST_F(PrydenLightBufferGLTest, UpdateLightRefusesLightsOutsideTheCollection) {
  FakeLightComponent& first = add(shared::Light::typePoint, 1);
  first.light.name = "First";
  update();
  markLight(0);

  test::FakeLightComponent stranger(shared::Light::typePoint);
  stranger.light.name = "Stranger";
  struct Case {
    const char* name;
    std::int32_t index;
    const char* message;
  };
  // With one light collected only index 0 exists. The rows try an index below the range, one above
  // it, and 0 itself, which passes a range check and is refused only by comparing the component.
  const Case cases[] = {
      {"never collected", -1, " name: Stranger index: -1"},
      {"beyond the list", 4, " name: Stranger index: 4"},
      {"index of another light", 0, " name: Stranger index: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each row, so a message from an earlier row cannot satisfy this one.
    kalvo::test::LogCapture log;
    stranger.bufferIndex = c.index;
    m_buffer->updateLight(m_scene, &m_view, &stranger);
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                             std::string("Tried to update light-data for light with index out of buffer range ...") +
                                 c.message))
        << log.text();
    EXPECT_TRUE(isMarked(0)) << "nothing uploaded";
  }
  // Without camera or component nothing happens at all.
  kalvo::test::LogCapture log;
  // The light passed here is the collected one, so the null camera is the only reason to do
  // nothing. Both calls have to stay silent, unlike the refusals above.
  m_buffer->updateLight(m_scene, nullptr, &first);
  m_buffer->updateLight(m_scene, &m_view, nullptr);
  EXPECT_TRUE(log.messages().empty()) << log.text();
  EXPECT_TRUE(isMarked(0));
}

}  // namespace
}  // namespace pryden
