/*
 * Gives fake lights extinction maps inside the media scene and reads transmittance at chosen
 * points with a compute shader. addExtinguishedLight registers a light, placeAndBuild places its
 * shadow camera and creates its map, and probe binds that map with the light records and returns
 * one value per point. The volumes, settings and registry come from the media fixture below it.
 */
#pragma once

#include <memory>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "detail/MediaFixtures.h"
#include "gl/Shader.h"
#include "renderer/constants/SamplerDefinitions.h"
#include "renderer/lights/ExtinctionmapFactory.h"
#include "renderer/lights/MultiPassExtinctionHelper.h"

namespace pryden::test {

// Lights with real extinction maps over the media scene, and a probe that reads a map the way the
// lighting shaders do (data/Include/extinction.glsl).
class ExtinctionGLFixture : public MediaGLFixture {
protected:
  void SetUp() override {
    MediaGLFixture::SetUp();
    m_scene.settings->densityScale = 100.0f;  // extinction coefficient = raw density
    // The default box reaches 10 units from the origin; this one also encloses the 100-unit shadow
    // range of a light near the origin.
    m_scene.bounds = quillo::cg::BoundingBox(glm::vec3(-200.0f), glm::vec3(200.0f));
  }
  void TearDown() override {
    // The helper and the probe shader are released while the base fixture is still set up.
    m_helper.reset();
    m_probe.reset();
    MediaGLFixture::TearDown();
  }

  // A light of the type with extinction on, a small map and its shadow camera placed.
  FakeLightComponent& addExtinguishedLight(std::int32_t type, const glm::mat4& world, float range,
                                           glm::ivec3 resolution = {2, 2, 4}, std::int32_t scale = 4) {
    // Ids count from 100, clear of the default id 1 that addBox gives a volume.
    m_lights.push_back(makeModelledLight(type, 100 + m_lights.size()));
    FakeLightComponent& light = *m_lights.back();
    light.world = world;
    light.shadowNear = 1.0f;
    light.light.shadow.automaticShadowRangeEnabled = false;
    light.light.shadow.customShadowRange = 100.0f;
    light.light.spot.outerAngle = 0.6f;
    light.light.volumetrics.extinctionEnabled = true;
    light.light.volumetrics.extinctionShadowRange = range;
    light.light.volumetrics.resolution = resolution;
    light.light.volumetrics.resolutionScale = scale;
    // Has to follow the last edit of the record, or the stored hash would be stale.
    rehash(light);
    m_scene.lights.push_back(&light);
    return light;
  }
  void placeAndBuild(FakeLightComponent& light, const quillo::cg::Camera& view) {
    light.lightModel->updateShadowCamera(light, m_scene, view);
    light.camera.setVolumetricsFarClip(light.light.volumetrics.extinctionShadowRange);
    // Created last, from a light whose shadow camera and volumetric range are already set.
    light.extinctionMap = ExtinctionmapFactory::create(light);
  }

  // The transmittance of the light at each point, read through the extinction helper's pass.
  std::vector<float> probe(FakeLightComponent& light, const quillo::cg::Camera& view,
                           const std::vector<glm::vec3>& points) {
    // Refreshes the record buffers and the light's index in them before they are bound below.
    m_scene.updateBuffers(view);
    if (m_probe == nullptr) {
      // Compiled once per test with a single map slot, so a dispatch probes one light.
      m_probe = quillo::gl::Shader::create("Extinction probe",
                                           {"", "", "", "", "", "tests/renderer/lights/detail/extinctionProbe.comp"},
                                           {{"NUM_EXTINCTION_MAP_SLOTS", "1"}}, {});
      EXPECT_TRUE(quillo::gl::Shader::loadAndCompile(m_probe.get(), true));
    }
    std::vector<glm::vec4> data;
    for (const glm::vec3& p : points) {
      // Transmittance lies between 0 and 1, so a result of -1 shows a point that the shader did
      // not write.
      data.emplace_back(p, -1.0f);
    }
    GLuint buffer = 0;
    glCreateBuffers(1, &buffer);
    // The list of points must not be empty, as GL rejects storage of size zero.
    glNamedBufferStorage(buffer, static_cast<GLsizeiptr>(data.size() * sizeof(glm::vec4)), data.data(),
                         GL_DYNAMIC_STORAGE_BIT);
    m_helper->prepare({&light}, 4, *m_registry.get<HardwareCapabilities>());
    m_probe->use();
    m_helper->setShaderParameters(0, *m_probe, 4, m_samplers.getSampler(samplers::clampToEdgeLinearSampler()));
    m_probe->setShaderStorageBuffer(m_scene.getLightRecordBuffer(), 0);
    m_probe->setShaderStorageBuffer(m_scene.getCascadeRecordBuffer(), 1);
    m_probe->setShaderStorageBuffer(buffer, 5);
    m_probe->setUniform("uLightIndex", static_cast<GLint>(light.getBufferIndex()));
    m_probe->setUniform("uCount", static_cast<GLuint>(data.size()));
    // One work group per point, so the count must stay within GL's work group limit, which is at
    // least 65535.
    glDispatchCompute(static_cast<GLuint>(data.size()), 1, 1);
    // Makes the shader's writes visible to the glGetNamedBufferSubData call that follows.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glGetNamedBufferSubData(buffer, 0, static_cast<GLsizeiptr>(data.size() * sizeof(glm::vec4)), data.data());
    glDeleteBuffers(1, &buffer);
    std::vector<float> result;
    for (const glm::vec4& d : data) {
      result.push_back(d.w);
    }
    return result;
  }

  std::unique_ptr<MultiPassExtinctionHelper> m_helper = std::make_unique<MultiPassExtinctionHelper>();
  std::unique_ptr<quillo::gl::Shader> m_probe;
};

}  // namespace pryden::test
