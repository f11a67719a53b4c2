/*
 * Checks a container that maps instance ids to slots in parallel arrays of colours, current
 * matrices and previous matrices. Removal zeroes a slot and queues it for reuse, so the indices of
 * the other instances stay put. Whether previous matrices get an array of their own depends on the
 * frame clock passed to resetInstances; without motion both names refer to one array. Most tests
 * run in both modes and choose the expected previous matrix by mode.
 */
#include "base/cg/InstancedTransformable.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace quillo::cg {
namespace {

glm::mat4 at(float x) {
  return glm::translate(glm::mat4(1.0f), glm::vec3(x, 0, 0));
}
const glm::vec4 kRed(1, 0, 0, 1);
const glm::vec4 kBlue(0, 0, 1, 1);
const glm::mat4 kZero(0.0f);

// Runs each case with a static object and with one that follows a motion-blur frame clock.
class InstancedTransformableTest : public testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    // The parameter selects 2 or 0 as the first argument; with 2 the tests expect a separate
    // previous array.
    m_clock->advance(GetParam() ? 2 : 0, 4);
    m_object.resetInstances(m_clock);
  }
  bool isAnimated() const { return GetParam(); }

  std::shared_ptr<data::FrameClock> m_clock = std::make_shared<data::FrameClock>();
  InstancedTransformable m_object;
};

// Ids 1 to 4 take slots 0 to 3. Removing 3 and then 1 queues slots 2 and 0, which ids 10 and 11
// receive in that order; id 12 finds the queue empty and extends to slot 4.
TEST_P(InstancedTransformableTest, RemovedSlotsAreReusedInTheOrderOfRemoval) {
  for (std::uint64_t id = 1; id <= 4; ++id)
    m_object.upsertInstance(id, kRed, at(float(id)));
  EXPECT_TRUE(m_object.removeInstance(3));
  EXPECT_TRUE(m_object.removeInstance(1));
  // A repeated removal must not queue the slot again, or id 12 below would share slot 0 with id
  // 11.
  EXPECT_FALSE(m_object.removeInstance(1));
  EXPECT_FALSE(m_object.removeInstance(99));

  // Vectors keep their length; removed slots hold zero matrices in current and previous.
  const auto [current, previous] = m_object.getInstanceMatrices();
  ASSERT_EQ(current.size(), 4u);
  ASSERT_EQ(previous.size(), 4u);
  EXPECT_EQ(current[2], kZero);
  EXPECT_EQ(previous[2], kZero);
  EXPECT_EQ(current[0], kZero);
  EXPECT_EQ(m_object.getInstanceColors().size(), 4u);

  EXPECT_EQ(m_object.allocateSlot(10), 2u);
  EXPECT_EQ(m_object.allocateSlot(11), 0u);
  EXPECT_EQ(m_object.allocateSlot(12), 4u);
}

TEST_P(InstancedTransformableTest, UpsertKeepsOrSetsThePreviousMatrix) {
  m_object.upsertInstance(7, kRed, at(1));
  auto found = m_object.findInstance(7);
  ASSERT_TRUE(found.isFound);
  EXPECT_EQ(*found.current, at(1));
  EXPECT_EQ(*found.previous, at(1));  // a new id: previous = current
  EXPECT_EQ(*found.colour, kRed);

  // The last argument is the previous matrix. A static object has nowhere to keep it, so at(5) is
  // dropped and previous reads as at(2).
  m_object.upsertInstance(7, kBlue, at(2), at(5));
  found = m_object.findInstance(7);
  EXPECT_EQ(*found.current, at(2));
  EXPECT_EQ(*found.previous, isAnimated() ? at(5) : at(2));
  EXPECT_EQ(*found.colour, kBlue);

  m_object.upsertInstance(7, kBlue, at(3));  // no previous given: the stored one stays
  found = m_object.findInstance(7);
  EXPECT_EQ(*found.current, at(3));
  EXPECT_EQ(*found.previous, isAnimated() ? at(5) : at(3));
  EXPECT_EQ(m_object.getCurrentInstanceMatrices().size(), 1u);
}

TEST_P(InstancedTransformableTest, StaticObjectsKeepOneArray) {
  m_object.upsertInstance(1, kRed, at(1), at(9));
  const auto [current, previous] = m_object.getInstanceMatrices();
  EXPECT_EQ(m_object.hasSeparatePrevious(), isAnimated());
  // Compares addresses, not contents: a static object must return two references to the same
  // vector.
  EXPECT_EQ(&current == &previous, !isAnimated());
  EXPECT_EQ(previous[0], isAnimated() ? at(9) : at(1));
}

TEST_P(InstancedTransformableTest, FindAndWalkById) {
  EXPECT_FALSE(m_object.findInstance(5).isFound);
  EXPECT_EQ(m_object.findInstance(5).current, nullptr);
  m_object.upsertInstance(5, kRed, at(5));
  m_object.upsertInstance(6, kBlue, at(6));
  // ids maps each id to its slot, which then indexes the matrices.
  const auto [current, ids] = m_object.getInstanceTransforms();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(current[ids.at(6)], at(6));
  // Writing through the found pointers edits the stored values.
  *m_object.findInstance(5).current = at(50);
  EXPECT_EQ(m_object.getCurrentInstanceMatrices()[ids.at(5)], at(50));
}

TEST_P(InstancedTransformableTest, SlotsPastTheEndGrowTheArrays) {
  // Writing slot 2 of an empty object lengthens all arrays to 3, and the skipped slot 0 reads as a
  // zero matrix.
  m_object.setSlot(2, kRed, at(2));
  const auto [current, previous] = m_object.getInstanceMatrices();
  ASSERT_EQ(current.size(), 3u);
  EXPECT_EQ(current[0], kZero);
  EXPECT_EQ(current[2], at(2));
  EXPECT_EQ(previous.size(), 3u);
  EXPECT_EQ(m_object.getInstanceColors().size(), 3u);
}

TEST_P(InstancedTransformableTest, ResetDropsEverything) {
  m_object.upsertInstance(1, kRed, at(1));
  m_object.upsertInstance(2, kRed, at(2));
  EXPECT_TRUE(m_object.removeInstance(1));
  // A null clock is accepted and makes the object static, even when it was animated before.
  m_object.resetInstances(nullptr);
  EXPECT_FALSE(m_object.hasSeparatePrevious());
  EXPECT_TRUE(m_object.getCurrentInstanceMatrices().empty());
  EXPECT_TRUE(m_object.getInstanceColors().empty());
  EXPECT_FALSE(m_object.findInstance(2).isFound);
  EXPECT_EQ(m_object.allocateSlot(3), 0u);  // the released slot was forgotten as well
}

INSTANTIATE_TEST_SUITE_P(MotionBlur, InstancedTransformableTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Animated" : "Static"; });

TEST(InstancedTransformableAnimationTest, PreviousArrayFollowsTheFrameClock) {
  auto clock = std::make_shared<data::FrameClock>();
  // The mode is set before the object receives the clock, so the separate array is expected right
  // after the reset.
  clock->setMotionMode(2);
  InstancedTransformable object;
  object.resetInstances(clock);
  EXPECT_TRUE(object.hasSeparatePrevious());
  object.upsertInstance(1, kRed, at(1));
  EXPECT_EQ(object.getInstanceMatrices().second[0], at(1));
}

}  // namespace
}  // namespace quillo::cg
