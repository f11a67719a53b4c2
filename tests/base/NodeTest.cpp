/*
 * Checks how a node prints its id and optional name, and that a singleton's pointer follows its
 * object's lifetime.
 */
#include "base/data/Node.h"

#include <gtest/gtest.h>

namespace quillo::data {
namespace {

TEST(NodeTest, ToString) {
  Node node;
  // An unset id prints as the largest unsigned 64-bit value.
  EXPECT_EQ(node.toString(), "18446744073709551615");
  node.setId(Identifier{42});
  node.setName("CameraEntity");
  EXPECT_EQ(node.toString(), "42(CameraEntity)");
  node.setName("");
  EXPECT_EQ(node.toString(), "42");
  node.setName(node.getName());
  EXPECT_EQ(node.getName(), "");
}

struct Only : Singleton<Only> {};

TEST(NodeTest, SingletonPublishesItsLiveObject) {
  EXPECT_EQ(Only::instance(), nullptr);
  {
    Only first;
    EXPECT_EQ(Only::instance(), &first);
  }
  EXPECT_EQ(Only::instance(), nullptr);
}

}  // namespace
}  // namespace quillo::data
