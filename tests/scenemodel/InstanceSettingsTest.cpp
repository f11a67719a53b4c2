/*
 * Checks an instance record in memory and in its JSON form: defaults, partial input, envelopes,
 * round trips, wrong types, the content hash and copying. Most cases build an expected record
 * through the setters and compare it with the parsed one by operator==. The transform is held
 * behind a pointer to a stream that stores either one matrix or a current and a previous one.
 * Which kind is present decides whether "PrevTransform" is written and whether a second matrix
 * enters the hash, so several tests look at the kind as well as at the values.
 */
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/InstanceSettingsJson.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/data/Hash.h"
#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using quillo::data::animated_prev_curr;
using quillo::data::Identifier;
using quillo::data::static_single_value;
using web::json::json_exception;
using web::json::value;
using test::expectJsonError;
using test::parseJson;

InstanceSettings defaults() {
  return InstanceSettings(quillo::data::nullIdentifier);
}

// Wraps the text in the "Instance" envelope that the parser expects, so the cases below list just
// the members of the record.
std::shared_ptr<InstanceSettings> parseInner(const std::string& inner) {
  return parseInstanceSettings(parseJson(R"({"Instance": )" + inner + "}"));
}

// Its columns X = (0, 1, 0) and Y = (-1, 0, 0) change when rows and columns are swapped, so a
// transposed read or write gives a different matrix. The scale of 2 in Z sets the third axis apart
// too.
const glm::mat4 moved =
    glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0), glm::vec4(0, 0, 2, 0), glm::vec4(10, 20, 30, 1));
const glm::mat4 before =
    glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(9, 20, 30, 1));
constexpr const char* movedJson = R"({"T": [10, 20, 30], "X": [0, 1, 0], "Y": [-1, 0, 0], "Z": [0, 0, 2]})";
constexpr const char* beforeJson = R"({"T": [9, 20, 30], "X": [1, 0, 0], "Y": [0, 1, 0], "Z": [0, 0, 1]})";

// An empty record is valid and gives all defaults. The two ids differ in their empty value: the
// instance's own id is 0, while the model id is 2^64 - 1, which isValid() refuses. The text
// comparison is exact, so it also fixes the order of members and the number format.
TEST(InstanceSettingsTest, Defaults) {
  const auto instance = parseInner("{}");
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->id, quillo::data::nullIdentifier);
  EXPECT_FALSE(instance->modelId.isValid());
  EXPECT_EQ(instance->currentTransform(), glm::mat4(1.0f));
  EXPECT_FALSE(instance->hasPreviousTransform());
  ASSERT_TRUE(instance->transform);
  // The stream exists even when no transform was given, and it is the single-value kind, so
  // "PrevTransform" is absent from the text below.
  EXPECT_NE(dynamic_cast<static_single_value<glm::mat4>*>(instance->transform.get()), nullptr);
  EXPECT_EQ(instance->color, glm::vec4(1.0f));
  EXPECT_EQ(instance->hash, 0u);
  EXPECT_EQ(writeInstanceSettings(*instance).serialize(),
            R"({"Instance":{"Color":{"W":1,"X":1,"Y":1,"Z":1},"Hash":0,"Id":0,"ModelId":18446744073709551615,)"
            R"("Transform":{"T":[0,0,0],"X":[1,0,0],"Y":[0,1,0],"Z":[0,0,1]}}})");
}

TEST(InstanceSettingsTest, PartialObjectUpdatesOnlyWhatItNames) {
  const struct {
    std::string json;
    std::function<void(InstanceSettings&)> expected;
  } cases[] = {
      {R"({"Id": 4, "Hash": 18446744073709551615})",
       [](InstanceSettings& i) {
         i.id = Identifier{4};
         i.hash = 18446744073709551615ull;
       }},
      {R"({"ModelId": 77})", [](InstanceSettings& i) { i.modelId = Identifier{77}; }},
      {R"({"Color": {"X": 0.5, "Y": 0.25, "Z": 0, "W": 1}})",
       [](InstanceSettings& i) {
         i.color = {0.5f, 0.25f, 0.0f, 1.0f};
       }},
      {std::string(R"({"Transform": )") + movedJson + "}", [](InstanceSettings& i) { i.setCurrentTransform(moved); }},
      // A previous transform alone keeps the identity as the current one.
      {std::string(R"({"PrevTransform": )") + beforeJson + "}",
       [](InstanceSettings& i) { i.setPreviousTransform(before); }},
      {std::string(R"({"PrevTransform": )") + beforeJson + R"(, "Transform": )" + movedJson + "}",
       [](InstanceSettings& i) {
         i.setCurrentTransform(moved);
         i.setPreviousTransform(before);
       }},
      {R"({"Unknown": [1, 2]})", [](InstanceSettings&) {}},
  };
  // Each case starts from fresh defaults and applies the same change through the setters, so a
  // member that the parser touched without being told to shows up as a difference.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto instance = parseInner(c.json);
    ASSERT_TRUE(instance);
    InstanceSettings expected = defaults();
    c.expected(expected);
    EXPECT_EQ(*instance, expected);
  }

  // Looks past equality at the stream itself: a lone "PrevTransform" must turn the single-value
  // stream into the two-matrix kind without moving the current matrix.
  const auto previousOnly = parseInner(std::string(R"({"PrevTransform": )") + beforeJson + "}");
  ASSERT_TRUE(previousOnly);
  EXPECT_NE(dynamic_cast<animated_prev_curr*>(previousOnly->transform.get()), nullptr);
  EXPECT_EQ(previousOnly->currentTransform(), glm::mat4(1.0f));
  EXPECT_EQ(previousOnly->previousTransform(), before);

  // The previous transform read after "Transform" keeps that one current.
  const auto both =
      parseInner(std::string(R"({"Transform": )") + movedJson + R"(, "PrevTransform": )" + beforeJson + "}");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->currentTransform(), moved);
  EXPECT_EQ(both->previousTransform(), before);
}

TEST(InstanceSettingsTest, Envelopes) {
  const struct {
    const char* json;
    bool givesInstance;
  } cases[] = {
      {"null", false},
      {"{}", false},
      {"[]", false},
      {"5", false},
      {R"({"Instance": null})", false},
      {R"({"Camera": {"Id": 1}})", false},
      {R"({"Instance": {}})", true},
      {R"({"Instance": 5})", true},  // not an object: nothing to read, all defaults
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const value document = parseJson(c.json);
    // Taken before parsing, because looking up an absent member through a non-const JSON value
    // could insert it. Comparing the text afterwards shows that the document was left alone.
    const std::string text = document.serialize();
    const auto instance = parseInstanceSettings(document);
    EXPECT_EQ(static_cast<bool>(instance), c.givesInstance);
    if (instance) {
      EXPECT_EQ(*instance, defaults());
    }
    EXPECT_EQ(document.serialize(), text);  // reading never adds members
  }
  // An empty array counts as no instance, but an array with elements is refused by an exception,
  // even if an element would be a valid envelope.
  expectJsonError([] { (void)parseInstanceSettings(parseJson(R"([{"Instance": {}}])")); }, "not an object");
}

TEST(InstanceSettingsTest, RoundTrip) {
  // The id is 2^64 - 2. A double can't hold it and would round it to 2^64, so it survives only if
  // JSON numbers are kept as 64-bit integers on both ways.
  InstanceSettings single(Identifier{18446744073709551614ull});
  single.modelId = Identifier{123456789012345ull};
  single.hash = 42;
  single.color = {0.1f, 0.2f, 0.3f, 0.4f};
  single.setCurrentTransform(moved);

  // Copied after all other fields are set, so the two records differ in the previous transform
  // alone.
  InstanceSettings animated = single;
  animated.setPreviousTransform(before);

  for (const InstanceSettings* instance : {&single, &animated}) {
    SCOPED_TRACE(instance->hasPreviousTransform() ? "with previous" : "single");
    const value written = writeInstanceSettings(*instance);
    EXPECT_EQ(written.at("Instance").has_field("PrevTransform"), instance->hasPreviousTransform());
    const auto back = parseInstanceSettings(parseJson(written.serialize()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *instance);
    EXPECT_EQ(back->hasPreviousTransform(), instance->hasPreviousTransform());
    EXPECT_EQ(back->computeHash(), instance->computeHash());
  }
}

// The hash covers what the instance looks like, not who it is: the id and the stored hash field
// leave it unchanged. Setting a previous matrix equal to the current one still changes it, because
// the two-matrix kind feeds a second matrix into the chain.
TEST(InstanceSettingsTest, ContentHash) {
  InstanceSettings animated = defaults();
  animated.setPreviousTransform(before);
  const struct {
    const char* name;
    InstanceSettings base;
    std::function<void(InstanceSettings&)> apply;
    bool changesHash;
  } cases[] = {
      {"id", defaults(), [](InstanceSettings& i) { i.id = Identifier{3}; }, false},
      {"hash", defaults(), [](InstanceSettings& i) { i.hash = 3; }, false},
      {"model id", defaults(), [](InstanceSettings& i) { i.modelId = Identifier{3}; }, true},
      {"transform", defaults(), [](InstanceSettings& i) { i.setCurrentTransform(moved); }, true},
      {"colour", defaults(), [](InstanceSettings& i) { i.color.w = 0.5f; }, true},
      // Without a previous value there is nothing to store it in.
      {"previous on a single value", defaults(), [](InstanceSettings& i) { i.transform->setPrevious(before); }, false},
      {"previous", animated, [](InstanceSettings& i) { i.setPreviousTransform(moved); }, true},
      {"previous equal to current", defaults(), [](InstanceSettings& i) { i.setPreviousTransform(glm::mat4(1.0f)); },
       true},
      {"current on an animated one", animated, [](InstanceSettings& i) { i.setCurrentTransform(moved); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstanceSettings changed = c.base;
    c.apply(changed);
    EXPECT_EQ(changed.computeHash() != c.base.computeHash(), c.changesHash);
  }
}

TEST(InstanceSettingsTest, HashChainOrderMatchesPeers) {
  // Received binary instances are checked against the hash their sender computed.
  using quillo::data::hashCombine;
  // Rebuilds the chain by hand from 0: model id, 16 floats of the current matrix, 4 colour
  // components, 16 floats of the previous matrix, 37 steps in all. Reordering the steps or adding
  // a field in computeHash() would break agreement with peers that use the present chain.
  InstanceSettings instance(Identifier{5});
  instance.modelId = Identifier{0x0102030405060708ull};
  instance.color = {0.1f, 0.2f, 0.3f, 0.4f};
  instance.setCurrentTransform(moved);
  instance.setPreviousTransform(before);
  std::uint64_t h = 0;
  hashCombine(h, instance.modelId.value);
  // Feeds single floats column by column. The order matters, since each step builds on the result
  // of the one before.
  const auto feed = [&h](const glm::mat4& m) {
    for (int column = 0; column < 4; ++column) {
      for (int row = 0; row < 4; ++row) {
        hashCombine(h, m[column][row]);
      }
    }
  };
  feed(moved);
  for (int i = 0; i < 4; ++i)
    hashCombine(h, instance.color[i]);
  feed(before);
  EXPECT_EQ(instance.computeHash(), h);
}

TEST(InstanceSettingsTest, CopiesOwnTheirStream) {
  InstanceSettings original = defaults();
  original.setPreviousTransform(before);
  InstanceSettings copy = original;
  // Copying must clone the stream. If both records shared the pointer, the two setter calls on the
  // copy would also move the original.
  ASSERT_NE(copy.transform.get(), original.transform.get());
  copy.setCurrentTransform(moved);
  copy.setPreviousTransform(moved);
  EXPECT_EQ(original.currentTransform(), glm::mat4(1.0f));
  EXPECT_EQ(original.previousTransform(), before);

  InstanceSettings assigned = defaults();
  assigned = original;
  EXPECT_EQ(assigned, original);
  EXPECT_NE(assigned.transform.get(), original.transform.get());
  // Self-assignment must keep the stream: an operator that dropped its own before cloning the
  // source's would have nothing left to clone.
  assigned = assigned;
  EXPECT_EQ(assigned, original);
}

TEST(InstanceSettingsTest, ARecordWithoutStreamReadsAsIdentity) {
  InstanceSettings instance = defaults();
  const std::uint64_t identityHash = instance.computeHash();
  const std::string identityText = writeInstanceSettings(instance).serialize();
  // The transform pointer is public and may be null. Hashing and writing then act as if an
  // identity matrix were there, a copy gets a stream of its own, and setCurrentTransform() creates
  // one when needed.
  instance.transform.reset();
  EXPECT_EQ(instance.computeHash(), identityHash);
  EXPECT_EQ(writeInstanceSettings(instance).serialize(), identityText);
  const InstanceSettings copy = instance;
  ASSERT_TRUE(copy.transform);
  EXPECT_EQ(copy.currentTransform(), glm::mat4(1.0f));
  instance.setCurrentTransform(moved);
  EXPECT_EQ(instance.currentTransform(), moved);
}

// Leaving out a whole member is fine, but a member that is present must be complete. A "T" with
// two numbers fails on the third as "not a number", a transform without "T" fails as "not an
// array", and a colour without "W" is refused too.
TEST(InstanceSettingsTest, WrongTypesThrow) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"Id": "4"})", "not a number"},
      {R"({"Hash": true})", "not a number"},
      {R"({"ModelId": null})", "not a number"},
      {R"({"Transform": 5})", "not an object"},
      {R"({"Transform": {"T": [1, 2], "X": [1, 0, 0], "Y": [0, 1, 0], "Z": [0, 0, 1]}})", "not a number"},
      {R"({"Transform": {"X": [1, 0, 0], "Y": [0, 1, 0], "Z": [0, 0, 1]}})", "not an array"},
      {R"({"PrevTransform": {"T": {"X": 0}, "X": [1, 0, 0], "Y": [0, 1, 0], "Z": [0, 0, 1]}})", "not an array"},
      {R"({"Color": [1, 1, 1, 1]})", "not an object"},
      {R"({"Color": {"X": 1, "Y": 1, "Z": 1}})", "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    expectJsonError([&] { (void)parseInner(c.json); }, c.message);
  }
}

}  // namespace
}  // namespace pryden::shared
