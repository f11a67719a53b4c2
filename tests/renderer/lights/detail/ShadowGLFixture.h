/*
 * Provides a GL context with shadow memory, and a shader library of minimal programs that records
 * which light variants were asked for. The depth, tessellated and paraboloid programs are compiled
 * from the same two sources, so they differ in identity and not in behaviour. The fixture creates
 * the samplers before the memory manager that points to them, and releases them in the opposite
 * order. Functions are defined inline so that several test sources can include the header.
 */
#pragma once

#include <memory>
#include <string>

#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "renderer/lights/ILightShaderLibrary.h"
#include "renderer/targets/ShadowMemoryManager.h"
#include <gtest/gtest.h>

#include "support/GlTestContext.h"

namespace pryden::test {

// A shader library of programs that only declare the shadow uniforms (for tests that count draws
// and read uniforms back); any shader may be taken away to test its absence.
class StubShaderLibrary : public ILightShaderLibrary {
public:
  // Compiles three programs, so create the library only after the fixture's SetUp has made a
  // context current.
  StubShaderLibrary();
  quillo::gl::Shader* getLightShaderVariant(const std::string& variant) override;
  quillo::gl::Shader* getAreaLightShaderVariant(const std::string& variant) override;
  quillo::gl::Shader* getDirectionalShaderVariant(const std::string& variant) override;
  // The tessellated program has no tessellation stages; a test can tell which one was chosen by
  // its pointer.
  quillo::gl::Shader* getShadowDepthShader(bool isTessellated) override {
    return isTessellated ? tessellated.get() : depth.get();
  }
  quillo::gl::Shader* getParaboloidShadowShader() override { return paraboloid.get(); }

  std::unique_ptr<quillo::gl::Shader> depth;
  std::unique_ptr<quillo::gl::Shader> tessellated;
  std::unique_ptr<quillo::gl::Shader> paraboloid;
  // The variant passed to the latest call of the matching getter, empty until the first call.
  std::string lastVariant;
  std::string lastAreaVariant;
  std::string lastDirectionalVariant;
};

// A GL context with the shadow memory and its four samplers.
class ShadowGLFixture : public kalvo::test::GlTestContext {
protected:
  void SetUp() override;
  void TearDown() override;

  float uniformFloat(quillo::gl::Shader& shader, const char* name) const;

  std::unique_ptr<quillo::gl::SamplerState> m_samplers[4];
  std::unique_ptr<ShadowMemoryManager> m_pool;
};



namespace stub_detail {

// The step term is 0 for any realistic input: near 10, far 100 and direction 1 sum to 111, far
// below 1e30, so w is unchanged. The compiler cannot drop the three uniforms, though, because the
// result depends on them.
inline constexpr const char* kStubVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewMatrix;
uniform mat4 uProjectionMatrix;
uniform mat4 uModelMatrix;
uniform float uLightNearPlane;
uniform float uLightFarPlane;
uniform float uParaboloidHemisphereDir;
void main() {
  gl_Position = uProjectionMatrix * uViewMatrix * uModelMatrix * vec4(aPosition, 1.0);
  // Keeps the paraboloid uniforms alive for read-back.
  gl_Position.w += step(1e30, uLightNearPlane + uLightFarPlane + uParaboloidHemisphereDir);
}
)";
// Writes no colour; depth still comes from the rasterizer.
inline constexpr const char* kStubFragment = R"(
void main() {}
)";

inline std::unique_ptr<quillo::gl::Shader> stub(const char* name) {
  auto shader = std::make_unique<quillo::gl::Shader>(name);
  shader->addSource(GL_VERTEX_SHADER, kStubVertex);
  shader->addSource(GL_FRAGMENT_SHADER, kStubFragment);
  // A failed compile is reported without stopping, and the shader is returned all the same.
  EXPECT_TRUE(shader->compile(true)) << name;
  return shader;
}

}  // namespace stub_detail

inline StubShaderLibrary::StubShaderLibrary()
    : depth(stub_detail::stub("stub depth")), tessellated(stub_detail::stub("stub depth (tess)")), paraboloid(stub_detail::stub("stub paraboloid")) {}

inline quillo::gl::Shader* StubShaderLibrary::getLightShaderVariant(const std::string& variant) {
  // Keeps the name for the test to check; callers get null and so must cope with a variant that
  // has no program.
  lastVariant = variant;
  return nullptr;
}

inline quillo::gl::Shader* StubShaderLibrary::getAreaLightShaderVariant(const std::string& variant) {
  lastAreaVariant = variant;
  return nullptr;
}

inline quillo::gl::Shader* StubShaderLibrary::getDirectionalShaderVariant(const std::string& variant) {
  lastDirectionalVariant = variant;
  return nullptr;
}

inline void ShadowGLFixture::SetUp() {
  GlTestContext::SetUp();
  // The order is compare then depth with false, then the same pair with true; ShadowSamplers below
  // takes them in that order.
  m_samplers[0] = std::make_unique<quillo::gl::SamplerState>(ShadowMemoryManager::compareSamplerDesc(false));
  m_samplers[1] = std::make_unique<quillo::gl::SamplerState>(ShadowMemoryManager::depthSamplerDesc(false));
  m_samplers[2] = std::make_unique<quillo::gl::SamplerState>(ShadowMemoryManager::compareSamplerDesc(true));
  m_samplers[3] = std::make_unique<quillo::gl::SamplerState>(ShadowMemoryManager::depthSamplerDesc(true));
  m_pool = std::make_unique<ShadowMemoryManager>(
      ShadowSamplers{m_samplers[0].get(), m_samplers[1].get(), m_samplers[2].get(), m_samplers[3].get()});
}

inline void ShadowGLFixture::TearDown() {
  // The manager holds raw pointers to the samplers, so it goes first, and both go before the
  // context does.
  m_pool.reset();
  for (auto& sampler : m_samplers) {
    sampler.reset();
  }
  GlTestContext::TearDown();
}

inline float ShadowGLFixture::uniformFloat(quillo::gl::Shader& shader, const char* name) const {
  // An unknown or inactive uniform makes the query fail and leaves this marker in place. Use it
  // for single floats only, as a vector or matrix would write past value.
  float value = -1234.0f;
  glGetUniformfv(shader.getProgram(), glGetUniformLocation(shader.getProgram(), name), &value);
  return value;
}

}  // namespace pryden::test
