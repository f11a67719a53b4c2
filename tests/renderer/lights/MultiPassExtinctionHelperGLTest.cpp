/*
 * Checks how lights with extinction maps are spread over render passes and what each pass binds
 * for the shader. A test adds fake lights, has prepare() build the passes from a first texture
 * unit, and then calls setShaderParameters() with a pass index. GL queries show the bound 3D
 * texture, the bound storage buffer and the uniforms of a compute program built for one map slot.
 * The last test covers the splitting container by itself, without lights.
 */
#include "renderer/lights/MultiPassExtinctionHelper.h"

#include "detail/BufferReadback.h"
#include "detail/LightFixtures.h"
#include "settings/HardwareCapabilities.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "renderer/common/HardwareCapabilitiesQuery.h"
#include "support/GlTextures.h"
#include "support/LogCapture.h"
#include "support/SourceDataGLTest.h"

namespace pryden {
namespace {

// A map with a texture of its own, so bindings can be told apart.
class TexturedExtinctionmap : public IExtinctionmap {
public:
  // The texels are not filled, as the tests compare only the texture's name. Construction needs a
  // current GL context.
  TexturedExtinctionmap()
      : m_texture(quillo::gl::Texture::create3d(2, 2, 2, {GL_TEXTURE_3D, false, GL_R16F, GL_RED, GL_FLOAT})) {}
  bool needsUpdate() const override { return false; }
  void setNeedsUpdate(bool) override {}
  const quillo::gl::Texture* getExtinctionTexture() const override { return m_texture.get(); }
  void initialize(const ILightComponent&) override {}
  void update(ILightComponent&, IMediaScene&) override {}
  void loadShaders() override {}
  void renderDebug(int, int, ILightComponent&, quillo::gl::Shader&) override {}

private:
  std::unique_ptr<quillo::gl::Texture> m_texture;
};

class MultiPassExtinctionHelperGLTest : public kalvo::test::SourceDataGLTest {
protected:
  void SetUp() override {
    SourceDataGLTest::SetUp();
    m_hardware = queryHardwareCapabilities();
    const quillo::gl::ShaderFiles files{"", "", "", "", "", "data/Volumetrics/scattering.comp"};
    // One slot per pass makes the number of passes equal to the number of extinguished lights that
    // have a map, and leaves the shader extinctionmaps[0] alone.
    m_shader = quillo::gl::Shader::create("Extinction pass contract", files, {{"NUM_EXTINCTION_MAP_SLOTS", "1"}}, {});
    ASSERT_TRUE(quillo::gl::Shader::loadAndCompile(m_shader.get(), true));
  }
  void TearDown() override {
    // Helper, lights and shader own GL objects, so they go before the base class tears its part
    // down.
    m_helper.reset();
    m_lights.clear();
    m_shader.reset();
    SourceDataGLTest::TearDown();
  }

  // A light of the type with extinction switched as asked and, when withMap, a map.
  ILightComponent* addLight(std::int32_t type, std::uint64_t id, bool extinction, bool withMap) {
    // The lights are held through pointers, so an address returned earlier stays valid when the
    // vector grows. Passes follow the order in which lights were added.
    auto light = test::makeModelledLight(type, id);
    light->light.volumetrics.extinctionEnabled = extinction;
    if (withMap) {
      light->extinctionMap = std::make_unique<TexturedExtinctionmap>();
    }
    m_lights.push_back(std::move(light));
    return m_lights.back().get();
  }
  std::vector<ILightComponent*> lights() const {
    std::vector<ILightComponent*> list;
    for (const auto& light : m_lights) {
      list.push_back(light.get());
    }
    return list;
  }
  static GLint boundTexture3d(int unit) {
    GLint name = 0;
    // The binding query answers for the active unit only, so the unit is selected first and unit 0
    // restored afterwards.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &name);
    glActiveTexture(GL_TEXTURE0);
    return name;
  }
  static GLint boundStorage(GLuint binding) {
    GLint name = 0;
    glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, binding, &name);
    return name;
  }
  GLuint readUint(const char* name) const {
    // On a failed query, such as for an inactive uniform, GL leaves the value alone, and 99
    // matches no expectation.
    GLuint value = 99;
    glGetUniformuiv(m_shader->getProgram(), glGetUniformLocation(m_shader->getProgram(), name), &value);
    return value;
  }

  HardwareCapabilities m_hardware;
  std::unique_ptr<quillo::gl::Shader> m_shader;
  std::vector<std::unique_ptr<test::FakeLightComponent>> m_lights;
  std::unique_ptr<MultiPassExtinctionHelper> m_helper = std::make_unique<MultiPassExtinctionHelper>();
};

TEST_F(MultiPassExtinctionHelperGLTest, WithoutExtinguishedLightsPassZeroBindsTheEmptyTexture) {
  addLight(0, 1, false, false);
  // Empties the binding point first, so a buffer found there at the end could only come from the
  // helper.
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, 0);
  m_helper->prepare(lights(), 20, m_hardware);
  EXPECT_EQ(m_helper->getPassCount(), 0u);
  ASSERT_NE(m_helper->getEmptyTexture(), nullptr);
  EXPECT_EQ(m_helper->getEmptyTexture()->getWidth(), 4);
  EXPECT_EQ(m_helper->getEmptyTexture()->getDepth(), 4u);
  EXPECT_EQ(m_helper->getEmptyTexture()->getFormat().internalFormat, static_cast<GLenum>(GL_RGBA16F));
  m_shader->use();
  // Pass 0 is accepted even when there are no passes: the shader still has its 3D sampler, which
  // gets the empty texture at unit 20, and the light count is 0.
  m_helper->setShaderParameters(0, *m_shader, 4, nullptr);
  EXPECT_EQ(boundTexture3d(20), static_cast<GLint>(m_helper->getEmptyTexture()->getTextureId()));
  EXPECT_EQ(kalvo::test::readUniformInt(*m_shader, "extinctionmaps[0]"), 20);
  EXPECT_EQ(readUint("uCurrentPass"), 0u);
  EXPECT_EQ(readUint("uNumExtinguishedLights"), 0u);
  EXPECT_EQ(boundStorage(4), 0) << "no pass buffer without passes";
}

TEST_F(MultiPassExtinctionHelperGLTest, OnePassPerExtinguishedLightWithItsIdBuffer) {
  // An id using both 32-bit halves shows whether the words are split and ordered as expected;
  // small ids leave the high word 0.
  addLight(1, (std::uint64_t{1} << 32) | 2, true, true);
  addLight(0, 5, false, true);   // extinction off: skipped
  addLight(3, 6, true, false);   // an area light has no map: skipped
  addLight(2, 7, true, true);
  addLight(0, 8, true, true);
  m_helper->prepare(lights(), 16, m_hardware);
  ASSERT_EQ(m_helper->getPassCount(), 3u);
  const std::uint64_t expectedIds[] = {(std::uint64_t{1} << 32) | 2, 7, 8};
  // Indices into m_lights: entries 1 and 2 are skipped, so passes 0, 1, 2 belong to lights 0, 3,
  // 4.
  const std::size_t lightOfPass[] = {0, 3, 4};
  m_shader->use();
  for (std::uint32_t pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    const GLuint buffer = m_helper->getLightIds().getBuffer(pass);
    EXPECT_EQ(test::bufferParameter(buffer, GL_BUFFER_SIZE), 8);
    EXPECT_EQ(test::bufferParameter(buffer, GL_BUFFER_IMMUTABLE_STORAGE), GL_TRUE);
    EXPECT_EQ(test::bufferParameter(buffer, GL_BUFFER_STORAGE_FLAGS), 0xC3);
    const std::vector<std::uint8_t> bytes = test::readBuffer(buffer);
    // The buffer holds the id as two 32-bit words, high word first: (1 << 32) | 2 is stored as 1,
    // 2.
    EXPECT_EQ(test::readAt<std::uint32_t>(bytes, 0), static_cast<std::uint32_t>(expectedIds[pass] >> 32));
    EXPECT_EQ(test::readAt<std::uint32_t>(bytes, 4), static_cast<std::uint32_t>(expectedIds[pass] & 0xFFFFFFFFu));

    m_helper->setShaderParameters(pass, *m_shader, 4, nullptr);
    const IExtinctionmap* map = m_lights[lightOfPass[pass]]->getExtinctionMap();
    EXPECT_EQ(boundTexture3d(16), static_cast<GLint>(map->getExtinctionTexture()->getTextureId()));
    EXPECT_EQ(boundStorage(4), static_cast<GLint>(buffer));
    EXPECT_EQ(readUint("uCurrentPass"), pass);
    EXPECT_EQ(readUint("uNumExtinguishedLights"), 1u);
  }
  EXPECT_EQ(MultiPassExtinctionHelper::toIdWords((std::uint64_t{1} << 32) | 2), glm::uvec2(1, 2));
}

TEST_F(MultiPassExtinctionHelperGLTest, NoUnitLeftDropsEveryPassWithAWarning) {
  kalvo::test::LogCapture log;
  addLight(1, 3, true, true);
  // Units run from 0 to the limit minus 1, so starting at the limit leaves no room for even one
  // map.
  m_helper->prepare(lights(), m_hardware.maxTextureImageUnits, m_hardware);
  EXPECT_EQ(m_helper->getPassCount(), 0u);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                           "Reached texture unit limit of " + std::to_string(m_hardware.maxTextureImageUnits) +
                               " cannot apply extinction maps"))
      << log.text();
}

TEST_F(MultiPassExtinctionHelperGLTest, AnInvalidPassBindsNothing) {
  addLight(1, 3, true, true);
  addLight(1, 4, true, true);
  m_helper->prepare(lights(), 16, m_hardware);
  m_shader->use();
  // Sets known values through a valid pass; the refused call below must not change them.
  m_helper->setShaderParameters(1, *m_shader, 4, nullptr);
  kalvo::test::LogCapture log;
  // With the binding emptied, a buffer bound by the refused call would show.
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, 0);
  m_helper->setShaderParameters(3, *m_shader, 4, nullptr);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning,
                           "Cannot apply shader parameters for pass 3, total number of passes is 2"))
      << log.text();
  EXPECT_EQ(boundStorage(4), 0);
  EXPECT_EQ(readUint("uCurrentPass"), 1u) << "the previous pass's values stay";
}

TEST_F(MultiPassExtinctionHelperGLTest, ContainerSplitsInOrderAndWarnsOnAnInvalidPass) {
  MultiPassContainer<int> container;
  // Five objects at two per pass make three passes, the last with the single remaining object.
  container.fill({1, 2, 3, 4, 5}, 2);
  ASSERT_EQ(container.getPassCount(), 3u);
  EXPECT_EQ(container.getObjects(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(container.getObjects(2), (std::vector<int>{5}));
  kalvo::test::LogCapture log;
  EXPECT_TRUE(container.getObjects(3).empty());
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Requesting invalid pass 3 when passCount is 3"))
      << log.text();
  // Filling again replaces the old passes, and an empty list leaves none, not one empty pass.
  container.fill({}, 2);
  EXPECT_EQ(container.getPassCount(), 0u);
}

}  // namespace
}  // namespace pryden
