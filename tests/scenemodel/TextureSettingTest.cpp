/*
 * Covers the JSON reader, writer, hash step and text output of TextureSetting. The reader fills a
 * slot that its owner has already set up, so members missing from the JSON keep the owner's values
 * instead of being reset. A type error throws midway and leaves earlier members changed. The hash
 * step depends on Href: while it is empty the slot adds nothing, and once it is set all seven
 * members count.
 */
#include "scenemodel/TextureSetting.h"
#include "scenemodel/TextureSettingJson.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using test::expectJsonError;
using test::parseJson;

// Stands for an owner that has chosen its own sampler, stored as the number 3, before anything is
// parsed.
TextureSetting anisotropicSlot() {
  TextureSetting slot;
  slot.Sampler = static_cast<std::int32_t>(SamplerFilter::Anisotropic);
  return slot;
}

TEST(TextureSettingTest, ReadsPresentMembersOverTheOwnersDefaults) {
  // Null or a number in place of the slot object changes nothing. The largest ModificationHash
  // needs all 64 bits, which a double could not hold exactly, so it must be read as an integer. A
  // sampler of 2.7 becomes 2, and the unknown value 7 is kept.
  const struct {
    const char* name;
    const char* json;
    std::function<void(TextureSetting&)> expect;  // applied to the defaults
  } cases[] = {
      {"empty object", "{}", [](TextureSetting&) {}},
      {"null", "null", [](TextureSetting&) {}},
      {"number", "5", [](TextureSetting&) {}},
      {"href only", R"({"Href": "tex/wood.png"})", [](TextureSetting& t) { t.Href = "tex/wood.png"; }},
      {"utf-8 href", "{\"Href\": \"b\xc3\xa4r.png\"}", [](TextureSetting& t) { t.Href = "b\xc3\xa4r.png"; }},
      {"fractional sampler truncates", R"({"Sampler": 2.7})", [](TextureSetting& t) { t.Sampler = 2; }},
      {"unknown sampler kept", R"({"Sampler": 7})", [](TextureSetting& t) { t.Sampler = 7; }},
      {"integer gamma", R"({"Gamma": 2})", [](TextureSetting& t) { t.Gamma = 2.0f; }},
      {"full modification hash", R"({"ModificationHash": 18446744073709551615})",
       [](TextureSetting& t) { t.ModificationHash = std::numeric_limits<std::uint64_t>::max(); }},
      {"all members",
       R"({"Href": "a", "ModificationHash": 9, "Gamma": 2.2, "Brightness": 0.5, "Contrast": -0.25,
           "Invert": true, "Sampler": 1})",
       [](TextureSetting& t) {
         t.Href = "a";
         t.ModificationHash = 9;
         t.Gamma = 2.2f;
         t.Brightness = 0.5f;
         t.Contrast = -0.25f;
         t.Invert = true;
         t.Sampler = 1;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected slot starts from the same owner defaults, so each case states just the members
    // its JSON changes.
    TextureSetting expected = anisotropicSlot();
    c.expect(expected);
    TextureSetting slot = anisotropicSlot();
    parseTextureSetting(parseJson(c.json), slot);
    // Compares whole slots, so a write to a member the JSON does not name fails as well.
    EXPECT_EQ(slot, expected);
  }
}

TEST(TextureSettingTest, WrongTypesThrowAndKeepWhatWasReadBefore) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"Href": 5})", "not a string"},           {R"({"ModificationHash": "1"})", "not a number"},
      {R"({"Gamma": true})", "not a number"},       {R"({"Invert": 1})", "not a boolean"},
      {R"({"Sampler": "Linear"})", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    TextureSetting slot;
    expectJsonError([&] { parseTextureSetting(parseJson(c.json), slot); }, c.message);
  }
  TextureSetting slot;
  expectJsonError([&] { parseTextureSetting(parseJson(R"({"Href": "kept", "Invert": 1})"), slot); }, "not a boolean");
  // Href had been stored by the time Invert threw, and nothing is rolled back. A caller that needs
  // all or nothing has to parse into a copy.
  EXPECT_EQ(slot.Href, "kept");
}

TEST(TextureSettingTest, KeyedSlotReaderOnlyReadsAPresentKey) {
  TextureSetting slot = anisotropicSlot();
  readTextureSlot(slot, parseJson(R"({"Other": {"Href": "x"}})"), "Texture");
  // With the key absent the whole slot stays as it was, and the unrelated member is not an error.
  EXPECT_EQ(slot, anisotropicSlot());
  readTextureSlot(slot, parseJson(R"({"Texture": {"Href": "x"}})"), "Texture");
  EXPECT_EQ(slot.Href, "x");
  // The object names Href alone, so the owner's sampler survives the read.
  EXPECT_EQ(slot.Sampler, 3);
  // A present key gets the same strict type checks as a direct parse.
  expectJsonError([&] { readTextureSlot(slot, parseJson(R"({"Texture": {"Gamma": "1"}})"), "Texture"); },
                  "not a number");
}

TEST(TextureSettingTest, WritesAllSevenMembersAlsoForAnEmptySlot) {
  const auto written = writeTextureSetting(anisotropicSlot());
  // Comparing the complete name list catches both a missing and an extra member.
  EXPECT_EQ(test::memberNames(written), (std::vector<std::string>{"Brightness", "Contrast", "Gamma", "Href", "Invert",
                                                                  "ModificationHash", "Sampler"}));
  // No texture is written as an empty string, not as null or by leaving the member out.
  EXPECT_EQ(written.at("Href").as_string(), "");
  EXPECT_EQ(written.at("Sampler").as_integer(), 3);
}

TEST(TextureSettingTest, RoundTripKeepsEveryField) {
  TextureSetting slot;
  slot.Href = "maps/n\xc3\xb6rmal.exr";
  slot.ModificationHash = std::numeric_limits<std::uint64_t>::max();
  // Values such as 0.1 and -0.3 have no exact binary form, so the text must carry enough digits to
  // bring back the same float.
  slot.Brightness = 0.1f;
  slot.Contrast = -0.3f;
  slot.Gamma = 2.2f;
  slot.Invert = true;
  // No filter has the number 7; it must pass through unchanged rather than be mapped to a known
  // one.
  slot.Sampler = 7;
  TextureSetting back;
  parseTextureSetting(parseJson(writeTextureSetting(slot).serialize()), back);
  EXPECT_EQ(back, slot);
}

TEST(TextureSettingTest, HashStepSkipsEmptySlotsAndCoversEveryFieldOfASetOne) {
  // Starts the chain at zero, so a result of zero means that the step left it untouched.
  const auto hashOf = [](const TextureSetting& slot) {
    std::uint64_t h = 0;
    hashTextureSetting(h, slot);
    return h;
  };
  // Five members are set but Href stays empty, so the step must still be skipped. Adjusting an
  // unused slot therefore does not change its owner's hash.
  TextureSetting adjustedEmpty;
  adjustedEmpty.Brightness = 0.5f;
  adjustedEmpty.Gamma = 3.0f;
  adjustedEmpty.Invert = true;
  adjustedEmpty.Sampler = 2;
  adjustedEmpty.ModificationHash = 77;
  EXPECT_EQ(hashOf(TextureSetting{}), 0u);
  EXPECT_EQ(hashOf(adjustedEmpty), 0u);

  TextureSetting set;
  // The Href is what makes the slot count; without it the changes below would all hash to zero.
  set.Href = "a.png";
  const struct {
    const char* name;
    std::function<void(TextureSetting&)> change;
  } changes[] = {
      {"Href", [](TextureSetting& t) { t.Href = "b.png"; }},
      {"ModificationHash", [](TextureSetting& t) { t.ModificationHash = 1; }},
      {"Brightness", [](TextureSetting& t) { t.Brightness = 0.1f; }},
      {"Contrast", [](TextureSetting& t) { t.Contrast = 0.1f; }},
      {"Gamma", [](TextureSetting& t) { t.Gamma = 2.0f; }},
      {"Invert", [](TextureSetting& t) { t.Invert = true; }},
      {"Sampler", [](TextureSetting& t) { t.Sampler = 1; }},
  };
  EXPECT_NE(hashOf(set), 0u);
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    TextureSetting changed = set;
    c.change(changed);
    // Each change starts from a fresh copy, so a member missing from the hash shows up under its
    // own name.
    EXPECT_NE(hashOf(changed), hashOf(set));
  }
}

TEST(TextureSettingTest, SamplerNames) {
  const struct {
    std::int32_t sampler;
    // Numbers on either side of the range 0 to 3 get the name Undefined instead of an out-of-range
    // lookup.
    const char* name;
  } cases[] = {{0, "Point"}, {1, "Linear"}, {2, "Trilinear"}, {3, "Anisotropic"}, {4, "Undefined"}, {-1, "Undefined"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sampler);
    EXPECT_STREQ(samplerFilterName(c.sampler), c.name);
  }
  TextureSetting slot;
  slot.Href = "a.png";
  slot.Sampler = 9;
  std::ostringstream text;
  text << slot;
  EXPECT_NE(text.str().find("a.png"), std::string::npos);
  // The stream output prints the sampler's name, so the stored 9 appears as Undefined.
  EXPECT_NE(text.str().find("Sampler: Undefined"), std::string::npos);
}

}  // namespace
}  // namespace pryden::shared
