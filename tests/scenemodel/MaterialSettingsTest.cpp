/*
 * These tests check how a material is read from JSON, written back and hashed. A material consists
 * of channels with their own enabled flags, and the same gates apply on all three paths: the
 * writer leaves a disabled channel out, the reader keeps its defaults and the hash skips its
 * fields. Materials come from short JSON texts or from fullMaterial, and the results are compared
 * by field, by JSON text or by computeHash. The stored hash is a value of its own, set through
 * setHash or updateHash or read from the JSON.
 */
#include "scenemodel/MaterialSettings.h"
#include "scenemodel/MaterialSettingsJson.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "detail/HashGates.h"
#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using test::expectJsonError;
using test::parseJson;

// Every channel on, every field away from its default.
MaterialSettings fullMaterial() {
  // The channels have to be on, because the writer and the hash pass over those that are off and
  // their fields would go through a round trip untested.
  MaterialSettings m(42);
  // The two escapes form one UTF-8 character, so the name also tests text outside ASCII. The
  // second escape ends where it should because h is not a hex digit.
  m.Name = "Brushed st\xc3\xa4hl";
  m.MatIdColor = {0.1f, 0.2f, 0.3f};
  // The braced lists here and below are filled by position, so their values must keep the order of
  // the struct's fields. The empty braces stand for the texture, whose Href is set afterwards.
  m.Diffuse = {true, {0.5f, 0.4f, 0.3f}, {}, 2, 0.7f};
  m.Diffuse.Texture.Href = "diffuse.png";
  m.Diffuse.Texture.ModificationHash = 11;
  m.Reflectance.Enabled = true;
  // Workflow 0 is the value to use here, since 1 is the default.
  m.Reflectance.Workflow = 0;
  m.Reflectance.Color = {0.9f, 0.8f, 0.7f};
  m.Reflectance.Texture.Href = "spec.png";
  m.Reflectance.SpecularBrightness = 0.2f;
  m.Reflectance.SpecularBlendMode = 3;
  m.Reflectance.SpecularBlendStrength = 0.25f;
  m.Reflectance.Metalness = 0.9f;
  m.Reflectance.MetalTexture.Href = "metal.png";
  m.Reflectance.MetalnessBlendMode = 1;
  m.Reflectance.MetalnessBlendStrength = 0.5f;
  m.Reflectance.MetalTextureChannel = 2;
  m.Reflectance.Reflectance = 0.6f;
  m.Reflectance.Glossiness = 0.3f;
  m.Reflectance.GlossinessTexture.Href = "gloss.png";
  m.Reflectance.GlossinessChannelSelection = 1;
  m.Reflectance.GlossinessBlendMode = 2;
  m.Reflectance.GlossinessBlendStrength = 0.4f;
  // SSRR and the overwrite are both on. The round trip test later switches off only SSRR to show
  // that the overwrite does not depend on it.
  m.Reflectance.SSRREnabled = true;
  m.Reflectance.SSRExposure = 1.5f;
  m.Reflectance.ReflectanceOverwrite = {true, 0.2f, 0.8f};
  m.NormalMap = {true, 0.5f, {}, true, true};
  m.NormalMap.Texture.Href = "normal.png";
  m.BumpMap = {true, 0.3f, {}, 2};
  m.BumpMap.Texture.Href = "bump.png";
  // UseGlobal is the false in this list. With the global environment the hash would ignore
  // Rotation.
  m.Environment = {true, false, 1.25f, 0.75f};
  m.Displacement = {true, {}, 1, 0.5f, 7.0f, 12, 0.01f};
  m.Displacement.Texture.Href = "height.png";
  m.Transparency.Enabled = true;
  m.Transparency.Amount = 0.5f;
  m.Transparency.OpacityTexture.Href = "opacity.png";
  m.Transparency.OpacityBlendMode = 1;
  m.Transparency.OpacityChannelSelection = 3;
  m.Transparency.OpacityBlendStrength = 0.5f;
  m.Transparency.Transmission = {0.1f, 0.2f, 0.3f};
  m.Transparency.TransmissionTexture.Href = "transmission.png";
  m.Transparency.TransmissionBlendMode = 2;
  m.Transparency.TransmissionBlendStrength = 0.3f;
  m.Transparency.Blurriness = 0.2f;
  m.Transparency.BlurrinessTexture.Href = "blur.png";
  m.Transparency.BlurrinessChannelSelection = 1;
  m.Transparency.RoughnessBlendMode = 4;
  m.Transparency.RoughnessBlendStrength = 0.6f;
  // Shadows are on by default, so false is the value that shows whether the field survives.
  m.Transparency.CastShadow = false;
  m.Transparency.IndexOfRefraction = 1.33f;
  // The attenuation type is set to 1 here. Left at its default, it would keep the attenuation
  // start and distance out of the hash.
  m.Emissive = {true, {1.0f, 0.5f, 0.0f}, 2.0f, 3.0f, {}, 1, 0.5f, 1, 10.0f, 500.0f};
  m.Emissive.Texture.Href = "glow.png";
  m.Mask = {true, 0.5f, 2, {}};
  m.Mask.Texture.Href = "mask.png";
  m.ClearCoat.Enabled = true;
  m.ClearCoat.Strength = 0.5f;
  m.ClearCoat.Glossiness = 0.8f;
  m.ClearCoat.GlossinessTexture.Href = "coat.png";
  m.ClearCoat.GlossinessChannelSelection = 1;
  m.ClearCoat.GlossinessTextureBlendMode = 2;
  m.ClearCoat.GlossinessTextureBlendStrength = 0.5f;
  m.ClearCoat.NormalBlend = 0.25f;
  m.ClearCoat.NormalStrength = 0.75f;
  m.ClearCoat.NormalTexture.Href = "coatnormal.png";
  m.ClearCoat.NormalFlipRed = true;
  m.ClearCoat.NormalFlipGreen = true;
  m.SubSurface.Enabled = true;
  m.SubSurface.Color = {0.9f, 0.3f, 0.2f};
  // The 40 samples here and the translucency strength of 0.2 below matter to the round trip test,
  // which switches off only this group and expects 25 samples and still 0.2.
  m.SubSurface.SurfaceScattering = {true, 2.0f, 0.5f, 2.5f, 40};
  m.SubSurface.Translucency = {true, 0.2f, 0.4f, 0.5f};
  // This must stay the last step. A field set after it would leave the stored hash out of step
  // with computeHash.
  m.setHash(m.computeHash());
  return m;
}

// Comparing this text compares all members the writer puts out without naming them. Values in
// disabled channels are not written, so a difference there does not show.
std::string textOf(const MaterialSettings& m) {
  return writeMaterialSettings(m).serialize();
}

TEST(MaterialSettingsTest, ConstructorDefaults) {
  const MaterialSettings m(7);
  EXPECT_EQ(m.id, quillo::data::Identifier{7});
  // The constructor leaves 0 here and does not hash the defaults, so the stored value says nothing
  // about the fields until updateHash or setHash is called.
  EXPECT_EQ(m.getHash(), 0u);
  EXPECT_TRUE(m.Name.empty());
  EXPECT_EQ(m.MatIdColor, glm::vec3(0.0f));
  // Defaults depend on the slot, so they cannot be copied from one channel to another. Sampler is
  // 3 for the diffuse, reflectance, normal, transmission and emissive textures and 1 for the other
  // slots listed; the clear coat's normal texture has 1 although NormalMap has 3. The channel
  // selections listed are all 5. Strengths vary too: Diffuse has 0, NormalMap 1 and Translucency
  // 0.1.
  const test::FieldCase values[] = {
      test::field("Diffuse.Color.x", m.Diffuse.Color.x, 0.8f),
      test::field("Diffuse.Texture.Sampler", m.Diffuse.Texture.Sampler, 3),
      test::field("Diffuse.Strength", m.Diffuse.Strength, 0.0f),
      test::field("Reflectance.Workflow", m.Reflectance.Workflow, 1),
      test::field("Reflectance.Color.y", m.Reflectance.Color.y, 1.0f),
      test::field("Reflectance.Texture.Sampler", m.Reflectance.Texture.Sampler, 3),
      test::field("Reflectance.SpecularBrightness", m.Reflectance.SpecularBrightness, 0.04f),
      test::field("Reflectance.Metalness", m.Reflectance.Metalness, 0.04f),
      test::field("Reflectance.MetalTexture.Sampler", m.Reflectance.MetalTexture.Sampler, 1),
      test::field("Reflectance.MetalTextureChannel", m.Reflectance.MetalTextureChannel, 5),
      test::field("Reflectance.Reflectance", m.Reflectance.Reflectance, 0.5f),
      test::field("Reflectance.Glossiness", m.Reflectance.Glossiness, 0.7f),
      test::field("Reflectance.GlossinessTexture.Sampler", m.Reflectance.GlossinessTexture.Sampler, 1),
      test::field("Reflectance.GlossinessChannelSelection", m.Reflectance.GlossinessChannelSelection, 5),
      test::field("Reflectance.SSRExposure", m.Reflectance.SSRExposure, 1.0f),
      test::field("ReflectanceOverwrite.ReflectanceValue", m.Reflectance.ReflectanceOverwrite.ReflectanceValue, 0.05f),
      test::field("ReflectanceOverwrite.GlossinessValue", m.Reflectance.ReflectanceOverwrite.GlossinessValue, 0.3f),
      test::field("NormalMap.Strength", m.NormalMap.Strength, 1.0f),
      test::field("NormalMap.Texture.Sampler", m.NormalMap.Texture.Sampler, 3),
      test::field("BumpMap.Strength", m.BumpMap.Strength, 1.0f),
      test::field("BumpMap.StrengthChannelSelection", m.BumpMap.StrengthChannelSelection, 5),
      test::field("Environment.UseGlobal", m.Environment.UseGlobal, 1),
      test::field("Environment.Exposure", m.Environment.Exposure, 1.0f),
      test::field("Displacement.Texture.Sampler", m.Displacement.Texture.Sampler, 1),
      test::field("Displacement.Height", m.Displacement.Height, 5.0f),
      test::field("Displacement.Smoothing", m.Displacement.Smoothing, 0.005f),
      test::field("Transparency.Amount", m.Transparency.Amount, 1.0f),
      test::field("Transparency.OpacityTexture.Sampler", m.Transparency.OpacityTexture.Sampler, 1),
      test::field("Transparency.OpacityChannelSelection", m.Transparency.OpacityChannelSelection, 5),
      test::field("Transparency.OpacityBlendStrength", m.Transparency.OpacityBlendStrength, 1.0f),
      test::field("Transparency.TransmissionTexture.Sampler", m.Transparency.TransmissionTexture.Sampler, 3),
      test::field("Transparency.TransmissionBlendStrength", m.Transparency.TransmissionBlendStrength, 1.0f),
      test::field("Transparency.BlurrinessTexture.Sampler", m.Transparency.BlurrinessTexture.Sampler, 1),
      test::field("Transparency.BlurrinessChannelSelection", m.Transparency.BlurrinessChannelSelection, 5),
      test::field("Transparency.RoughnessBlendStrength", m.Transparency.RoughnessBlendStrength, 1.0f),
      test::field("Transparency.CastShadow", m.Transparency.CastShadow, 1),
      test::field("Transparency.IndexOfRefraction", m.Transparency.IndexOfRefraction, 1.0f),
      test::field("Emissive.Brightness", m.Emissive.Brightness, 1.0f),
      test::field("Emissive.Strength", m.Emissive.Strength, 1.0f),
      test::field("Emissive.Texture.Sampler", m.Emissive.Texture.Sampler, 3),
      test::field("Emissive.AttenuationDistance", m.Emissive.AttenuationDistance, 1000.0f),
      test::field("Mask.Threshold", m.Mask.Threshold, 1.0f),
      test::field("Mask.ChannelSelection", m.Mask.ChannelSelection, 5),
      test::field("Mask.Texture.Sampler", m.Mask.Texture.Sampler, 1),
      test::field("ClearCoat.Strength", m.ClearCoat.Strength, 1.0f),
      test::field("ClearCoat.Glossiness", m.ClearCoat.Glossiness, 0.95f),
      test::field("ClearCoat.GlossinessTexture.Sampler", m.ClearCoat.GlossinessTexture.Sampler, 1),
      test::field("ClearCoat.NormalStrength", m.ClearCoat.NormalStrength, 1.0f),
      test::field("ClearCoat.NormalTexture.Sampler", m.ClearCoat.NormalTexture.Sampler, 1),
      test::field("SubSurface.Color.x", m.SubSurface.Color.x, 1.0f),
      test::field("SubSurface.Color.z", m.SubSurface.Color.z, 1.0f),
      test::field("SurfaceScattering.Strength", m.SubSurface.SurfaceScattering.Strength, 1.0f),
      test::field("SurfaceScattering.DepthFalloff", m.SubSurface.SurfaceScattering.DepthFalloff, 1.0f),
      test::field("SurfaceScattering.SampleDistribution", m.SubSurface.SurfaceScattering.SampleDistribution, 1.5f),
      test::field("SurfaceScattering.SampleCount", m.SubSurface.SurfaceScattering.SampleCount, 25),
      test::field("Translucency.Strength", m.SubSurface.Translucency.Strength, 0.1f),
      test::field("Translucency.WrapLighting", m.SubSurface.Translucency.WrapLighting, 0.3f),
      test::field("Translucency.ShadowBias", m.SubSurface.Translucency.ShadowBias, 1.0f),
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.name);
    // The comparison has no tolerance, so a default must be exactly the float given in the table.
    EXPECT_EQ(v.actual, v.expected);
  }
  // Besides the channels, this covers the groups inside Reflectance and SubSurface that have flags
  // of their own. With all of them off, a new material writes no channel objects.
  for (bool enabled :
       {m.Diffuse.Enabled, m.Reflectance.Enabled, m.NormalMap.Enabled, m.BumpMap.Enabled, m.Environment.Enabled,
        m.Displacement.Enabled, m.Transparency.Enabled, m.Emissive.Enabled, m.Mask.Enabled, m.ClearCoat.Enabled,
        m.SubSurface.Enabled, m.SubSurface.SurfaceScattering.Enabled, m.SubSurface.Translucency.Enabled,
        m.Reflectance.SSRREnabled, m.Reflectance.ReflectanceOverwrite.Enabled}) {
    EXPECT_FALSE(enabled);
  }
}

// The envelope needs a Material member that is an object with at least one member. An empty one
// gives no record, unlike an assignment, where an empty object is enough. A Name alone makes a
// record, and its missing Id is then 0. The largest id must arrive whole, which it would not do if
// it were read as a double.
TEST(MaterialSettingsTest, EnvelopeDecidesWhetherThereIsARecord) {
  const struct {
    const char* json;
    bool hasRecord;
    std::uint64_t id;
  } cases[] = {
      {R"({"Material": {}})", false, 0},
      {R"({"Material": 5})", false, 0},
      {R"({"Material": []})", false, 0},
      {R"({"Camera": {"Id": 5}})", false, 0},
      {R"({"Material": {"Id": 5}})", true, 5},
      {R"({"Material": {"Name": "x"}})", true, 0},
      {R"({"Material": {"Id": 18446744073709551615}})", true, ~std::uint64_t{0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto m = parseMaterialSettings(parseJson(c.json));
    ASSERT_EQ(m != nullptr, c.hasRecord);
    // Cases without a record have a null pointer here and no id to compare.
    if (m) {
      EXPECT_EQ(m->id.value, c.id);
    }
  }
  // Empty text means no record and is not an error, whereas text that breaks off halfway throws,
  // as the last check shows.
  EXPECT_EQ(parseMaterialSettings(std::string_view{}), nullptr);
  const auto fromText = parseMaterialSettings(std::string_view(R"({"Material": {"Id": 9, "Hash": 1.5}})"));
  ASSERT_NE(fromText, nullptr);
  EXPECT_EQ(fromText->id.value, 9u);
  // A fractional hash is cut to 1. The value is taken from the JSON as it stands and not computed
  // from the fields.
  EXPECT_EQ(fromText->getHash(), 1u);
  EXPECT_THROW(parseMaterialSettings(std::string_view("{\"Material\": ")), web::json::json_exception);
}

TEST(MaterialSettingsTest, PartialObjectsUpdateOnlySwitchedOnChannels) {
  const struct {
    const char* name;
    // Only the inside of Material is given; the loop puts the envelope around it.
    const char* json;
    std::function<void(const MaterialSettings&)> check;
  } cases[] = {
      {"channel without its flag keeps its defaults", R"({"Diffuse": {"Color": {"X": 1, "Y": 0, "Z": 0}}})",
       [](const MaterialSettings& m) { EXPECT_EQ(m.Diffuse.Color, glm::vec3(0.8f)); }},
      {"flag off explicitly", R"({"DiffuseAvailable": false, "Diffuse": {"Mode": 4}})",
       [](const MaterialSettings& m) { EXPECT_EQ(m.Diffuse.Mode, 0); }},
      {"channel with its flag is read",
       R"({"DiffuseAvailable": true, "Diffuse": {"Color": {"X": 1, "Y": 0, "Z": 0}, "Texture": {"Href": "d.png"}}})",
       [](const MaterialSettings& m) {
         // With the flag on, the members present are read and the missing ones keep the channel's
         // defaults. This also holds inside the texture, where giving an Href leaves Sampler at 3.
         EXPECT_EQ(m.Diffuse.Color, glm::vec3(1.0f, 0.0f, 0.0f));
         EXPECT_EQ(m.Diffuse.Texture.Href, "d.png");
         EXPECT_EQ(m.Diffuse.Texture.Sampler, 3);
         EXPECT_EQ(m.Diffuse.Strength, 0.0f);
       }},
      {"flag without object enables defaults", R"({"EmissiveAvailable": true})",
       [](const MaterialSettings& m) {
         // The flag alone switches the channel on. Its object may be missing, and the fields then
         // stay at their defaults.
         EXPECT_TRUE(m.Emissive.Enabled);
         EXPECT_EQ(m.Emissive.Brightness, 1.0f);
       }},
      {"overwrite is read with SSRR off",
       R"({"ReflectanceAvailable": true, "Reflectance": {"SSRREnabled": false,
           "ReflectanceOverwrite": {"Enabled": true, "GlossinessValue": 0.9}}})",
       [](const MaterialSettings& m) {
         // SSRREnabled is false in this text, but the overwrite group has its own Enabled member
         // and is read all the same. The value it leaves out stays at 0.05.
         EXPECT_TRUE(m.Reflectance.ReflectanceOverwrite.Enabled);
         EXPECT_FLOAT_EQ(m.Reflectance.ReflectanceOverwrite.GlossinessValue, 0.9f);
         EXPECT_FLOAT_EQ(m.Reflectance.ReflectanceOverwrite.ReflectanceValue, 0.05f);
       }},
      {"unknown workflow kept", R"({"ReflectanceAvailable": true, "Reflectance": {"Workflow": 7}})",
       [](const MaterialSettings& m) { EXPECT_EQ(m.Reflectance.Workflow, 7); }},
      {"sample count truncates",
       R"({"SubSurfaceAvailable": true, "SubSurface": {"SurfaceScatteringAvailable": true,
           "SurfaceScattering": {"SampleCount": 30.9}}})",
       [](const MaterialSettings& m) { EXPECT_EQ(m.SubSurface.SurfaceScattering.SampleCount, 30u); }},
      {"subsurface groups need their own flags",
       R"({"SubSurfaceAvailable": true, "SubSurface": {"Color": {"X": 0.5, "Y": 0.5, "Z": 0.5},
           "SurfaceScattering": {"Strength": 3}, "TranslucencyAvailable": true, "Translucency": {"Strength": 0.7}}})",
       [](const MaterialSettings& m) {
         // The gates work on two levels. SubSurface is on, so its colour is read; the scattering
         // group has no flag, so its Strength of 3 is ignored and stays 1; translucency has one
         // and takes 0.7.
         EXPECT_EQ(m.SubSurface.Color, glm::vec3(0.5f));
         EXPECT_EQ(m.SubSurface.SurfaceScattering.Strength, 1.0f);
         EXPECT_FLOAT_EQ(m.SubSurface.Translucency.Strength, 0.7f);
       }},
      {"unknown members ignored", R"({"Name": "n", "Shininess": "high"})",
       [](const MaterialSettings& m) { EXPECT_EQ(m.Name, "n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each text is parsed into a new material, so a field it does not set must show the
    // constructor's default.
    const auto m = parseMaterialSettings(parseJson(std::string(R"({"Material": )") + c.json + "}"));
    ASSERT_NE(m, nullptr);
    c.check(*m);
  }
}

// Here an Available flag must be a boolean and a 1 throws, while the switches of an assignment
// ignore a wrong type. The nested cases set the flags of their channels to true, because otherwise
// the reader would not go into the object that holds the bad member. A colour needs all its
// components, so one with only X fails.
TEST(MaterialSettingsTest, WrongTypesThrow) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"Name": 5})", "not a string"},
      {R"({"Id": "5"})", "not a number"},
      {R"({"MatIdColor": [1, 2, 3]})", "not an object"},
      {R"({"MatIdColor": {"X": 1}})", "not a number"},
      {R"({"DiffuseAvailable": 1})", "not a boolean"},
      {R"({"DiffuseAvailable": true, "Diffuse": {"Color": {"X": 1}}})", "not a number"},
      {R"({"DiffuseAvailable": true, "Diffuse": {"Texture": {"Href": 3}}})", "not a string"},
      {R"({"MaskAvailable": true, "Mask": {"Threshold": "high"}})", "not a number"},
      {R"({"SubSurfaceAvailable": true, "SubSurface": {"TranslucencyAvailable": "yes"}})", "not a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The parse sits in a lambda so that the helper can run it and look at the exception. The cast
    // drops the result, which is not needed.
    expectJsonError([&] { (void)parseMaterialSettings(parseJson(std::string(R"({"Material": )") + c.json + "}")); },
                    c.message);
  }
}

TEST(MaterialSettingsTest, WriterLeavesOutSwitchedOffChannels) {
  // A material with all channels off still writes the 11 flags, next to Hash, Id, MatIdColor and
  // Name. The list is compared in order, so a new member has to be added at its alphabetical
  // place.
  const auto written = writeMaterialSettings(MaterialSettings(3)).at("Material");
  EXPECT_EQ(test::memberNames(written),
            (std::vector<std::string>{"BumpMapAvailable", "ClearCoatAvailable", "DiffuseAvailable",
                                      "DisplacementAvailable", "EmissiveAvailable", "EnvironmentAvailable", "Hash",
                                      "Id", "MaskAvailable", "MatIdColor", "Name", "NormalMapAvailable",
                                      "ReflectanceAvailable", "SubSurfaceAvailable", "TransparencyAvailable"}));

  // Only the two outer channels are switched on. SubSurface must then write its colour and the
  // flags of its two groups, but not the groups themselves.
  MaterialSettings m(3);
  m.SubSurface.Enabled = true;
  m.Reflectance.Enabled = true;
  const auto partial = writeMaterialSettings(m).at("Material");
  EXPECT_EQ(test::memberNames(partial.at("SubSurface")),
            (std::vector<std::string>{"Color", "SurfaceScatteringAvailable", "TranslucencyAvailable"}));
  // The overwrite group travels whatever SSRREnabled holds, as the reader and the hash take it.
  EXPECT_TRUE(partial.at("Reflectance").has_field("ReflectanceOverwrite"));
  EXPECT_FALSE(partial.has_field("Diffuse"));
}

TEST(MaterialSettingsTest, RoundTripKeepsEnabledChannelsAndResetsDisabledOnes) {
  const MaterialSettings full = fullMaterial();
  const auto back = parseMaterialSettings(writeMaterialSettings(full));
  ASSERT_NE(back, nullptr);
  // Equal text covers all written members at once; the checks after it look at values that are not
  // plain fields.
  EXPECT_EQ(textOf(*back), textOf(full));
  EXPECT_EQ(back->getHash(), full.getHash());
  // This hash is worked out anew from the parsed fields, while the one above was only carried
  // along in the JSON. A hashed field lost on the way would show here.
  EXPECT_EQ(back->computeHash(), full.computeHash());
  EXPECT_EQ(back->id, full.id);

  MaterialSettings overwriteWithoutSsrr = full;
  // This is the only difference from full, so a missing overwrite could only come from tying it to
  // SSRR in the writer or the reader.
  overwriteWithoutSsrr.Reflectance.SSRREnabled = false;
  const auto kept = parseMaterialSettings(writeMaterialSettings(overwriteWithoutSsrr));
  ASSERT_NE(kept, nullptr);
  EXPECT_TRUE(kept->Reflectance.ReflectanceOverwrite.Enabled);
  // The copy still holds the stored hash of full, so the two computed hashes are compared instead.
  EXPECT_EQ(kept->computeHash(), overwriteWithoutSsrr.computeHash());

  MaterialSettings disabled = full;
  // One switch is on a channel and the next on a group inside an enabled channel, so both levels
  // are tested in one pass.
  disabled.Diffuse.Enabled = false;
  disabled.SubSurface.SurfaceScattering.Enabled = false;
  const auto reset = parseMaterialSettings(writeMaterialSettings(disabled));
  ASSERT_NE(reset, nullptr);
  // The colour was (0.5, 0.4, 0.3) before writing. It was left out with its channel, so the reader
  // gives back the default 0.8.
  EXPECT_EQ(reset->Diffuse.Color, glm::vec3(0.8f));
  EXPECT_TRUE(reset->Diffuse.Texture.Href.empty());
  EXPECT_EQ(reset->SubSurface.SurfaceScattering.SampleCount, 25u);
  // The neighbouring group is still on and keeps its 0.2 instead of the default 0.1, so a reset
  // stays within its own group.
  EXPECT_EQ(reset->SubSurface.Translucency.Strength, 0.2f);
  // The two materials differ in their diffuse colour, yet the hashes agree because fields of a
  // disabled channel are not hashed. Without that rule a round trip alone would make a material
  // look changed.
  EXPECT_EQ(reset->computeHash(), disabled.computeHash());
}

TEST(MaterialSettingsTest, HashFollowsTheGates) {
  // The first function of a case prepares the material and the second makes the change; the last
  // value tells whether the hash must stay the same. A flag itself counts in the hash as soon as
  // its channel is reached, so switching a channel on changes it even if the fields keep their
  // defaults.
  const test::HashGateCase<MaterialSettings> cases[] = {
      {"id and stored hash", [](MaterialSettings&) {},
       [](MaterialSettings& m) {
         // Neither value describes how the material looks. If the stored hash counted, updateHash
         // would give a new result on each call.
         m.id = 99;
         m.setHash(5);
       },
       true},
      {"field of a disabled channel", [](MaterialSettings&) {},
       [](MaterialSettings& m) {
         // Diffuse is off in a new material, so its colour must not count. A case further down
         // makes the same change with the channel on and expects another hash.
         m.Diffuse.Color = {1, 0, 0};
       },
       true},
      {"texture of a disabled channel", [](MaterialSettings&) {},
       [](MaterialSettings& m) { m.Mask.Texture.Href = "m.png"; }, true},
      {"switching a channel on with defaults", [](MaterialSettings&) {},
       [](MaterialSettings& m) { m.Diffuse.Enabled = true; }, false},
      {"field of an enabled channel", [](MaterialSettings& m) { m.Diffuse.Enabled = true; },
       [](MaterialSettings& m) {
         m.Diffuse.Color = {1, 0, 0};
       },
       false},
      {"adjustments of an empty slot", [](MaterialSettings& m) { m.Diffuse.Enabled = true; },
       [](MaterialSettings& m) { m.Diffuse.Texture.Gamma = 2.0f; }, true},
      {"modification hash of a set slot",
       [](MaterialSettings& m) {
         // The texture slot is a gate too. It needs an Href before its other values count: with
         // the slot empty, the case above changes Gamma without effect.
         m.Diffuse.Enabled = true;
         m.Diffuse.Texture.Href = "d.png";
       },
       [](MaterialSettings& m) { m.Diffuse.Texture.ModificationHash = 2; }, false},
      {"rotation with the global environment", [](MaterialSettings& m) { m.Environment.Enabled = true; },
       [](MaterialSettings& m) { m.Environment.Rotation = 1.0f; }, true},
      {"rotation with an own environment",
       [](MaterialSettings& m) {
         // Enabled alone is not enough for Rotation. UseGlobal defaults to true and shuts it out,
         // as the case above shows.
         m.Environment.Enabled = true;
         m.Environment.UseGlobal = false;
       },
       [](MaterialSettings& m) { m.Environment.Rotation = 1.0f; }, false},
      {"attenuation values without attenuation", [](MaterialSettings& m) { m.Emissive.Enabled = true; },
       [](MaterialSettings& m) {
         // The type is still 0 here, so neither of the two distances may count.
         m.Emissive.AttenuationStart = 5.0f;
         m.Emissive.AttenuationDistance = 50.0f;
       },
       true},
      {"attenuation values with attenuation",
       [](MaterialSettings& m) {
         // Type 1 opens the gate, and a changed start alone must now give another hash.
         m.Emissive.Enabled = true;
         m.Emissive.AttenuationType = 1;
       },
       [](MaterialSettings& m) { m.Emissive.AttenuationStart = 5.0f; }, false},
      {"overwrite values while the overwrite is off", [](MaterialSettings& m) { m.Reflectance.Enabled = true; },
       [](MaterialSettings& m) { m.Reflectance.ReflectanceOverwrite.GlossinessValue = 0.9f; }, true},
      {"overwrite values while the overwrite is on",
       [](MaterialSettings& m) {
         // The gate is the overwrite's own flag. SSRREnabled stays false here and must not hold
         // the values back.
         m.Reflectance.Enabled = true;
         m.Reflectance.ReflectanceOverwrite.Enabled = true;
       },
       [](MaterialSettings& m) { m.Reflectance.ReflectanceOverwrite.GlossinessValue = 0.9f; }, false},
      {"switching subsurface on", [](MaterialSettings&) {}, [](MaterialSettings& m) { m.SubSurface.Enabled = true; },
       false},
      {"scattering values of a disabled group", [](MaterialSettings& m) { m.SubSurface.Enabled = true; },
       [](MaterialSettings& m) { m.SubSurface.SurfaceScattering.Strength = 4.0f; }, true},
      {"switching the scattering group on", [](MaterialSettings& m) { m.SubSurface.Enabled = true; },
       [](MaterialSettings& m) { m.SubSurface.SurfaceScattering.Enabled = true; }, false},
      {"translucency values of an enabled group",
       [](MaterialSettings& m) {
         // Both levels have to be on before ShadowBias counts. Setting only the inner flag would
         // leave it behind the outer gate.
         m.SubSurface.Enabled = true;
         m.SubSurface.Translucency.Enabled = true;
       },
       [](MaterialSettings& m) { m.SubSurface.Translucency.ShadowBias = 0.5f; }, false},
      {"name", [](MaterialSettings&) {}, [](MaterialSettings& m) { m.Name = "x"; }, false},
      {"id colour", [](MaterialSettings&) {}, [](MaterialSettings& m) { m.MatIdColor.z = 1.0f; }, false},
  };
  test::expectHashGates(cases);
  // The subsurface colour has a default, so an enabled channel hashes the same in every build.
  MaterialSettings first(1);
  // The ids differ on purpose, as they must not enter the hash.
  MaterialSettings second(2);
  first.SubSurface.Enabled = second.SubSurface.Enabled = true;
  EXPECT_EQ(first.computeHash(), second.computeHash());
}

TEST(MaterialSettingsTest, UpdateHashStoresTheComputedValue) {
  MaterialSettings m = fullMaterial();
  // The right value put in by fullMaterial is cleared first. Otherwise the checks would pass even
  // if updateHash stored nothing.
  m.setHash(0);
  EXPECT_EQ(m.updateHash(), m.computeHash());
  EXPECT_EQ(m.getHash(), m.computeHash());
  // A copy takes the stored hash along and needs no updateHash of its own.
  const MaterialSettings copy = m;
  EXPECT_EQ(copy.getHash(), m.getHash());
}

// Numbers on either side of the range 0 to 2 get the fallback text. This matters because the
// reader keeps an unknown workflow such as 7 as it is, so the function can be asked for it.
TEST(MaterialSettingsTest, WorkflowNames) {
  const struct {
    std::int32_t workflow;
    const char* name;
  } cases[] = {{0, "Metalic"}, {1, "Specular"}, {2, "Hybrid"}, {3, "No workflow defined"}, {-1, "No workflow defined"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.workflow);
    // The names are C strings, so their characters are compared and not their addresses.
    EXPECT_STREQ(reflectanceWorkflowName(c.workflow), c.name);
  }
}

}  // namespace
}  // namespace pryden::shared
