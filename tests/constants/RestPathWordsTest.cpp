/*
 * Guards the word tables for REST paths and protocol messages against duplicates and unnoticed
 * additions or removals. Anyone who extends a table has to adjust the count expected here.
 */
#include "constants/RestPathWords.h"

#include <set>

#include <gtest/gtest.h>

#include "constants/ProtocolMessageNames.h"

namespace pryden {
namespace {

TEST(RestPathWordsTest, EveryWordIsDistinctAndCaseMatters) {
  // A set drops duplicates, so equal sizes mean that no word occurs twice.
  std::set<std::u16string_view> words(std::begin(restPathWords::all), std::end(restPathWords::all));
  EXPECT_EQ(words.size(), std::size(restPathWords::all));
  EXPECT_EQ(std::size(restPathWords::all), 33u);
  // The scene list's JSON key is not the path word.
  EXPECT_FALSE(words.contains(restPathWords::sceneListKey));
  EXPECT_NE(restPathWords::sceneListKey, restPathWords::scenes);
  EXPECT_FALSE(words.contains(u"Cameras"));
}

TEST(ProtocolMessageNamesTest, RecordKindsAndLegacyNames) {
  EXPECT_EQ(std::size(protocolMessageNames::recordKinds), 11u);
  EXPECT_EQ(std::size(protocolMessageNames::legacyMessages), 17u);
  EXPECT_EQ(protocolMessageNames::text, "text: ");
  EXPECT_EQ(protocolMessageNames::clearCache, "ClearCache!");
  std::set<std::string_view> names(std::begin(protocolMessageNames::recordKinds),
                                   std::end(protocolMessageNames::recordKinds));
  names.insert(std::begin(protocolMessageNames::legacyMessages), std::end(protocolMessageNames::legacyMessages));
  // 11 record kinds and 17 legacy names make 28 only if no name is repeated within a table or
  // shared between the two.
  EXPECT_EQ(names.size(), 28u);
}

}  // namespace
}  // namespace pryden
