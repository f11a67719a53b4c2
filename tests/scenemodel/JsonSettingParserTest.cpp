/*
 * Checks the JSON readers and writers for single settings by parsing small texts, or writing
 * values, and comparing the exact result. The read functions take a destination, an object and a
 * key, while the parse and write functions convert one value, so round trips pair those two.
 * Together the tests fix how a reader behaves: a missing key leaves the destination alone, a
 * present value of the wrong kind throws, and an oversized number is clamped. The envelope tests
 * cover the outer object that names its content by key.
 */
#include "scenemodel/JsonSettingParser.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using web::json::json_exception;
using web::json::value;
using test::expectJsonError;
using test::parseJson;

TEST(JsonSettingParserTest, IntegerConversions) {
  // Fractions are cut toward zero, so -2.9 gives -2. Values beyond 32 bits stop at the nearer
  // limit instead of wrapping: 4294967296 is 2^32, whose low 32 bits are 0, yet the result is the
  // maximum.
  const struct {
    const char* json;
    std::int32_t expected;
  } cases[] = {
      {"2.9", 2},
      {"-2.9", -2},
      {"7", 7},
      {"-7", -7},
      {"4294967296", std::numeric_limits<std::int32_t>::max()},
      {"18446744073709551615", std::numeric_limits<std::int32_t>::max()},
      {"-9000000000", std::numeric_limits<std::int32_t>::min()},
      {"1e300", std::numeric_limits<std::int32_t>::max()},
      {"-1e300", std::numeric_limits<std::int32_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // No row expects 99, so a read that skipped its destination would fail.
    std::int32_t dst = 99;
    readInt(dst, parseJson((std::string("{\"V\":") + c.json + "}").c_str()), "V");
    EXPECT_EQ(dst, c.expected);
  }
  std::int32_t truncated = 0;
  readIntTruncated(truncated, parseJson("{\"V\": 1023.99}"), "V");
  EXPECT_EQ(truncated, 1023);
}

TEST(JsonSettingParserTest, UnsignedConversions) {
  // The spelling decides what a negative number becomes: -1.5 is a fraction and clamps to 0, while
  // -1 is an integer and wraps. 9223372036854775808 is 2^63, one past the signed maximum, and has
  // to survive unchanged.
  const struct {
    const char* json;
    std::uint64_t expected;
  } cases[] = {
      {"1.5", 1},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"9223372036854775808", 9223372036854775808ull},
      {"1e19", 10000000000000000000ull},
      {"1e30", std::numeric_limits<std::uint64_t>::max()},
      {"-1.5", 0},
      {"-1", std::numeric_limits<std::uint64_t>::max()},  // a negative integer keeps its 64 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    std::uint64_t dst = 5;
    readUInt64(dst, parseJson((std::string("{\"V\":") + c.json + "}").c_str()), "V");
    EXPECT_EQ(dst, c.expected);
  }
  quillo::data::Identifier id{3};
  readIdentifier(id, parseJson("{\"Id\": 18446744073709551615}"), "Id");
  EXPECT_FALSE(id.isValid());
}

TEST(JsonSettingParserTest, MissingKeysAndNonObjectsLeaveDefaults) {
  bool b = true;
  std::int32_t i = 4;
  float f = 2.5f;
  std::string s = "keep";
  glm::vec3 v(1, 2, 3);
  // The five variables are not reset between documents, so the checks after the loop cover all the
  // reads at once. Numbers, arrays and null count as objects without the key.
  for (const char* json : {"{}", "5", "[1,2]", "null", "{\"Other\": 1}"}) {
    SCOPED_TRACE(json);
    const value object = parseJson(json);
    readBool(b, object, "B");
    readInt(i, object, "I");
    readFloat(f, object, "F");
    readString(s, object, "S");
    readVec3(v, object, "V");
  }
  EXPECT_TRUE(b);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(s, "keep");
  EXPECT_EQ(v, glm::vec3(1, 2, 3));
}

TEST(JsonSettingParserTest, WrongTypesThrow) {
  // "Partial" has the key but lacks Y and Z. A vector that is present must be complete, so this
  // throws instead of keeping old components. "Affine" has array axes but an object for T, which
  // the affine form rejects.
  const value object = parseJson(
      R"({"Bool": 1, "Int": true, "Str": 3, "Vec": 4, "Partial": {"X": 1}, "Affine": {"T": {"X": 1, "Y": 2, "Z": 3},
          "X": [1,0,0], "Y": [0,1,0], "Z": [0,0,1]}})");
  bool b = false;
  std::int32_t i = 0;
  std::string s;
  glm::vec3 v;
  glm::mat4 m;
  expectJsonError([&] { readBool(b, object, "Bool"); }, "not a boolean");
  expectJsonError([&] { readInt(i, object, "Int"); }, "not a number");
  expectJsonError([&] { readString(s, object, "Str"); }, "not a string");
  expectJsonError([&] { readVec3(v, object, "Vec"); }, "not an object");
  expectJsonError([&] { readVec3(v, object, "Partial"); }, "not a number");
  expectJsonError([&] { readAffineTransform(m, object, "Affine"); }, "not an array");
  quillo::data::Uuid uuid{};
  EXPECT_THROW(readUuid(uuid, parseJson(R"({"U": "nope"})"), "U"), std::runtime_error);
}

TEST(JsonSettingParserTest, FloatsRoundTripExactly) {
  for (float f : {0.1f, 1.0f / 3.0f, -123.456f, std::numeric_limits<float>::min(), 3.4e38f}) {
    SCOPED_TRACE(f);
    const value written = parseJson(writeFloat(f).serialize().c_str());
    EXPECT_EQ(parseFloat(written), f);
  }
  // The float is widened to double before printing, so the text shows the double nearest to 0.1f
  // and not "0.1". Those extra digits are what bring back the same float.
  EXPECT_EQ(writeFloat(0.1f).serialize(), "0.10000000149011612");
  float fromInteger = 0;
  readFloat(fromInteger, parseJson("{\"F\": 3}"), "F");
  EXPECT_EQ(fromInteger, 3.0f);
}

TEST(JsonSettingParserTest, MatrixForms) {
  glm::mat4 m(1.0f);
  m[0] = glm::vec4(0.0f, 1.0f, 0.0f, 7.0f);  // the fourth component is not carried
  m[1] = glm::vec4(-1.0f, 0.0f, 0.0f, 7.0f);
  m[2] = glm::vec4(0.0f, 0.0f, 1.0f, 7.0f);
  m[3] = glm::vec4(10.0f, 20.0f, 30.0f, 1.0f);
  glm::mat4 expected = m;
  // Columns 0 to 2 come back with w = 0, while the translation column keeps its w of 1.
  for (int c = 0; c < 3; ++c) expected[c].w = 0.0f;

  EXPECT_EQ(parseMatrix(parseJson(writeMatrix(m).serialize().c_str())), expected);
  EXPECT_EQ(parseAffineMatrix(parseJson(writeAffineMatrix(m).serialize().c_str())), expected);
  EXPECT_EQ(writeAffineMatrix(m).serialize(),
            R"({"T":[10,20,30],"X":[0,1,0],"Y":[-1,0,0],"Z":[0,0,1]})");
  // The identity shows which column goes under which name: column 0 is Right, 1 is Up, 2 is
  // Forward and 3 is Translation. The affine form calls them X, Y, Z and T.
  EXPECT_EQ(writeMatrix(glm::mat4(1.0f)).serialize(),
            R"({"Forward":{"X":0,"Y":0,"Z":1},"Right":{"X":1,"Y":0,"Z":0},"Translation":{"X":0,"Y":0,"Z":0},)"
            R"("Up":{"X":0,"Y":1,"Z":0}})");
  const glm::mat3 m3(glm::vec3(1, 2, 3), glm::vec3(4, 5, 6), glm::vec3(7, 8, 9));
  EXPECT_EQ(writeMat3(m3).serialize(), R"({"X":[1,2,3],"Y":[4,5,6],"Z":[7,8,9]})");
  EXPECT_EQ(parseMat3(writeMat3(m3)), m3);
}

TEST(JsonSettingParserTest, VectorForms) {
  EXPECT_EQ(writeVec4(glm::vec4(1, 2, 3, 4), true).serialize(), "[1,2,3,4]");
  EXPECT_EQ(writeVec4(glm::vec4(1, 2, 3, 4)).serialize(), R"({"W":4,"X":1,"Y":2,"Z":3})");
  EXPECT_EQ(parseVec4(writeVec4(glm::vec4(1, 2, 3, 4), true), true), glm::vec4(1, 2, 3, 4));
  EXPECT_EQ(parseIVec3(writeIVec3(glm::ivec3(-1, 2, 3))), glm::ivec3(-1, 2, 3));
  EXPECT_EQ(parseDVec2(writeDVec2(glm::dvec2(0.1, 0.2))), glm::dvec2(0.1, 0.2));
  EXPECT_EQ(parseIVec2(writeIVec2(glm::ivec2(5, 6))), glm::ivec2(5, 6));
  EXPECT_EQ(parseVec2(writeVec2(glm::vec2(0.5f, 0.25f))), glm::vec2(0.5f, 0.25f));
}

TEST(JsonSettingParserTest, WrittenObjectsListKeysInAscendingOrder) {
  // Keys are inserted out of order on purpose. The exact-text expectations in these tests rely on
  // the sorted output.
  value object = makeObject();
  object["Zeta"] = value::number(1);
  object["Alpha"] = value::number(2);
  object["Mid"] = value::number(3);
  EXPECT_EQ(object.serialize(), R"({"Alpha":2,"Mid":3,"Zeta":1})");
}

TEST(JsonSettingParserTest, Envelopes) {
  // The lookups differ in how much content they demand. An empty object or a number under the key
  // is refused by keyedEnvelope but accepted by the other two, and null is accepted only by
  // keyedEnvelopeAnyContent.
  const struct {
    const char* json;
    bool keyed;
    bool anyContent;
    bool indexed;
  } cases[] = {
      {R"({"Camera": {}})", false, true, true},
      {R"({"Camera": 5})", false, true, true},
      {R"({"Camera": {"Id": 1}})", true, true, true},
      {R"({"Camera": null})", false, true, false},
      {R"({"Other": {"Id": 1}})", false, false, false},
      {R"({})", false, false, false},
      {R"(null)", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    value document = parseJson(c.json);
    EXPECT_EQ(keyedEnvelope(document, "Camera").has_value(), c.keyed);
    EXPECT_EQ(keyedEnvelopeAnyContent(document, "Camera").has_value(), c.anyContent);
    EXPECT_EQ(indexedEnvelope(document, "Camera").has_value(), c.indexed);
  }
  // A non-empty object without the key is an error here, while an empty document or null content
  // just gives no value. Unlike keyedEnvelope, empty content is accepted.
  expectJsonError([] { (void)requiredEnvelope(parseJson(R"({"Other": 1})"), "Mesh"); }, "Key not found");
  EXPECT_FALSE(requiredEnvelope(parseJson("{}"), "Mesh").has_value());
  EXPECT_FALSE(requiredEnvelope(parseJson(R"({"Mesh": null})"), "Mesh").has_value());
  EXPECT_TRUE(requiredEnvelope(parseJson(R"({"Mesh": {}})"), "Mesh").has_value());
  EXPECT_EQ(makeEnvelope(JsonKeys::Light, makeObject()).serialize(), R"({"Light":{}})");
}

TEST(JsonSettingParserTest, TextEntry) {
  EXPECT_FALSE(parseJsonText("").has_value());
  EXPECT_TRUE(parseJsonText(R"({"A": "\u00e9"})").has_value());
  EXPECT_THROW((void)parseJsonText("{broken"), json_exception);
  EXPECT_THROW((void)parseJsonText("{\"A\": \"\xff\"}"), std::range_error);
}

TEST(JsonSettingParserTest, TextsConvert) {
  std::u16string wide;
  readWString(wide, parseJson(R"({"N": "Gr\u00fc\u00dfe"})"), "N");
  EXPECT_EQ(wide, u"Gr\u00fc\u00dfe");
  std::string narrow;
  readString(narrow, parseJson(R"({"N": "Gr\u00fc\u00dfe"})"), "N");
  // The literal is split before "e" because a \x escape takes every hex digit that follows, so
  // "\x9fe" would be read as one oversized character.
  EXPECT_EQ(narrow, "Gr\xc3\xbc\xc3\x9f" "e");
  EXPECT_EQ(toJsonString("a\"b").serialize(), R"("a\"b")");
  EXPECT_EQ(writeIdentifier(quillo::data::Identifier{}).serialize(), "18446744073709551615");
}

TEST(JsonSettingParserTest, FieldOrNull) {
  const value object = parseJson(R"({"Shadow": {"A": 1}})");
  EXPECT_TRUE(fieldOrNull(object, "Shadow").is_object());
  EXPECT_TRUE(fieldOrNull(object, "Volumetrics").is_null());
  EXPECT_TRUE(fieldOrNull(parseJson("3"), "Shadow").is_null());
}

}  // namespace
}  // namespace pryden::shared
