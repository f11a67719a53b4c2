/*
 * Pins the shared default values: reserved ids, default records, unit axes and fixed texts. Each
 * test compares constants with literals or freshly built objects, so an accidental change to a
 * default shows up here.
 */
#include "constants/DefaultValues.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "scenemodel/MaterialAssignmentSettings.h"

namespace pryden {
namespace {

TEST(DefaultValuesTest, ReservedIds) {
  EXPECT_FALSE(defaults::invalidId.isValid());
  // All 64 bits set marks the invalid id, while zero is the null id, so the two stay
  // distinguishable.
  EXPECT_EQ(defaults::invalidId.value, ~std::uint64_t{0});
  EXPECT_EQ(defaults::nullId.value, 0u);
  EXPECT_FALSE(defaults::nullId.isAssigned());
  EXPECT_TRUE(defaults::nilSceneId.is_nil());
}

TEST(DefaultValuesTest, DefaultRecords) {
  const shared::MaterialAssignmentSettings fresh;
  // Compares through the hash, so a difference shows only in what computeHash covers.
  EXPECT_EQ(defaults::defaultMaterialAssignment().computeHash(), fresh.computeHash());
  ASSERT_EQ(defaults::defaultRenderTargets().size(), 1u);
  EXPECT_EQ(defaults::defaultRenderTargets()[0], (shared::RenderTargetId{1, 0}));
  // A glm matrix built from one number carries it on the diagonal, so 1.0f gives the identity.
  EXPECT_EQ(defaults::identityProjectionTransform.rotation, glm::mat3(1.0f));
  EXPECT_EQ(defaults::identityProjectionTransform.position, glm::vec3(0.0f));
  EXPECT_EQ(defaults::identityProjectionTransform.matrix, glm::mat4(1.0f));
}

TEST(DefaultValuesTest, ProcessAndTexts) {
  EXPECT_EQ(defaults::processId(), static_cast<std::uint32_t>(::getpid()));
  EXPECT_EQ(defaults::applicationName, "KALVO");
  EXPECT_EQ(defaults::lowestTextureFormat, 0x2A10u);
  EXPECT_EQ(defaults::analyticsEventNamespacePrefix, "custom.kalvo.analytics.");
  EXPECT_EQ(defaults::unitX, glm::vec3(1, 0, 0));
  EXPECT_EQ(defaults::unitY, glm::vec3(0, 1, 0));
  EXPECT_EQ(defaults::unitZ, glm::vec3(0, 0, 1));
}

}  // namespace
}  // namespace pryden
