/*
 * Checks the JSON envelope, display text and channel labels of VersionInformation. Parsing lays
 * the members it finds over the defaults and gives no result when there is no version to read,
 * whereas a member of the wrong type or broken JSON text throws. The release channel is not part
 * of the JSON: it is neither written nor read, so a parsed version has the stable channel whatever
 * the sender had set.
 */
#include "scenemodel/VersionInformation.h"
#include "scenemodel/VersionInformationJson.h"

#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "detail/JsonTestHelpers.h"

namespace pryden::shared {
namespace {

using web::json::json_exception;
using web::json::value;
using test::parseJson;

TEST(VersionInformationTest, Defaults) {
  const VersionInformation version;
  EXPECT_EQ(version.releaseChannel, 4);
  EXPECT_EQ(releaseChannelLabel(version.releaseChannel), "Stable");
  // The text lists six members in alphabetical order, and releaseChannel is not among them.
  EXPECT_EQ(writeVersion(version).serialize(),
            R"({"Version":{"Application":"","Build":"","Major":0,"Minor":0,"Patch":0,"Suffix":""}})");
}

TEST(VersionInformationTest, PartialObjectUpdatesOnlyWhatItNames) {
  // Fractions are truncated, so 2.9 gives 2, and 1e10 is held at the 32-bit maximum of 2147483647
  // instead of wrapping. A ReleaseChannel in the JSON is ignored.
  const struct {
    const char* json;
    std::function<void(VersionInformation&)> expected;
  } cases[] = {
      {R"({"Major": 1})", [](VersionInformation& v) { v.major = 1; }},
      {R"({"Application": "Kalvo", "Build": "b17", "Suffix": "rc"})",
       [](VersionInformation& v) {
         v.application = "Kalvo";
         v.build = "b17";
         v.suffix = "rc";
       }},
      {R"({"Minor": 2.9, "Patch": -3})",
       [](VersionInformation& v) {
         v.minor = 2;
         v.patch = -3;
       }},
      {R"({"Major": 1e10})", [](VersionInformation& v) { v.major = std::numeric_limits<std::int32_t>::max(); }},
      {R"({"ReleaseChannel": 0})", [](VersionInformation&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto version = parseVersion(parseJson(std::string(R"({"Version": )") + c.json + "}"));
    ASSERT_TRUE(version);
    VersionInformation expected;
    c.expected(expected);
    EXPECT_EQ(*version, expected);
  }
}

TEST(VersionInformationTest, EnvelopesWithoutAVersionGiveNothing) {
  // An empty Version object counts as no version here, and so do a string or null in its place and
  // a root that is not an object.
  for (const char* json : {R"({})", R"({"Version": {}})", R"({"Version": "1.0"})", R"({"Version": null})",
                           R"({"Camera": {"Major": 1}})", "null", "[]"}) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(parseVersion(parseJson(json)));
  }
  // Empty text is an ordinary absent version, while text that breaks off midway is a parse error
  // and throws.
  EXPECT_FALSE(parseVersion(std::string_view()));
  EXPECT_THROW((void)parseVersion(std::string_view("{\"Version\"")), json_exception);
}

TEST(VersionInformationTest, RoundTripKeepsEverythingButTheChannel) {
  VersionInformation version;
  // The name holds an en dash as three UTF-8 bytes, which must come back unchanged.
  version.application = "Kalvo \xE2\x80\x93 Standalone";
  version.major = 2;
  version.minor = 14;
  version.patch = 7;
  version.build = "20261219.3";
  version.suffix = "beta";
  // Differs from the default on purpose: the value is lost in the JSON, so the copy read back must
  // say Stable.
  version.releaseChannel = 0;
  const auto back = parseVersion(std::string_view(writeVersion(version).serialize()));
  ASSERT_TRUE(back);
  VersionInformation expected = version;
  expected.releaseChannel = VersionInformation::channelStable;
  EXPECT_EQ(*back, expected);
}

// A null member throws, although a null Version as a whole merely gives no result.
TEST(VersionInformationTest, WrongTypesThrow) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"Application": 3})", "not a string"},
      {R"({"Major": "1"})", "not a number"},
      {R"({"Patch": null})", "not a number"},
      {R"({"Suffix": ["rc"]})", "not a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      (void)parseVersion(parseJson(std::string(R"({"Version": )") + c.json + "}"));
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no exception";
    } catch (const json_exception& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(VersionInformationTest, VersionTextTable) {
  struct Case {
    const char* name;
    std::int32_t major, minor, patch;
    const char* build;
    const char* suffix;
    std::int32_t channel;
    const char* expected;
  };
  // Minor and patch are padded to at least two digits, so 3 prints as 03 while 100 stays whole. A
  // build follows a hyphen and a suffix follows a space, and empty ones take their separator with
  // them. Channel 3 adds Preview; channels 0 and 4 add nothing.
  const Case cases[] = {
      {"build", 2021, 1, 3, "1234", "", 4, "v2021.01.03-1234"},
      {"suffix in preview", 1, 2, 3, "", "beta", 3, "v1.02.03 beta Preview"},
      {"all parts", 1, 10, 100, "7", "rc", 3, "v1.10.100-7 rc Preview"},
      {"bare", 0, 0, 0, "", "", 0, "v0.00.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VersionInformation version;
    version.major = c.major;
    version.minor = c.minor;
    version.patch = c.patch;
    version.build = c.build;
    version.suffix = c.suffix;
    version.releaseChannel = c.channel;
    EXPECT_EQ(version.toString(), c.expected);
  }
}

TEST(VersionInformationTest, ChannelLabels) {
  const struct {
    std::int32_t channel;
    const char* label;
  } cases[] = {{0, "Alpha"}, {1, "Beta"}, {2, "Insider"}, {3, "Preview"}, {4, "Stable"}, {5, "Stable"}, {-1, "Stable"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(releaseChannelLabel(c.channel), c.label);
  }
}

}  // namespace
}  // namespace pryden::shared
