/*
 * Pins down the text helpers: UTF-8 to UTF-16 conversion and back, splitting, prefix and argument
 * lookup, reading text files and filling fixed-size char fields. Several tests walk a table of
 * inputs and name the failing row through SCOPED_TRACE. Malformed UTF-8 gets two kinds of answer:
 * utf8SequenceLength returns 0, while the converter throws std::range_error.
 */
#include "base/data/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quillo::data {
namespace {

TEST(TextTest, Utf8Utf16RoundTrips) {
  // The literal is split before "e" because a hex escape swallows every hex digit that follows it.
  const char* texts[] = {"", "plain", "Gr\xc3\xbc\xc3\x9f" "e", "\xe2\x82\xac 5", "emoji \xf0\x9f\x98\x80 end"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(wstringToString(stringToWString(text)), text);
  }
  EXPECT_EQ(stringToWString("\xf0\x9f\x98\x80"), std::u16string(u"\U0001F600"));
  EXPECT_EQ(stringToWString("\xf0\x9f\x98\x80").size(), 2u);  // one surrogate pair
}

TEST(TextTest, Utf8SequenceLengths) {
  struct Case {
    const char* text;
    std::size_t length;
  };
  const Case cases[] = {
      {"a", 1},
      {"\xc3\xa9", 2},
      {"\xe6\xbc\xa2", 3},
      {"\xf0\x9f\x8e\xa8", 4},
      {"\x80", 0},              // a stray continuation byte
      {"\xc3", 0},              // cut short
      {"\xc3" "a", 0},          // no continuation
      {"\xc0\xaf", 0},          // overlong
      {"\xe0\x80\xaf", 0},      // overlong
      {"\xed\xa0\x80", 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0},  // above U+10FFFF
      {"\xff", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(utf8SequenceLength(c.text, 0), c.length);
  }
  // The second argument is the byte offset where the sequence starts, here just past "ab".
  EXPECT_EQ(utf8SequenceLength("ab\xc3\xa9", 2), 2u);
}

TEST(TextTest, InvalidInputIsABadConversion) {
  const std::string badUtf8[] = {"\x80", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff"};
  for (const auto& text : badUtf8) {
    SCOPED_TRACE(testing::PrintToString(text));
    try {
      (void)stringToWString(text);
      ADD_FAILURE() << "accepted";
    } catch (const std::range_error& error) {
      EXPECT_STREQ(error.what(), "bad conversion");
    }
  }
  // A high surrogate alone, a low surrogate alone, and a high surrogate followed by an ordinary
  // unit.
  const std::u16string badUtf16[] = {std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)),
                                     std::u16string{char16_t(0xD800), u'a'}};
  for (const auto& text : badUtf16) {
    EXPECT_THROW((void)wstringToString(text), std::range_error);
  }
}

TEST(TextTest, Split) {
  // Empty pieces before or between separators are kept, but nothing is added after a final
  // separator: "a,b," gives two pieces, "," gives one empty piece and "" gives none.
  const struct {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,b,,c", {"a", "b", "", "c"}},
      {"a,b,", {"a", "b"}},
      {",a", {"", "a"}},
      {"", {}},
      {"abc", {"abc"}},
      {",", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitString(c.text, ','), c.pieces);
    std::vector<std::u16string> wide;
    for (const auto& p : c.pieces) wide.push_back(stringToWString(p));
    EXPECT_EQ(splitWString(stringToWString(c.text), u','), wide);
  }
}

TEST(TextTest, StartsWith) {
  EXPECT_TRUE(startsWith("abc", ""));
  EXPECT_TRUE(startsWith("abc", "ab"));
  EXPECT_FALSE(startsWith("ab", "abc"));
  EXPECT_TRUE(startsWith(u"abc", u"a"));
}

TEST(TextTest, ArgumentValue) {
  const char* argv[] = {"Kalvo", "-port", "1234", "-hidden"};
  // argv[0], the program name, is dropped from the result.
  const auto arguments = argumentsToVector(4, argv);
  EXPECT_EQ(arguments, (std::vector<std::string>{"-port", "1234", "-hidden"}));
  EXPECT_EQ(getArgumentValue(arguments, "-port"), "1234");
  // A flag in last place has no value and yields an empty string, which differs from the nullopt
  // of an absent flag.
  EXPECT_EQ(getArgumentValue({"-hidden", "-port"}, "-port"), "");
  EXPECT_EQ(getArgumentValue(arguments, "-appmutex"), std::nullopt);
}

TEST(TextTest, ReadTextFile) {
  // The process id keeps test runs that overlap out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("kalvo-text-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Each line comes back ending in "\n", and a "\r" directly before a newline is removed. A "\r"
  // elsewhere stays, so "x\r" without a newline becomes "x\r\n".
  const struct {
    const char* content;
    const char* expected;
  } cases[] = {{"x", "x\n"}, {"a\r\nb\r\n", "a\nb\n"}, {"a\n\nb", "a\n\nb\n"}, {"", ""},
                 {"a\rb\r\n", "a\rb\n"}, {"x\r", "x\r\n"}};
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const auto path = folder / ("f" + std::to_string(index++));
    // The temporary stream closes at the end of the statement, so the content is on disk before it
    // is read. Binary mode keeps "\r\n" as written.
    std::ofstream(path, std::ios::binary) << c.content;
    EXPECT_EQ(readTextFile(path.string()), c.expected);
  }
  EXPECT_EQ(readTextFile((folder / "missing").string()), "");
  std::filesystem::remove_all(folder);
}

TEST(TextTest, FixedFieldsAreCutOnCharacterBoundaries) {
  // Six bytes hold five bytes of text and the terminator.
  char field[6];
  copyToFixedField("abc", field, sizeof(field));
  EXPECT_STREQ(field, "abc");
  copyToFixedField("abcdefgh", field, sizeof(field));
  EXPECT_STREQ(field, "abcde");
  // "abcd" + "é" (2 bytes) does not fit in 5 bytes: the whole character is dropped.
  copyToFixedField("abcd\xc3\xa9", field, sizeof(field));
  EXPECT_STREQ(field, "abcd");
  // "a" and one euro sign take 1 + 3 = 4 bytes; a second sign would need 7.
  copyToFixedField("a\xe2\x82\xac\xe2\x82\xac", field, sizeof(field));
  EXPECT_STREQ(field, "a\xe2\x82\xac");
}

}  // namespace
}  // namespace quillo::data
