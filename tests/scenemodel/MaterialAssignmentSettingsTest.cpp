/*
 * These tests cover how a material assignment is read from JSON, written back and hashed. The
 * reader starts from defaults and overwrites them with the members it finds, so small objects are
 * parsed to see which fields move. Input that is not an object gives no record, while a wrongly
 * typed number or vector throws. The round trip and hash tests start from fullAssignment and use
 * computeHash, which is independent of the stored Hash field.
 */
#include "scenemodel/MaterialAssignmentSettings.h"
#include "scenemodel/MaterialAssignmentSettingsJson.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using test::expectJsonError;
using test::parseJson;

// The tiling, offset, repeat and placement values differ from the defaults, so one lost on the way
// would fall back and show. The two switches are false because they default to true.
MaterialAssignmentSettings fullAssignment() {
  MaterialAssignmentSettings a;
  a.id = 31;
  a.Hash = 555;
  a.MaterialId = 17;
  a.Projection = MaterialAssignmentSettings::cameraProjection;
  a.TilingU = 2.0f;
  a.TilingV = 3.0f;
  a.OffsetU = 0.25f;
  a.OffsetV = 0.5f;
  a.RepeatU = 4.0f;
  a.RepeatV = 5.0f;
  a.SeamlessRepeat = false;
  a.TileEnabled = false;
  a.Position = {1, 2, 3};
  a.Size = {4, 5, 6};
  a.Rotation = {0.1f, 0.2f, 0.3f};
  a.ProjCamera = CameraSettings(7);
  a.ProjCamera.setName("Projector");
  a.ProjCamera.projectionType = CameraSettings::projectionOrthographic;
  a.ProjCamera.zoom = 2.5f;
  // glm stores matrices by column, so index 3 is the translation, here (1, 2, 3).
  a.ProjCamera.viewMatrix[3] = glm::vec4(1, 2, 3, 1);
  a.OutputAspectRatio = 1.777f;
  a.FilmAspectRatio = 1.5f;
  return a;
}

TEST(MaterialAssignmentSettingsTest, DefaultsAndNonObjects) {
  const struct {
    const char* json;
    // Wrong kinds of value give a null pointer instead of an exception. An empty object is already
    // a full record, while an array holding one is not.
    bool hasRecord;
  } cases[] = {{"null", false},  {"[]", false},   {"[{}]", false}, {"3", false},
               {"\"x\"", false}, {"true", false}, {"{}", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(parseMaterialAssignment(parseJson(c.json)) != nullptr, c.hasRecord);
  }
  const auto a = parseMaterialAssignment(parseJson("{}"));
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->id.isValid());
  EXPECT_FALSE(a->MaterialId.isValid());
  EXPECT_EQ(a->Hash, 0u);
  EXPECT_EQ(a->Projection, 1);
  EXPECT_EQ(a->TilingU, 1.0f);
  EXPECT_EQ(a->TilingV, 1.0f);
  EXPECT_EQ(a->OffsetU, 0.0f);
  EXPECT_EQ(a->OffsetV, 0.0f);
  EXPECT_EQ(a->RepeatU, 0.0f);
  EXPECT_EQ(a->RepeatV, 0.0f);
  EXPECT_TRUE(a->SeamlessRepeat);
  EXPECT_TRUE(a->TileEnabled);
  EXPECT_EQ(a->Position, glm::vec3(0.0f));
  // Size defaults to 1, unlike Position and Rotation, so an assignment without a Size does not
  // shrink to nothing.
  EXPECT_EQ(a->Size, glm::vec3(1.0f));
  EXPECT_EQ(a->Rotation, glm::vec3(0.0f));
  EXPECT_EQ(a->OutputAspectRatio, 1.0f);
  EXPECT_EQ(a->FilmAspectRatio, 1.0f);
  EXPECT_TRUE(a->ProjCamera == CameraSettings(quillo::data::nullIdentifier));
}

TEST(MaterialAssignmentSettingsTest, PartialObjects) {
  const struct {
    const char* name;
    const char* json;
    std::function<void(const MaterialAssignmentSettings&)> check;
  } cases[] = {
      {"switch given a number is ignored", R"({"TileEnabled": 0, "SeamlessRepeat": "no"})",
       [](const MaterialAssignmentSettings& a) {
         // A switch is taken only from a JSON boolean. Neither 0 nor "no" counts as false, and
         // neither throws, so both switches stay true.
         EXPECT_TRUE(a.TileEnabled);
         EXPECT_TRUE(a.SeamlessRepeat);
       }},
      {"switches given booleans", R"({"TileEnabled": false, "SeamlessRepeat": false})",
       [](const MaterialAssignmentSettings& a) {
         EXPECT_FALSE(a.TileEnabled);
         EXPECT_FALSE(a.SeamlessRepeat);
       }},
      {"bare projection camera", R"({"ProjCamera": {"Id": 7}})",
       [](const MaterialAssignmentSettings& a) {
         // The camera's members stand directly under ProjCamera, and those left out equal the ones
         // of a new CameraSettings(7).
         CameraSettings expected(7);
         EXPECT_TRUE(a.ProjCamera == expected);
       }},
      {"enveloped projection camera of older files", R"({"ProjCamera": {"Camera": {"Id": 7, "Zoom": 3}}})",
       [](const MaterialAssignmentSettings& a) {
         // The camera is also found one level deeper, under Camera. Without this path such files
         // would lose their projection camera.
         EXPECT_EQ(a.ProjCamera.id.value, 7u);
         EXPECT_EQ(a.ProjCamera.zoom, 3.0f);
       }},
      {"material and projection", R"({"MaterialId": 12, "Projection": 9.7, "Size": {"X": 2, "Y": 2, "Z": 2}})",
       [](const MaterialAssignmentSettings& a) {
         EXPECT_EQ(a.MaterialId.value, 12u);
         // 9.7 is cut to 9, not rounded to 10, and the number is kept without a range check.
         EXPECT_EQ(a.Projection, 9);
         EXPECT_EQ(a.Size, glm::vec3(2.0f));
       }},
      {"invalid material id", R"({"MaterialId": 18446744073709551615})",
       [](const MaterialAssignmentSettings& a) { EXPECT_FALSE(a.MaterialId.isValid()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = parseMaterialAssignment(parseJson(c.json));
    ASSERT_NE(a, nullptr);
    c.check(*a);
  }
}

// A vector must be an object with all its components: leaving out Z fails just as an array does. A
// bad member inside the camera fails the whole assignment.
TEST(MaterialAssignmentSettingsTest, WrongTypesThrow) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"TilingU": true})", "not a number"},
      {R"({"MaterialId": "12"})", "not a number"},
      {R"({"Position": {"X": 1, "Y": 2}})", "not a number"},
      {R"({"Rotation": [0, 0, 0]})", "not an object"},
      {R"({"ProjCamera": {"Zoom": "far"}})", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectJsonError([&] { (void)parseMaterialAssignment(parseJson(c.json)); }, c.message);
  }
}

TEST(MaterialAssignmentSettingsTest, RoundTripKeepsTheProjectionCamera) {
  const MaterialAssignmentSettings a = fullAssignment();
  const auto written = writeMaterialAssignment(a);
  EXPECT_EQ(written.at("MaterialId").as_number().to_uint64(), 17u);
  // The writer uses only the bare camera form, although the reader takes both.
  EXPECT_FALSE(written.at("ProjCamera").has_field("Camera"));
  // Going through text also tests how numbers are printed and read, which handing over the JSON
  // value would skip.
  const auto back = parseMaterialAssignment(parseJson(written.serialize()));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->ProjCamera == a.ProjCamera);
  EXPECT_EQ(back->ProjCamera.getName(), "Projector");
  // This is the stored 555, which does not come from the fields, so it is checked apart from the
  // computed hash.
  EXPECT_EQ(back->Hash, a.Hash);
  EXPECT_EQ(back->computeHash(), a.computeHash());
  // A second write compares all members the writer puts out, including those without a check of
  // their own.
  EXPECT_EQ(writeMaterialAssignment(*back).serialize(), written.serialize());

  const auto invalid = writeMaterialAssignment(MaterialAssignmentSettings{});
  // The invalid id is written as 2^64 - 1. It must stay an integer, since a double would round it
  // to 2^64.
  EXPECT_EQ(invalid.at("MaterialId").as_number().to_uint64(), 18446744073709551615u);
}

TEST(MaterialAssignmentSettingsTest, HashCoversEveryFieldButTheIdAndStoredHash) {
  using Change = std::function<void(MaterialAssignmentSettings&)>;
  const struct {
    const char* name;
    Change change;
    // True where the change must leave the computed hash as it was.
    bool equal;
  } cases[] = {
      {"own id", [](MaterialAssignmentSettings& a) { a.id = 3; }, true},
      {"stored hash", [](MaterialAssignmentSettings& a) { a.Hash = 3; }, true},
      {"camera host path", [](MaterialAssignmentSettings& a) { a.ProjCamera.setHostPath("/x"); }, true},
      {"material", [](MaterialAssignmentSettings& a) { a.MaterialId = 3; }, false},
      {"projection", [](MaterialAssignmentSettings& a) { a.Projection = 2; }, false},
      {"seamless", [](MaterialAssignmentSettings& a) { a.SeamlessRepeat = true; }, false},
      {"tiling switch", [](MaterialAssignmentSettings& a) { a.TileEnabled = true; }, false},
      {"repeat", [](MaterialAssignmentSettings& a) { a.RepeatV = 2.0f; }, false},
      {"camera zoom", [](MaterialAssignmentSettings& a) { a.ProjCamera.zoom = 2.0f; }, false},
      {"camera view", [](MaterialAssignmentSettings& a) { a.ProjCamera.viewMatrix[3].x = 5.0f; }, false},
      {"film aspect", [](MaterialAssignmentSettings& a) { a.FilmAspectRatio = 2.0f; }, false},
      {"rotation", [](MaterialAssignmentSettings& a) { a.Rotation.z = 1.0f; }, false},
  };
  // The base must differ from what the changes set. With a default assignment, SeamlessRepeat =
  // true would alter nothing and the hashes would be equal.
  const MaterialAssignmentSettings base = fullAssignment();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case keeps the changes from adding up.
    MaterialAssignmentSettings changed = base;
    c.change(changed);
    EXPECT_EQ(changed.computeHash() == base.computeHash(), c.equal);
  }
}

}  // namespace
}  // namespace pryden::shared
