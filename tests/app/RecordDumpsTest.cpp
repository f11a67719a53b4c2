/*
 * Pins down the text that lights, materials, texture slots and polygon objects are written as. A
 * test usually fills a record, streams it into a string and compares either the whole text or one
 * telling line together with its line breaks. The light's full text stands in the code, the
 * material's in a golden file. Any change to a label, a blank line or a number's form has to be
 * made in the expected text as well.
 */
#include "app/ui/RecordDumps.h"

#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace pryden {
namespace {

// Uses a fresh stream for each value, so numbers appear in the default format with six significant
// digits.
template <typename T>
std::string dumped(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Reads the file byte for byte; binary mode keeps the line ends as they are. A file that cannot be
// opened gives an empty string, so the caller has to check for that.
std::string goldenFile(const std::string& name) {
  std::ifstream in(std::string(KALVO_APP_GOLDEN_FOLDER) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample behind the full-text and the format test. Fields not set here appear in the dump with
// their initial values, such as "diffuse: 1" and "shadowmap.sizeOverride: -1", so a changed
// default breaks the expected text too.
shared::Light spotLight() {
  shared::Light light(quillo::data::Identifier(42));
  light.name = "Key light";
  // The largest unsigned 64-bit number, which would come out wrong if the dump passed it through a
  // signed or narrower type.
  light.hash = 18446744073709551615ull;
  light.hostPath = "Scene/Lights/Key";
  light.type = shared::Light::typeSpot;
  light.viewMatrix = glm::mat4(1.0f);
  // glm indexes the column first, so these three assignments fill the third row, which the dump
  // prints as the direction [0.25, -0.5, 1].
  light.viewMatrix[0][2] = 0.25f;
  light.viewMatrix[1][2] = -0.5f;
  light.viewMatrix[2][2] = 1.0f;
  // The fourth column supplies the position. 1000000 needs seven digits, one more than the default
  // precision, and so prints as 1e+06.
  light.viewMatrix[3] = glm::vec4(1.5f, -2.0f, 1000000.0f, 1.0f);
  light.source.color = glm::vec3(1.0f, 0.5f, 0.25f);
  light.source.intensity = 100.0f;
  light.source.falloffType = 2;
  // Six significant digits turn 1234.5678 into 1234.57 in the dump.
  light.source.falloff = glm::vec2(10.0f, 1234.5678f);
  light.source.clipNearRange = glm::vec2(0.0f, 1.0f);
  light.source.clipFarEnabled = true;
  light.source.clipFarRange = glm::vec2(500.0f, 600.0f);
  light.spot.outerAngle = 0.785398f;
  light.spot.innerAngle = 0.5f;
  light.area.shape = 2;
  light.area.size = glm::vec3(100.0f, 50.0f, 1.0f);
  // Written as a name and not a number: 5 reads "PCF", and the soft shadow mode 1 below reads
  // "Percentage-Closer-Soft-Shadows".
  light.shadow.type = 5;
  light.shadow.absoluteBias = 0.001f;
  light.shadow.slopeBias = 2.0f;
  light.shadow.softShadowMode = 1;
  light.shadow.sampleRadius = 3.0f;
  light.shadow.automaticShadowRangeEnabled = true;
  light.shadow.customShadowRange = 250.0f;
  light.shadow.shadowMap.useDefaultSize = true;
  light.shadow.shadowMap.sizePx = 2048;
  light.shadow.cascades.count = 3;
  light.shadow.cascades.logSplitWeight = 0.75f;
  light.volumetrics.resolution = glm::ivec3(16, 8, 64);
  light.volumetrics.resolutionScale = 4;
  return light;
}

TEST(RecordDumps, LightDumpMatchesItsGoldenText) {
  // Written by hand from the dump's line list: the layout, labels and number forms are a contract
  // the developer windows and people reading logs rely on.
  const std::string expected =
      "LightSettings [ Key light ]\n"
      "\tId: 42\n"
      "\tHash: 18446744073709551615\n"
      "\thostPath: Scene/Lights/Key\n"
      "\ttype: Spot\n"
      "\tposition: [1.5, -2, 1e+06]\n"
      "\tdirection: [0.25, -0.5, 1]\n"
      "\tenabled: 1\n"
      "\n"
      "\t[Source]\n"
      "\tcolor: (1, 0.5, 0.25)\n"
      "\tintensity: 100\n"
      "\tdiffuse: 1\n"
      "\tspecular: 1\n"
      "\tfalloff type: 2\n"
      "\tfalloff [10, 1234.57]\n"
      "\tclipNearEnabled: 0\n"
      "\tclipNearRange [0, 1]\n"
      "\tclipFarEnabled: 1\n"
      "\tclipFarRange [500, 600]\n"
      "\n"
      "\t[Spotlight]\n"
      "\touterConeAngle: 0.785398\n"
      "\tinnerConeAngle: 0.5\n"
      "\n"
      "\t[DirectionalLight]\n"
      "\n"
      "\t[AreaLight]\n"
      "\tshape: 2\n"
      "\tsize: [100, 50, 1]\n"
      "\n"
      "Shadow settings: \n"
      "\ttype: PCF\n"
      "\tabsDepthBias: 0.001\n"
      "\tslopeDepthBias: 2\n"
      "\tsoftShadowMode: Percentage-Closer-Soft-Shadows\n"
      "\tsampleRadius: 3\n"
      "\tautomaticShadowRangeEnabled: 1\n"
      "\tcustomShadowRange: 250\n"
      "\n"
      "\tshadowmap.useDefaultSize: 1\n"
      "\tshadowmap.size: 2048\n"
      "\tshadowmap.sizeOverride: -1\n"
      "\tshadowmap.sizeReference: -1\n"
      "\n"
      "\tcascades.count: 3\n"
      "\tcascades.logarithmicSplitWeight: 0.75\n"
      "\n"
      "\t[Volumetrics]\n"
      "\tcastVolumetricLight: 1\n"
      "\tcastObjectShadows: 0\n"
      "\tapplyShadowColor: 1\n"
      "\textinctionEnabled: 0\n"
      "\textinctionShadowRange: 3000\n"
      "Volumetric frustum settings: \n"
      "\tresolutionX: 16\n"
      "\tresolutionY: 8\n"
      "\tresolutionZ: 64\n"
      "\tresolutionScale: 4\n"
      "\n";
  EXPECT_EQ(dumped(spotLight()), expected);
}

TEST(RecordDumps, DumpIgnoresTheFormatAnEarlierWriterLeftInTheStream) {
  std::ostringstream out;
  // Each of these would spoil the dump if it leaked in: fixed with two digits makes 1.5 into 1.50,
  // hex makes the ID 42 into 2a, and boolalpha prints a bool as a word.
  out << std::fixed << std::setprecision(2) << std::hex << std::boolalpha;
  out << spotLight();
  EXPECT_EQ(out.str(), dumped(spotLight()));
  EXPECT_TRUE(out.flags() & std::ios_base::fixed) << "the caller's format is put back";
}

TEST(RecordDumps, UnknownLightTypeReadsQuestionMarks) {
  shared::Light light(quillo::data::Identifier(1));
  light.type = 7;
  // The line breaks on both sides make this match a complete line. The shadow section has a
  // "type:" line as well, and without them a longer text could also pass.
  EXPECT_NE(dumped(light).find("\n\ttype: ???\n"), std::string::npos);
}

TEST(RecordDumps, InvalidLightIdIsMarked) {
  shared::Light light(quillo::data::invalidIdentifier);
  // The invalid identifier still prints its number, the largest 64-bit value, followed by the
  // marker. The space before the line break belongs to the text.
  EXPECT_NE(dumped(light).find("\tId: 18446744073709551615 [InvalidId] \n"), std::string::npos);
}

// Runs one number through three independent lookups. Values outside a table get its fallback
// instead of failing: -1 and 11 lie beyond both ends of the shadow types and read "None", while
// the technique has a name of its own only for 1 and the texel mode only for 1 and 2.
TEST(RecordDumps, NameTables) {
  struct Case {
    std::int32_t value;
    const char* shadowType;
    const char* technique;
    const char* texelMode;
  };
  const Case cases[] = {
      {-1, "None", "Multi-View-Rendering", "Disabled"},
      {0, "None", "Multi-View-Rendering", "Disabled"},
      {1, "Hard", "Percentage-Closer-Soft-Shadows", "Light Grid"},
      {2, "Filtered", "Multi-View-Rendering", "Dark Grid"},
      {3, "Contact Hardening", "Multi-View-Rendering", "Disabled"},
      {4, "Accurate", "Multi-View-Rendering", "Disabled"},
      {5, "PCF", "Multi-View-Rendering", "Disabled"},
      {6, "Poisson", "Multi-View-Rendering", "Disabled"},
      {7, "Rotated Poisson", "Multi-View-Rendering", "Disabled"},
      {8, "Stratified Poisson", "Multi-View-Rendering", "Disabled"},
      {9, "Variance Shadowmaps", "Multi-View-Rendering", "Disabled"},
      {10, "Exponential Shadowmaps", "Multi-View-Rendering", "Disabled"},
      {11, "None", "Multi-View-Rendering", "Disabled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(shadowTypeToString(c.value), c.shadowType);
    EXPECT_EQ(shadowTechniqueToString(c.value), c.technique);
    EXPECT_EQ(debugTexelModeToString(c.value), c.texelMode);
  }
}

// A slot without an image reference is cut short after "Empty" and, unlike a filled one, ends
// without a line break.
TEST(RecordDumps, TextureSlotWithoutImageIsEmpty) {
  std::ostringstream out;
  dumpTextureSlot(out, shared::TextureSetting{});
  EXPECT_EQ(out.str(), "[TextureSetting]\n\tEmpty");
}

TEST(RecordDumps, TextureSlotWithImage) {
  shared::TextureSetting slot;
  slot.Href = "textures/wood.png";
  slot.ModificationHash = 77;
  slot.Brightness = 0.1f;
  slot.Contrast = -0.2f;
  slot.Gamma = 2.2f;
  slot.Invert = true;
  // The dump writes "Undefined" for this value instead of the number.
  slot.Sampler = 9;
  std::ostringstream out;
  dumpTextureSlot(out, slot);
  EXPECT_EQ(out.str(),
            "[TextureSetting]\n\tHref: textures/wood.png\n\tHash: 77\n\n\tBrightness: 0.1\n\tContrast: -0.2\n"
            "\tGamma: 2.2\n\tInvert: 1\n\tSampler: Undefined\n");
}

// Sets only some of the fields, with textures in three different sections, and leaves the rest at
// their initial values.
TEST(RecordDumps, MaterialDumpMatchesItsGoldenFile) {
  shared::MaterialSettings material(quillo::data::Identifier(7));
  material.Name = "Brushed steel";
  material.setHash(123456789);
  material.MatIdColor = glm::vec3(0.1f, 0.2f, 0.3f);
  material.Diffuse.Enabled = true;
  material.Diffuse.Texture.Href = "steel_albedo.png";
  material.Diffuse.Texture.ModificationHash = 5;
  material.Reflectance.Enabled = true;
  material.Reflectance.Workflow = 0;
  material.Reflectance.GlossinessTexture.Href = "steel_gloss.png";
  material.ClearCoat.NormalTexture.Href = "coat_normal.png";
  material.Transparency.Transmission = glm::vec3(0.5f, 0.25f, 0.125f);
  material.Emissive.Color = glm::vec3(1.0f, 0.0f, 0.0f);
  material.SubSurface.Enabled = true;
  const std::string golden = goldenFile("material-dump.txt");
  // Reports a missing or empty golden file as such, before the comparison could fail with a
  // misleading difference.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(dumped(material), golden);
}

TEST(RecordDumps, UnknownWorkflowIsNamed) {
  shared::MaterialSettings material(quillo::data::Identifier(1));
  // A workflow number without a name still gets its line in the dump, with a fixed phrase in place
  // of the name.
  material.Reflectance.Workflow = 9;
  EXPECT_NE(dumped(material).find("\tPBR Workflow: No workflow defined\n"), std::string::npos);
}

TEST(RecordDumps, PolygonObject) {
  PolygonObjectSummary object;
  object.id = quillo::data::Identifier(3);
  object.isEnabled = false;
  // The counts below are per instance and printed as given: 24 vertices stay 24 and are not
  // multiplied by the 12 instances.
  object.instanceCount = 12;
  object.vertexCount = 24;
  object.indexCount = 36;
  object.triangleCount = 12;
  object.materialId = quillo::data::Identifier(9);
  EXPECT_EQ(dumped(object),
            "PolygonObject [ 3 ]\n\tEnabled: 0\n\tInstances: 12\n\nPer Instance: \n\tVertices: 24\n\tIndices: 36\n"
            "\tTriangles: 12\n\n\tMaterial: 9\n");
  // The same object without a valid material: a sentence replaces the "Material:" line, and the
  // blank line before it stays.
  object.materialId = quillo::data::invalidIdentifier;
  EXPECT_NE(dumped(object).find("\n\n\tNo material assigned!\n"), std::string::npos);
}

}  // namespace
}  // namespace pryden
