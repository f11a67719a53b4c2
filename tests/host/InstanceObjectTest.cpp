/*
 * Checks the copies stored on an instance object: reading them by index, hiding them through a
 * host-wide switch, and carrying them over to a clone.
 */
#include "host/nodes/InstanceObject.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"

namespace kvhost {
namespace {

using InstanceObjectTest = test::HostTest;

TEST_F(InstanceObjectTest, MultiInstanceCopiesAndTheLibrarySwitch) {
  std::unique_ptr<InstanceObject> instance(InstanceObject::Alloc());
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetInstanceCount(), 0);
  const Matrix shifted(Vector(5, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  instance->setInstanceCopies({{Matrix(), Vector(1, 0, 0)}, {shifted, Vector(0, 1, 0)}});
  instance->GetDataInstance()->SetInt32(kInstanceMode, 2);

  EXPECT_EQ(instance->GetInstanceCount(), 2);
  EXPECT_EQ(instance->GetInstanceMatrix(1), shifted);
  EXPECT_EQ(instance->GetInstanceColor(0), Vector(1, 0, 0));
  // Outside the copies: the neutral values.
  EXPECT_EQ(instance->GetInstanceMatrix(2), Matrix());
  // A negative index is treated like one past the end and gives the neutral value instead of
  // failing.
  EXPECT_EQ(instance->GetInstanceColor(-1), Vector());

  // The switch lives in shared host state and hides the copies without dropping them: the count
  // goes from 2 to 0 and returns to 2 once it is on again.
  HostState::instance().setMultiInstanceLibraryAvailable(false);
  EXPECT_EQ(instance->GetInstanceCount(), 0);
  EXPECT_EQ(instance->GetInstanceMatrix(1), Matrix());
  EXPECT_EQ(instance->GetInstanceColor(0), Vector());
  HostState::instance().setMultiInstanceLibraryAvailable(true);
  EXPECT_EQ(instance->GetInstanceCount(), 2);

  std::unique_ptr<InstanceObject> clone(static_cast<InstanceObject*>(instance->GetClone(0)));
  // The clone carries both the copies and the container's settings.
  EXPECT_EQ(clone->GetInstanceCount(), 2);
  EXPECT_EQ(clone->GetDataInstance()->GetInt32(kInstanceMode), 2);
}

}  // namespace
}  // namespace kvhost
