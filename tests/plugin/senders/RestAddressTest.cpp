/*
 * Checks how request addresses are put together and how a location text is reduced to an address
 * relative to a base path. Both tests run a table of cases and compare the resulting text, so a
 * new rule needs just a new row. The cases don't depend on each other, as each builds its own
 * address and nothing is kept between them.
 */
#include "plugin/senders/RestAddress.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace pryden::shared {
namespace {

TEST(RestAddressTest, BuildsPathAndQueryInOrder) {
  // Parsed from upper case while the expected path is in lower case, so the scene case also pins
  // the spelling of the output.
  const auto scene = quillo::data::uuidFromString("0C4F4A3E-1B2C-4D5E-8F90-A1B2C3D4E5F6");
  // The identifier 18446744073709551614 is 2^64 - 2, which a signed 64-bit conversion would print
  // as -2. The é of café is two bytes in UTF-8, C3 and A9, and each is escaped on its own.
  const struct {
    const char* name;
    RestAddress address;
    const char* expected;
  } cases[] = {
      {"nothing", RestAddress(), "/"},
      {"words", RestAddress().segment(u"status").segment("ping"), "/status/ping"},
      {"a scene and an id", RestAddress().segment("scenes").segment(scene).segment("lights").segment(
                                quillo::data::Identifier{18446744073709551614u}),
       "/scenes/0c4f4a3e-1b2c-4d5e-8f90-a1b2c3d4e5f6/lights/18446744073709551614"},
      {"queries in the order given",
       RestAddress().segment("render").query("ticketId", 42).query("target", 1).query("targetId", std::uint64_t{0}),
       "/render?ticketId=42&target=1&targetId=0"},
      {"a name with blanks, an ampersand and an accent", RestAddress().segment("x").query("search", "Sunny day & café"),
       "/x?search=Sunny%20day%20%26%20caf%C3%A9"},
      {"reserved characters in names and segments", RestAddress().segment("a/b?c").query("k=v", "1+1#"),
       "/a%2Fb%3Fc?k%3Dv=1%2B1%23"},
      {"unreserved characters stay", RestAddress().segment("A-z_0.9~"), "/A-z_0.9~"},
      {"a raw parameter after the others", RestAddress().segment("m").query("submeshId", 8).rawQuery(
                                                "uploadType=resumable"),
       "/m?submeshId=8&uploadType=resumable"},
      {"a raw parameter alone", RestAddress().segment("m").rawQuery("uploadType=resumable"),
       "/m?uploadType=resumable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.address.text(), c.expected);
  }
}

// What follows the base path is returned with its leading slash, and a slash at the end of the
// base path makes no difference. The match must end at a segment border: /pryden/v10 begins with
// the text /pryden/v1 but is refused.
TEST(RestAddressTest, TakesAnUploadAddressOnlyFromAPlainPathBelowTheBasePath) {
  const struct {
    const char* location;
    const char* basePath;
    std::optional<std::string> expected;
  } cases[] = {
      {"/pryden/v1/uploads/17", "/pryden/v1", "/uploads/17"},
      {"/pryden/v1/uploads/17", "/pryden/v1/", "/uploads/17"},
      {"/uploads/17", "", "/uploads/17"},
      {"/uploads/17", "/", "/uploads/17"},
      {"/pryden/v1/uploads/17/", "/pryden/v1", std::nullopt},
      {"/pryden/v1/", "/pryden/v1", std::nullopt},
      {"/pryden/v1", "/pryden/v1", std::nullopt},
      {"/pryden/v10/uploads/17", "/pryden/v1", std::nullopt},
      {"/pryden/v2/uploads/17", "/pryden/v1", std::nullopt},
      {"pryden/v1/uploads/17", "/pryden/v1", std::nullopt},
      {"http://localhost:61056/pryden/v1/uploads/17", "/pryden/v1", std::nullopt},
      {"//evil.example/pryden/v1/uploads/17", "/pryden/v1", std::nullopt},
      {"/pryden/v1/./uploads/17", "/pryden/v1", std::nullopt},
      {"/pryden/v1/uploads/..", "/pryden/v1", std::nullopt},
      {"/pryden/v1/uploads/%2E%2E", "/pryden/v1", std::nullopt},
      {"/pryden/v1/uploads/17?x=1", "/pryden/v1", std::nullopt},
      {"/pryden/v1/uploads/17#x", "/pryden/v1", std::nullopt},
      {"/pryden/v1/uploads/1 7", "/pryden/v1", std::nullopt},
      {"/pryden/v1/uploads:17", "/pryden/v1", std::nullopt},
      {"", "/pryden/v1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.location) + " below " + c.basePath);
    EXPECT_EQ(uploadAddressOf(c.location, c.basePath), c.expected);
  }
}

}  // namespace
}  // namespace pryden::shared
