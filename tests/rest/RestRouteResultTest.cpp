/*
 * Checks how text stored in a RestRouteResult is read back as an identifier, a UUID or plain text.
 * Values go in through setParameter, as from a path, or through addQueryText, and come out through
 * typed getters. The two typed getters differ on bad text: getIdParameter answers
 * invalidIdentifier, while getUuidParameter throws RestRequestError.
 */
#include "rest/RestRouteResult.h"

#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "rest/RestRequestError.h"

namespace pryden::shared {
namespace {

using quillo::data::Identifier;

RestRouteResult withValue(const std::u16string& value) {
  RestRouteResult result;
  result.setParameter(u"id", value);
  return result;
}

// 18446744073709551616 is 2^64, one more than an unsigned 64-bit number holds, so it must be
// refused rather than wrap to 0. U+0661 is a digit in Unicode but not an ASCII one, and is refused
// too.
TEST(RestRouteResultTest, IdsAreWholeDigitsWithinSixtyFourBits) {
  const struct {
    const char16_t* text;
    Identifier expected;
  } cases[] = {
      {u"42", Identifier{42}},
      {u"0", Identifier{0}},
      {u"18446744073709551614", Identifier{18446744073709551614ull}},
      // Every lenient form is refused: the text must be the number and nothing else.
      {u" 42", quillo::data::invalidIdentifier},
      {u"42xyz", quillo::data::invalidIdentifier},
      {u"12abc", quillo::data::invalidIdentifier},
      {u"+1", quillo::data::invalidIdentifier},
      {u"-1", quillo::data::invalidIdentifier},
      {u"-2", quillo::data::invalidIdentifier},
      {u"abc", quillo::data::invalidIdentifier},
      {u"18446744073709551616", quillo::data::invalidIdentifier},
      {u"99999999999999999999", quillo::data::invalidIdentifier},
      {u"0x10", quillo::data::invalidIdentifier},
      {u"\u0661", quillo::data::invalidIdentifier},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(quillo::data::wstringToString(c.text));
    EXPECT_EQ(withValue(c.text).getIdParameter(u"id"), c.expected);
  }
  // A parameter that was not set reads the same as a malformed one.
  EXPECT_EQ(RestRouteResult().getIdParameter(u"id"), quillo::data::invalidIdentifier);
}

TEST(RestRouteResultTest, UuidsInTheirThreeFormsAndRefusals) {
  const auto expected = quillo::data::uuidFromString("6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7");
  for (const char16_t* text : {u"6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7", u"6b1f3e905a2c11e98c473d2e9a41f5b7",
                               u"{6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7}", u"6B1F3E90-5A2C-11E9-8C47-3D2E9A41F5B7"}) {
    SCOPED_TRACE(quillo::data::wstringToString(text));
    EXPECT_EQ(withValue(text).getUuidParameter(u"id"), expected);
  }
  // Unlike malformed text, a missing UUID does not throw but reads as nil.
  EXPECT_EQ(RestRouteResult().getUuidParameter(u"id"), quillo::data::nilUuid());
  // The last text has 32 hex digits and the usual 36 characters, so only the position of its
  // hyphens gives it away.
  for (const char16_t* text : {u"6b1f3e90", u"6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b", u"zb1f3e905a2c11e98c473d2e9a41f5b7",
                               u"6b1f3e90-5a2c11e9-8c47-3d2e9a41f5b7-"}) {
    SCOPED_TRACE(quillo::data::wstringToString(text));
    try {
      (void)withValue(text).getUuidParameter(u"id");
      // Reached only when the getter returns instead of throwing.
      ADD_FAILURE() << "accepted";
    } catch (const RestRequestError& error) {
      EXPECT_STREQ(error.what(), "invalid uuid string");
    }
  }
}

TEST(RestRouteResultTest, PathValuesWinOverQueryValues) {
  RestRouteResult result;
  result.setParameter(u"sceneId", u"A");
  result.setParameter(u"", u"x");
  result.setParameter(u"empty", u"");
  // The query is added last, yet sceneId keeps A. A key without an equals sign is dropped, while
  // blank= is kept with an empty value.
  result.addQueryText(u"sceneId=B&flag&target=4&blank=&=nameless");
  EXPECT_EQ(result.getParameter(u"sceneId"), u"A");
  EXPECT_EQ(result.getParameter(u"target"), u"4");
  EXPECT_FALSE(result.hasParameter(u"flag"));
  EXPECT_TRUE(result.hasParameter(u"blank"));
  // An empty value set directly counts as absent, unlike the empty query value above.
  EXPECT_FALSE(result.hasParameter(u"empty"));
  EXPECT_FALSE(result.hasParameter(u""));
}

}  // namespace
}  // namespace pryden::shared
