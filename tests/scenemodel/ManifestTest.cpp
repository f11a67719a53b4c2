#include "scenemodel/Manifest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pryden::shared {
namespace {

using quillo::data::Identifier;
using quillo::data::invalidIdentifier;

enum class Op { Upsert, SetEntry, Remove, SetBits };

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

TEST(ManifestTest, StateTransitions) {
  const struct {
    const char* name;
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
    Manifest manifest;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(describe(step));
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
      EXPECT_TRUE(manifest.has(id));
    }
  }
}

TEST(ManifestTest, RemovalKeepsHashAndParent) {
  Manifest manifest;
  ASSERT_TRUE(manifest.recordUpsert(7, 99, 524));
  manifest.getOrCreateEntry(7).parentId = Identifier{3};
  ASSERT_TRUE(manifest.markRemoved(7));
  EXPECT_EQ(manifest.getEntry(7), (ManifestEntry{7, 3, 99}));
}

TEST(ManifestTest, InvalidIdCannotBeRemovedButGetsAnEntry) {
  Manifest manifest;
  EXPECT_FALSE(manifest.markRemoved(invalidIdentifier));
  EXPECT_TRUE(manifest.has(invalidIdentifier));
  EXPECT_EQ(manifest.getState(invalidIdentifier), ManifestState::New);
}

TEST(ManifestTest, QueriesOfUnknownIdsInsertNothing) {
  Manifest manifest;
  EXPECT_EQ(manifest.getState(5), 0u);
  manifest.setStateBits(5, ManifestState::Vertices);
  EXPECT_EQ(manifest.getState(5), 0u);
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
  for (Identifier id : {Identifier{30}, invalidIdentifier, Identifier{2}, Identifier{0x8000000000000000ull}}) {
    manifest.getOrCreateEntry(id);
  }
  std::vector<std::uint64_t> ids;
  for (const ManifestEntry& entry : manifest.entryList()) {
    ids.push_back(entry.id.value);
  }
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{2, 30, 0x8000000000000000ull, ~0ull}));
}

}  // namespace
}  // namespace pryden::shared
