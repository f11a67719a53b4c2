#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gl/ResourceLoader.h"
#include "gl/Shader.h"
#include "support/LogCapture.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

// What the lookups of data/Include/shadows.glsl read with every slot bound: for each sampler index
// the slot's texel size and a compare tap.
constexpr const char* kProbe = R"(
#include "data/Include/shadows.glsl"
layout(local_size_x = 1) in;
layout(std430, binding = 2) writeonly buffer Results { vec4 results[]; };
uniform int uIndices[9];
void main() {
  for (int i = 0; i < 9; ++i) {
    GpuLightData light;
    light.shadowSamplerIndex = uIndices[i];
    results[i] = vec4(shadowTexelSize(light), shadowCompareTap(light, vec4(0.5, 0.5, 0.0, 0.25)), 0.0);
  }
}
)";

constexpr std::array<int, 9> kIndices{0, 1, 2, 3, 4, 5, 6, 7, -1};

class ShadowSlotIncludeGLTest : public kalvo::test::SourceDataGLTest {
protected:
  // Slot i: a one-layer map of (4 + i) texels square holding depth i / 10, compared by LEQUAL.
  void SetUp() override {
    kalvo::test::SourceDataGLTest::SetUp();
    glCreateTextures(GL_TEXTURE_2D_ARRAY, static_cast<GLsizei>(m_maps.size()), m_maps.data());
    for (std::size_t i = 0; i < m_maps.size(); ++i) {
      const int size = 4 + static_cast<int>(i);
      glTextureStorage3D(m_maps[i], 1, GL_DEPTH_COMPONENT32F, size, size, 1);
      const std::vector<float> depths(static_cast<std::size_t>(size * size), static_cast<float>(i) / 10.0f);
      glTextureSubImage3D(m_maps[i], 0, 0, 0, 0, size, size, 1, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
      glTextureParameteri(m_maps[i], GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTextureParameteri(m_maps[i], GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
      glTextureParameteri(m_maps[i], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTextureParameteri(m_maps[i], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glBindTextureUnit(static_cast<GLuint>(i), m_maps[i]);
    }
  }
  void TearDown() override {
    glDeleteTextures(static_cast<GLsizei>(m_maps.size()), m_maps.data());
    kalvo::test::SourceDataGLTest::TearDown();
  }

  // The slot each index of kIndices read (by its texel size) and what its compare tap gave.
  std::vector<std::pair<int, float>> probe(const quillo::gl::MacroDefinitions& slotDefinitions) {
    quillo::gl::IncludeSet includes;
    auto shader = std::make_unique<quillo::gl::Shader>("Shadow slot probe");
    quillo::gl::MacroDefinitions definitions{{"FEATURE_USE_SHADOW_MAP_ARRAY", ""}, {"FEATURE_BIND_ALL_SHADOW_MAPS", ""}};
    definitions.insert(slotDefinitions.begin(), slotDefinitions.end());
    shader->setMacroDefinitions(definitions);
    shader->addSource(GL_COMPUTE_SHADER, quillo::gl::ResourceLoader::preprocessShader(kProbe, includes, ""));
    kalvo::test::LogCapture log;
    EXPECT_TRUE(shader->compile(true)) << log.text();
    shader->use();
    const std::array<GLint, 7> units{0, 1, 2, 3, 4, 5, 6};
    glUniform1iv(shader->getUniformLocation("uShadowMap[0]"), 7, units.data());
    glUniform1iv(shader->getUniformLocation("uIndices[0]"), static_cast<GLsizei>(kIndices.size()), kIndices.data());
    GLuint results = 0;
    glCreateBuffers(1, &results);
    glNamedBufferStorage(results, static_cast<GLsizeiptr>(kIndices.size() * 16), nullptr, 0);
    shader->setShaderStorageBuffer(results, 2);
    glDispatchCompute(1, 1, 1);
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    std::vector<float> read(kIndices.size() * 4);
    glGetNamedBufferSubData(results, 0, static_cast<GLsizeiptr>(read.size() * 4), read.data());
    glDeleteBuffers(1, &results);
    std::vector<std::pair<int, float>> slots;
    for (std::size_t i = 0; i < kIndices.size(); ++i) {
      slots.emplace_back(static_cast<int>(std::lround(1.0f / read[4 * i])) - 4, read[4 * i + 2]);
    }
    return slots;
  }

  std::array<GLuint, 7> m_maps{};
};

// Every slot compiled in: each index reads its own slot, any other index slot 0. Built for the
// slots a scene uses (2 and 5, default 2): those read their own, any other index the default, and
// every lookup reads the same map for the same index as the full build does.
TEST_F(ShadowSlotIncludeGLTest, LookupsReadTheRecordsSlotWithEveryOrOnlyTheUsedSlotsCompiled) {
  const auto every = probe({});
  const auto used = probe({{"KALVO_SHADOW_SLOTS", "36"}, {"KALVO_DEFAULT_SHADOW_SLOT", "2"}});
  ASSERT_EQ(every.size(), kIndices.size());
  ASSERT_EQ(used.size(), kIndices.size());
  for (std::size_t i = 0; i < kIndices.size(); ++i) {
    const int index = kIndices[i];
    SCOPED_TRACE(index);
    const int own = index >= 0 && index < 7 ? index : 0;
    EXPECT_EQ(every[i].first, own);
    // LEQUAL against 0.25: the maps of slots 0 to 2 hold less and shadow.
    EXPECT_EQ(every[i].second, own >= 3 ? 1.0f : 0.0f);
    const int usedSlot = index == 5 ? 5 : 2;
    EXPECT_EQ(used[i].first, usedSlot);
    EXPECT_EQ(used[i].second, usedSlot >= 3 ? 1.0f : 0.0f);
  }
}

}  // namespace
}  // namespace pryden
