#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "detail/ShaderFixture.h"
#include "detail/SceneTestSupport.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/PolygonObject.h"
#include "renderer/targets/ImageResourceManager.h"

namespace pryden {
namespace {

// A quad over the whole view (z = 0, facing +z, texture coordinates over [0, 1]) drawn with material 1.
shared::Submesh screenQuadOfMaterialOne() {
  shared::Submesh mesh;
  mesh.id = 4;
  mesh.Material.MaterialId = 1;
  mesh.geometry.resizeVertices(4) = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  mesh.geometry.resizeNormals(4).assign(4, glm::vec3(0, 0, 1));
  mesh.geometry.resizeTexcoords(4) = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh.geometry.resizeIndices(6) = {0, 1, 2, 0, 2, 3};
  return mesh;
}

// Unbinds the first texture units and drops the test's image and the materials' samplers.
void releaseMaterialTextures(std::shared_ptr<quillo::cg::Image>& image) {
  for (int unit = 0; unit < 4; ++unit) {
    glBindTextureUnit(static_cast<GLuint>(unit), 0);
    glBindSampler(static_cast<GLuint>(unit), 0);
  }
  image.reset();
  ImageResourceManager::getInstance().clear();
  Material::releaseSharedSamplers();
}

// Every shader of the scene objects in every variant the renderer builds compiles and links on
// llvmpipe, and reads the polygon-object attributes at their fixed locations.
class SceneShadersGLTest : public test::ShaderFixture {};

// An 8 x 8 RGBA16F colour target bound for drawing while it lives; the G-buffer shaders write
// the albedo with its opacity to attachment 0.
class AlbedoTarget {
public:
  AlbedoTarget() {
    glCreateTextures(GL_TEXTURE_2D, 1, &m_texture);
    glTextureStorage2D(m_texture, 1, GL_RGBA16F, 8, 8);
    glCreateFramebuffers(1, &m_framebuffer);
    glNamedFramebufferTexture(m_framebuffer, GL_COLOR_ATTACHMENT0, m_texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, 8, 8);
  }
  ~AlbedoTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteTextures(1, &m_texture);
  }
  AlbedoTarget(const AlbedoTarget&) = delete;
  AlbedoTarget& operator=(const AlbedoTarget&) = delete;

  void clear() const {
    const float zero[4] = {0, 0, 0, 0};
    glClearNamedFramebufferfv(m_framebuffer, GL_COLOR, 0, zero);
  }
  // Starts at -1 so that a read that returns nothing cannot pass for a cleared texel.
  glm::vec4 texel(int x, int y) const {
    glm::vec4 value(-1.0f);
    glGetTextureSubImage(m_texture, 0, x, y, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof(value), &value);
    return value;
  }

private:
  GLuint m_texture = 0;
  GLuint m_framebuffer = 0;
};

void useWithIdentityCamera(quillo::gl::Shader& shader) {
  shader.use();
  for (const char* name : {"uViewMatrix", "uPrevViewMatrix", "uProjectionMatrix"}) {
    shader.setUniform(name, glm::mat4(1.0f));
  }
}

TEST_F(SceneShadersGLTest, EveryVariantBuilds) {
  quillo::gl::ShaderFiles gbuffer;
  gbuffer.vertexFile = "data/PolygonObject/gbuffer.vs";
  gbuffer.fragmentFile = "data/PolygonObject/gbuffer.fs";
  quillo::gl::ShaderFiles tessellated = gbuffer;
  tessellated.tessControlFile = "data/PolygonObject/gbuffer.cs";
  tessellated.tessEvaluationFile = "data/PolygonObject/gbuffer.es";
  quillo::gl::ShaderFiles byDefault;
  byDefault.vertexFile = "data/PolygonObject/defaultgbuffer.vs";
  byDefault.fragmentFile = "data/PolygonObject/gbuffer.fs";
  quillo::gl::ShaderFiles equirect;
  equirect.vertexFile = "data/cubemap.vs";
  equirect.fragmentFile = "data/equiEnvToCubemap.fs";
  quillo::gl::ShaderFiles prefilter;
  prefilter.vertexFile = "data/cubemap.vs";
  prefilter.fragmentFile = "data/preFilterEnvironment.fs";
  const struct {
    const char* name;
    quillo::gl::ShaderFiles files;
    quillo::gl::MacroDefinitions definitions;
    bool isTessellated;
  } cases[] = {
      {"Gbuffer Shader", byDefault, {}, false},
      {"Primitive GbufferShader", gbuffer, {{"DISABLE_TESSELLATION", "1"}}, false},
      {"Tessellated GbufferShader", tessellated, {}, true},
      {"Primitive, compressed normals",
       gbuffer,
       {{"DISABLE_TESSELLATION", "1"}, {"PRYD_COMPRESSED_NORMALS", "1"}},
       false},
      {"Tessellated, compressed normals", tessellated, {{"PRYD_COMPRESSED_NORMALS", "1"}}, true},
      {"Tessellated, plain normals", tessellated, {{"PRYD_COMPRESSED_NORMALS", "0"}}, true},
      {"Tessellated, no previous matrix", tessellated, {{"DISABLE_PREV_WORLD_MATRIX", "1"}}, true},
      {"Equirect env to cubemap shader", equirect, {}, false},
      {"Prefiltered Environment Shader", prefilter, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shader = build(c.name, c.files, c.definitions);
    ASSERT_TRUE(shader->isReady());
    EXPECT_EQ(shader->hasTessellation(), c.isTessellated);
    if (c.files.fragmentFile == "data/PolygonObject/gbuffer.fs") {
      const struct {
        const char* attribute;
        GLint location;
      } attributes[] = {{"aPosition", 0},       {"aTexCoord", 1},           {"aNormal", 2},        {"aTangent", 3},
                        {"aInstanceMatrix", 4}, {"aPrevInstanceMatrix", 8}, {"aInstanceColor", 12}};
      for (const auto& a : attributes) {
        const GLint at = glGetAttribLocation(shader->getProgram(), a.attribute);
        // A variant without previous matrices drops that attribute; the G-buffer reads no
        // instance colour.
        const std::string name = a.attribute;
        if (at >= 0 || (name != "aPrevInstanceMatrix" && name != "aInstanceColor")) {
          EXPECT_EQ(at, a.location) << a.attribute;
        }
      }
    }
  }
}

TEST_F(SceneShadersGLTest, ATessellatedObjectDrawsPatches) {
  quillo::gl::ShaderFiles files;
  files.vertexFile = "data/PolygonObject/gbuffer.vs";
  files.fragmentFile = "data/PolygonObject/gbuffer.fs";
  files.tessControlFile = "data/PolygonObject/gbuffer.cs";
  files.tessEvaluationFile = "data/PolygonObject/gbuffer.es";
  const auto shader = build("Tessellated GbufferShader", files);
  shared::Submesh mesh;
  mesh.id = 3;
  mesh.geometry.resizeVertices(3) = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
  mesh.geometry.resizeNormals(3).assign(3, glm::vec3(0, 0, 1));
  mesh.geometry.resizeTexcoords(3) = {{0, 0}, {1, 0}, {0.5f, 1}};
  shared::InstanceSettings instance(1);
  PolygonObject object(mesh, {instance});
  const AlbedoTarget target;
  useWithIdentityCamera(*shader);
  shader->setUniform("uDiffuseColor", glm::vec3(0.5f));
  shader->setUniform("uDisplacementSteps", GLint{4});
  target.clear();
  object.draw(*shader);
  const glm::vec4 centre = target.texel(4, 3);
  EXPECT_EQ(centre.a, 1.0f);  // the albedo target's opacity: the triangle covers the centre
}

// A mask that selects the texture's alpha cuts where the alpha is 0, whatever the colour says.
TEST_F(SceneShadersGLTest, AMaskCanSelectTheAlphaChannel) {
  Material::createSharedSamplers();
  ImageResourceManager::getInstance().clear();
  auto image = test::makeImage("shader://cutout", 1, 4, 0xff);
  for (std::size_t texel = 0; texel < 4; ++texel) {
    image->data()[4 * texel + 3] = 0;  // white, fully transparent
  }
  ASSERT_TRUE(ImageResourceManager::getInstance().addImage(image));
  const auto shader = buildPrimitiveGbuffer();
  PolygonObject object(screenQuadOfMaterialOne(), {shared::InstanceSettings(1)});
  const AlbedoTarget target;
  useWithIdentityCamera(*shader);
  const struct {
    std::int32_t channel;
    float alpha;  // of the albedo target: 1 where the quad was drawn
  } cases[] = {{4, 0.0f}, {1, 1.0f}, {5, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    shared::MaterialSettings settings(1);
    settings.Diffuse.Enabled = true;
    settings.Mask.Enabled = true;
    settings.Mask.Threshold = 1.0f;
    settings.Mask.ChannelSelection = c.channel;
    settings.Mask.Texture.Href = "shader://cutout";
    const Material material(settings);
    target.clear();
    std::int32_t unit = 0;
    material.setUniforms(*shader, unit, nullptr);
    object.draw(*shader);
    const glm::vec4 centre = target.texel(4, 4);
    EXPECT_EQ(centre.a, c.alpha);
  }
  releaseMaterialTextures(image);
}

// A program built for the material's own textures draws what the program with every texture
// branch draws; the one without any texture branch loses the texture, so the comparison can fail.
TEST_F(SceneShadersGLTest, AProgramForTheMaterialsTexturesDrawsWhatTheFullProgramDraws) {
  Material::createSharedSamplers();
  ImageResourceManager::getInstance().clear();
  auto image = test::makeImage("shader://stripes", 1, 4, 0x20, 2, 1);
  image->data()[0] = 0xff;  // the left texel red
  ASSERT_TRUE(ImageResourceManager::getInstance().addImage(image));
  PolygonObject object(screenQuadOfMaterialOne(), {shared::InstanceSettings(1)});
  const AlbedoTarget target;
  quillo::gl::ShaderFiles files;
  files.vertexFile = "data/PolygonObject/gbuffer.vs";
  files.fragmentFile = "data/PolygonObject/gbuffer.fs";
  const auto programFor = [&files](std::uint32_t textures) {
    quillo::gl::MacroDefinitions definitions{{"DISABLE_TESSELLATION", "1"}};
    for (const auto& [macro, value] : Material::surfaceTextureDefinitions(textures)) {
      definitions[macro] = value;
    }
    return build("G-buffer for " + Material::surfaceTextureName(textures), files, definitions);
  };
  const auto draw = [&](quillo::gl::Shader& shader, const Material& material) {
    useWithIdentityCamera(shader);
    target.clear();
    std::int32_t unit = 0;
    material.setUniforms(shader, unit, nullptr);
    object.draw(shader);
    return std::vector<glm::vec4>{target.texel(1, 4), target.texel(6, 4)};
  };
  const auto full = buildPrimitiveGbuffer();
  shared::MaterialSettings textured(1);
  textured.Diffuse.Enabled = true;
  textured.Diffuse.Color = glm::vec3(0.0f, 0.0f, 1.0f);
  textured.Diffuse.Strength = 0.0f;  // the texture alone
  textured.Diffuse.Texture.Href = "shader://stripes";
  shared::MaterialSettings plain(2);
  plain.Diffuse.Enabled = true;
  plain.Diffuse.Color = glm::vec3(0.25f, 0.5f, 0.75f);
  for (const auto& settings : {textured, plain}) {
    const Material material(settings);
    SCOPED_TRACE(Material::surfaceTextureName(material.getSurfaceTextures()));
    const std::vector<glm::vec4> expected = draw(*full, material);
    const auto own = programFor(material.getSurfaceTextures());
    EXPECT_EQ(draw(*own, material), expected);
  }
  const Material texturedMaterial(textured);
  ASSERT_EQ(texturedMaterial.getSurfaceTextures(), Material::DiffuseTexture);
  const auto none = programFor(0);
  const std::vector<glm::vec4> withTexture = draw(*full, texturedMaterial);
  EXPECT_GT(withTexture[0].r, withTexture[1].r);
  EXPECT_NE(draw(*none, texturedMaterial), withTexture);
  releaseMaterialTextures(image);
}

// The flat colour of the debug shapes and light surfaces over the whole of a half-float target:
// an ordinary colour as given; a light surface brighter than a half float holds at the largest
// finite half instead of infinity (Mesa's software rasteriser saturates the conversion by itself,
// a GPU rounds to infinity, so only the shader's clamp makes this hold everywhere); NaN and
// negative components as 0, the alpha as a coverage.
TEST_F(SceneShadersGLTest, BasicColourIsStoredAsAFiniteRadianceOfTheHalfFloatTarget) {
  auto shader = quillo::gl::Shader::createFromFiles("BasicColorShader", "data/basicColor.vs", "data/basicColor.fs", {}, {});
  ASSERT_TRUE(quillo::gl::Shader::loadAndCompile(shader.get(), true));
  PolygonObject object(screenQuadOfMaterialOne(), {shared::InstanceSettings(1)});
  const AlbedoTarget target;
  useWithIdentityCamera(*shader);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    glm::vec4 color;
    glm::vec4 stored;
  } cases[] = {
      {"a debug colour", {0.25f, 0.5f, 1.0f, 1.0f}, {0.25f, 0.5f, 1.0f, 1.0f}},
      {"a light surface past the half range", {1.0e6f, 3.0f, 0.0f, 1.0f}, {65504.0f, 3.0f, 0.0f, 1.0f}},
      {"NaN, negative and an alpha above one", {nan, -2.0f, 1.0f, 2.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    shader->setUniform("uColor", c.color);
    target.clear();
    object.draw(*shader);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{4, 3}, std::pair{7, 7}}) {
      EXPECT_EQ(target.texel(x, y), c.stored) << x << ", " << y;
    }
  }
}

// The omnidirectional shadow pass into an 8 x 8 cube map, the light 2 above the view quad (which
// faces it, in the -Z face) and the far plane at 10: the quad's texels hold their distance to the
// light over the far plane, the rasterised depth of no face; the faces that do not see the quad
// keep their clear value. A mask that cuts the quad's right half (+x) leaves those texels at the
// clear value too, while the left half keeps its distances.
TEST_F(SceneShadersGLTest, CubeShadowFacesHoldTheDistanceToTheLightWhereTheMaskKeepsTheSurface) {
  Material::createSharedSamplers();
  ImageResourceManager::getInstance().clear();
  // Left two texels white, right two black, read at their centres.
  auto image = test::makeImage("shader://halfmask", 1, 4, 0xff, 4, 1);
  std::fill(image->data() + 8, image->data() + 16, std::uint8_t{0});
  ASSERT_TRUE(ImageResourceManager::getInstance().addImage(image));
  auto shader = quillo::gl::Shader::create(
      "Cubemap shadows",
      quillo::gl::ShaderFiles{"data/Shadows/cubemapShadows.vs", "data/Shadows/cubemapShadows.fs",
                              "data/Shadows/cubemapShadows.gs", "", "", ""},
      {}, {});
  ASSERT_TRUE(quillo::gl::Shader::loadAndCompile(shader.get(), true));
  GLuint cube = 0;
  glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &cube);
  glTextureStorage2D(cube, 1, GL_DEPTH_COMPONENT32F, 8, 8);
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, cube, 0);
  glNamedFramebufferDrawBuffer(framebuffer, GL_NONE);
  ASSERT_EQ(glCheckNamedFramebufferStatus(framebuffer, GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, 8, 8);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);

  const glm::vec3 light(0.0f, 0.0f, 2.0f);
  const float farPlane = 10.0f;
  const glm::mat4 projection = glm::perspective(glm::half_pi<float>(), 1.0f, 0.1f, farPlane);
  const std::array<std::pair<glm::vec3, glm::vec3>, 6> faces{{{{1, 0, 0}, {0, -1, 0}},
                                                               {{-1, 0, 0}, {0, -1, 0}},
                                                               {{0, 1, 0}, {0, 0, 1}},
                                                               {{0, -1, 0}, {0, 0, -1}},
                                                               {{0, 0, 1}, {0, -1, 0}},
                                                               {{0, 0, -1}, {0, -1, 0}}}};
  std::array<glm::mat4, 6> matrices{};
  for (std::size_t face = 0; face < faces.size(); ++face) {
    matrices[face] = projection * glm::lookAt(light, light + faces[face].first, faces[face].second);
  }
  PolygonObject object(screenQuadOfMaterialOne(), {shared::InstanceSettings(1)});
  const auto render = [&](bool isMasked) {
    const float one = 1.0f;
    glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &one);
    shader->use();
    glUniformMatrix4fv(shader->getUniformLocation("uShadowMatrices[0]"), 6, GL_FALSE, &matrices[0][0][0]);
    shader->setUniform("uModelMatrix", glm::mat4(1.0f));
    shader->setUniform("uLightPosition", light);
    shader->setUniform("uFarPlane", farPlane);
    shared::MaterialSettings settings(1);
    settings.Mask.Enabled = isMasked;
    settings.Mask.Threshold = 1.0f;
    settings.Mask.ChannelSelection = 1;
    settings.Mask.Texture.Href = "shader://halfmask";
    const Material material(settings);
    std::int32_t unit = 0;
    material.setUniforms(*shader, unit, nullptr);
    object.draw(*shader);
    std::vector<float> depths(6 * 64, -1.0f);
    glGetTextureSubImage(cube, 0, 0, 0, 0, 8, 8, 6, GL_DEPTH_COMPONENT, GL_FLOAT,
                         static_cast<GLsizei>(depths.size() * sizeof(float)), depths.data());
    return depths;
  };
  // The -Z face's texel centres lie at +-0.125 and +-0.375 of its half width: on the quad 2 away
  // at +-0.25 and +-0.75, at a distance 2 sqrt(1 + u^2 + v^2).
  const auto distanceAt = [](int column, int row) {
    const float u = (static_cast<float>(column) + 0.5f) / 4.0f - 1.0f;
    const float v = (static_cast<float>(row) + 0.5f) / 4.0f - 1.0f;
    return 2.0f * std::sqrt(1.0f + u * u + v * v);
  };
  const auto isOnQuad = [](int i) { return i >= 2 && i <= 5; };
  std::vector<float> masked;
  for (const bool isMasked : {false, true}) {
    SCOPED_TRACE(isMasked ? "masked" : "whole");
    const std::vector<float> depths = render(isMasked);
    if (isMasked) {
      masked = depths;
    }
    for (int face = 0; face < 5; ++face) {
      EXPECT_EQ(*std::min_element(depths.begin() + face * 64, depths.begin() + (face + 1) * 64), 1.0f) << face;
    }
    int kept = 0;
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        const float stored = depths[static_cast<std::size_t>(5 * 64 + row * 8 + column)];
        if (!isOnQuad(row) || !isOnQuad(column)) {
          EXPECT_EQ(stored, 1.0f) << column << ", " << row;
          continue;
        }
        if (stored < 1.0f) {
          ++kept;
          EXPECT_NEAR(stored, distanceAt(column, row) / farPlane, 1e-5f) << column << ", " << row;
        }
      }
    }
    EXPECT_EQ(kept, isMasked ? 8 : 16);
  }
  // The masked pass kept one half of the quad's columns, the same half in every row.
  const auto isKept = [&](int column, int row) { return masked[static_cast<std::size_t>(5 * 64 + row * 8 + column)] < 1.0f; };
  for (int row = 2; row <= 5; ++row) {
    for (int column = 2; column <= 5; ++column) {
      EXPECT_EQ(isKept(column, row), isKept(column < 4 ? 2 : 4, 2)) << column << ", " << row;
    }
  }
  EXPECT_NE(isKept(2, 2), isKept(4, 2));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &cube);
  releaseMaterialTextures(image);
}

// The normals view seen edge-on: a floor quad at y = -0.5 whose vertex normals (+y, one unit long)
// rise as vertical lines. They are yellow, and brighten from their base to their tip so that the
// direction shows; with the normals switched off nothing is drawn.
TEST_F(SceneShadersGLTest, NormalLinesAreYellowAndBrightenTowardsTheirTip) {
  auto shader = quillo::gl::Shader::create(
      "NormalDebugShader",
      quillo::gl::ShaderFiles{"data/PolygonObject/gbuffer.vs", "data/normalDebug.fs", "data/normalDebug.gs",
                              "data/PolygonObject/gbuffer.cs", "data/PolygonObject/gbuffer.es", ""},
      {{"OPTION_SKIP_VIEW_PROJ", "1"}}, {});
  ASSERT_TRUE(quillo::gl::Shader::loadAndCompile(shader.get(), true));
  shared::Submesh mesh;
  mesh.id = 4;
  mesh.Material.MaterialId = 1;
  // x at +-0.375 puts the lines on the centres of columns 2 and 5 of the 8 x 8 target.
  mesh.geometry.resizeVertices(4) = {{-0.375f, -0.5f, -0.25f}, {0.375f, -0.5f, -0.25f}, {0.375f, -0.5f, 0.25f},
                                     {-0.375f, -0.5f, 0.25f}};
  mesh.geometry.resizeNormals(4).assign(4, glm::vec3(0, 1, 0));
  mesh.geometry.resizeTexcoords(4) = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh.geometry.resizeIndices(6) = {0, 2, 1, 0, 3, 2};
  PolygonObject object(mesh, {shared::InstanceSettings(1)});
  const AlbedoTarget target;
  useWithIdentityCamera(*shader);
  shader->setUniform("uNormalLength", 1.0f);
  shader->setUniform("uCullBackfaces", GLint{0});
  shader->setUniform("uDrawOffset", 0.0f);
  shader->setUniform("uEyePositionWorld", glm::vec3(0.0f, 0.0f, 5.0f));
  for (const char* name : {"uShowWireframe", "uShowTangent", "uShowBitangent", "uShowFaceNormals"}) {
    shader->setUniform(name, GLint{0});
  }
  shader->setUniform("uShowVertexNormals", GLint{0});
  target.clear();
  object.draw(*shader);
  EXPECT_EQ(target.texel(2, 4), glm::vec4(0.0f));

  shader->setUniform("uShowVertexNormals", GLint{1});
  target.clear();
  object.draw(*shader);
  // The line runs from y = -0.5 (row 2) to y = 0.5 (row 6).
  float previous = 0.0f;
  for (int row = 2; row < 6; ++row) {
    SCOPED_TRACE(row);
    const glm::vec4 texel = target.texel(2, row);
    EXPECT_GT(texel.r, 0.0f);
    EXPECT_NEAR(texel.g, texel.r, 1e-3f);
    EXPECT_EQ(texel.b, 0.0f);
    EXPECT_EQ(texel.a, 1.0f);
    EXPECT_GT(texel.r, previous);
    EXPECT_GE(texel.r, 0.4f - 1e-3f);
    EXPECT_LE(texel.r, 1.0f + 1e-3f);
    previous = texel.r;
  }
  EXPECT_EQ(target.texel(5, 3).a, 1.0f);
  EXPECT_EQ(target.texel(3, 3), glm::vec4(0.0f));
}

}  // namespace
}  // namespace pryden
