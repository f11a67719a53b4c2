/*
 * Pins the 180-byte binary form of one instance from both sides. One shared animated record is
 * written and its fields are loaded at fixed offsets, so a mistake made alike in writing and
 * reading still shows. Other cases read entries back, alter single fields of a written entry, and
 * check that a refused entry gives a null pointer instead of an exception.
 */
#include "scenemodel/serialization/InstanceEntry.h"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace pryden::shared {
namespace {

// Gives each field its own value, so that two fields swapped in the layout can't cancel out.
// Setting the previous transform is what makes the record animated.
std::shared_ptr<InstanceSettings> animatedInstance() {
  auto instance = std::make_shared<InstanceSettings>(0x0102030405060708ull);
  instance->modelId = 77;
  instance->setCurrentTransform(glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f)));
  instance->setPreviousTransform(glm::translate(glm::mat4(1.0f), glm::vec3(-4.0f, 0.0f, 0.0f)));
  instance->color = {0.5f, 0.25f, 1.0f, 0.75f};
  instance->hash = 0xfeedbeefull;
  return instance;
}

TEST(InstanceEntryTest, WritesGoldenLayout) {
  const auto entry = InstanceEntry::write(*animatedInstance());
  ASSERT_EQ(entry.size(), 180u);
  EXPECT_EQ(std::memcmp(entry.data(), "INST", 4), 0);
  EXPECT_EQ(detail::loadU32(&entry[4]), 180u);
  EXPECT_EQ(detail::loadU16(&entry[8]), 1u);
  EXPECT_EQ(detail::loadU16(&entry[10]), 1u);
  EXPECT_EQ(detail::loadU64(&entry[12]), 0x0102030405060708ull);
  EXPECT_EQ(detail::loadU64(&entry[20]), 77u);
  // Column by column: the translation is the fourth column, floats 12 to 14.
  const struct {
    std::size_t offset;
    float value;
  } floats[] = {{28, 1.0f}, {28 + 20, 1.0f}, {28 + 48, 1.0f}, {28 + 52, 2.0f}, {28 + 56, 3.0f}, {28 + 60, 1.0f},
                {92, 0.5f}, {96, 0.25f},     {100, 1.0f},     {104, 0.75f},    {108 + 48, -4.0f}, {108 + 52, 0.0f}};
  // A matrix element sits at start + 4 * (4 * column + row): the 2.0 of the current translation is
  // column 3, row 1, so 28 + 4 * 13 = 28 + 52.
  for (const auto& f : floats) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(detail::loadF32(&entry[f.offset]), f.value);
  }
  EXPECT_EQ(detail::loadU64(&entry[172]), 0xfeedbeefull);
}

TEST(InstanceEntryTest, DefaultEntryIsNotYetValid) {
  const auto entry = InstanceEntry::makeDefault();
  ASSERT_EQ(entry.size(), 180u);
  EXPECT_FALSE(InstanceEntry::isValid(entry));
  // Both ids start with all bits set, not zero, while both matrices start as the identity and
  // alpha as 1.
  EXPECT_EQ(detail::loadU64(&entry[12]), ~std::uint64_t{0});
  EXPECT_EQ(detail::loadU64(&entry[20]), ~std::uint64_t{0});
  EXPECT_EQ(detail::loadF32(&entry[28]), 1.0f);
  EXPECT_EQ(detail::loadF32(&entry[108 + 60]), 1.0f);
  EXPECT_EQ(detail::loadF32(&entry[104]), 1.0f);
  EXPECT_EQ(detail::loadU64(&entry[172]), 0u);
}

TEST(InstanceEntryTest, ReadsBackWhatItWrote) {
  const auto animated = animatedInstance();
  auto still = std::make_shared<InstanceSettings>(9);
  still->modelId = 3;
  still->setCurrentTransform(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
  for (const auto& instance : {animated, still}) {
    SCOPED_TRACE(instance->id.value);
    const auto read = InstanceEntry::read(InstanceEntry::write(*instance));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, *instance);
  }
}

TEST(InstanceEntryTest, StillEntryIgnoresItsPreviousTransform) {
  auto entry = InstanceEntry::write(*animatedInstance());
  // The 16 bits at offset 10 say whether a previous transform counts. Its bytes from offset 108 on
  // stay filled here, so the reader must go by the flag and not by the content.
  detail::storeU16(&entry[10], 0);
  const auto read = InstanceEntry::read(entry);
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->hasPreviousTransform());
}

TEST(InstanceEntryTest, RefusesForeignOrDamagedEntries) {
  const auto good = InstanceEntry::write(*animatedInstance());
  // Copies the good entry and replaces one byte. The length stays 180, so each of these cases must
  // be refused for the altered field itself.
  const auto changed = [&good](std::size_t offset, std::uint8_t value) {
    auto entry = good;
    entry[offset] = value;
    return entry;
  };
  const struct {
    const char* name;
    ChunkEntry entry;
  } cases[] = {
      {"short", ChunkEntry(good.begin(), good.end() - 1)},
      {"mesh settings magic", changed(0, 'H')},
      {"entry size", changed(4, 181)},
      {"version 2", changed(8, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(InstanceEntry::isValid(c.entry));
    EXPECT_EQ(InstanceEntry::read(c.entry), nullptr);
  }
}

}  // namespace
}  // namespace pryden::shared
