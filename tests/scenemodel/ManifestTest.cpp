/*
 * These tests fix the rules by which a Manifest tracks its entries: an id has a parent, a hash and
 * a set of state bits, plus a changed flag that setEntry and keepEntry reset. StateTransitions and
 * ParseRecordingRules run lists of steps on one manifest and check the return value and the state
 * after each step, since the outcome depends on what came before. The other tests look at single
 * rules, such as which calls create an entry for an unknown id and in which order entries are
 * listed.
 */
#include "scenemodel/Manifest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using quillo::data::invalidIdentifier;

// The order must match the names array in describe, which is indexed by the numeric value.
enum class Op { Upsert, SetEntry, Remove, SetBits };

// Upsert uses hash and bits, SetEntry only hash, SetBits only bits and Remove neither. state is
// the whole set of bits expected after the step, not just those the step adds.
struct Step {
  Op op;
  std::uint64_t hash;
  std::uint64_t bits;
  bool result;  // ignored for SetBits
  std::uint64_t state;
};

std::string describe(const Step& step) {
  const char* names[] = {"recordUpsert", "setEntry", "markRemoved", "setStateBits"};
  return std::string(names[static_cast<int>(step.op)]) + " hash " + std::to_string(step.hash) + " bits " +
         std::to_string(step.bits);
}

// An upsert with a different hash replaces the state with its bits, so 520 becomes 9. setEntry
// leaves a New entry at 512; on an older entry it clears the remove bit 2 and, if the hash
// differs, sets bit 1, so a removed entry goes to 1, or to 0 for the same hash. setStateBits only
// adds: 512 with 17 is 529, and adding 257 gives 785 because bit 1 is already set. markRemoved
// drops all other bits, so 521 becomes 2.
TEST(ManifestTest, StateTransitions) {
  const struct {
    const char* name;
    // A new entry starts with hash 0, so an upsert with hash 0 finds no difference: it returns
    // false, and the entry stays at 512 instead of taking 520.
    std::vector<Step> steps;
  } cases[] = {
      {"new record, same again, then changed",
       {{Op::Upsert, 5, 520, true, 520}, {Op::Upsert, 5, 520, false, 520}, {Op::Upsert, 6, 9, true, 9}}},
      {"record that existed before this list", {{Op::Upsert, 5, 9, true, 9}}},
      {"new instance", {{Op::Upsert, 5, 524, true, 524}, {Op::Upsert, 7, 13, true, 13}}},
      {"hash 0 on a new entry is unchanged", {{Op::Upsert, 0, 520, false, 512}}},
      {"new record keeps New on a new-style upsert",
       {{Op::Upsert, 5, 520, true, 520}, {Op::Upsert, 6, 520, true, 520}}},
      {"removal replaces every bit",
       {{Op::Upsert, 5, 9, true, 9}, {Op::SetBits, 0, 512, true, 521}, {Op::Remove, 0, 0, true, 2}}},
      {"removed, then sent again unchanged",
       {{Op::Upsert, 5, 520, true, 520}, {Op::Remove, 0, 0, true, 2}, {Op::SetEntry, 5, 0, false, 0}}},
      {"removed, then sent again changed",
       {{Op::Upsert, 5, 520, true, 520}, {Op::Remove, 0, 0, true, 2}, {Op::SetEntry, 6, 0, true, 1}}},
      {"removed, then upserted again with new content",
       {{Op::Upsert, 5, 520, true, 520}, {Op::Remove, 0, 0, true, 2}, {Op::Upsert, 6, 9, true, 9}}},
      {"removal of an id never seen", {{Op::Remove, 0, 0, true, 2}}},
      {"setEntry on a new id stays New", {{Op::SetEntry, 3, 0, true, 512}, {Op::SetEntry, 4, 0, true, 512}}},
      {"setEntry marks an existing entry changed",
       {{Op::Upsert, 5, 9, true, 9}, {Op::SetEntry, 5, 0, false, 9}, {Op::SetEntry, 8, 0, true, 9}}},
      {"geometry bits accumulate",
       {{Op::SetEntry, 3, 0, true, 512}, {Op::SetBits, 0, 17, true, 529}, {Op::SetBits, 0, 257, true, 785}}},
  };
  const Identifier id{42};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One manifest serves all steps of a case, so each step starts from the state the previous one
    // left.
    Manifest manifest;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(describe(step));
      // setStateBits returns nothing, so this value stands in for it and matches the true in the
      // table.
      bool result = true;
      switch (step.op) {
        case Op::Upsert:
          result = manifest.recordUpsert(id, step.hash, step.bits);
          break;
        case Op::SetEntry:
          result = manifest.setEntry(id, step.hash);
          break;
        case Op::Remove:
          result = manifest.markRemoved(id);
          break;
        case Op::SetBits:
          manifest.setStateBits(id, step.bits);
          break;
      }
      EXPECT_EQ(result, step.result);
      EXPECT_EQ(manifest.getState(id), step.state);
      // A removed id is still found, because removal is a mark on the entry and does not erase it.
      EXPECT_TRUE(manifest.has(id));
    }
  }
}

TEST(ManifestTest, RemovalKeepsHashAndParent) {
  Manifest manifest;
  ASSERT_TRUE(manifest.recordUpsert(7, 99, 524));
  manifest.getOrCreateEntry(7).parentId = Identifier{3};
  ASSERT_TRUE(manifest.markRemoved(7));
  // Only the state is replaced. The hash that stays behind is what a later setEntry compares with
  // to tell whether a returning record changed.
  EXPECT_EQ(manifest.getEntry(7), (ManifestEntry{7, 3, 99}));
}

TEST(ManifestTest, InvalidIdCannotBeRemovedButGetsAnEntry) {
  Manifest manifest;
  // A false result does not mean that nothing happened: the call creates the entry in state New
  // and leaves out the remove mark.
  EXPECT_FALSE(manifest.markRemoved(invalidIdentifier));
  EXPECT_TRUE(manifest.has(invalidIdentifier));
  EXPECT_EQ(manifest.getState(invalidIdentifier), ManifestState::New);
}

TEST(ManifestTest, QueriesOfUnknownIdsInsertNothing) {
  Manifest manifest;
  EXPECT_EQ(manifest.getState(5), 0u);
  // Bits for an unknown id are dropped, as there is no entry to hold them.
  manifest.setStateBits(5, ManifestState::Vertices);
  EXPECT_EQ(manifest.getState(5), 0u);
  // The answer for an unknown id is zero throughout, even its parent, whereas a newly created
  // entry has invalidIdentifier as parent.
  EXPECT_EQ(manifest.getEntry(5), (ManifestEntry{0, 0, 0}));
  EXPECT_FALSE(manifest.has(5));
  EXPECT_EQ(manifest.size(), 0u);
}

TEST(ManifestTest, NewEntryDefaults) {
  Manifest manifest;
  EXPECT_EQ(manifest.getOrCreateEntry(11), (ManifestEntry{11, invalidIdentifier, 0}));
  EXPECT_EQ(manifest.getState(11), ManifestState::New);
}

TEST(ManifestTest, EntryListIsOrderedByUnsignedId) {
  Manifest manifest;
  // Two of these ids have the top bit set. Compared as signed numbers they would be negative and
  // come before 2.
  for (Identifier id : {Identifier{30}, invalidIdentifier, Identifier{2}, Identifier{0x8000000000000000ull}}) {
    manifest.getOrCreateEntry(id);
  }
  std::vector<std::uint64_t> ids;
  for (const ManifestEntry& entry : manifest.entryList()) {
    ids.push_back(entry.id.value);
  }
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{2, 30, 0x8000000000000000ull, ~0ull}));
}


// The plug-in's side: a parse records each record it finds against the renderer's list (entries
// without state) or against entries it creates itself (New).
enum class ParseOp { SetEntry, Keep, MarkAll };

// isChanged is checked apart from state because the two can differ: after Keep an entry may still
// have state 1 and yet not count as changed.
struct ParseStep {
  ParseOp op;
  std::uint64_t hash;  // SetEntry only
  bool result;         // ignored for MarkAll
  std::uint64_t state;
  bool isChanged;
  bool isMarkedRemove;
};

// setEntry first clears the remove bit and the changed flag, then compares hashes. Against the
// renderer's hash 5, a 6 gives state 1 and changed; a second 6 returns false, but state 1 stays.
// markAllRemoved adds its bit to the others, unlike markRemoved, so 512 becomes 514 and finding
// the record again brings back 512. Id 0 gets an entry, but its hash changes do not count.
TEST(ManifestTest, ParseRecordingRules) {
  const struct {
    const char* name;
    std::uint64_t id;
    bool isOnRenderer;  // the renderer's list holds the id with hash 5
    std::vector<ParseStep> steps;
  } cases[] = {
      {"renderer's record found unchanged", 42, true,
       {{ParseOp::MarkAll, 0, true, 2, false, true}, {ParseOp::SetEntry, 5, false, 0, false, false}}},
      {"renderer's record found changed is an Update", 42, true,
       {{ParseOp::MarkAll, 0, true, 2, false, true},
        {ParseOp::SetEntry, 6, true, 1, true, false},
        {ParseOp::Keep, 0, true, 1, false, false}}},
      {"renderer's record not found stays marked", 42, true, {{ParseOp::MarkAll, 0, true, 2, false, true}}},
      {"a record the renderer lacks is an Add", 42, false, {{ParseOp::SetEntry, 7, true, 512, true, false}}},
      {"a new record of hash 0 is unchanged", 42, false, {{ParseOp::SetEntry, 0, false, 512, false, false}}},
      {"id 0 is never changed", 0, false,
       {{ParseOp::SetEntry, 9, false, 512, false, false}, {ParseOp::SetEntry, 10, false, 512, false, false}}},
      {"every setEntry clears the changed flag first", 42, true,
       {{ParseOp::SetEntry, 6, true, 1, true, false}, {ParseOp::SetEntry, 6, false, 1, false, false}}},
      {"a marked Add found again keeps Add", 42, false,
       {{ParseOp::SetEntry, 7, true, 512, true, false},
        {ParseOp::MarkAll, 0, true, 514, true, true},
        {ParseOp::SetEntry, 7, false, 512, false, false}}},
      {"keeping an unknown id changes nothing", 42, false, {{ParseOp::Keep, 0, false, 0, false, false}}},
      {"keeping a marked record clears the mark", 42, true,
       {{ParseOp::MarkAll, 0, true, 2, false, true}, {ParseOp::Keep, 0, true, 0, false, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Identifier id{c.id};
    // Entries passed to the constructor start with state 0, which sets the renderer's records
    // apart from those created here with 512.
    Manifest manifest(c.isOnRenderer ? std::vector<ManifestEntry>{{id, 3, 5}} : std::vector<ManifestEntry>{});
    for (const ParseStep& step : c.steps) {
      SCOPED_TRACE(static_cast<int>(step.op));
      bool result = true;
      switch (step.op) {
        case ParseOp::SetEntry:
          result = manifest.setEntry(id, step.hash);
          break;
        case ParseOp::Keep:
          result = manifest.keepEntry(id);
          break;
        case ParseOp::MarkAll:
          manifest.markAllRemoved();
          break;
      }
      EXPECT_EQ(result, step.result);
      EXPECT_EQ(manifest.getState(id), step.state);
      EXPECT_EQ(manifest.isChanged(id), step.isChanged);
      EXPECT_EQ(manifest.isMarkedRemove(id), step.isMarkedRemove);
    }
    // The id gets in through the renderer's list or through setEntry. keepEntry and markAllRemoved
    // do not create it.
    EXPECT_EQ(manifest.has(id), c.isOnRenderer || c.steps.front().op == ParseOp::SetEntry);
  }
}

TEST(ManifestTest, ReceivedEntriesAreHeldAsReadWithoutState) {
  // Id 9 comes twice, and the later entry wins with parent 5 and hash 91.
  const Manifest manifest(std::vector<ManifestEntry>{{9, 4, 90}, {2, invalidIdentifier, 20}, {9, 5, 91}});
  EXPECT_EQ(manifest.entryList(), (std::vector<ManifestEntry>{{2, invalidIdentifier, 20}, {9, 5, 91}}));
  EXPECT_EQ(manifest.getState(9), 0u);
  EXPECT_EQ(manifest.getState(2), 0u);
  EXPECT_FALSE(manifest.isChanged(9));
  EXPECT_FALSE(manifest.isMarkedRemove(9));
}

TEST(ManifestTest, ChangedIdsInIdOrderWithHashAndRelatedId) {
  Manifest manifest(std::vector<ManifestEntry>{{30, 1, 300}, {2, 1, 20}, {7, 1, 70}});
  // The parent is set before the hash, and setEntry must leave it alone: the list below expects 6.
  manifest.getOrCreateEntry(0x8000000000000000ull).parentId = Identifier{6};
  ASSERT_TRUE(manifest.setEntry(0x8000000000000000ull, 8));
  ASSERT_TRUE(manifest.setEntry(30, 301));
  ASSERT_TRUE(manifest.setEntry(2, 21));
  // 70 is the hash that id 7 already has, so it stays out of the changed list.
  ASSERT_FALSE(manifest.setEntry(7, 70));
  EXPECT_EQ(manifest.getChangedIds(),
            (std::vector<ManifestEntry>{{2, 1, 21}, {30, 1, 301}, {0x8000000000000000ull, 6, 8}}));
  // Keeping an entry clears its changed flag, which is enough to take it off the list.
  ASSERT_TRUE(manifest.keepEntry(30));
  EXPECT_EQ(manifest.getChangedIds(), (std::vector<ManifestEntry>{{2, 1, 21}, {0x8000000000000000ull, 6, 8}}));
}

TEST(ManifestTest, FlagQueriesOfUnknownIdsInsertNothing) {
  Manifest manifest;
  EXPECT_FALSE(manifest.isMarkedRemove(5));
  EXPECT_FALSE(manifest.isChanged(5));
  EXPECT_FALSE(manifest.keepEntry(5));
  manifest.markAllRemoved();
  EXPECT_EQ(manifest.getState(5), 0u);
  EXPECT_FALSE(manifest.has(5));
  EXPECT_TRUE(manifest.getChangedIds().empty());
}

}  // namespace
}  // namespace pryden::shared
