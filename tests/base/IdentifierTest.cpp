/*
 * Pins the meaning of a 64-bit identifier, its text forms, its order and its hash. A default one
 * has all bits set and is invalid, while 0 is valid but not assigned.
 */
#include "base/data/Identifier.h"

#include <sstream>
#include <unordered_set>

#include <gtest/gtest.h>

namespace quillo::data {
namespace {

TEST(IdentifierTest, ValidityAndAssignment) {
  const struct {
    Identifier id;
    bool valid;
    bool assigned;
  } cases[] = {{Identifier{}, false, false}, {Identifier{0}, true, false}, {Identifier{5}, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.value);
    EXPECT_EQ(c.id.isValid(), c.valid);
    EXPECT_EQ(c.id.isAssigned(), c.assigned);
  }
  EXPECT_EQ(nullIdentifier.value, 0u);
  EXPECT_FALSE(invalidIdentifier.isValid());
}

TEST(IdentifierTest, TextForms) {
  const struct {
    Identifier id;
    const char* text;
    const char* streamed;
  } cases[] = {
      {Identifier{7}, "7", "7"},
      {Identifier{0}, "0", "0"},
      {Identifier{}, "18446744073709551615", "18446744073709551615 [InvalidId] "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.id.toString(), c.text);
    std::ostringstream out;
    out << c.id;
    EXPECT_EQ(out.str(), c.streamed);
  }
}

TEST(IdentifierTest, ToInt2SplitsHighThenLow) {
  // The upper 32 bits come first; all bits set reads as -1 in both signed halves.
  EXPECT_EQ(Identifier{0x0000000100000002ull}.toInt2(), (std::pair<std::int32_t, std::int32_t>{1, 2}));
  EXPECT_EQ(Identifier{}.toInt2(), (std::pair<std::int32_t, std::int32_t>{-1, -1}));
}

TEST(IdentifierTest, IncrementWrapsAndOrderIsUnsigned) {
  // Starts from all bits set, so one increment wraps to 0. A signed comparison would sort
  // 0x8000000000000000 before 1.
  Identifier id{};
  ++id;
  EXPECT_EQ(id.value, 0u);
  EXPECT_TRUE(Identifier{1} < Identifier{0x8000000000000000ull});
}

TEST(IdentifierTest, IdHashIsFnv1aLeastSignificantByteFirst) {
  const unsigned char zeros[8] = {};
  EXPECT_EQ(IdHash{}(Identifier{0}), fnv1a64(zeros, 8));
  // Both arrays spell the same number; the hash must feed 0x08 first, which fixes its result
  // independently of the host's byte order.
  const unsigned char little[8] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  const unsigned char big[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  EXPECT_EQ(IdHash{}(0x0102030405060708ull), fnv1a64(little, 8));
  EXPECT_NE(IdHash{}(0x0102030405060708ull), fnv1a64(big, 8));
  std::unordered_set<Identifier, IdHash> ids{Identifier{1}, Identifier{2}, Identifier{1}};
  EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
}  // namespace quillo::data
