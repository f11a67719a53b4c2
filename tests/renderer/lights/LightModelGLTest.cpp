#include "renderer/lights/LightModel.h"

#include <map>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "detail/LightFixtures.h"
#include "detail/ShadowGLFixture.h"
#include "gl/SamplerState.h"
#include "renderer/lights/AreaLight.h"
#include "renderer/lights/DirectionalLight.h"
#include "renderer/lights/DualParaboloidShadowmap.h"
#include "renderer/lights/IDirectLightPass.h"
#include "renderer/lights/PointLight.h"
#include "renderer/lights/Shadowmap.h"
#include "renderer/lights/SpotLight.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using test::FakeLightComponent;
using test::FakeLightScene;

constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModelMatrix;
void main() { gl_Position = uModelMatrix * vec4(aPosition, 1.0); }
)";
// Reads every input the light models bind, so that none is optimised away.
constexpr const char* kFragment = R"(
uniform sampler2DArrayShadow uShadowMap[7];
uniform sampler2DArray uShadowMapDepth[7];
uniform sampler2DArray uLTC_Data;
uniform int uLightIndex;
uniform mat4 lightViewMat[6];
uniform mat4 lightProjMat[6];
uniform mat4 uSceneViewMatrix;
uniform float uNearPlane;
uniform float uFarPlane;
layout(std430, binding = 0) readonly buffer Lights { vec4 lights[]; };
layout(std430, binding = 1) readonly buffer Cascades { vec4 cascades[]; };
out vec4 colour;
void main() {
  float sum = texture(uLTC_Data, vec3(0.5, 0.5, 0.0)).r + float(uLightIndex) + uNearPlane + uFarPlane;
  for (int i = 0; i < 7; ++i) {
    sum += texture(uShadowMap[i], vec4(0.5, 0.5, 0.0, 0.5)) + texture(uShadowMapDepth[i], vec3(0.5, 0.5, 0.0)).r;
  }
  for (int i = 0; i < 6; ++i) {
    sum += (lightViewMat[i] * lightProjMat[i] * uSceneViewMatrix)[0][0];
  }
  colour = vec4(sum) + lights[0] + cascades[0];
}
)";

// Records what the light models ask of the direct-light pass.
class RecordingPass : public IDirectLightPass {
public:
  RecordingPass() {
    for (int i = 0; i < 8; ++i) {
      quillo::gl::SamplerStateDesc desc;
      desc.name = "sampler " + std::to_string(i);
      // Even slots compare and odd ones do not, in step with the getters below: 0, 2, 4 and 6 are
      // given out as shadow samplers, 1, 3, 5 and 7 as depth samplers. Each slot is an object of
      // its own, so the id found on a unit reveals which getter was used.
      desc.compare = i % 2 == 0;
      samplers[i] = std::make_unique<quillo::gl::SamplerState>(desc);
    }
  }
  glm::ivec2 getLightTargetSize() const override { return {64, 32}; }
  // Each step adds a word and a space, so one string comparison checks both which steps ran and
  // their order.
  void setupLightBlending() override { calls += "setup "; }
  void endLightBlending() override { calls += "end "; }
  // Draws nothing but takes a snapshot of the GL state. This has to happen here, because the light
  // resets its shadow units and puts the viewport back before renderLighting returns, so a test
  // could not see these values afterwards.
  void renderFullscreenQuad() override {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    viewportAtDraw = {viewport[2], viewport[3]};
    GLint unit = 0;
    // The indexed query reads unit 13 without changing the active texture unit. That is the unit
    // of uShadowMap[0].
    glGetIntegeri_v(GL_TEXTURE_BINDING_2D_ARRAY, 13, &unit);
    textureOnUnit13 = unit;
    glGetIntegeri_v(GL_SAMPLER_BINDING, 13, &unit);
    samplerOnUnit13 = unit;
    glGetIntegeri_v(GL_TEXTURE_BINDING_2D_ARRAY, 12, &unit);
    textureOnUnit12 = unit;
    calls += "quad ";
  }
  void setLightingUniforms(ILightScene&, quillo::gl::Shader&, const quillo::cg::Camera&) override {
    calls += "uniforms ";
  }
  std::size_t bindLightRecords(ILightScene&, std::span<const std::int32_t> bufferIndices) override {
    recordIndices.insert(recordIndices.end(), bufferIndices.begin(), bufferIndices.end());
    return bufferIndices.size();
  }
  // 0/1 directional linear compare/depth, 2/3 nearest; 4 to 7 the point-light ones.
  const quillo::gl::SamplerState* getDirectionalShadowSampler(bool isLinear) override { return samplers[isLinear ? 0 : 2].get(); }
  const quillo::gl::SamplerState* getDirectionalShadowDepthSampler(bool isLinear) override { return samplers[isLinear ? 1 : 3].get(); }
  const quillo::gl::SamplerState* getPointShadowSampler(bool isLinear) override { return samplers[isLinear ? 4 : 6].get(); }
  const quillo::gl::SamplerState* getPointShadowDepthSampler(bool isLinear) override { return samplers[isLinear ? 5 : 7].get(); }

  std::unique_ptr<quillo::gl::SamplerState> samplers[8];
  std::string calls;
  // The light-buffer indices of every bindLightRecords, in order.
  std::vector<std::int32_t> recordIndices;
  glm::ivec2 viewportAtDraw{0};
  GLint textureOnUnit13 = -1;
  GLint samplerOnUnit13 = -1;
  GLint textureOnUnit12 = -1;
};

// One compiled lighting program for every variant; remembers which were asked for.
class LightingLibrary : public test::StubShaderLibrary {
public:
  LightingLibrary() : lighting(std::make_unique<quillo::gl::Shader>("lighting")) {
    lighting->addSource(GL_VERTEX_SHADER, kVertex);
    lighting->addSource(GL_FRAGMENT_SHADER, kFragment);
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and GoogleTest
    // does not allow that in a constructor.
    EXPECT_TRUE(lighting->compile(true));
  }
  // The three getters hand out the same program, so only the separate lists show which family of
  // shaders a light turned to. The request is noted even when isMissing makes the answer null.
  quillo::gl::Shader* getLightShaderVariant(const std::string& variant) override {
    pointVariants += variant + " ";
    return isMissing ? nullptr : lighting.get();
  }
  quillo::gl::Shader* getAreaLightShaderVariant(const std::string& variant) override {
    areaVariants += variant + " ";
    return isMissing ? nullptr : lighting.get();
  }
  quillo::gl::Shader* getDirectionalShaderVariant(const std::string& variant) override {
    directionalVariants += variant + " ";
    return isMissing ? nullptr : lighting.get();
  }
  std::unique_ptr<quillo::gl::Shader> lighting;
  std::string pointVariants;
  std::string areaVariants;
  std::string directionalVariants;
  bool isMissing = false;
};

// Holds everything a renderLighting call refers to: scene, view, pass and library. The base
// fixture supplies the GL side and its sampler pool.
class LightModelGLTest : public test::ShadowGLFixture {
protected:
  void SetUp() override {
    ShadowGLFixture::SetUp();
    m_library = std::make_unique<LightingLibrary>();
    m_pass = std::make_unique<RecordingPass>();
    glCreateBuffers(2, m_buffers);
    const glm::vec4 record(0.0f);
    // A single zeroed vec4 is enough, as the shader reads just lights[0] and cascades[0]. With
    // flags 0 the storage cannot be changed by later uploads.
    glNamedBufferStorage(m_buffers[0], sizeof(record), &record, 0);
    glNamedBufferStorage(m_buffers[1], sizeof(record), &record, 0);
    m_scene.lightRecords = m_buffers[0];
    m_scene.cascadeRecords = m_buffers[1];
    glCreateVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
  }
  void TearDown() override {
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteBuffers(2, m_buffers);
    glUseProgram(0);
    // The pass owns samplers and the library owns a program, so both are released before the base
    // fixture is torn down.
    m_pass.reset();
    m_library.reset();
    // The LTC data is static and would outlive the fixture if a test stopped early at a fatal
    // assertion. The release therefore also runs after a test that has already released it.
    AreaLight::releaseLtcData();
    ShadowGLFixture::TearDown();
  }
  // The bundle refers to fixture members, so it must not outlive the test. A null override leaves
  // the choice of program to the library.
  LightingArguments arguments(quillo::gl::Shader* shaderOverride = nullptr) {
    return LightingArguments{*m_pass, m_scene, m_view, *m_library, shaderOverride};
  }
  glm::mat4 uniformMatrix(const std::string& name) const {
    // If the name is not an active uniform, GL reports an error and leaves this start value alone,
    // so the comparison fails visibly. The -99 in uniformInt does the same job.
    glm::mat4 value(-1.0f);
    const GLuint program = m_library->lighting->getProgram();
    glGetUniformfv(program, glGetUniformLocation(program, name.c_str()), &value[0][0]);
    return value;
  }
  GLint uniformInt(const std::string& name) const {
    GLint value = -99;
    const GLuint program = m_library->lighting->getProgram();
    glGetUniformiv(program, glGetUniformLocation(program, name.c_str()), &value);
    return value;
  }

  std::unique_ptr<LightingLibrary> m_library;
  std::unique_ptr<RecordingPass> m_pass;
  FakeLightScene m_scene;
  quillo::cg::Camera m_view;
  GLuint m_buffers[2] = {};
  GLuint m_vertexArray = 0;
};

TEST_F(LightModelGLTest, BindLightBuffersSetsRecordsTablesPoolAndIndex) {
  const char* root = std::getenv("KALVO_TEST_DATA");
  // Must stop the test here if the variable is unset, since the next line builds a path from the
  // pointer.
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(AreaLight::createLtcData(std::filesystem::path(root) / "data/ltc/ggx_ltc.bin"));
  ASSERT_NE(AreaLight::getLtcTexture(), nullptr);
  EXPECT_EQ(AreaLight::getLtcSampler()->getDesc().name, "LTC_Sampler");
  FakeLightComponent component(3);
  // A value other than 0, so that finding it in uLightIndex proves it was set; uniforms start at 0
  // after linking.
  component.bufferIndex = 5;
  m_library->lighting->use();
  LightModel::bindLightBuffers(m_scene, component, *m_library->lighting, LightModel::kLtcUnit);

  GLint binding = -1;
  // Binding points 0 and 1 are the ones the test shader declares for Lights and Cascades.
  glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 0, &binding);
  EXPECT_EQ(binding, static_cast<GLint>(m_buffers[0]));
  glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 1, &binding);
  EXPECT_EQ(binding, static_cast<GLint>(m_buffers[1]));
  glGetIntegeri_v(GL_TEXTURE_BINDING_2D_ARRAY, 12, &binding);
  EXPECT_EQ(binding, static_cast<GLint>(AreaLight::getLtcTexture()->getTextureId()));
  glGetIntegeri_v(GL_SAMPLER_BINDING, 12, &binding);
  EXPECT_EQ(binding, static_cast<GLint>(AreaLight::getLtcSampler()->getSamplerId()));
  EXPECT_EQ(uniformInt("uLTC_Data"), 12);
  EXPECT_EQ(uniformInt("uLightIndex"), 5);
  // The seven compare maps take units 13 to 19 and the seven depth maps follow from 20, so the
  // last one, uShadowMapDepth[6], sits on 20 + 6 = 26.
  EXPECT_EQ(uniformInt("uShadowMap[0]"), 13);
  EXPECT_EQ(uniformInt("uShadowMapDepth[6]"), 26);
  glGetIntegeri_v(GL_SAMPLER_BINDING, 13, &binding);
  EXPECT_EQ(binding, static_cast<GLint>(m_samplers[2]->getSamplerId())) << "the pool's linear compare sampler";

  LightModel::resetShadowUnits();
  // A sampler left on a unit would override the filtering of whatever texture is bound there next,
  // so the reset must bring back the default.
  glGetIntegeri_v(GL_SAMPLER_BINDING, 13, &binding);
  EXPECT_EQ(binding, static_cast<GLint>(quillo::gl::SamplerState::getDefaultSampler()));

  AreaLight::releaseLtcData();
  EXPECT_EQ(AreaLight::getLtcTexture(), nullptr);
  kalvo::test::LogCapture log;
  // Runs after the release, so the false result and the logged message come from the missing file
  // and not from tables still loaded.
  EXPECT_FALSE(AreaLight::createLtcData(std::filesystem::path(root) / "data/ltc/missing.bin"));
  EXPECT_TRUE(log.contains("Could not open the LTC table file"));
}

TEST_F(LightModelGLTest, PointLightWithCubeMatricesOrParaboloidMap) {
  FakeLightComponent component(0);
  // A light that lights: one of no radiance reaches no pixel and draws nothing.
  component.light.source.intensity = 1.0f;
  component.light.source.color = glm::vec3(1.0f);
  component.light.shadow.type = 1;
  component.light.shadow.shadowMap.sizePx = 256;
  component.light.shadow.customShadowRange = 60.0f;
  component.world = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  PointLight light;
  // The camera has to be updated before rendering, as its projection is what the face uniforms are
  // compared with further down.
  light.updateShadowCamera(component, m_scene, m_view);

  // Another kind of map: the virtual-cube variant with all six face matrices.
  component.shadowMap = std::make_unique<Shadowmap>();
  component.shadowMap->allocateBuffers(component);
  // An unusual size that differs from the pass's 64 x 32 target: the draw must see the target
  // size, and the 7 must be back afterwards.
  glViewport(0, 0, 7, 9);
  light.renderLighting(arguments(), component);
  EXPECT_EQ(m_library->pointVariants, "VirtualCubeShadows ");
  EXPECT_EQ(m_pass->calls, "setup uniforms quad end ");
  EXPECT_EQ(m_pass->viewportAtDraw, glm::ivec2(64, 32));
  EXPECT_EQ(m_pass->textureOnUnit13, static_cast<GLint>(component.shadowMap->getTexture()->getTextureId()));
  // Slot 4 is the linear compare sampler for point lights.
  EXPECT_EQ(m_pass->samplerOnUnit13, static_cast<GLint>(m_pass->samplers[4]->getSamplerId()));
  // The faces are built around (1, 2, 3), the translation in component.world, so this also shows
  // that the light's position reaches the matrices.
  const std::array<glm::mat4, 6> faces = PointBasedLight::cubeFaceViewMatrices(glm::vec3(1, 2, 3));
  for (int face = 0; face < 6; ++face) {
    EXPECT_EQ(uniformMatrix("lightViewMat[" + std::to_string(face) + "]"), faces[static_cast<std::size_t>(face)]);
    // All six faces share one projection; only the view differs from face to face.
    EXPECT_EQ(uniformMatrix("lightProjMat[" + std::to_string(face) + "]"), component.camera.getProjectionMatrix());
  }
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 7);
  GLint unit = -1;
  glGetIntegeri_v(GL_SAMPLER_BINDING, 13, &unit);
  EXPECT_EQ(unit, static_cast<GLint>(quillo::gl::SamplerState::getDefaultSampler())) << "shadow units reset";

  // The paraboloid map: its own variant and no face matrices; nearest samplers when asked.
  component.shadowMap = std::make_unique<DualParaboloidShadowmap>();
  component.shadowMap->allocateBuffers(component);
  component.isFilterLinear = false;
  // Plants a marker in the shared program. The paraboloid path must leave it alone, so reading 2
  // on the diagonal later shows that no face matrix was uploaded.
  m_library->lighting->setUniform("lightViewMat[0]", glm::mat4(2.0f));
  m_library->pointVariants.clear();
  light.renderLighting(arguments(), component);
  EXPECT_EQ(m_library->pointVariants, "DualParaboloidShadows ");
  EXPECT_EQ(uniformMatrix("lightViewMat[0]"), glm::mat4(2.0f));
  // Slot 6, the nearest compare sampler, because the filter was switched from linear above.
  EXPECT_EQ(m_pass->samplerOnUnit13, static_cast<GLint>(m_pass->samplers[6]->getSamplerId()));

  // Without a shadow type: unshadowed.
  component.light.shadow.type = 0;
  m_library->pointVariants.clear();
  light.renderLighting(arguments(), component);
  EXPECT_EQ(m_library->pointVariants, "NoShadows ");
}

TEST_F(LightModelGLTest, OverrideMissingShaderAndAreaAndDirectionalVariants) {
  FakeLightComponent area(3);
  area.light.source.intensity = 1.0f;
  area.light.source.color = glm::vec3(1.0f);
  area.light.shadow.type = 1;
  area.light.shadow.shadowMap.sizePx = 256;
  area.shadowMap = std::make_unique<DualParaboloidShadowmap>();
  area.shadowMap->allocateBuffers(area);
  AreaLight().renderLighting(arguments(), area);
  EXPECT_EQ(m_library->areaVariants, "DualParaboloidShadows ") << "the area-light shader's variants";
  EXPECT_EQ(m_library->pointVariants, "") << "the point-light shader's programs hold no area-light code";

  // A missing variant draws nothing.
  m_library->isMissing = true;
  m_pass->calls.clear();
  AreaLight().renderLighting(arguments(), area);
  // Not even "setup" is noted, so the program is checked before blending begins and no setup is
  // left without its end.
  EXPECT_EQ(m_pass->calls, "");
  // An override is drawn instead.
  AreaLight().renderLighting(arguments(m_library->lighting.get()), area);
  EXPECT_EQ(m_pass->calls, "setup uniforms quad end ");
  m_library->isMissing = false;

  FakeLightComponent sun(2);
  // A shadow type without a map must not pick a shadowed variant, which would sample a map that is
  // not there.
  sun.light.shadow.type = 1;
  DirectionalLight directional;
  m_pass->calls.clear();
  directional.renderLighting(arguments(), sun);
  EXPECT_EQ(m_library->directionalVariants, "NoShadows ") << "unshadowed without a map";
  EXPECT_EQ(m_pass->calls, "setup uniforms quad end ");
  m_pass->calls.clear();
  // The map is left without buffers on purpose: the variant follows from the map being present,
  // and the sampler check below needs no texture.
  sun.shadowMap = std::make_unique<Shadowmap>();
  m_view.applyPerspective(1.0f, 1.0f, 0.25f, 80.0f);
  directional.renderLighting(arguments(), sun);
  // The list was not cleared in between, so it holds the unshadowed request followed by the new
  // one.
  EXPECT_EQ(m_library->directionalVariants, "NoShadows Cascades ");
  EXPECT_EQ(m_pass->calls, "setup uniforms quad end ");
  EXPECT_EQ(m_pass->samplerOnUnit13, static_cast<GLint>(m_pass->samplers[0]->getSamplerId()))
      << "the directional compare sampler without a texture";
  float value = 0.0f;
  glGetUniformfv(m_library->lighting->getProgram(),
                 glGetUniformLocation(m_library->lighting->getProgram(), "uFarPlane"), &value);
  // 80 is the far distance given to the view camera above, so the uniform comes from the view and
  // not from the light.
  EXPECT_EQ(value, 80.0f);
}

}  // namespace
}  // namespace pryden
