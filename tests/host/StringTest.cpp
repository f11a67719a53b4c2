/*
 * Checks how host strings take in and give out bytes, turn numbers into text and compare, and how
 * file names built on them split and join. Text enters as UTF-8 and is read back either through
 * utf8() or through the caller's own buffer, the path that narrow() wraps. The tests fix the edges
 * of that exchange: invalid bytes, unknown encodings, buffers too small for the text, and number
 * formats with set digits.
 */
#include "host/values/String.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "host/values/Filename.h"

namespace kvhost {
namespace {

// GetCStringLen does not count the terminator, so one byte is added for GetCString to write it and
// then dropped again. With an unknown encoding the length is 0, the buffer is one byte and the
// result is empty.
std::string narrow(const String& text, Int32 encoding) {
  std::string out(static_cast<std::size_t>(text.GetCStringLen(encoding)) + 1, '\0');
  text.GetCString(out.data(), static_cast<Int>(out.size()), encoding);
  out.resize(out.size() - 1);
  return out;
}

TEST(StringTest, Utf8RoundTripsThroughBothEncodings) {
  // The samples cover the empty string and characters of one to four UTF-8 bytes.
  const char* texts[] = {"", "plain", "Caf\xc3\xa9 cr\xc3\xa8me", "\xe6\xbc\xa2\xe5\xad\x97\xe3\x81\x8b\xe3\x81\xaa",
                         "emoji \xf0\x9f\x8e\xa8 end"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    String host;
    ASSERT_TRUE(host.SetCString(text, -1, kEncodingUtf8));
    EXPECT_EQ(narrow(host, kEncodingUtf8), text);
    EXPECT_EQ(narrow(host, kEncodingDefault), text);
    // What the plug-in does with it next: its UTF-8 decoder must accept the text.
    EXPECT_EQ(quillo::data::wstringToString(quillo::data::stringToWString(narrow(host, kEncodingUtf8))), text);
  }
  // Length counts code points, not bytes: six bytes here are two characters, and the four bytes
  // below are one.
  EXPECT_EQ(String("\xe6\xbc\xa2\xe5\xad\x97").GetLength(), 2);
  EXPECT_EQ(String("\xf0\x9f\x8e\xa8").GetLength(), 1);
}

TEST(StringTest, InvalidBytesAndUnknownEncodingsGiveSafeText) {
  // Bytes that are no UTF-8 come in as U+FFFD, so every text going out decodes.
  EXPECT_EQ(String("a\xff" "b").utf8(), "a\xef\xbf\xbd" "b");
  // A lead byte with nothing after it becomes a single replacement character.
  EXPECT_EQ(String("\xc3").utf8(), "\xef\xbf\xbd");
  // These three bytes would encode a surrogate, which UTF-8 forbids, so each byte is replaced on
  // its own.
  EXPECT_EQ(String("\xed\xa0\x80").utf8(), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");

  String text("kept");
  // A refused encoding returns false and also clears the string, so the old "kept" does not
  // survive the failed call.
  EXPECT_FALSE(text.SetCString("abc", -1, 2));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(text.SetCString(nullptr));
  // Reading with an unknown encoding gives length 0 and empty text, not an error.
  EXPECT_EQ(String("abc").GetCStringLen(7), 0);
  EXPECT_EQ(narrow(String("abc"), 7), "");

  // A count takes that many bytes, zeros included.
  ASSERT_TRUE(text.SetCString("ab\0cd", 5));
  EXPECT_EQ(text.utf8(), std::string("ab\0cd", 5));
}

TEST(StringTest, NarrowCopyIsCutOnACharacterBoundary) {
  const String text("a\xc3\xa9");  // 'a' then a two-byte character
  char buffer[3] = {'x', 'x', 'x'};
  // Three bytes leave room for two plus the terminator. The text is 'a' and a two-byte character,
  // so filling the space would split that character; it is dropped whole.
  text.GetCString(buffer, 3);
  EXPECT_STREQ(buffer, "a");
  char one[1] = {'x'};
  // A buffer of one byte has room for just the terminator.
  text.GetCString(one, 1);
  EXPECT_EQ(one[0], '\0');
  text.GetCString(nullptr, 10);  // nothing to write into: no crash
}

TEST(StringTest, NumbersToText) {
  struct Case {
    Float value;
    Int32 before;
    Int32 after;
    const char* text;
  };
  // An after of -1 writes the digits the value needs, without an exponent. A positive count is
  // exact, so 3.0 with 2 gives 3.00, while -3 means at most three decimals with trailing zeros
  // dropped. Exact ties go to the even digit: 0.125 gives 0.12 and 1.5 gives 2. A result that
  // rounds to zero loses its minus sign. A before of 3 pads the integer part with zeros, and the
  // sign is not counted.
  const Case cases[] = {
      {1.0, -1, -1, "1"},
      {0.1, -1, -1, "0.1"},
      {1e-7, -1, -1, "0.0000001"},
      {-2.5, -1, -1, "-2.5"},
      {1e20, -1, -1, "100000000000000000000"},
      {0.12345, -1, -3, "0.123"},
      {2.5, -1, -3, "2.5"},
      {2.0, -1, -3, "2"},
      {-0.0001, -1, -3, "0"},
      {1.5, -1, 0, "2"},
      {0.125, -1, 2, "0.12"},
      {3.0, -1, 2, "3.00"},
      {-0.001, -1, 2, "0.00"},
      {7.25, 3, -1, "007.25"},
      {-7.25, 3, 1, "-007.2"},
      {std::nan(""), -1, -1, "nan"},
      {-HUGE_VAL, -1, 2, "-inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(String::FloatToString(c.value, c.before, c.after).utf8(), c.text);
  }
  EXPECT_EQ(String::VectorToString(1.0, 0.5, -3.0).utf8(), "(1; 0.5; -3)");
  EXPECT_EQ(String::IntToString(-5).utf8(), "-5");
  // The largest 64-bit unsigned value would come out as -1 if it passed through a signed type.
  EXPECT_EQ(String::UIntToString(18446744073709551615ull).utf8(), "18446744073709551615");
}

TEST(StringTest, ComparesByCodePoint) {
  EXPECT_EQ(String("a").Compare(String("b")), -1);
  EXPECT_EQ(String("b").Compare(String("a")), 1);
  EXPECT_EQ(String("\xc3\xa9").Compare(String("\xc3\xa9")), 0);
  EXPECT_LT(String("z"), String("\xc3\xa9"));  // U+007A before U+00E9
  EXPECT_EQ(String("Polygon Selection") + String(".") + String::IntToString(1), String("Polygon Selection.1"));
}

TEST(FilenameTest, PartsOfNames) {
  struct Case {
    const char* name;
    const char* directory;
    const char* file;
    const char* suffix;
  };
  // The last slash ends the directory, which loses that slash unless it is the root. The suffix is
  // looked for in the file part alone, so the dot in folder.v2 does not count, and a dot that
  // starts the name, as in .profile, makes no suffix.
  const Case cases[] = {
      {"/home/artist/tex/wood.png", "/home/artist/tex", "wood.png", "png"},
      {"/wood.png", "/", "wood.png", "png"},
      {"wood", "", "wood", ""},
      {"folder.v2/readme", "folder.v2", "readme", ""},
      {"/home/.profile", "/home", ".profile", ""},
      {"archive.tar.gz", "", "archive.tar.gz", "gz"},
      {"folder/", "folder", "", ""},
      // Backslashes are kept: a Windows texture name is one file part.
      {"C:\\textures\\wood.png", "", "C:\\textures\\wood.png", "png"},
      {"/tmp/mixed\\name.tif", "/tmp", "mixed\\name.tif", "tif"},
      {"/t\xc3\xa9l\xc3\xa9/\xe6\xbc\xa2\xe5\xad\x97.\xf0\x9f\x8e\xa8", "/t\xc3\xa9l\xc3\xa9", "\xe6\xbc\xa2\xe5\xad\x97.\xf0\x9f\x8e\xa8",
       "\xf0\x9f\x8e\xa8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Filename name(c.name);
    EXPECT_EQ(name.GetDirectory().GetString().utf8(), c.directory);
    EXPECT_EQ(name.GetFile().GetString().utf8(), c.file);
    EXPECT_EQ(name.GetSuffix().utf8(), c.suffix);
  }
}

TEST(FilenameTest, JoinsAndChangesSuffix) {
  // Joining puts in one slash where needed: none is doubled after "/a/", and none is added before
  // a name joined to an empty one.
  EXPECT_EQ((Filename("/a") + Filename("b")).GetString().utf8(), "/a/b");
  EXPECT_EQ((Filename("/a/") + Filename("b")).GetString().utf8(), "/a/b");
  EXPECT_EQ((Filename() + Filename("b")).GetString().utf8(), "b");
  EXPECT_EQ((Filename("C:\\a") + Filename("b")).GetString().utf8(), "C:\\a/b");

  Filename name("/x/scene.c4d");
  name.SetSuffix("json");
  EXPECT_EQ(name.GetString().utf8(), "/x/scene.json");
  // An empty suffix takes the dot away too. The next call then has no suffix to replace and
  // appends one.
  name.SetSuffix("");
  EXPECT_EQ(name.GetString().utf8(), "/x/scene");
  name.SetSuffix("tif");
  EXPECT_EQ(name.GetString().utf8(), "/x/scene.tif");

  EXPECT_FALSE(Filename().IsPopulated());
  EXPECT_TRUE(Filename("\xe6\xbc\xa2").IsPopulated());
  // UTF-8 in, UTF-8 out.
  EXPECT_EQ(Filename("\xf0\x9f\x8e\xa8/\xc3\xa9").GetString().utf8(), "\xf0\x9f\x8e\xa8/\xc3\xa9");
}

}  // namespace
}  // namespace kvhost
