/*
 * Compiles one compute program and checks how Shader's setters reach GL: uniform values, textures
 * with samplers, images and storage buffers. Each test calls a setter, then asks the driver for
 * the uniform or for the binding on a unit. The program is never dispatched, so the shader body
 * serves to keep the uniforms active. Location caching, null textures, names the program lacks and
 * a shader without a program are covered too.
 */
#include <glm/gtc/type_ptr.hpp>

#include "gl/SamplerState.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using quillo::logging::Level;

// A compute program with a uniform of every kind the setters write, samplers and images.
const char* kSource = R"(
layout(local_size_x = 1) in;
uniform int uInt;
uniform uint uUint;
uniform float uFloat;
uniform vec2 uVec2;
uniform uvec3 uUvec3;
uniform vec3 uVec3;
uniform vec4 uVec4;
uniform mat3 uMat3;
uniform mat4 uMat4;
uniform vec3 uArray[3];
uniform sampler2D uTexture;
layout(binding = 5, r32f) uniform image2D uImage2D;
layout(binding = 6, r32f) uniform image3D uImage3D;
layout(std430, binding = 3) buffer Out { vec4 values[]; };
void main() {
  values[0] = vec4(float(uInt), float(uUint), uFloat, 0.0) + vec4(uVec2, 0.0, 0.0) + vec4(vec3(uUvec3), 0.0)
      + vec4(uVec3, 0.0) + uVec4 + vec4(uMat3[0], 0.0) + uMat4[0] + vec4(uArray[2], 0.0);
  values[1] = texture(uTexture, vec2(0.5));
  imageStore(uImage2D, ivec2(0), vec4(1.0));
  imageStore(uImage3D, ivec3(0), vec4(1.0));
}
)";

// The fixture builds the program anew for each test, so cached locations and uniform values do not
// carry over from one test to the next.
class ShaderBindingsGLTest : public kalvo::test::GlTestContext {
protected:
  void SetUp() override {
    // The base set-up comes first because creating and compiling the program needs a current GL
    // context.
    GlTestContext::SetUp();
    m_shader = std::make_unique<Shader>("bindings");
    m_shader->addSource(GL_COMPUTE_SHADER, kSource);
    ASSERT_TRUE(m_shader->compile(true));
  }
  void TearDown() override {
    // The program is released and the units are cleared while the context still exists, so the
    // base tear-down has to come last. Units 0 to 7 include those the tests give textures and
    // samplers, 2 to 5.
    m_shader.reset();
    for (GLuint unit = 0; unit < 8; ++unit) {
      glBindTextureUnit(unit, 0);
      glBindSampler(unit, 0);
    }
    GlTestContext::TearDown();
  }

  // Reads the value from the program object, so the program need not be current. Starting at -1
  // keeps a query that wrote nothing apart from unit 0.
  GLint intUniform(const char* name) {
    GLint value = -1;
    glGetUniformiv(m_shader->getProgram(), glGetUniformLocation(m_shader->getProgram(), name), &value);
    return value;
  }

  // Works for any indexed binding: texture, sampler and image units as well as storage buffer
  // points. The -1 start cannot be taken for 0, which means nothing is bound.
  static GLint boundOnUnit(GLenum binding, GLuint unit) {
    GLint value = -1;
    glGetIntegeri_v(binding, unit, &value);
    return value;
  }

  std::unique_ptr<Shader> m_shader;
};

TEST_F(ShaderBindingsGLTest, CachesLocationsIncludingUnusedNames) {
  // Has to come before the first setter: setUniform looks the name up and caches it, while
  // compiling alone does not.
  EXPECT_FALSE(m_shader->hasCachedUniformLocation("uFloat"));
  m_shader->setUniform("uFloat", 2.5f);
  EXPECT_TRUE(m_shader->hasCachedUniformLocation("uFloat"));
  EXPECT_GE(m_shader->getUniformLocation("uFloat"), 0);

  // A name the program lacks is cached too, with location -1, so the miss is remembered like a
  // hit.
  m_shader->setUniform("uMissing", 1.0f);
  EXPECT_TRUE(m_shader->hasCachedUniformLocation("uMissing"));
  EXPECT_EQ(m_shader->getUniformLocation("uMissing"), -1);

  // A rebuild links a new program and forgets every location.
  m_shader->addSource(GL_COMPUTE_SHADER, std::string(kSource) + "\n");
  // The newline added above makes the source text differ. With identical bytes nothing would count
  // as changed and compile would keep the old program.
  ASSERT_TRUE(m_shader->compile(true));
  EXPECT_FALSE(m_shader->hasCachedUniformLocation("uFloat"));
  EXPECT_FALSE(m_shader->hasCachedUniformLocation("uMissing"));
}

TEST_F(ShaderBindingsGLTest, SetsEveryValueTypeWithoutBindingTheProgram) {
  // With no current program, a setter using plain glUniform calls would have nothing to write to.
  // The values read back below can only arrive if the setters address the program by its name.
  glUseProgram(0);
  const GLuint program = m_shader->getProgram();
  const glm::vec3 array[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  m_shader->setUniform("uInt", GLint{-3});
  m_shader->setUniform("uUint", GLuint{7});
  m_shader->setUniform("uFloat", 0.5f);
  m_shader->setUniform("uVec2", glm::vec2(1, 2));
  m_shader->setUniform("uUvec3", glm::uvec3(3, 4, 5));
  m_shader->setUniform("uVec3", glm::vec3(6, 7, 8));
  m_shader->setUniform("uVec4", glm::vec4(9, 10, 11, 12));
  m_shader->setUniform("uMat3", glm::mat3(2.0f));
  m_shader->setUniform("uMat4", glm::mat4(3.0f));
  m_shader->setUniform("uArray", array, 3);

  const auto location = [&](const char* name) { return glGetUniformLocation(program, name); };
  GLint i = 0;
  glGetUniformiv(program, location("uInt"), &i);
  EXPECT_EQ(i, -3);
  GLuint u = 0;
  glGetUniformuiv(program, location("uUint"), &u);
  EXPECT_EQ(u, 7u);
  GLuint uv[3] = {};
  glGetUniformuiv(program, location("uUvec3"), uv);
  EXPECT_EQ(uv[2], 5u);
  // Expected floats are in GL's column-major order. glm::mat3(2.0f) puts 2 on the diagonal, giving
  // 2 0 0 0 2 0 0 0 2. Reading uArray[2], the last of three elements, shows that the whole array
  // was sent and not just its first element.
  const struct {
    const char* name;
    int count;
    std::vector<float> expected;
  } floats[] = {
      {"uFloat", 1, {0.5f}},
      {"uVec2", 2, {1, 2}},
      {"uVec3", 3, {6, 7, 8}},
      {"uVec4", 4, {9, 10, 11, 12}},
      {"uMat3", 9, {2, 0, 0, 0, 2, 0, 0, 0, 2}},
      {"uMat4", 16, {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3}},
      {"uArray[2]", 3, {7, 8, 9}},
  };
  for (const auto& f : floats) {
    SCOPED_TRACE(f.name);
    // The count must match the uniform's component count, since glGetUniformfv writes that many
    // floats without knowing the size of the vector: 9 for a mat3, 16 for a mat4.
    std::vector<float> value(static_cast<std::size_t>(f.count));
    glGetUniformfv(program, location(f.name), value.data());
    EXPECT_EQ(value, f.expected);
  }
  // Still 0 after ten setter calls, so none of them left the program bound.
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
}

TEST_F(ShaderBindingsGLTest, SetTextureBindsTextureUnitAndSampler) {
  auto texture = Texture::create2d(2, 2, TextureFormat{});
  ASSERT_NE(texture, nullptr);
  SamplerState sampler(SamplerStateDesc{});

  // One call has three effects, checked in turn: the texture on unit 3, the value 3 in the sampler
  // uniform and the sampler object on the same unit.
  m_shader->setTexture2D("uTexture", texture.get(), 3, &sampler);
  EXPECT_EQ(boundOnUnit(GL_TEXTURE_BINDING_2D, 3), static_cast<GLint>(texture->getTextureId()));
  EXPECT_EQ(intUniform("uTexture"), 3);
  EXPECT_EQ(boundOnUnit(GL_SAMPLER_BINDING, 3), static_cast<GLint>(sampler.getSamplerId()));

  // No texture: texture 0 on the unit, the uniform still points at it, the default sampler is bound.
  m_shader->setTexture2D("uTexture", nullptr, 4);
  EXPECT_EQ(boundOnUnit(GL_TEXTURE_BINDING_2D, 4), 0);
  EXPECT_EQ(intUniform("uTexture"), 4);
  EXPECT_EQ(boundOnUnit(GL_SAMPLER_BINDING, 4), static_cast<GLint>(SamplerState::getDefaultSampler()));

  // A name the program lacks binds nothing.
  m_shader->setTexture2D("uNoSuchTexture", texture.get(), 5, &sampler);
  // Unit 5 stays empty although the texture and the sampler passed in are both valid; the missing
  // name alone stops the call.
  EXPECT_EQ(boundOnUnit(GL_TEXTURE_BINDING_2D, 5), 0);
  EXPECT_EQ(boundOnUnit(GL_SAMPLER_BINDING, 5), 0);
}

TEST_F(ShaderBindingsGLTest, ImagesBindOnTheDeclaredUnit) {
  // The format has to agree with the r32f qualifier of the shader's image uniforms, and the
  // binding format read back below is compared with it.
  TextureFormat r32f;
  r32f.internalFormat = GL_R32F;
  r32f.pixelFormat = GL_RED;
  r32f.dataType = GL_FLOAT;
  r32f.generateMipmaps = false;
  auto flat = Texture::create2d(2, 2, r32f);
  auto volume = Texture::create3d(2, 2, 2, r32f);
  ASSERT_NE(flat, nullptr);
  ASSERT_NE(volume, nullptr);

  // The caller passes no unit. The shader declares binding 5 for this uniform, and the texture
  // must land there.
  m_shader->setImageTexture("uImage2D", flat.get(), 0, ImageWriteOnly);
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_NAME, 5), static_cast<GLint>(flat->getTextureId()));
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_LAYERED, 5), GL_FALSE);
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_ACCESS, 5), GL_WRITE_ONLY);
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_FORMAT, 5), GL_R32F);

  // A 3D texture is bound layered, which gives the shader all its slices, whereas the 2D texture
  // above is bound unlayered.
  m_shader->setImageTexture("uImage3D", volume.get(), 0, ImageReadWrite);
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_NAME, 6), static_cast<GLint>(volume->getTextureId()));
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_LAYERED, 6), GL_TRUE);
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_LAYER, 6), 0);
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_ACCESS, 6), GL_READ_WRITE);
  EXPECT_EQ(intUniform("uImage3D"), 6);  // the declared unit is left as it is

  // A null texture clears the image unit that the first call filled.
  m_shader->setImageTexture("uImage2D", nullptr, 0, 0);
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_NAME, 5), 0);
}

TEST_F(ShaderBindingsGLTest, ImageOfCubeTextureIsRefused) {
  TextureFormat cubeFormat;
  cubeFormat.target = GL_TEXTURE_CUBE_MAP;
  cubeFormat.internalFormat = GL_R32F;
  cubeFormat.generateMipmaps = false;
  auto cube = Texture::createCube(2, 2, cubeFormat);
  ASSERT_NE(cube, nullptr);
  // The capture must exist before the call whose message it checks. The number 34067 in that
  // message is GL_TEXTURE_CUBE_MAP in decimal, the target of the texture passed in.
  kalvo::test::LogCapture capture;
  m_shader->setImageTexture("uImage2D", cube.get(), 0, 0);
  EXPECT_TRUE(capture.contains(Level::Warning, "method not yet implemented for target format 34067"));
  EXPECT_EQ(boundOnUnit(GL_IMAGE_BINDING_NAME, 5), 0);
}

TEST_F(ShaderBindingsGLTest, StorageBufferBindsWithoutTheShader) {
  GLuint buffer = 0;
  glCreateBuffers(1, &buffer);
  glNamedBufferData(buffer, 64, nullptr, GL_DYNAMIC_DRAW);
  // The binding point belongs to the context and not to a program, so the call must work with no
  // program in use.
  glUseProgram(0);
  m_shader->setShaderStorageBuffer(buffer, 3);
  EXPECT_EQ(boundOnUnit(GL_SHADER_STORAGE_BUFFER_BINDING, 3), static_cast<GLint>(buffer));

  kalvo::test::LogCapture capture;
  m_shader->setShaderStorageBuffer(buffer, 1u << 20);  // beyond every binding point
  EXPECT_TRUE(capture.contains(Level::Debug, "Cannot bind ssbo buffer with id " + std::to_string(buffer)));
  // Binding point 3 is emptied before the buffer is deleted, so the test leaves nothing on it.
  glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, 0);
  glDeleteBuffers(1, &buffer);
}

TEST_F(ShaderBindingsGLTest, ShaderWithoutProgramIsLeftAlone) {
  // Never compiled, so it has no program. Its lookups give -1 and are not cached, unlike a missing
  // name in a linked program.
  Shader empty("empty");
  kalvo::test::LogCapture capture;
  empty.setUniform("uFloat", 1.0f);
  EXPECT_EQ(empty.getUniformLocation("uFloat"), -1);
  EXPECT_FALSE(empty.hasCachedUniformLocation("uFloat"));
  SamplerState sampler(SamplerStateDesc{});
  empty.bindSampler(2, sampler);
  EXPECT_EQ(boundOnUnit(GL_SAMPLER_BINDING, 2), 0);
  // Passing program 0 on to GL would leave an error here, so the setters must return before they
  // reach the driver.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace quillo::gl
