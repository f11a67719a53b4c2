/*
 * Checks how materials are packed into an integer texture with one row per material, by reading
 * the texture back from GL and comparing it word by word. A rebuild lays out the rows, the default
 * materials first and then the map, and tells each material its row; an upload afterwards brings
 * the rows to the texture. The remaining tests cover scenes with few or no rows, and the
 * scattering flag, which follows the uploaded texture rather than the latest rebuild.
 */
#include "renderer/scene/MaterialLookupTable.h"

#include <bit>

#include <gtest/gtest.h>

#include "gl/Texture.h"
#include "renderer/scene/Material.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

using shared::MaterialSettings;

std::int32_t bits(float value) {
  return std::bit_cast<std::int32_t>(value);
}

class MaterialLookupTableGLTest : public kalvo::test::GlTestContext {
protected:
  static std::vector<std::int32_t> readBack(const quillo::gl::Texture& texture) {
    // Four words per texel. The filler -7 makes any word that GL did not write stand out in the
    // comparison.
    std::vector<std::int32_t> words(static_cast<std::size_t>(texture.getWidth() * texture.getHeight() * 4), -7);
    // An integer texture has to be read with an integer format; GL rejects plain GL_RGBA for it.
    glGetTextureImage(texture.getTextureId(), 0, GL_RGBA_INTEGER, GL_INT,
                      static_cast<GLsizei>(words.size() * sizeof(std::int32_t)), words.data());
    return words;
  }
  static std::shared_ptr<Material> defaultMaterial() {
    MaterialSettings settings(quillo::data::Identifier(0));
    // These two switches are bits 1 and 2 of the flag word, so this material's row starts with 3.
    settings.Diffuse.Enabled = settings.Reflectance.Enabled = true;
    return std::make_shared<Material>(settings);
  }
  // Everything but the light-shape mark stays at its default, so the row's flag word is exactly 8.
  static std::shared_ptr<Material> lightShapeMaterial() {
    auto material = std::make_shared<Material>(quillo::data::Identifier(1));
    material->setLightShape(true);
    return material;
  }
};

TEST_F(MaterialLookupTableGLTest, RowsReadBackWordByWord) {
  MaterialSettings settings(50);
  settings.Reflectance.Enabled = true;
  settings.Reflectance.SSRREnabled = false;
  settings.Reflectance.SSRExposure = 2.5f;
  settings.Reflectance.ReflectanceOverwrite.Enabled = true;
  settings.Reflectance.ReflectanceOverwrite.ReflectanceValue = 0.125f;
  settings.Reflectance.ReflectanceOverwrite.GlossinessValue = 0.75f;
  settings.Environment.Enabled = true;
  auto& ss = settings.SubSurface;
  ss.Enabled = true;
  ss.Color = glm::vec3(0.5f, 0.25f, 2.0f);
  ss.SurfaceScattering.Enabled = true;
  ss.SurfaceScattering.Strength = 3.0f;
  ss.SurfaceScattering.DepthFalloff = 0.5f;
  ss.SurfaceScattering.SampleDistribution = 1.25f;
  ss.SurfaceScattering.SampleCount = 33;
  // Translucency is off but has a strength of 0.9. Its row must hold 0 in word 16, while wrap
  // lighting and shadow bias in words 17 and 18 keep their values.
  ss.Translucency.Enabled = false;
  ss.Translucency.Strength = 0.9f;
  ss.Translucency.WrapLighting = 0.4f;
  ss.Translucency.ShadowBias = 2.0f;
  auto rich = std::make_shared<Material>(settings);
  auto plain = std::make_shared<Material>(MaterialSettings(60));

  MaterialLookupTable table;
  // No texture exists before the first upload.
  EXPECT_EQ(table.getTexture(), nullptr);
  table.rebuild({{50, rich}, {60, plain}}, {defaultMaterial(), lightShapeMaterial()});
  table.upload();
  ASSERT_NE(table.getTexture(), nullptr);
  // Two default rows plus two from the map make four. A row is 20 words, which fill five texels of
  // four channels, hence the width of 5.
  EXPECT_EQ(table.getRowCount(), 4u);
  EXPECT_EQ(table.getTexture()->getWidth(), 5);
  EXPECT_EQ(table.getTexture()->getHeight(), 4);
  GLint format = 0;
  glGetTextureLevelParameteriv(table.getTexture()->getTextureId(), 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGBA32I);

  // Words 13, 14, 17 and 18 carry their settings even when the feature is off. Taking them from an
  // untouched record keeps the expected row in step with the defaults.
  const MaterialSettings off(0);
  const auto& offSs = off.SubSurface;
  // A material with nothing of its own beyond its first word (its flags).
  const auto plainRow = [&offSs](std::int32_t flags) {
    return std::vector<std::int32_t>{flags,
                                     1,
                                     1,
                                     1,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     1,
                                     0,
                                     bits(offSs.SurfaceScattering.DepthFalloff),
                                     bits(offSs.SurfaceScattering.SampleDistribution),
                                     25,
                                     0,
                                     bits(offSs.Translucency.WrapLighting),
                                     bits(offSs.Translucency.ShadowBias),
                                     1};
  };
  // Default material: diffuse and reflectance; light shape: bit 3; then the map in id order.
  const std::vector<std::vector<std::int32_t>> expected = {
      plainRow(3),
      plainRow(8),
      // The overwrite alone opens words 5 to 7, screen-space reflections off or not.
      {2 | 4,      1,           1,          1, 2,          bits(0.125f), bits(0.75f), bits(2.5f),
       bits(0.5f), bits(0.25f), bits(2.0f), 1, bits(3.0f), bits(0.5f),   bits(1.25f), 33,
       0,          bits(0.4f),  bits(2.0f), 1},
      plainRow(0),
  };
  const auto words = readBack(*table.getTexture());
  // Four rows of 20 words. This must hold before the loop below indexes the array.
  ASSERT_EQ(words.size(), 80u);
  for (std::size_t row = 0; row < expected.size(); ++row) {
    for (std::size_t word = 0; word < 20; ++word) {
      // Row 2, word 5 is index 45, where the overwritten reflectance 0.125 is expected.
      EXPECT_EQ(words[row * 20 + word], expected[row][word]) << "row " << row << " word " << word;
    }
  }
  EXPECT_EQ(rich->getLookupTableCoordY(), 2.0f);
  EXPECT_EQ(plain->getLookupTableCoordY(), 3.0f);
}

TEST_F(MaterialLookupTableGLTest, AnEmptySceneHasTheTwoDefaultRows) {
  MaterialLookupTable table;
  auto light = lightShapeMaterial();
  table.rebuild({}, {defaultMaterial(), light});
  table.upload();
  ASSERT_NE(table.getTexture(), nullptr);
  EXPECT_EQ(table.getTexture()->getHeight(), 2);
  // Index 20 is the first word of the second row, the flags of the light-shape material.
  EXPECT_EQ(readBack(*table.getTexture())[20], 8);
  EXPECT_EQ(light->getLookupTableCoordY(), 1.0f);
}

// An upload with no rows leaves the old texture object in place while the row count drops to 0.
// The count and the height of the texture can therefore differ.
TEST_F(MaterialLookupTableGLTest, ARebuildWithoutRowsKeepsTheEarlierTexture) {
  MaterialLookupTable table;
  table.rebuild({}, {defaultMaterial()});
  table.upload();
  const auto* texture = table.getTexture();
  ASSERT_NE(texture, nullptr);
  table.rebuild({}, {});
  table.upload();
  EXPECT_EQ(table.getTexture(), texture);
  EXPECT_EQ(table.getRowCount(), 0u);
}

TEST_F(MaterialLookupTableGLTest, RowCoordinatesAreExactRowNumbers) {
  MaterialLookupTable::MaterialMap materials;
  // Forty materials with ids 100 to 139. Together with the two default rows they give the height
  // of 42 checked at the end.
  for (std::uint64_t id = 100; id < 140; ++id) {
    materials[id] = std::make_shared<Material>(quillo::data::Identifier(id));
  }
  MaterialLookupTable table;
  table.rebuild(materials, {defaultMaterial(), lightShapeMaterial()});
  // Map rows start after the two defaults. The coordinates are compared before upload is called,
  // so rebuild alone must assign them, and whole numbers of this size are exact in a float.
  float expected = 2.0f;
  for (const auto& [id, material] : materials) {
    EXPECT_EQ(material->getLookupTableCoordY(), expected);
    expected += 1.0f;
  }
  table.upload();
  EXPECT_EQ(table.getTexture()->getHeight(), 42);
}

// The scattering pass skips its gather when no row scatters: it needs both a subsurface colour and
// a surface-scattering strength, as the shaders test them, and the flag follows the uploaded texture.
TEST_F(MaterialLookupTableGLTest, ScatteringNeedsAColourAndAStrengthInTheUploadedRows) {
  const auto scattering = [](bool subsurface, const glm::vec3& color, bool surface, float strength) {
    MaterialSettings settings(70);
    settings.SubSurface.Enabled = subsurface;
    settings.SubSurface.Color = color;
    settings.SubSurface.SurfaceScattering.Enabled = surface;
    settings.SubSurface.SurfaceScattering.Strength = strength;
    return std::make_shared<Material>(settings);
  };
  // Each failing row takes away one of the four conditions. The passing row has only a blue
  // component, so a single non-zero channel counts as a colour.
  const struct {
    const char* name;
    std::shared_ptr<Material> material;
    bool scatters;
  } cases[] = {
      {"colour and strength", scattering(true, glm::vec3(0.0f, 0.0f, 0.3f), true, 0.5f), true},
      {"subsurface off", scattering(false, glm::vec3(1.0f), true, 0.5f), false},
      {"black colour", scattering(true, glm::vec3(0.0f), true, 0.5f), false},
      {"surface scattering off", scattering(true, glm::vec3(1.0f), false, 0.5f), false},
      {"zero strength", scattering(true, glm::vec3(1.0f), true, 0.0f), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MaterialLookupTable table;
    EXPECT_FALSE(table.hasSubsurfaceScattering());
    table.rebuild({{70, c.material}}, {defaultMaterial()});
    table.upload();
    ASSERT_NE(table.getTexture(), nullptr);
    EXPECT_EQ(table.hasSubsurfaceScattering(), c.scatters);
    // Row 0 belongs to the default material, so the pointer skips one row to reach the material
    // under test. The check on the single row must agree with the flag of the whole table.
    EXPECT_EQ(MaterialLookupTable::rowScatters(table.getData().data() + MaterialLookupTable::kWordsPerRow),
              c.scatters);
    // Without rows the earlier texture stays, and so does what it holds.
    table.rebuild({}, {});
    table.upload();
    EXPECT_EQ(table.hasSubsurfaceScattering(), c.scatters);
  }
}

}  // namespace
}  // namespace pryden
