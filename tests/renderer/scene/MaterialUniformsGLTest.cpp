/*
 * Checks which uniforms, texture units and samplers a Material and a TextureProjectionParams hand
 * to a shader program. Each test builds settings, makes an object from them, lets it write into a
 * compiled program, and reads the results back from GL. The unit argument is passed by reference:
 * the setters start at the caller's value and leave it at the next free unit, so calls in sequence
 * continue one numbering. Displacement has its own setter and goes to a second, tessellated
 * program that has to be made current first. The fixture registers the test images in the global
 * ImageResourceManager and empties it around each test.
 */
#include <functional>

#include <gtest/gtest.h>

#include "detail/SceneTestSupport.h"
#include "detail/ShaderFixture.h"
#include "gl/Texture.h"
#include "renderer/common/SamplerCache.h"
#include "renderer/scene/Material.h"
#include "renderer/scene/TextureProjectionParams.h"
#include "renderer/targets/ImageResourceManager.h"
#include "renderer/targets/TextureHandle.h"
#include "scenemodel/MaterialAssignmentSettings.h"

namespace pryden {
namespace {

using shared::MaterialSettings;
using Slot = Material::Slot;

// The uniforms go through the real primitive G-buffer program and are read back from it.
class MaterialUniformsGLTest : public test::ShaderFixture {
protected:
  // The base SetUp runs first because everything after it needs GL. A failed ASSERT here makes
  // gtest skip the test body, so the tests use both programs without checking them again. m_shader
  // is left current; a test that sets displacement switches to m_tessellated itself.
  void SetUp() override {
    ShaderFixture::SetUp();
    // The manager is one instance for the whole process, and every test registers its images under
    // the same few names, so it has to start empty.
    ImageResourceManager::getInstance().clear();
    Material::createSharedSamplers();
    m_shader = buildPrimitiveGbuffer();
    ASSERT_TRUE(m_shader && m_shader->isReady());
    // Displacement is read by the tessellation stages only.
    m_tessellated = buildTessellatedGbuffer();
    ASSERT_TRUE(m_tessellated && m_tessellated->isReady());
    m_shader->use();
  }
  // Everything the test created is dropped before ShaderFixture::TearDown, in contrast to SetUp,
  // where the base class goes first.
  void TearDown() override {
    m_shader.reset();
    m_tessellated.reset();
    m_images.clear();
    ImageResourceManager::getInstance().clear();
    Material::releaseSharedSamplers();
    // Texture and sampler bindings belong to the context, not to a program, so dropping the
    // programs does not reset them. The highest unit used in these tests is 13, so 16 covers them
    // all; a test with more units must raise the limit, or its bindings could upset later checks
    // for texture 0.
    for (int unit = 0; unit < 16; ++unit) {
      glBindTextureUnit(static_cast<GLuint>(unit), 0);
      glBindSampler(static_cast<GLuint>(unit), 0);
    }
    ShaderFixture::TearDown();
  }
  // Points a settings slot at a small generated image. The slot and the image share the same Href,
  // so each slot needs its own name for the tests to tell the textures apart by id.
  void setTexture(shared::TextureSetting& slot, const std::string& name) {
    slot.Href = "shader://" + name;
    auto image = test::makeImage(slot.Href, 1);
    static_cast<void>(ImageResourceManager::getInstance().addImage(image));
    // The fixture holds a reference as well, so the image lives until TearDown whatever the
    // manager does with its own.
    m_images.push_back(image);
  }
  // Every channel on, every slot textured, hybrid workflow.
  MaterialSettings fullMaterial() {
    // Fourteen slots get a texture: thirteen that setUniforms numbers and the displacement one
    // that setDisplacementUniforms adds. Tests that need less switch parts off in the returned
    // copy.
    MaterialSettings m(21);
    m.Diffuse.Enabled = m.Reflectance.Enabled = m.NormalMap.Enabled = m.BumpMap.Enabled = true;
    m.Emissive.Enabled = m.Mask.Enabled = m.Transparency.Enabled = m.ClearCoat.Enabled = true;
    m.Displacement.Enabled = true;
    // A type other than 0 is needed here, because 0 is what the program receives when displacement
    // is off and the two cases could not be told apart.
    m.Displacement.Type = 1;
    // Workflow 2 is the one that uses the specular and the metal texture together; 0 drops the
    // specular texture and 1 the metal texture.
    m.Reflectance.Workflow = 2;
    setTexture(m.Diffuse.Texture, "diffuse");
    setTexture(m.NormalMap.Texture, "normal");
    setTexture(m.Reflectance.Texture, "specular");
    setTexture(m.Reflectance.MetalTexture, "metal");
    setTexture(m.Emissive.Texture, "emissive");
    setTexture(m.Reflectance.GlossinessTexture, "gloss");
    setTexture(m.ClearCoat.GlossinessTexture, "ccgloss");
    setTexture(m.ClearCoat.NormalTexture, "ccnormal");
    setTexture(m.Transparency.OpacityTexture, "opacity");
    setTexture(m.Transparency.TransmissionTexture, "transmission");
    setTexture(m.Transparency.BlurrinessTexture, "blurriness");
    setTexture(m.BumpMap.Texture, "height");
    setTexture(m.Mask.Texture, "mask");
    setTexture(m.Displacement.Texture, "displacement");
    return m;
  }
  // Gives the GL id to compare with boundTexture. Neither pointer is checked, so call it only for
  // a slot that has a texture.
  static GLuint textureOf(const Material& material, Slot slot) {
    return material.getTextureHandle(slot)->getTexture()->getTextureId();
  }

  std::unique_ptr<quillo::gl::Shader> m_shader;
  // Has the tessellation stages, so the displacement uniforms can be read back from it.
  std::unique_ptr<quillo::gl::Shader> m_tessellated;
  std::vector<std::shared_ptr<quillo::cg::Image>> m_images;
};

// Starting at unit 4 instead of 0 shows that the numbering follows the caller. The result is 5:
// one unit is used up even though no texture is bound to it.
TEST_F(MaterialUniformsGLTest, AMaterialWithoutChannelsSetsTheDefaultsAndTakesOneUnit) {
  MaterialSettings settings(2);
  settings.NormalMap.Strength = 0.7f;
  settings.NormalMap.FlipGreen = true;
  settings.Reflectance.Glossiness = 0.5f;
  Material material(settings);
  material.setLookupTableCoordY(3.0f);
  auto& s = *m_shader;
  // Values a previous material left behind must be overwritten.
  s.setUniform("uUseDiffuseTexture", GLint{1});
  s.setUniform("uParallaxSteps", GLint{9});
  std::int32_t unit = 4;
  material.setUniforms(s, unit, nullptr);
  EXPECT_EQ(unit, 5);
  EXPECT_EQ(getInt(s, "uUseDiffuseTexture"), 0);
  EXPECT_EQ(getVec3(s, "uDiffuseColor"), glm::vec3(0.0f));
  EXPECT_EQ(getInt(s, "uUseNormalTexture"), 0);
  // Strength and flip flags are passed on from the settings even while uUseNormalTexture is 0.
  EXPECT_FLOAT_EQ(getFloat(s, "uNormalStrength"), 0.7f);
  EXPECT_EQ(getInt(s, "uFlipNormalRed"), 0);
  EXPECT_EQ(getInt(s, "uFlipNormalGreen"), 1);
  EXPECT_FLOAT_EQ(getFloat(s, "uMaterialLookupTableCoordY"), 3.0f);
  EXPECT_EQ(getVec3(s, "uSpecularColor"), glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(getFloat(s, "uSpecularBrightness"), 0.0f);
  EXPECT_FLOAT_EQ(getFloat(s, "uReflectance"), 0.0f);
  EXPECT_FLOAT_EQ(getFloat(s, "uMetalness"), 0.0f);
  EXPECT_EQ(getInt(s, "uUseEmissiveTexture"), 0);
  // The emissive factors fall back to 1, unlike the clear coat and parallax strengths, which fall
  // back to 0.
  EXPECT_FLOAT_EQ(getFloat(s, "uEmissiveBrightness"), 1.0f);
  EXPECT_FLOAT_EQ(getFloat(s, "uEmissiveStrength"), 1.0f);
  EXPECT_EQ(getInt(s, "uEmissiveAttenuationType"), 0);
  // Glossiness is squeezed from 0..1 into 0.02..0.98, so neither extreme reaches the shader. Here
  // 0.5 * 0.96 + 0.02 gives 0.5 again, the one value that the mapping leaves unchanged.
  EXPECT_FLOAT_EQ(getFloat(s, "uGlossiness"), 0.5f * 0.96f + 0.02f);
  EXPECT_EQ(getInt(s, "uUseGlossinessTexture"), 0);
  EXPECT_FLOAT_EQ(getFloat(s, "uClearCoatStrength"), 0.0f);
  EXPECT_FLOAT_EQ(getFloat(s, "uClearCoatRoughness"), 0.0f);
  EXPECT_EQ(getInt(s, "uClearCoatUseGlossinessTexture"), 0);
  EXPECT_EQ(getInt(s, "uUseParallaxMapping"), 0);
  EXPECT_EQ(getInt(s, "uParallaxSteps"), 0);
  EXPECT_FLOAT_EQ(getFloat(s, "uParallaxStrength"), 0.0f);
  EXPECT_EQ(getInt(s, "uUseMaskTexture"), 0);
  EXPECT_EQ(boundTexture(4), 0u);

  // Default displacement settings send type 0 and a step count of 1, not 0. The sampler uniform
  // still gets unit 5 and the counter still moves on to 6, so later units do not depend on whether
  // displacement is on.
  m_tessellated->use();
  material.setDisplacementUniforms(DisplacementSettings{}, *m_tessellated, unit, nullptr);
  EXPECT_EQ(unit, 6);
  EXPECT_EQ(getInt(*m_tessellated, "uDisplacementType"), 0);
  EXPECT_EQ(getInt(*m_tessellated, "uDisplacementSteps"), 1);
  EXPECT_EQ(getInt(*m_tessellated, "uDisplacementTexture"), 5);
  EXPECT_EQ(boundTexture(5), 0u);
}

// With every slot filled the units run from 0 to 12 without gaps. Inserting or reordering a
// texture in setUniforms shifts all the units after it, and this table has to change with it.
TEST_F(MaterialUniformsGLTest, TexturesTakeUnitsInTheFixedOrder) {
  Material material(fullMaterial());
  auto& s = *m_shader;
  std::int32_t unit = 0;
  material.setUniforms(s, unit, nullptr);
  EXPECT_EQ(unit, 13);
  const struct {
    const char* uniform;  // null: the G-buffer program does not read it, so only the binding is checked
    Slot slot;
    int unit;
  } cases[] = {
      {"uDiffuseTexture", Slot::Diffuse, 0},
      {"uNormalTexture", Slot::Normal, 1},
      {"uSpecularTexture", Slot::Specular, 2},
      {"uMetalTexture", Slot::Metalness, 3},
      {"uEmissiveTexture", Slot::Emissive, 4},
      {"uGlossinessTexture", Slot::Glossiness, 5},
      {"uClearCoatGlossinessTexture", Slot::ClearCoatGlossiness, 6},
      {"uClearCoatNormalTexture", Slot::ClearCoatNormal, 7},
      {nullptr, Slot::Opacity, 8},
      {nullptr, Slot::Transmission, 9},
      {nullptr, Slot::Blurriness, 10},
      {"uHeightMap", Slot::Height, 11},
      {"uMaskTexture", Slot::Mask, 12},
  };
  // Looks at both halves of a binding: the sampler uniform must hold the unit number, and that
  // unit must hold the texture of the expected slot. One without the other would sample the wrong
  // image.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    if (c.uniform != nullptr) {
      EXPECT_EQ(getInt(s, c.uniform), c.unit) << c.uniform;
      EXPECT_EQ(boundTexture(c.unit), textureOf(material, c.slot));
    } else {
      // A uniform the program lacks binds nothing, but its unit is still taken.
      EXPECT_EQ(boundTexture(c.unit), 0u);
    }
  }
  EXPECT_EQ(getInt(s, "uUseDiffuseTexture"), 1);
  EXPECT_EQ(getInt(s, "uUseNormalTexture"), 1);
  EXPECT_EQ(getInt(s, "uUseSpecularTexture"), 1);
  EXPECT_EQ(getInt(s, "uUseMetalTexture"), 1);
  EXPECT_EQ(getInt(s, "uUseGlossinessTexture"), 1);
  EXPECT_EQ(getInt(s, "uUseParallaxMapping"), 1);
  EXPECT_EQ(getInt(s, "uUseMaskTexture"), 1);
  // fullMaterial does not choose a mask channel, and the result is a weighted grey of red, green
  // and blue. The weights add up to 1, so a white mask stays 1.
  EXPECT_EQ(getVec4(s, "uMaskChannelSelector"), glm::vec4(0.299f, 0.587f, 0.114f, 0.0f));

  // Carries on with the same counter: displacement takes unit 13 and leaves 14. Its texture is
  // bound and its type sent only because displacementEnabled is set here as well as in the
  // material.
  DisplacementSettings displacement;
  displacement.displacementEnabled = true;
  m_tessellated->use();
  material.setDisplacementUniforms(displacement, *m_tessellated, unit, nullptr);
  EXPECT_EQ(unit, 14);
  EXPECT_EQ(getInt(*m_tessellated, "uDisplacementTexture"), 13);
  EXPECT_EQ(boundTexture(13), textureOf(material, Slot::Displacement));
  EXPECT_EQ(getInt(*m_tessellated, "uDisplacementType"), 1);
}

// The transparency shaders also read the transmission, collimation and clear-coat normal textures:
// a program that declares every material texture shows all thirteen units.
TEST_F(MaterialUniformsGLTest, EveryMaterialTextureHasItsUnit) {
  // The program is never drawn with. It exists so that all thirteen sampler uniforms are active at
  // once, which the G-buffer program does not offer.
  quillo::gl::Shader probe("material texture probe");
  probe.addSource(GL_VERTEX_SHADER, "void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }\n");
  // The position in this list is the expected unit, so the order matters: names[0] must get unit 0
  // and names[12] unit 12.
  const char* names[] = {"uDiffuseTexture",
                         "uNormalTexture",
                         "uSpecularTexture",
                         "uMetalTexture",
                         "uEmissiveTexture",
                         "uGlossinessTexture",
                         "uClearCoatGlossinessTexture",
                         "uClearCoatNormalTexture",
                         "uOpacityTexture",
                         "uTransmissionTexture",
                         "uCollimationTexture",
                         "uHeightMap",
                         "uMaskTexture"};
  std::string fragment = "layout(location = 0) out vec4 fColor;\n";
  std::string sum;
  for (const char* name : names) {
    fragment += std::string("uniform sampler2D ") + name + ";\n";
    // Each sampler has to contribute to the output colour. A GLSL compiler may remove a uniform
    // that is declared but not used, and it would then have no location to set or read.
    sum += std::string(" + texture(") + name + ", vec2(0.5))";
  }
  fragment += "void main() { fColor = vec4(0.0)" + sum + "; }\n";
  probe.addSource(GL_FRAGMENT_SHADER, fragment);
  ASSERT_TRUE(probe.compile(true));
  ASSERT_TRUE(probe.isReady());
  probe.use();
  const Material material(fullMaterial());
  std::int32_t unit = 0;
  material.setUniforms(probe, unit, nullptr);
  EXPECT_EQ(unit, 13);
  // Checking for a nonzero texture is enough to show that the unit was filled; the three
  // comparisons after the loop check which slot went there.
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(getInt(probe, names[i]), i) << names[i];
    EXPECT_NE(boundTexture(i), 0u) << names[i];
  }
  EXPECT_EQ(boundTexture(9), textureOf(material, Slot::Transmission));
  // uCollimationTexture, at index 10, is fed from the Blurriness slot; the uniform and the slot
  // have different names.
  EXPECT_EQ(boundTexture(10), textureOf(material, Slot::Blurriness));
  EXPECT_EQ(boundTexture(7), textureOf(material, Slot::ClearCoatNormal));
}

// setNormalUniforms packs its three textures one after another: from unit 3 they get 3, 4 and 5,
// and the counter ends at 6. In setUniforms the same three sit at 1, 11 and 12, so units must not
// be carried over from one setter to the other.
TEST_F(MaterialUniformsGLTest, NormalUniformsAloneTakeTheNormalHeightAndMaskUnits) {
  const Material material(fullMaterial());
  auto& s = *m_shader;
  std::int32_t unit = 3;
  material.setNormalUniforms(s, unit, nullptr);
  EXPECT_EQ(unit, 6);
  EXPECT_EQ(getInt(s, "uNormalTexture"), 3);
  EXPECT_EQ(getInt(s, "uHeightMap"), 4);
  EXPECT_EQ(getInt(s, "uMaskTexture"), 5);
  EXPECT_EQ(getInt(s, "uUseParallaxMapping"), 1);
  EXPECT_EQ(boundTexture(5), textureOf(material, Slot::Mask));
}

// The other tests pass a null cache. Here the sampler bound to the diffuse unit must be the very
// object that the cache hands out for the same description.
TEST_F(MaterialUniformsGLTest, SamplersComeFromTheCacheWhenGiven) {
  MaterialSettings settings = fullMaterial();
  // Sampler setting 0 is expected to give nearest filtering, which the magnification filter read
  // back at the end confirms.
  settings.Diffuse.Texture.Sampler = 0;
  Material material(settings);
  SamplerCache cache;
  std::int32_t unit = 0;
  material.setUniforms(*m_shader, unit, &cache);
  GLint sampler = 0;
  // Sampler bindings are indexed by texture unit. Index 0 is the diffuse texture, since the
  // counter starts at 0 and diffuse comes first.
  glGetIntegeri_v(GL_SAMPLER_BINDING, 0, &sampler);
  // Asking the cache again with an equal description must return the existing sampler, so
  // comparing ids is enough to prove where the bound one came from.
  EXPECT_EQ(static_cast<GLuint>(sampler), cache.getSampler(Material::getSamplerDescription(0))->getSamplerId());
  GLint filter = 0;
  glGetSamplerParameteriv(static_cast<GLuint>(sampler), GL_TEXTURE_MAG_FILTER, &filter);
  EXPECT_EQ(filter, GL_NEAREST);
}

TEST_F(MaterialUniformsGLTest, WorkflowsSetTheirOwnValues) {
  // Workflow 0 sends reflectance and metalness, 1 sends the specular values, and 2 sends both.
  // What a workflow does not use is sent as 0 although the settings hold a value, so the shader
  // never sees a leftover.
  const struct {
    std::int32_t workflow;
    float reflectance;
    float metalness;
    float specularBrightness;
  } cases[] = {{0, 0.6f, 0.3f, 0.0f}, {1, 0.0f, 0.0f, 0.2f}, {2, 0.6f, 0.3f, 0.2f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workflow);
    MaterialSettings settings(4);
    settings.Reflectance.Enabled = true;
    settings.Reflectance.Workflow = c.workflow;
    settings.Reflectance.Reflectance = 0.6f;
    settings.Reflectance.Metalness = 0.3f;
    settings.Reflectance.SpecularBrightness = 0.2f;
    settings.Reflectance.Color = glm::vec3(0.5f, 0.25f, 1.0f);
    const Material material(settings);
    std::int32_t unit = 0;
    material.setUniforms(*m_shader, unit, nullptr);
    EXPECT_EQ(getInt(*m_shader, "uShaderworkflow"), c.workflow);
    EXPECT_FLOAT_EQ(getFloat(*m_shader, "uReflectance"), c.reflectance);
    EXPECT_FLOAT_EQ(getFloat(*m_shader, "uMetalness"), c.metalness);
    EXPECT_FLOAT_EQ(getFloat(*m_shader, "uSpecularBrightness"), c.specularBrightness);
    // The specular colour follows the specular brightness: black in workflow 0, the colour from
    // the settings in the other two.
    EXPECT_EQ(getVec3(*m_shader, "uSpecularColor"), c.workflow == 0 ? glm::vec3(0.0f) : glm::vec3(0.5f, 0.25f, 1.0f));
  }
}

// The glossiness texture belongs to the reflectance channel. With that channel off the texture
// switch goes to 0, although the slot is still filled, and the scalar value is used instead.
TEST_F(MaterialUniformsGLTest, AGlossinessTextureNeedsReflectance) {
  MaterialSettings settings = fullMaterial();
  settings.Reflectance.Enabled = false;
  settings.Reflectance.Glossiness = 0.25f;
  const Material material(settings);
  std::int32_t unit = 0;
  material.setUniforms(*m_shader, unit, nullptr);
  EXPECT_EQ(getInt(*m_shader, "uUseGlossinessTexture"), 0);
  // 0.25 * 0.96 + 0.02 gives 0.26: the scalar is still sent, remapped as usual, while reflectance
  // is off.
  EXPECT_FLOAT_EQ(getFloat(*m_shader, "uGlossiness"), 0.25f * 0.96f + 0.02f);
}

TEST_F(MaterialUniformsGLTest, DisplacementSteps) {
  // The steps are first cut to maxSteps if the limit is on, then held between 1 and
  // kMaxDisplacementSteps. For example 40 with a limit of 16 sends 16, while 10 with a limit of -3
  // becomes -3 and is raised to 1. Switched off, 12 steps are sent as 1 and the type as 0.
  const struct {
    const char* name;
    std::int32_t steps;
    bool enabled;
    bool limit;
    std::int32_t maxSteps;
    std::int32_t sent;
    std::int32_t type;
  } cases[] = {
      {"steps of 0", 0, true, false, 16, 1, 1},
      {"negative steps", -4, true, false, 16, 1, 1},
      {"plain", 12, true, false, 16, 12, 1},
      {"limited", 40, true, true, 16, 16, 1},
      {"limit above", 10, true, true, 16, 10, 1},
      {"limit of 0", 10, true, true, 0, 1, 1},
      {"negative limit", 10, true, true, -3, 1, 1},
      {"huge", 1000000, true, false, 16, Material::kMaxDisplacementSteps, 1},
      {"switched off", 12, false, false, 16, 1, 0},
  };
  MaterialSettings settings = fullMaterial();
  m_tessellated->use();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.Displacement.Steps = c.steps;
    settings.Displacement.Strength = 0.5f;
    settings.Displacement.Height = 3.0f;
    // The material is built anew in each round, after the settings have changed, so that it
    // reflects the steps of this case.
    const Material material(settings);
    // The three values are filled in by position, so this line depends on the order of the members
    // in DisplacementSettings.
    DisplacementSettings displacement{c.enabled, c.limit, c.maxSteps};
    std::int32_t unit = 2;
    material.setDisplacementUniforms(displacement, *m_tessellated, unit, nullptr);
    // One unit is taken in every case, including the one that is switched off and binds texture 0.
    EXPECT_EQ(unit, 3);
    EXPECT_EQ(getInt(*m_tessellated, "uDisplacementSteps"), c.sent);
    EXPECT_EQ(getInt(*m_tessellated, "uDisplacementType"), c.type);
    // Strength and height go through unchanged in all cases; switching displacement off works
    // through the type and not through these two.
    EXPECT_FLOAT_EQ(getFloat(*m_tessellated, "uDisplacementStrength"), 0.5f);
    EXPECT_FLOAT_EQ(getFloat(*m_tessellated, "uDisplacementHeight"), 3.0f);
    EXPECT_EQ(boundTexture(2), c.enabled ? textureOf(material, Slot::Displacement) : 0u);
  }
}

// Values 1 to 4 pick red, green, blue or alpha through a vector with a single 1. A value outside
// that range, here 0 and 5, falls back to the weighted grey.
TEST_F(MaterialUniformsGLTest, ChannelSelectors) {
  const struct {
    std::int32_t value;
    glm::vec4 selector;
  } cases[] = {{1, {1, 0, 0, 0}},
               {2, {0, 1, 0, 0}},
               {3, {0, 0, 1, 0}},
               {4, {0, 0, 0, 1}},
               {0, {0.299f, 0.587f, 0.114f, 0}},
               {5, {0.299f, 0.587f, 0.114f, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Material::channelSelector(c.value), c.selector);
    MaterialSettings settings(5);
    settings.Mask.Enabled = true;
    settings.Mask.ChannelSelection = c.value;
    std::int32_t unit = 0;
    // The material can be a temporary, because uniform values are stored in the program and
    // outlive the object that set them.
    Material(settings).setUniforms(*m_shader, unit, nullptr);
    EXPECT_EQ(getVec4(*m_shader, "uMaskChannelSelector"), c.selector);
  }
}

// Fields left at their defaults show up as an offset of 0 and a tiling of 1, so only TilingU and
// OffsetV differ in the expected vectors.
TEST_F(MaterialUniformsGLTest, TextureProjectionUniforms) {
  shared::MaterialAssignmentSettings assignment;
  assignment.MaterialId = 9;
  assignment.Projection = 1;
  assignment.Size = glm::vec3(2.0f);
  assignment.TilingU = 3.0f;
  assignment.OffsetV = 0.5f;
  assignment.RepeatU = 4.0f;
  assignment.RepeatV = 5.0f;
  assignment.TileEnabled = false;
  assignment.SeamlessRepeat = false;
  const TextureProjectionParams params(assignment);
  auto& s = *m_shader;
  // A recognisable matrix is put in beforehand. If it is still there afterwards, setUniforms left
  // the projector matrix alone, which it does for projection 1.
  const glm::mat4 earlier(2.0f);
  s.setUniform("uTextureProjectorMatrix", earlier);
  params.setUniforms(s, assignment);
  EXPECT_EQ(getUint(s, "uTextureProjType"), 1u);
  EXPECT_EQ(getMat3(s, "uTexCoordRotationScale"), params.getRotationScale());
  EXPECT_EQ(getVec3(s, "uTexCoordPosition"), params.getPosition());
  EXPECT_EQ(getVec2(s, "uTextureOffset"), glm::vec2(0.0f, 0.5f));
  EXPECT_EQ(getVec2(s, "uTextureTiling"), glm::vec2(3.0f, 1.0f));
  EXPECT_EQ(getInt(s, "uTextureSeamlessRepeat"), 0);
  EXPECT_EQ(getVec2(s, "uTextureRepeat"), glm::vec2(1.0f));   // tiling off
  EXPECT_EQ(getMat4(s, "uTextureProjectorMatrix"), earlier);  // not a camera projection

  // With tiling on, the repeat counts 4 and 5 that were held back as 1 before now reach the
  // shader.
  assignment.TileEnabled = true;
  assignment.Projection = 9;
  // The parameters are derived from the assignment, so a changed projection needs a new object.
  // The constructor and setUniforms must be given the same assignment, or the matrices and the
  // plain values would not belong together.
  const TextureProjectionParams camera(assignment);
  camera.setUniforms(s, assignment);
  EXPECT_EQ(getVec2(s, "uTextureRepeat"), glm::vec2(4.0f, 5.0f));
  EXPECT_EQ(getMat4(s, "uTextureProjectorMatrix"), camera.getProjectorMatrix());
}

// The G-buffer pass compiles a program per set of surface textures: a texture the program leaves
// out while setUniforms switches it on would be lost, so the set must be exactly the switches.
TEST_F(MaterialUniformsGLTest, SurfaceTexturesAreTheSwitchesSetUniformsTurnOn) {
  // Pairs each SurfaceTexture bit with the uniform that turns that texture on in the shader. A new
  // surface texture needs a row here, or a mismatch between the two would go unnoticed.
  const struct {
    Material::SurfaceTexture bit;
    const char* uniform;
  } switches[] = {
      {Material::DiffuseTexture, "uUseDiffuseTexture"},
      {Material::NormalTexture, "uUseNormalTexture"},
      {Material::SpecularTexture, "uUseSpecularTexture"},
      {Material::MetalTexture, "uUseMetalTexture"},
      {Material::GlossinessTexture, "uUseGlossinessTexture"},
      {Material::EmissiveTexture, "uUseEmissiveTexture"},
      {Material::ClearCoatGlossinessTexture, "uClearCoatUseGlossinessTexture"},
      {Material::ClearCoatNormalTexture, "uClearCoatUseNormalTexture"},
      {Material::HeightMap, "uUseParallaxMapping"},
      {Material::MaskTexture, "uUseMaskTexture"},
  };
  // Starts from a fresh fullMaterial for each case, so the changes of one case do not leak into
  // the next.
  const auto with = [this](const std::function<void(MaterialSettings&)>& change) {
    MaterialSettings settings = fullMaterial();
    change(settings);
    return settings;
  };
  const struct {
    const char* name;
    MaterialSettings settings;
  } cases[] = {
      {"every slot, hybrid workflow", fullMaterial()},
      {"metal workflow: no specular texture", with([](MaterialSettings& m) { m.Reflectance.Workflow = 0; })},
      {"specular workflow: no metal texture", with([](MaterialSettings& m) { m.Reflectance.Workflow = 1; })},
      {"channels off, textures kept", with([](MaterialSettings& m) {
         // The slots keep their textures, so this case shows that getSurfaceTextures looks at the
         // enabled flags and not just at whether a slot is filled.
         m.Diffuse.Enabled = m.NormalMap.Enabled = m.BumpMap.Enabled = m.Emissive.Enabled = false;
         m.Mask.Enabled = m.ClearCoat.Enabled = m.Reflectance.Enabled = false;
       })},
      {"no textures", MaterialSettings(5)},
  };
  auto& s = *m_shader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Material material(c.settings);
    for (const auto& entry : switches) {
      // The program keeps its uniforms from one case to the next. Writing 7, a value that
      // setUniforms is not expected to send, keeps an old 0 or 1 from passing as a new one.
      s.setUniform(entry.uniform, GLint{7});
    }
    std::int32_t unit = 0;
    material.setUniforms(s, unit, nullptr);
    const std::uint32_t textures = material.getSurfaceTextures();
    for (const auto& entry : switches) {
      EXPECT_EQ(getInt(s, entry.uniform), (textures & entry.bit) != 0 ? 1 : 0) << entry.uniform;
    }
  }
  // 0x3FF has the lowest ten bits set, one for each row of the table above.
  EXPECT_EQ(Material(fullMaterial()).getSurfaceTextures(), 0x3FFu);
  EXPECT_EQ(Material::surfaceTextureName(0), "no textures");
  EXPECT_EQ(Material::surfaceTextureName(Material::DiffuseTexture | Material::MaskTexture), "diffuse+mask");
  const auto definitions = Material::surfaceTextureDefinitions(Material::NormalTexture);
  // One definition says that the texture set is known, and one more follows for each texture in
  // it, so a single texture gives two. The ASSERT protects the indexing below.
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_EQ(definitions[0].first, "MATERIAL_TEXTURES_KNOWN");
  EXPECT_EQ(definitions[1].first, "MATERIAL_USES_NORMAL_TEXTURE");
}

}  // namespace
}  // namespace pryden
