/*
 * Checks the name, direction and rotation of each cube face by its number, and how numbers without
 * a face are answered and logged.
 */
#include "base/cg/CubeFace.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace quillo::cg {
namespace {

TEST(CubeFaceTest, FacesHaveNamesDirectionsAndRotationsOntoThem) {
  const char* names[6] = {"Left (-X)", "Right (+X)", "Top (+Y)", "Bottom (-Y)", "Front (-Z)", "Back (+Z)"};
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE(face);
    EXPECT_EQ(getCubeFaceName(face), names[face]);
    const auto direction = getCubeFaceDirection(face);
    const auto matrix = getCubeFaceMatrix(face);
    ASSERT_TRUE(direction && matrix);
    // Each matrix turns the back face's direction onto its own face.
    const glm::vec4 turned = *matrix * glm::vec4(0, 0, 1, 0);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(turned[k], (*direction)[k], 1e-6f);
  }
  // Face 5 looks along +Z, the direction the matrices turn from, so its rotation is the identity.
  EXPECT_EQ(*getCubeFaceMatrix(5), glm::mat4(1.0f));
}

TEST(CubeFaceTest, UndefinedAndInvalidFaces) {
  kalvo::test::LogCapture capture;
  EXPECT_EQ(getCubeFaceName(-1), "Undefined");
  EXPECT_FALSE(getCubeFaceDirection(-1));
  EXPECT_FALSE(getCubeFaceMatrix(-1));
  // -1 is a legal way to say no face and stays silent. This check must come before the calls
  // below, whose warnings the same capture would hold.
  EXPECT_FALSE(capture.contains(logging::Level::Warning, "no such cube face"));

  EXPECT_EQ(getCubeFaceName(6), "Undefined");
  EXPECT_FALSE(getCubeFaceDirection(-7));
  EXPECT_FALSE(getCubeFaceMatrix(100));
  EXPECT_TRUE(capture.contains(logging::Level::Warning, "[CubeFace] getCubeFaceName: no such cube face: 6"));
  EXPECT_TRUE(capture.contains(logging::Level::Warning, "no such cube face: -7"));
  EXPECT_TRUE(capture.contains(logging::Level::Warning, "no such cube face: 100"));
}

}  // namespace
}  // namespace quillo::cg
