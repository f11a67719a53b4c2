/*
 * Checks two lookups that turn a numeric kind into its path word and give an empty word for a
 * number without one.
 */
#include "plugin/senders/SenderRecords.h"

#include <gtest/gtest.h>

namespace pryden::shared {
namespace {

// Codes 7 and 8 lie in a gap between named kinds, so the codes cannot be treated as one unbroken
// range.
TEST(SenderRecordsTest, PathWordsOfRemovableKinds) {
  const struct {
    std::uint32_t code;
    std::u16string_view word;
  } cases[] = {
      {2, u"cameras"}, {3, u"meshes"}, {4, u"materials"},    {5, u"lights"}, {6, u"volumes"},
      {9, u"instances"}, {10, u"renderSettings"}, {1, u""}, {0, u""},        {7, u""},
      {8, u""},        {11, u""},    {0xffffffffu, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(removalPathWord(c.code), c.word);
  }
}

TEST(SenderRecordsTest, PathWordsOfMeshDataKinds) {
  const struct {
    std::uint8_t kind;
    std::u16string_view word;
  } cases[] = {
      {2, u"vertices"}, {3, u"texcoords"}, {4, u"indices"}, {5, u"normals"}, {0, u""}, {6, u""}, {13, u""},
  };
  for (const auto& c : cases) {
    // Widened because a stream would print an 8-bit value as a character.
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(meshDataPathWord(static_cast<SerializationDataType>(c.kind)), c.word);
  }
}

}  // namespace
}  // namespace pryden::shared
