/*
 * Checks how a light is read from JSON, written back, compared and hashed. One table, changes,
 * lists a mutation for each light field together with the condition under which the content hash
 * should notice it; the round-trip, equality and hash tests all run through that table. The
 * parsing tests start from a default light, apply the expected edits and compare whole lights, so
 * a field that changed without being named fails too. That comparison is only as strong as the
 * light's equality, which the table test checks field by field.
 */
#include "scenemodel/Light.h"
#include "scenemodel/LightJson.h"

#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using web::json::json_exception;
using web::json::value;
using test::expectJsonError;
using test::parseJson;

// Parsed lights that name no Id must equal this one, so it is built with the null identifier.
// Tests edit their own copy.
Light defaults() {
  return Light(quillo::data::nullIdentifier);
}

std::shared_ptr<Light> parseInner(const std::string& inner) {
  return parseLight(parseJson(R"({"Light": )" + inner + "}"));
}

// When the content hash sees a field: always, never, or only while a switch of the light is on.
enum class Gate { Always, Never, Spot, Area, AreaOrShadowed, Shadowed, Extinction };

// The field text only labels failures. The mutation must work on any starting light that the tests
// use, not just on a default one.
struct Change {
  const char* field;
  std::function<void(Light&)> apply;
  Gate gate;
};

// Each mutation has to move its field away from the default, or the equality test fails for that
// row. It must also differ from the bases of the hash test: shadow type 9 is none of their 0, 1, 2
// and 10, and extinctionEnabled is flipped because some bases already have it on. A new light
// field needs a row here to be covered.
const Change changes[] = {
    {"id", [](Light& l) { l.id = Identifier{5}; }, Gate::Never},
    {"hash", [](Light& l) { l.hash = 5; }, Gate::Never},
    {"hostPath", [](Light& l) { l.hostPath = "Lights/Key"; }, Gate::Never},
    {"name", [](Light& l) { l.name = "Key"; }, Gate::Always},
    {"enabled", [](Light& l) { l.enabled = !l.enabled; }, Gate::Always},
    {"viewMatrix", [](Light& l) { l.viewMatrix[3] = glm::vec4(0, 5, 0, 1); }, Gate::Always},
    {"type", [](Light& l) { l.type = 7; }, Gate::Always},
    {"shadow.type", [](Light& l) { l.shadow.type = 9; }, Gate::Always},
    {"source.color",
     [](Light& l) {
       l.source.color = {1, 0.5f, 0};
     },
     Gate::Always},
    {"source.intensity", [](Light& l) { l.source.intensity = 3; }, Gate::Always},
    {"source.oneSided", [](Light& l) { l.source.oneSided = true; }, Gate::Always},
    {"source.photometricModeEnabled", [](Light& l) { l.source.photometricModeEnabled = true; }, Gate::Always},
    {"source.customAttenuation", [](Light& l) { l.source.customAttenuation = 2; }, Gate::Always},
    {"source.attenuationMultiplier", [](Light& l) { l.source.attenuationMultiplier = 0.5f; }, Gate::Always},
    {"source.diffuseEnabled", [](Light& l) { l.source.diffuseEnabled = false; }, Gate::Always},
    {"source.specularEnabled", [](Light& l) { l.source.specularEnabled = false; }, Gate::Always},
    {"source.falloffType", [](Light& l) { l.source.falloffType = 2; }, Gate::Always},
    {"source.falloff",
     [](Light& l) {
       l.source.falloff = {1, 2};
     },
     Gate::Always},
    {"source.clipNearEnabled", [](Light& l) { l.source.clipNearEnabled = true; }, Gate::Always},
    {"source.clipNearRange",
     [](Light& l) {
       // The range counts for the hash even while clipNearEnabled is off. The clip switches do not
       // gate their values the way the extinction switch does.
       l.source.clipNearRange = {1, 2};
     },
     Gate::Always},
    {"source.clipFarEnabled", [](Light& l) { l.source.clipFarEnabled = true; }, Gate::Always},
    {"source.clipFarRange",
     [](Light& l) {
       l.source.clipFarRange = {3, 4};
     },
     Gate::Always},
    {"spot.outerAngle", [](Light& l) { l.spot.outerAngle = 0.8f; }, Gate::Spot},
    {"spot.innerAngle", [](Light& l) { l.spot.innerAngle = 0.4f; }, Gate::Spot},
    {"area.size",
     [](Light& l) {
       // The size matters to the hash of an area light and also to that of any light with a shadow
       // type other than 0. Shape and showSurface count for area lights alone.
       l.area.size = {10, 20, 30};
     },
     Gate::AreaOrShadowed},
    {"area.shape", [](Light& l) { l.area.shape = 4; }, Gate::Area},
    {"area.showSurface", [](Light& l) { l.area.showSurface = false; }, Gate::Area},
    {"shadow.automaticShadowRangeEnabled", [](Light& l) { l.shadow.automaticShadowRangeEnabled = true; },
     Gate::Shadowed},
    {"shadow.customShadowRange", [](Light& l) { l.shadow.customShadowRange = 50; }, Gate::Shadowed},
    {"shadow.sampleRadius", [](Light& l) { l.shadow.sampleRadius = 2; }, Gate::Shadowed},
    {"shadow.absoluteBias", [](Light& l) { l.shadow.absoluteBias = 0.01f; }, Gate::Shadowed},
    {"shadow.slopeBias", [](Light& l) { l.shadow.slopeBias = 0.02f; }, Gate::Shadowed},
    {"shadow.softShadowMode", [](Light& l) { l.shadow.softShadowMode = 1; }, Gate::Shadowed},
    {"shadow.color",
     [](Light& l) {
       l.shadow.color = {0.1f, 0.2f, 0.3f};
     },
     Gate::Shadowed},
    {"shadow.shadowMap.useDefaultSize", [](Light& l) { l.shadow.shadowMap.useDefaultSize = true; }, Gate::Shadowed},
    {"shadow.shadowMap.sizePx", [](Light& l) { l.shadow.shadowMap.sizePx = 2048; }, Gate::Shadowed},
    {"shadow.shadowMap.sizeOverride", [](Light& l) { l.shadow.shadowMap.sizeOverride = 512; }, Gate::Shadowed},
    {"shadow.shadowMap.sizeReference", [](Light& l) { l.shadow.shadowMap.sizeReference = 1080; }, Gate::Shadowed},
    {"shadow.cascades.count", [](Light& l) { l.shadow.cascades.count = 2; }, Gate::Shadowed},
    {"shadow.cascades.logSplitWeight", [](Light& l) { l.shadow.cascades.logSplitWeight = 0.75f; }, Gate::Shadowed},
    {"volumetrics.castObjectShadows", [](Light& l) { l.volumetrics.castObjectShadows = true; }, Gate::Shadowed},
    {"volumetrics.applyShadowColor", [](Light& l) { l.volumetrics.applyShadowColor = false; }, Gate::Shadowed},
    {"volumetrics.castVolumetricLight", [](Light& l) { l.volumetrics.castVolumetricLight = false; }, Gate::Always},
    // The switch itself is not hashed, but flipping it adds or drops the values it guards.
    {"volumetrics.extinctionEnabled",
     [](Light& l) { l.volumetrics.extinctionEnabled = !l.volumetrics.extinctionEnabled; }, Gate::Always},
    {"volumetrics.extinctionShadowRange", [](Light& l) { l.volumetrics.extinctionShadowRange = 10; }, Gate::Extinction},
    {"volumetrics.resolution",
     [](Light& l) {
       l.volumetrics.resolution = {8, 8, 8};
     },
     Gate::Extinction},
    {"volumetrics.resolutionScale", [](Light& l) { l.volumetrics.resolutionScale = 4; }, Gate::Extinction},
    {"subsurface.scale", [](Light& l) { l.subsurface.scale = 0.5f; }, Gate::Always},
};

// A light with every field away from its default, read back the same way: a spot light with
// shadows and extinction, so no field is skipped by a gate.
Light everyFieldChanged() {
  Light light = defaults();
  for (const auto& change : changes) {
    change.apply(light);
  }
  // These assignments must follow the loop, because the table sets the type to 7 and the shadow
  // type to 9. The type must not be area either, since reading drops extinction for area lights
  // and the round trip would then lose values.
  light.type = Light::typeSpot;
  light.shadow.type = 3;
  light.volumetrics.extinctionEnabled = true;
  return light;
}

TEST(LightTest, Defaults) {
  const Light light(Identifier{3});
  EXPECT_EQ(light.id, Identifier{3});
  EXPECT_TRUE(light.name.empty());
  EXPECT_TRUE(light.hostPath.empty());
  // Every group is written whatever the type; "Point" and "Directional" are empty groups.
  EXPECT_EQ(writeLight(light).serialize(),
            R"({"Light":{"Area":{"Shape":1,"ShowSurface":true,"Size":{"X":100,"Y":100,"Z":100}},)"
            R"("Directional":null,"Enabled":true,"Hash":0,"HostPath":"","Id":3,"Name":"","Point":null,)"
            R"("Shadow":{"AbsoluteBias":0,"AutomaticShadowRangeEnabled":false,)"
            R"("Cascades":{"Count":4,"LogSplitWeight":1},"Color":{"X":0,"Y":0,"Z":0},"CustomShadowRange":0,)"
            R"("SampleRadius":0,"ShadowMap":{"SizeOverride":-1,"SizePx":1024,"SizeReference":-1,)"
            R"("UseDefaultSize":false},"SlopeBias":0,"SoftShadowMode":0},"ShadowType":0,)"
            R"("Source":{"AttenuationMultiplier":1,"ClipFarEnabled":false,"ClipFarRange":{"X":0,"Y":0},)"
            R"("ClipNearEnabled":false,"ClipNearRange":{"X":0,"Y":0},"Color":{"X":0,"Y":0,"Z":0},)"
            R"("CustomAttenuation":1,"DiffuseEnabled":true,"Falloff":{"X":0,"Y":0},"FalloffType":0,)"
            R"("Intensity":0,"OneSided":false,"PhotometricModeEnabled":false,"SpecularEnabled":true},)"
            R"("Spot":{"InnerAngle":0,"OuterAngle":0},"Subsurface":{"Scale":1},"Type":65535,)"
            R"("ViewMatrix":{"Forward":{"X":0,"Y":0,"Z":1},"Right":{"X":1,"Y":0,"Z":0},)"
            R"("Translation":{"X":0,"Y":0,"Z":0},"Up":{"X":0,"Y":1,"Z":0}},)"
            R"("Volumetrics":{"ApplyShadowColor":true,"CastObjectShadows":false,"CastVolumetricLight":true,)"
            R"("ExtinctionEnabled":false,"ExtinctionShadowRange":3000,"Resolution":{"X":16,"Y":16,"Z":32},)"
            R"("ResolutionScale":8}}})");
}

TEST(LightTest, PartialObjectUpdatesOnlyWhatItNames) {
  // Each row pairs the inner JSON with the edits it should cause on a default light. A row with an
  // empty edit function claims that its input is accepted and changes nothing.
  const struct {
    const char* json;
    std::function<void(Light&)> expected;
  } cases[] = {
      {R"({"Type": 1})", [](Light& l) { l.type = Light::typeSpot; }},
      {R"({"Name": "Key", "HostPath": "Lights/Key", "Id": 8, "Hash": 9})",
       [](Light& l) {
         l.name = "Key";
         l.hostPath = "Lights/Key";
         l.id = Identifier{8};
         l.hash = 9;
       }},
      {R"({"Enabled": false, "ShadowType": 4})",
       [](Light& l) {
         l.enabled = false;
         l.shadow.type = 4;
       }},
      {R"({"Source": {"Intensity": 2, "Color": {"X": 1, "Y": 0.5, "Z": 0.25}, "ClipFarRange": {"X": 1, "Y": 9}}})",
       [](Light& l) {
         l.source.intensity = 2;
         l.source.color = {1, 0.5f, 0.25f};
         l.source.clipFarRange = {1, 9};
       }},
      {R"({"Spot": {"OuterAngle": 1, "InnerAngle": 0.5}})",
       [](Light& l) {
         l.spot.outerAngle = 1;
         l.spot.innerAngle = 0.5f;
       }},
      {R"({"Area": {"Shape": 2, "Size": {"X": 1, "Y": 2, "Z": 3}, "ShowSurface": false}})",
       [](Light& l) {
         l.area.shape = 2;
         l.area.size = {1, 2, 3};
         l.area.showSurface = false;
       }},
      {R"({"Shadow": {"ShadowMap": {"SizePx": 512.9, "SizeOverride": -3.5}}})",
       [](Light& l) {
         // Pixel sizes given as fractions are cut toward zero: 512.9 becomes 512 and -3.5 becomes
         // -3, not -4. The next row shows 1e12 stopping at the 32-bit maximum.
         l.shadow.shadowMap.sizePx = 512;
         l.shadow.shadowMap.sizeOverride = -3;
       }},
      {R"({"Shadow": {"ShadowMap": {"SizePx": 1e12}}})",
       [](Light& l) { l.shadow.shadowMap.sizePx = std::numeric_limits<std::int32_t>::max(); }},
      {R"({"Shadow": {"Cascades": {"Count": 3.7}, "SoftShadowMode": 1}})",
       [](Light& l) {
         l.shadow.cascades.count = 3;
         l.shadow.softShadowMode = 1;
       }},
      {R"({"Shadow": {"ShadowMap": 5, "Cascades": null}})", [](Light&) {}},
      {R"({"Volumetrics": {"CastVolumetricLight": false, "CastObjectShadows": true}})",
       [](Light& l) {
         l.volumetrics.castVolumetricLight = false;
         l.volumetrics.castObjectShadows = true;
       }},
      {R"({"Volumetrics": {"ExtinctionEnabled": true, "ExtinctionShadowRange": 5,
           "Resolution": {"X": 1, "Y": 2, "Z": 3}, "ResolutionScale": 2}})",
       [](Light& l) {
         // No Type is given, so the light keeps its unknown default type and extinction is still
         // read. Only the area type shuts it out.
         l.volumetrics.extinctionEnabled = true;
         l.volumetrics.extinctionShadowRange = 5;
         l.volumetrics.resolution = {1, 2, 3};
         l.volumetrics.resolutionScale = 2;
       }},
      // A disabled extinction does not read its settings, not even wrongly typed ones.
      {R"({"Volumetrics": {"ExtinctionEnabled": false, "ExtinctionShadowRange": 5, "Resolution": "bad"}})",
       [](Light&) {}},
      // Area lights have no extinction.
      {R"({"Type": 3, "Volumetrics": {"ExtinctionEnabled": true, "ExtinctionShadowRange": 5,
           "Resolution": {"X": 1, "Y": 2, "Z": 3}, "ResolutionScale": 2}})",
       [](Light& l) { l.type = Light::typeArea; }},
      {R"({"Point": null, "Directional": null})", [](Light&) {}},
      {R"({"Source": 5, "Spot": [1], "Area": "x", "Volumetrics": 1, "Subsurface": 5})", [](Light&) {}},
      {R"({"Subsurface": {"Scale": 2}})", [](Light& l) { l.subsurface.scale = 2; }},
      {R"({"ViewMatrix": {"Right": {"X": 0, "Y": 1, "Z": 0}, "Up": {"X": -1, "Y": 0, "Z": 0},
           "Forward": {"X": 0, "Y": 0, "Z": 1}, "Translation": {"X": 4, "Y": 5, "Z": 6}}})",
       [](Light& l) {
         // The four JSON vectors become the columns in the order Right, Up, Forward, Translation.
         // JSON carries no w, so the reader supplies 0, 0, 0 and 1.
         l.viewMatrix =
             glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(4, 5, 6, 1));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto light = parseInner(c.json);
    // The assertion ends the test here if parsing gave no light, since the comparison below
    // dereferences the pointer.
    ASSERT_TRUE(light);
    Light expected = defaults();
    c.expected(expected);
    EXPECT_EQ(*light, expected);
  }
}

TEST(LightTest, EnvelopesWithoutALightGiveNothing) {
  // A "Light" entry counts only if it is an object with at least one field. An empty object, a
  // number or null gives a null pointer rather than a default light or an exception, so callers
  // have to check the result.
  for (const char* json : {R"({})", R"({"Light": {}})", R"({"Light": 1})", R"({"Light": null})",
                           R"({"Camera": {"Id": 1}})", "null", "[]"}) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(parseLight(parseJson(json)));
  }
  EXPECT_FALSE(parseLight(std::string_view()));
  const auto fromText = parseLight(std::string_view(R"({"Light": {"Type": 2}})"));
  ASSERT_TRUE(fromText);
  EXPECT_EQ(fromText->type, Light::typeDirectional);
  EXPECT_THROW((void)parseLight(std::string_view("{\"Light\": [")), json_exception);
}

TEST(LightTest, RoundTripKeepsEveryField) {
  Light light = everyFieldChanged();
  light.id = quillo::data::invalidIdentifier;
  // This is the largest 64-bit value. A double cannot hold it exactly, so it survives only if the
  // number stays an integer through the text.
  light.hash = 18446744073709551615ull;
  light.name =
      "Schl\xC3\xBC"
      "ssel \xE2\x82\xAC";
  // This round trip goes through serialized text, which also exercises number formatting and the
  // two-byte and three-byte UTF-8 characters in the name. The area light below is passed on as a
  // JSON value without text.
  const std::string text = writeLight(light).serialize();
  const auto back = parseLight(std::string_view(text));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, light);
  EXPECT_EQ(back->computeHash(), light.computeHash());

  // The written form of any light reads back as itself apart from what reading leaves out on
  // purpose: the settings of a disabled extinction, and extinction on area lights.
  Light area = everyFieldChanged();
  area.type = Light::typeArea;
  const auto areaBack = parseLight(writeLight(area));
  ASSERT_TRUE(areaBack);
  Light expected = area;
  // The group is reset to its defaults and then gets back the three switches that are read for
  // every type. The extinction switch itself therefore returns as false, and its shadow range as
  // 3000 instead of the 10 that was written.
  expected.volumetrics = Light::Volumetrics{};
  expected.volumetrics.castVolumetricLight = area.volumetrics.castVolumetricLight;
  expected.volumetrics.castObjectShadows = area.volumetrics.castObjectShadows;
  expected.volumetrics.applyShadowColor = area.volumetrics.applyShadowColor;
  EXPECT_EQ(*areaBack, expected);
}

TEST(LightTest, EveryFieldTakesPartInEquality) {
  // Equality has no gates: id, hash and hostPath count here although the content hash ignores
  // them, and so do spot and area values on a light of another type.
  for (const auto& change : changes) {
    SCOPED_TRACE(change.field);
    Light changed = defaults();
    change.apply(changed);
    EXPECT_NE(changed, defaults());
  }
}

TEST(LightTest, ContentHashFollowsTheTypeAndSwitchGates) {
  // The bases open the gates in different combinations, so every gated field is tried both with
  // its gate open and with it closed. Type 42 shows that shadow values count even for an unknown
  // type.
  const struct {
    const char* name;
    std::int32_t type;
    std::int32_t shadowType;
    bool extinction;
  } bases[] = {
      {"point, no shadow", Light::typePoint, 0, false},
      {"spot, filtered shadow, extinction", Light::typeSpot, 2, true},
      {"area, hard shadow", Light::typeArea, 1, false},
      {"directional, extinction", Light::typeDirectional, 0, true},
      {"unknown type, exponential shadow", 42, 10, false},
  };
  for (const auto& base : bases) {
    Light reference = defaults();
    reference.type = base.type;
    reference.shadow.type = base.shadowType;
    reference.volumetrics.extinctionEnabled = base.extinction;
    const std::uint64_t referenceHash = reference.computeHash();
    for (const auto& change : changes) {
      SCOPED_TRACE(std::string(base.name) + ": " + change.field);
      bool seen = false;
      switch (change.gate) {
        case Gate::Always:
          seen = true;
          break;
        case Gate::Never:
          seen = false;
          break;
        case Gate::Spot:
          seen = base.type == Light::typeSpot;
          break;
        case Gate::Area:
          seen = base.type == Light::typeArea;
          break;
        case Gate::AreaOrShadowed:
          seen = base.type == Light::typeArea || base.shadowType != 0;
          break;
        case Gate::Shadowed:
          seen = base.shadowType != 0;
          break;
        case Gate::Extinction:
          seen = base.extinction;
          break;
      }
      // A fresh copy for each row keeps the changes from adding up, so a different hash can only
      // come from this one field.
      Light changed = reference;
      change.apply(changed);
      // The check works in both directions: a field that should count must change the hash, and a
      // gated one must leave it alone. For the "area, hard shadow" base, a new spot.outerAngle
      // must give the same hash, while a new area.size must give a different one.
      EXPECT_EQ(changed.computeHash() != referenceHash, seen);
    }
  }
}

TEST(LightTest, GatedGroupsDoNotCollideWithTheirNeighbours) {
  // Same values, different slots: a spot light's angles against the shadow values that follow.
  Light a = defaults();
  Light b = defaults();
  // Both lights need the spot type and a shadow, or one of the two 0.5 values would be gated out
  // of the hash and the test would no longer compare values in neighbouring slots.
  a.type = b.type = Light::typeSpot;
  a.shadow.type = b.shadow.type = 1;
  a.spot.outerAngle = 0.5f;
  b.shadow.absoluteBias = 0.5f;
  EXPECT_NE(a.computeHash(), b.computeHash());
  // Extinction on with the default settings differs from off.
  Light on = defaults();
  // The switch is not hashed itself, so the difference has to come from the default extinction
  // values joining the hash.
  on.volumetrics.extinctionEnabled = true;
  EXPECT_NE(on.computeHash(), defaults().computeHash());
}

TEST(LightTest, WrongTypesThrow) {
  // Strictness applies to fields, not to most groups: "Source": 5 is ignored in the partial-object
  // test, but a wrongly typed field inside Source throws. ViewMatrix is itself a field, so a
  // number there throws. A field set to null is not treated as missing, as the Subsurface row
  // shows. The extinction rows need the switch on, because otherwise Resolution would not be read.
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"Type": "1"})", "not a number"},
      {R"({"Enabled": 1})", "not a boolean"},
      {R"({"Name": 1})", "not a string"},
      {R"({"Id": [1]})", "not a number"},
      {R"({"ViewMatrix": 5})", "not an object"},
      {R"({"ViewMatrix": {"Right": {"X": 1, "Y": 0, "Z": 0}, "Up": {"X": 0, "Y": 1, "Z": 0},
           "Forward": {"X": 0, "Y": 0, "Z": 1}, "Translation": {"X": 1, "Y": 2}}})",
       "not a number"},
      {R"({"Source": {"Color": {"X": 1}}})", "not a number"},
      {R"({"Source": {"OneSided": "yes"}})", "not a boolean"},
      {R"({"Source": {"Falloff": 2}})", "not an object"},
      {R"({"Area": {"Size": [1, 2, 3]}})", "not an object"},
      {R"({"Shadow": {"ShadowMap": {"SizePx": true}}})", "not a number"},
      {R"({"Shadow": {"Cascades": {"LogSplitWeight": "1"}}})", "not a number"},
      {R"({"Volumetrics": {"ExtinctionEnabled": 1}})", "not a boolean"},
      {R"({"Volumetrics": {"ExtinctionEnabled": true, "Resolution": [1, 2, 3]}})", "not an object"},
      {R"({"Volumetrics": {"ExtinctionEnabled": true, "Resolution": {"X": 1, "Y": 2}}})", "not a number"},
      {R"({"Subsurface": {"Scale": null}})", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectJsonError([&] { (void)parseInner(c.json); }, c.message);
  }
}

TEST(LightTest, Labels) {
  const struct {
    std::int32_t value;
    const char* type;
    const char* shadow;
    const char* softShadow;
  } cases[] = {
      {0, "Point", "None", "Multi-View-Rendering"},
      {1, "Spot", "Hard", "Percentage-Closer-Soft-Shadows"},
      {2, "Directional", "Filtered", "Multi-View-Rendering"},
      {3, "Area", "Contact Hardening", "Multi-View-Rendering"},
      {4, "???", "Accurate", "Multi-View-Rendering"},
      {5, "???", "PCF", "Multi-View-Rendering"},
      {6, "???", "Poisson", "Multi-View-Rendering"},
      {7, "???", "Rotated Poisson", "Multi-View-Rendering"},
      {8, "???", "Stratified Poisson", "Multi-View-Rendering"},
      {9, "???", "Variance Shadowmaps", "Multi-View-Rendering"},
      {10, "???", "Exponential Shadowmaps", "Multi-View-Rendering"},
      {11, "???", "None", "Multi-View-Rendering"},
      {-1, "???", "None", "Multi-View-Rendering"},
      {65535, "???", "None", "Multi-View-Rendering"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(lightTypeLabel(c.value), c.type);
    EXPECT_EQ(shadowTypeLabel(c.value), c.shadow);
    EXPECT_EQ(softShadowModeLabel(c.value), c.softShadow);
  }
}

}  // namespace
}  // namespace pryden::shared
