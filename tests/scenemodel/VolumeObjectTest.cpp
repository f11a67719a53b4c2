/*
 * Pins how a volume record is read from JSON, written back and hashed. Most tests hand a short
 * body to parseInner and inspect the record it returns; the writer and round-trip tests start from
 * fullVolume instead. Type decides which medium fields count: 1 goes with MediaA, MediaB and
 * MediaTransitionRange, 2 with Scattering and Size, and fields of a type not chosen are expected
 * to be skipped by reader, writer and hash alike. The noise flags gate the gradient in a similar
 * way, but reader, writer and hash each apply that gate differently.
 */
#include "scenemodel/VolumeObject.h"
#include "scenemodel/VolumeObjectJson.h"

#include <functional>
#include <utility>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "detail/HashGates.h"
#include "detail/JsonTestHelpers.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;
using test::expectJsonError;
using test::parseJson;

// Adds the outer envelope, so {"Name": "v"} is parsed as {"VolumeObject": {"Name": "v"}}. The
// argument must be a complete JSON value, braces included. A null result is passed on, so callers
// assert on it before they dereference.
std::shared_ptr<VolumeObject> parseInner(const std::string& inner) {
  return parseVolumeObject(parseJson(R"({"VolumeObject": )" + inner + "}"));
}

// Makes a noise group whose gradient is enabled and holds 1, 2, ... up to count. Counting from 1
// keeps each element that was read distinct from the 0 an unread one holds. atThree is pasted in
// as raw JSON, so a string value must bring its own quotes; it replaces the 4 at index 3 and has
// no effect when count is 3 or less.
std::string gradientJson(std::size_t count, const std::string& atThree = "") {
  std::string values;
  for (std::size_t i = 0; i < count; ++i) {
    values += (i ? "," : "");
    values += (i == 3 && !atThree.empty()) ? atThree : std::to_string(i + 1);
  }
  return R"({"Noise": {"Gradient": {"Enabled": true, "Values": [)" + values + "]}}}";
}

// Sets the fields of both medium layouts whatever type is passed, so a writer that ignored the
// type would show it by emitting the wrong ones. It follows that a record read back from the
// written text need not equal this one field by field.
VolumeObject fullVolume(std::int32_t type) {
  VolumeObject v(8);
  v.Hash = 1234;
  v.Name = "Fog bank";
  v.HostPath = "/Scene/Fog";
  v.Transform = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
  v.Type = type;
  v.Enabled = false;
  v.Orientation = 1;
  v.NoiseEnabled = true;
  v.NoiseTransform = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
  v.GradientEnabled = true;
  for (std::size_t i = 0; i < v.GradientValues.size(); ++i) {
    // A ramp in steps of 1/255: index 0 gives 0, index 51 gives 0.2 and index 255 gives 1.
    v.GradientValues[i] = static_cast<float>(i) / 255.0f;
  }
  v.Octaves = 4;
  v.Lacunarity = 2;
  v.Persistence = 0.5f;
  v.Scale = 10;
  v.AnimSpeed = 0.1f;
  v.TimePeriod = 3;
  // glm takes the numbers column by column, so this is a quarter turn about Z: X goes to (0, 1, 0)
  // and Y to (-1, 0, 0).
  v.MovementOrientation = glm::mat3(0, 1, 0, -1, 0, 0, 0, 0, 1);
  v.MovementVector = {1, 0, 0};
  v.MovementSpeed = 2;
  v.LowClip = 0.1f;
  v.HighClip = 0.9f;
  v.Brightness = 0.2f;
  v.Contrast = 0.3f;
  v.MediaTransitionRange = 5;
  v.MediaA = {0.5f, 0.1f, true, 2.0f};
  v.MediaB = {0.7f, -0.2f, false, 3.0f};
  v.Scattering = 0.4f;
  v.Phase = 0.6f;
  v.Size = {1, 2, 3};
  return v;
}

// Each orientation code is a proper rotation whose second axis is the volume's up direction.
TEST(VolumeObjectTest, OrientationCodesTurnTheUpAxis) {
  // Codes 0 to 5 cover the six signed axes. 6 and -1 lie just outside that range and must fall
  // back to +Y, the same result as code 2.
  const std::pair<std::int32_t, glm::vec3> cases[] = {{0, {1, 0, 0}},  {1, {-1, 0, 0}}, {2, {0, 1, 0}}, {3, {0, -1, 0}},
                                                      {4, {0, 0, 1}},  {5, {0, 0, -1}}, {6, {0, 1, 0}}, {-1, {0, 1, 0}}};
  for (const auto& [code, up] : cases) {
    const glm::mat4 rotation = orientationToMatrix(code);
    // Indexing a glm matrix yields a column, and column 1 is where the Y axis ends up. Exact
    // comparison works because the expected entries are 0, 1 or -1.
    EXPECT_EQ(glm::vec3(rotation[1]), up) << code;
    // A mirrored matrix would pass the orthogonality check below; its determinant of -1 is what
    // gives it away.
    EXPECT_FLOAT_EQ(glm::determinant(glm::mat3(rotation)), 1.0f) << code;
    EXPECT_EQ(glm::mat3(rotation) * glm::transpose(glm::mat3(rotation)), glm::mat3(1.0f)) << code;
    EXPECT_EQ(rotation[3], glm::vec4(0, 0, 0, 1)) << code;
  }
}

TEST(VolumeObjectTest, Defaults) {
  // One field has to be present, because an empty body yields null instead of a record full of
  // defaults.
  const auto v = parseInner(R"({"Name": "v"})");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->id.value, 0u);
  EXPECT_TRUE(v->Enabled);
  EXPECT_EQ(v->Orientation, 2);
  EXPECT_EQ(v->HighClip, 1.0f);
  EXPECT_EQ(v->LowClip, 0.0f);
  EXPECT_EQ(v->Type, 0);
  EXPECT_EQ(v->Transform, glm::mat4(1.0f));
  EXPECT_FALSE(v->NoiseTransform.has_value());
  EXPECT_FALSE(v->MovementOrientation.has_value());
  for (float g : v->GradientValues) {
    EXPECT_EQ(g, 0.0f);
  }
  EXPECT_EQ(VolumeObject(5).id.value, 5u);
  // An empty body, the envelope of another record and empty text all answer null; none of them
  // throws.
  EXPECT_EQ(parseInner("{}"), nullptr);
  EXPECT_EQ(parseVolumeObject(parseJson(R"({"Light": {"Name": "v"}})")), nullptr);
  EXPECT_EQ(parseVolumeObject(std::string_view{}), nullptr);
}

// Each row parses an incomplete or partly irrelevant body and checks what was taken from it.
// Fields that are absent or gated off keep their defaults. A group of the wrong JSON kind, such as
// a number for Noise, is passed over silently, whereas a wrongly typed field inside a group that
// is read throws, as WrongTypesThrow shows.
TEST(VolumeObjectTest, PartialObjectsAndTypeGates) {
  const struct {
    const char* name;
    const char* json;
    std::function<void(const VolumeObject&)> check;
  } cases[] = {
      {"two media without medium B",
       R"({"Type": 1, "MediaTransitionRange": 2, "MediaA": {"Scattering": 0.5, "ClipEnabled": true}})",
       [](const VolumeObject& v) {
         EXPECT_EQ(v.MediaTransitionRange, 2.0f);
         EXPECT_EQ(v.MediaA.Scattering, 0.5f);
         EXPECT_TRUE(v.MediaA.ClipEnabled);
         EXPECT_EQ(v.MediaB, VolumeMedium{});
       }},
      {"media of another type ignored", R"({"Type": 2, "MediaA": {"Scattering": 0.5}, "Scattering": 0.25})",
       [](const VolumeObject& v) {
         EXPECT_EQ(v.MediaA, VolumeMedium{});
         EXPECT_EQ(v.Scattering, 0.25f);
       }},
      {"single medium fields without type", R"({"Scattering": 0.25, "Size": {"X": 1, "Y": 1, "Z": 1}})",
       [](const VolumeObject& v) {
         // Without a Type the record stays at type 0, which reads neither Scattering nor Size
         // although both are in the body.
         EXPECT_EQ(v.Scattering, 0.0f);
         EXPECT_EQ(v.Size, glm::vec3(0.0f));
       }},
      {"non-object groups skipped", R"({"Type": 1, "Noise": 3, "MediaA": [1], "MediaB": "x"})",
       [](const VolumeObject& v) { EXPECT_FALSE(v.NoiseEnabled); }},
      {"noise transform and orientation become set",
       R"({"Noise": {"Transform": {"T": [1, 2, 3], "X": [1, 0, 0], "Y": [0, 1, 0], "Z": [0, 0, 1]},
           "MovementOrientation": {"X": [0, 1, 0], "Y": [-1, 0, 0], "Z": [0, 0, 1]}}})",
       [](const VolumeObject& v) {
         // A failed ASSERT leaves just this lambda, which is enough to protect the dereference on
         // the next line.
         ASSERT_TRUE(v.NoiseTransform.has_value());
         EXPECT_EQ((*v.NoiseTransform)[3], glm::vec4(1, 2, 3, 1));
         ASSERT_TRUE(v.MovementOrientation.has_value());
         // The JSON member Y becomes column 1. The matrix is not symmetric, so a reader that
         // filled rows would give (1, 0, 0) here and fail.
         EXPECT_EQ((*v.MovementOrientation)[1], glm::vec3(-1, 0, 0));
       }},
      {"gradient values ignored while the gradient is off", R"({"Noise": {"Gradient": {"Values": [1, 2, 3]}}})",
       [](const VolumeObject& v) { EXPECT_EQ(v.GradientValues[0], 0.0f); }},
      {"noise fields",
       R"({"Noise": {"Enabled": true, "Octaves": 3, "HighClip": 0.5, "MovementVector": {"X": 1, "Y": 2, "Z": 3}}})",
       [](const VolumeObject& v) {
         EXPECT_TRUE(v.NoiseEnabled);
         EXPECT_EQ(v.Octaves, 3.0f);
         EXPECT_EQ(v.HighClip, 0.5f);
         EXPECT_EQ(v.MovementVector, glm::vec3(1, 2, 3));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto v = parseInner(c.json);
    ASSERT_NE(v, nullptr);
    c.check(*v);
  }
}

// A malformed gradient costs a warning, not the record: parsing still succeeds and the usable
// elements are kept.
TEST(VolumeObjectTest, GradientArraysOfTheWrongShapeAreLoggedAndReadAsFarAsTheyGo) {
  const struct {
    const char* name;
    std::size_t count;
    std::string atThree;
    const char* message;
    std::size_t setUpTo;
  } cases[] = {
      {"too few", 10, "", "Too little gradient values in JSON", 10},
      {"too many", 300, "", "Too many gradient values in JSON", 256},
      {"a string element", 256, "\"x\"", "Invalid gradient array element type", 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to exist before the parse whose messages it is to catch, and is made anew for each row.
    kalvo::test::LogCapture capture;
    const auto v = parseInner(gradientJson(c.count, c.atThree));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(capture.contains(Level::Warning, c.message)) << capture.text();
    // Walks the whole gradient, not just the part supplied. With 10 values, index 9 holds 10 and
    // index 10 must still be 0; with 300, the values past index 255 are dropped. In the string row
    // index 3 stays 0 while index 4 holds 5, so a bad element keeps its place and later ones don't
    // move up.
    for (std::size_t i = 0; i < VolumeObject::GradientSize; ++i) {
      const bool skipped = i == 3 && !c.atThree.empty();
      const float expected = (i < c.setUpTo && !skipped) ? static_cast<float>(i + 1) : 0.0f;
      ASSERT_EQ(v->GradientValues[i], expected) << "index " << i;
    }
  }
  // The counterpart to the rows above: exactly 256 numbers must leave no gradient message.
  kalvo::test::LogCapture capture;
  ASSERT_NE(parseInner(gradientJson(256)), nullptr);
  EXPECT_FALSE(capture.contains("gradient")) << capture.text();
}

TEST(VolumeObjectTest, WrongTypesThrow) {
  // Some bodies need a gate opened before the bad value is reached: the gradient row sets Enabled,
  // and the MediaA row sets Type to 1. Transform vectors are arrays while MovementVector is an
  // object with X, Y and Z; leaving out two of those members ends in "not a number".
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"Name": 3})", "not a string"},
      {R"({"Type": "1"})", "not a number"},
      {R"({"Enabled": 1})", "not a boolean"},
      {R"({"Transform": {"T": {"X": 1, "Y": 2, "Z": 3}, "X": [1,0,0], "Y": [0,1,0], "Z": [0,0,1]}})", "not an array"},
      {R"({"Noise": {"Gradient": {"Enabled": true, "Values": 5}}})", "not an array"},
      {R"({"Noise": {"MovementVector": {"X": 1}}})", "not a number"},
      {R"({"Type": 1, "MediaA": {"ClipEnabled": "yes"}})", "not a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectJsonError([&] { (void)parseInner(c.json); }, c.message);
  }
}

// Gradient values are written even when the gradient is off, though the reader then ignores them.
// The media fields follow the type in both directions: type 2 writes no MediaA and type 1 writes
// no Scattering.
TEST(VolumeObjectTest, WriterCarriesTheGradientAlwaysAndTheMediaOfTheType) {
  VolumeObject v = fullVolume(2);
  v.GradientEnabled = false;
  // Empties one optional and leaves MovementOrientation set, which shows that each is written or
  // left out on its own.
  v.NoiseTransform.reset();
  const auto written = writeVolumeObject(v).at("VolumeObject");
  EXPECT_EQ(written.at("Noise").at("Gradient").at("Values").size(), 256u);
  EXPECT_FALSE(written.at("Noise").has_field("Transform"));
  EXPECT_TRUE(written.at("Noise").has_field("MovementOrientation"));
  EXPECT_TRUE(written.has_field("Size"));
  EXPECT_FALSE(written.has_field("MediaA"));
  EXPECT_FALSE(written.has_field("MediaTransitionRange"));
  const auto two = writeVolumeObject(fullVolume(1)).at("VolumeObject");
  EXPECT_TRUE(two.has_field("MediaB"));
  EXPECT_FALSE(two.has_field("Scattering"));
}

TEST(VolumeObjectTest, RoundTrip) {
  for (std::int32_t type : {0, 1, 2}) {
    SCOPED_TRACE(type);
    const VolumeObject v = fullVolume(type);
    const auto text = writeVolumeObject(v).serialize();
    const auto back = parseVolumeObject(std::string_view(text));
    ASSERT_NE(back, nullptr);
    // Comparing the two texts covers every field that was written. Comparing the records would
    // fail on the medium fields the type leaves out, since those come back as defaults.
    EXPECT_EQ(writeVolumeObject(*back).serialize(), text);
    EXPECT_EQ(back->GradientValues, v.GradientValues);
    EXPECT_EQ(back->computeHash(), v.computeHash());
    // The stored hash travels as plain data: 1234 returns unchanged and is not replaced by the
    // computed one.
    EXPECT_EQ(back->Hash, 1234u);
    EXPECT_EQ(back->HostPath, v.HostPath);
  }
}

TEST(VolumeObjectTest, HashFollowsTheGates) {
  const auto none = [](VolumeObject&) {};
  // A row prepares a record, changes a copy, and states whether both hashes stay equal. A gated
  // field therefore appears with its gate shut, expecting true, and with it open, expecting false.
  // Setting the noise transform to the identity must also alter the hash, so being present counts,
  // not just the matrix.
  const test::HashGateCase<VolumeObject> cases[] = {
      {"id, host path and stored hash", none,
       [](VolumeObject& v) {
         v.id = 9;
         v.HostPath = "/x";
         v.Hash = 3;
       },
       true},
      {"gradient values while noise is off", [](VolumeObject& v) { v.GradientEnabled = true; },
       [](VolumeObject& v) { v.GradientValues[7] = 1.0f; }, true},
      {"gradient values while the gradient is off", [](VolumeObject& v) { v.NoiseEnabled = true; },
       [](VolumeObject& v) { v.GradientValues[7] = 1.0f; }, true},
      {"gradient values while both are on",
       [](VolumeObject& v) {
         v.NoiseEnabled = true;
         v.GradientEnabled = true;
       },
       [](VolumeObject& v) { v.GradientValues[7] = 1.0f; }, false},
      {"noise scale while noise is off", none, [](VolumeObject& v) { v.Scale = 3.0f; }, true},
      {"noise scale while noise is on", [](VolumeObject& v) { v.NoiseEnabled = true; },
       [](VolumeObject& v) { v.Scale = 3.0f; }, false},
      {"setting a noise transform", [](VolumeObject& v) { v.NoiseEnabled = true; },
       [](VolumeObject& v) { v.NoiseTransform = glm::mat4(1.0f); }, false},
      {"medium of another type", [](VolumeObject& v) { v.Type = 2; }, [](VolumeObject& v) { v.MediaB.Phase = 0.5f; },
       true},
      {"medium of the type", [](VolumeObject& v) { v.Type = 1; }, [](VolumeObject& v) { v.MediaB.Phase = 0.5f; },
       false},
      {"single medium size", [](VolumeObject& v) { v.Type = 2; }, [](VolumeObject& v) { v.Size.y = 1.0f; }, false},
      {"transform", none, [](VolumeObject& v) { v.Transform[3][0] = 1.0f; }, false},
      {"enabled", none, [](VolumeObject& v) { v.Enabled = false; }, false},
      {"orientation", none, [](VolumeObject& v) { v.Orientation = 0; }, false},
      {"name", none, [](VolumeObject& v) { v.Name = "n"; }, false},
  };
  test::expectHashGates(cases);
}

}  // namespace
}  // namespace pryden::shared
