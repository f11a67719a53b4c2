/*
 * Checks how uuids are read from narrow and UTF-16 text, written back as text, streamed and
 * hashed. The reading tests send several spellings through the parser and compare the printed
 * result with one canonical form, lower case with dashes and no braces. The other tests build on
 * that parser, so a fault in it shows in most of them.
 */
#include "base/data/Uuid.h"

#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/data/Identifier.h"

namespace quillo::data {
namespace {

TEST(UuidTest, ParsesAcceptedForms) {
  const char* canonical = "0123abcd-ef01-4567-89ab-cdef01234567";
  const char* accepted[] = {
      "0123abcd-ef01-4567-89ab-cdef01234567",
      "0123ABCD-EF01-4567-89AB-CDEF01234567",
      "0123aBcDeF01456789AbCdEf01234567",
      "{0123abcd-ef01-4567-89ab-cdef01234567}",
      "{0123abcdef01456789abcdef01234567}",
  };
  for (const char* text : accepted) {
    SCOPED_TRACE(text);
    EXPECT_EQ(uuidToString(uuidFromString(text)), canonical);
    // Widens the text one character at a time, which is correct only because these samples are
    // pure ASCII.
    EXPECT_EQ(uuidToString(uuidFromWString(std::u16string(text, text + std::char_traits<char>::length(text)))),
              canonical);
  }
}

TEST(UuidTest, RejectsMalformedText) {
  const char* rejected[] = {
      "",
      "0123abcd-ef014567-89ab-cdef01234567",    // dash after the 4th byte but not after the 6th
      "0123abcdef01-4567-89ab-cdef01234567",    // dash without one after the 4th byte
      "0123abcd-ef01-4567-89ab-cdef01234567 ",  // trailing blank
      "0123abcd-ef01-4567-89ab-cdef0123456",    // missing digit
      "0123abcd-ef01-4567-89ab-cdef0123456x",   // not hexadecimal
      "{0123abcd-ef01-4567-89ab-cdef01234567",  // open brace without close
      "0123abcd-ef01-4567-89ab-cdef01234567}",  // close brace without open
  };
  for (const char* text : rejected) {
    SCOPED_TRACE(text);
    try {
      (void)uuidFromString(text);
      // Reached only when the parser did not throw; it records a failure without leaving the loop,
      // so the remaining texts are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "invalid uuid string");
    }
  }
  // The accented letter is a single UTF-16 unit in the place of the last digit, so the length is
  // right and only the character itself can cause the rejection.
  EXPECT_THROW((void)uuidFromWString(u"0123abcd-ef01-4567-89ab-cdef0123456\u00e9"), std::runtime_error);
}

TEST(UuidTest, TextRoundTripKeepsEveryByte) {
  for (int i = 0; i < 20; ++i) {
    const Uuid uuid = randomUuid();
    EXPECT_EQ(uuidFromString(uuidToString(uuid)), uuid);
    EXPECT_EQ(uuidFromWString(uuidToWString(uuid)), uuid);
  }
}

TEST(UuidTest, StreamOutputMarksNil) {
  std::ostringstream nil;
  nil << nilUuid();
  // The blank after the marker is part of the output.
  EXPECT_EQ(nil.str(), "00000000-0000-0000-0000-000000000000 [InvalidId] ");
  std::ostringstream some;
  some << uuidFromString("0123abcd-ef01-4567-89ab-cdef01234567");
  EXPECT_EQ(some.str(), "0123abcd-ef01-4567-89ab-cdef01234567");
}

TEST(UuidTest, HashIsFnv1aOfCanonicalText) {
  const Uuid uuid = uuidFromString("0123ABCD-EF01-4567-89AB-CDEF01234567");
  const std::string text = "0123abcd-ef01-4567-89ab-cdef01234567";
  // The hash covers the 36 printed characters, not the 16 bytes, so parsing upper case text gives
  // the same hash.
  EXPECT_EQ(UuidHash{}(uuid), fnv1a64(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

}  // namespace
}  // namespace quillo::data
