/*
 * Compares the GLSL light reach and attenuation with the CPU versions on identical input. Each
 * case fills a fake component, from which come a packed GPU record, a threshold and a copy of the
 * CPU light, kept in parallel vectors under one index. A single compute dispatch writes three
 * floats per record: the reach, then the attenuation at two distances. After the readback, the
 * reach is compared with `lightReach`, and for the inverse-square falloffs and non-linear area
 * lights the attenuation is compared with formulas written out in the test.
 */
#include "renderer/lights/LightReach.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "detail/LightFixtures.h"
#include "gl/ResourceLoader.h"
#include "gl/Shader.h"
#include "renderer/lights/PrydenLightBuffer.h"
#include "support/LogCapture.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

// data/Include/lighting.glsl evaluated on the light records the light buffer builds: the reach at
// each record's threshold and the attenuation at two distances.
constexpr const char* kProbe = R"(
#include "data/Include/lighting.glsl"
layout(local_size_x = 1) in;
layout(std430, binding = 2) writeonly buffer Results { float results[]; };
layout(std430, binding = 3) readonly buffer Thresholds { float thresholds[]; };
uniform uint uCount;
uniform vec2 uDistances;
void main() {
  for (uint i = 0u; i < uCount; ++i) {
    results[3u * i] = lightReach(lights[i], thresholds[i]);
    bool isArea = lights[i].type == LIGHT_AREA;
    results[3u * i + 1u] = isArea ? areaLightAttenuation(lights[i], uDistances.x) : distanceAttenuation(lights[i], uDistances.x);
    results[3u * i + 2u] = isArea ? areaLightAttenuation(lights[i], uDistances.y) : distanceAttenuation(lights[i], uDistances.y);
  }
}
)";

// Gives the suite its own name and adds nothing to its base. The test body makes GL calls
// directly, so a context must already be current when it starts.
class LightReachGLTest : public kalvo::test::SourceDataGLTest {};

// The shaders and the CPU cut a light off at the same distance, for every falloff type, and the
// inverse-square falloffs give (R / d)^2 with R the falloff radius (the custom distance without
// one), never cut to zero at R. An area light's form factor falls off by itself: the inverse-square
// types add nothing on top of it (attenuation 1), and it reaches as far as the form factor of its
// area A stays above the threshold t, sqrt(A / (pi t)) plus its half diagonal.
TEST_F(LightReachGLTest, ShadersAndCpuShareOneReachForEveryFalloffType) {
  // The last two members have defaults, so rows that stop at `clipFar` describe point lights, for
  // which the area shape has no part in the expected values.
  struct Case {
    const char* name;
    std::int32_t falloffType;
    glm::vec2 falloff;
    float customAttenuation;
    float intensity;
    float threshold;
    bool clipFar;
    std::int32_t type = shared::Light::typePoint;
    std::int32_t areaShape = 1;  // 0 disc, 1 rectangle, 3 sphere
  };
  // The linear rows show how the threshold moves the reach: attenuation falls from 1 at 20 to 0 at
  // 50, so a threshold of 0.25 is met at 50 - 30 * 0.25 = 42.5. The "too dim" rows have an
  // intensity of 0.0005, below the default threshold, and attenuation cannot lift it when it is
  // constant or clamped to 1.
  const Case cases[] = {
      {"none", 0, {0, 0}, 1, 1, kLightReachRadiance, false},
      {"none, too dim", 0, {0, 0}, 1, 0.0005f, kLightReachRadiance, false},
      {"none, far clip", 0, {0, 0}, 1, 1, kLightReachRadiance, true},
      {"linear", 1, {20, 50}, 1, 1, kLightReachRadiance, false},
      {"linear, strict threshold", 1, {20, 50}, 1, 1, 0.25f, false},
      {"linear step", 1, {40, 40}, 1, 1, kLightReachRadiance, false},
      {"inverse square from the radius", 2, {0, 100}, 1, 10.132118f, kLightReachRadiance, false},
      {"inverse square from the custom distance", 2, {0, 0}, 25, 2, kLightReachRadiance, false},
      {"inverse square, far clip", 2, {0, 100}, 1, 1, kLightReachRadiance, true},
      {"inverse square, zero threshold", 2, {0, 100}, 1, 1, 0.0f, false},
      {"clamped", 3, {0, 100}, 1, 37.9954f, kLightReachRadiance, false},
      {"clamped, too dim", 3, {0, 100}, 1, 0.0005f, kLightReachRadiance, false},
      {"area rectangle, inverse square", 2, {0, 100}, 1, 1, kLightReachRadiance, false, shared::Light::typeArea, 1},
      {"area disc, clamped", 3, {0, 100}, 1, 1, kLightReachRadiance, false, shared::Light::typeArea, 0},
      {"area sphere, none", 0, {0, 0}, 1, 1, kLightReachRadiance, false, shared::Light::typeArea, 3},
      {"area sphere, too dim", 0, {0, 0}, 1, 0.0005f, kLightReachRadiance, false, shared::Light::typeArea, 3},
      {"area rectangle, far clip", 2, {0, 100}, 1, 1, kLightReachRadiance, true, shared::Light::typeArea, 1},
      {"area rectangle, linear window", 1, {20, 50}, 1, 1, kLightReachRadiance, false, shared::Light::typeArea, 1},
  };
  // One distance on each side of the usual radius of 100: (100 / 50)^2 = 4 shows whether a falloff
  // is clamped, (100 / 200)^2 = 0.25 shows its tail.
  const glm::vec2 distances(50.0f, 200.0f);
  std::vector<GpuLightData> records;
  std::vector<float> thresholds;
  std::vector<shared::Light> lights;
  for (const Case& c : cases) {
    test::FakeLightComponent component(c.type);
    component.light.area.shape = c.areaShape;
    component.light.source.falloffType = c.falloffType;
    component.light.source.falloff = c.falloff;
    component.light.source.customAttenuation = c.customAttenuation;
    component.light.source.intensity = c.intensity;
    // The largest channel is 1, so the intensity alone is the peak radiance. The smaller channels
    // would give another reach if an average were used instead.
    component.light.source.color = glm::vec3(1.0f, 0.6f, 0.4f);
    component.light.source.clipFarEnabled = c.clipFar;
    // Set for every case, but it takes effect only where `clipFarEnabled` is true.
    component.light.source.clipFarRange = glm::vec2(300.0f, 400.0f);
    // The record and the CPU light come from the same component, so a mismatch points to the
    // packing or to the shader, not to the input.
    records.push_back(PrydenLightBuffer::buildLightRecord(component));
    thresholds.push_back(c.threshold);
    lights.push_back(component.light);
  }

  quillo::gl::IncludeSet includes;
  auto shader = std::make_unique<quillo::gl::Shader>("Light reach probe");
  // Core GLSL has no #include, so the preprocessor must expand it before the source reaches the
  // driver.
  shader->addSource(GL_COMPUTE_SHADER, quillo::gl::ResourceLoader::preprocessShader(kProbe, includes, ""));
  kalvo::test::LogCapture log;
  // Returns from the test on failure, before any buffer has been created, so nothing is left to
  // delete.
  ASSERT_TRUE(shader->compile(true)) << log.text();
  GLuint buffers[3] = {0, 0, 0};
  glCreateBuffers(3, buffers);
  // Immutable storage with no flags: the CPU neither maps these buffers nor updates them later,
  // and reading back with `glGetNamedBufferSubData` needs no flag. The record's C++ layout must
  // match the GLSL struct, since the bytes are uploaded as they are.
  glNamedBufferStorage(buffers[0], static_cast<GLsizeiptr>(records.size() * sizeof(GpuLightData)), records.data(), 0);
  glNamedBufferStorage(buffers[1], static_cast<GLsizeiptr>(records.size() * 3 * sizeof(float)), nullptr, 0);
  glNamedBufferStorage(buffers[2], static_cast<GLsizeiptr>(thresholds.size() * sizeof(float)), thresholds.data(), 0);
  shader->use();
  shader->setUniform("uCount", static_cast<GLuint>(records.size()));
  shader->setUniform("uDistances", distances);
  // Bindings 2 and 3 match the declarations in the probe; 0 holds the records, which the probe
  // reads as the `lights` array of the included file.
  shader->setShaderStorageBuffer(buffers[0], 0);
  shader->setShaderStorageBuffer(buffers[1], 2);
  shader->setShaderStorageBuffer(buffers[2], 3);
  // One invocation is enough, since the shader itself loops over `uCount` records.
  glDispatchCompute(1, 1, 1);
  // Makes the shader's writes visible to the buffer read that follows. Without it the readback
  // could return contents from before the dispatch.
  glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
  std::vector<float> results(records.size() * 3);
  glGetNamedBufferSubData(buffers[1], 0, static_cast<GLsizeiptr>(results.size() * sizeof(float)), results.data());
  glDeleteBuffers(3, buffers);

  for (std::size_t i = 0; i < records.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::optional<float> cpu = lightReach(lights[i], c.threshold);
    const float gpu = results[3 * i];
    // An empty optional means the light has no limit. GLSL has no such type, so the shader signals
    // it with a huge number, tested here as at least 1e38.
    if (!cpu) {
      EXPECT_GE(gpu, 1e38f) << "unbounded on the CPU";
    } else if (*cpu <= 0.0f) {
      EXPECT_LE(gpu, 0.0f) << "reaches nowhere on the CPU";
    } else {
      // The tolerance scales with the reach, because float error grows with the value.
      EXPECT_NEAR(gpu, *cpu, 1e-5f * *cpu);
    }
    if (c.type == shared::Light::typeArea && c.falloffType != 1) {
      const glm::vec2 size(lights[i].area.size);
      // The emitting area as seen face on: width times height for a rectangle, pi / 4 times both
      // sizes for a disc, and the cross-section circle with diameter `size.x` for a sphere.
      const float area = c.areaShape == 1 ? size.x * size.y : 0.25f * 3.14159265f * size.x * (c.areaShape == 3 ? size.x : size.y);
      const float halfDiagonal = c.areaShape == 3 ? 0.5f * size.x : 0.5f * glm::length(size);
      const float peak = c.intensity;  // the colour's largest channel is 1
      if (cpu && *cpu > 0.0f && !c.clipFar) {
        // For example, a 2 x 2 rectangle with peak 1 and threshold 0.001 gives sqrt(4 / 0.0031416)
        // + 1.41, about 37.1. Clipped lights are excluded because the clip, not the form factor,
        // may end their reach.
        EXPECT_NEAR(*cpu, std::sqrt(area * peak / (3.14159265f * c.threshold)) + halfDiagonal, 1e-3f * *cpu);
      }
      for (int k = 0; k < 2; ++k) {
        // The far clip fades linearly from 1 at 300 to 0 at 400. At 200 the quotient is -1, which
        // clamps to 0 and leaves a factor of 1.
        const float expected = c.clipFar ? 1.0f - std::clamp((distances[k] - 300.0f) / 100.0f, 0.0f, 1.0f) : 1.0f;
        EXPECT_NEAR(results[3 * i + 1 + static_cast<std::size_t>(k)], expected, 1e-6f) << "attenuation at " << distances[k];
      }
    } else if (c.falloffType == 2 || c.falloffType == 3) {
      // R is the falloff radius, or the custom distance when there is no radius. With a custom
      // distance of 25 the expected values are 0.25 at 50 and 0.015625 at 200.
      const float reference = falloffReference(lights[i]);
      for (int k = 0; k < 2; ++k) {
        float expected = (reference / distances[k]) * (reference / distances[k]);
        // Falloff type 3 is capped at 1 inside R, so the 4 found at half the radius becomes 1. The
        // cap comes before the clip factor, so a clip would still fade the capped value.
        expected = c.falloffType == 3 ? std::min(expected, 1.0f) : expected;
        if (c.clipFar) {
          expected *= 1.0f - std::clamp((distances[k] - 300.0f) / 100.0f, 0.0f, 1.0f);
        }
        EXPECT_NEAR(results[3 * i + 1 + static_cast<std::size_t>(k)], expected, 1e-5f * expected)
            << "attenuation at " << distances[k];
      }
    }
  }
}

}  // namespace
}  // namespace pryden
