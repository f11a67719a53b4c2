/*
 * Checks on the CPU how material assignment settings become a rotation-scale matrix, a position
 * and a projector matrix. Each test fills in an assignment, builds TextureProjectionParams from it
 * and compares the results with values worked out by hand or with the matrix helpers. Placement
 * cases leave the projector at identity, while projection 9 also brings in the camera stored in
 * the assignment. Log captures show whether a camera was reported as unsupported or degenerate.
 */
#include "renderer/scene/TextureProjectionParams.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/cg/Projection.h"
#include "scenemodel/MaterialAssignmentSettings.h"
#include "support/LogCapture.h"

namespace pryden {
namespace {

using shared::MaterialAssignmentSettings;

// The material id only has to be a valid one: with id 0 or the invalid identifier the other
// settings would be ignored and the tests would compare untouched values.
MaterialAssignmentSettings assignment(std::int32_t projection) {
  MaterialAssignmentSettings a;
  a.MaterialId = 5;
  a.Projection = projection;
  return a;
}

// glm matrices are indexed by column first, so a failure names the column before the row. The
// expected matrices below are written column by column too.
void expectNear(const glm::mat3& actual, const glm::mat3& expected, float tolerance = 1e-5f) {
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "column " << c << " row " << r;
    }
  }
}

void expectNear(const glm::vec4& actual, const glm::vec4& expected, float tolerance = 1e-4f) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
  }
}

// A division by zero can give infinity or NaN, and one such element is enough to fail the whole
// matrix.
bool isFinite(const glm::mat3& m) {
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      if (!std::isfinite(m[c][r]))
        return false;
    }
  }
  return true;
}

bool isFinite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r]))
        return false;
    }
  }
  return true;
}

TEST(TextureProjectionParamsTest, PlacementPerProjectionType) {
  // Even an assignment with default placement mirrors z, so this matrix, not the identity, is the
  // neutral result that the cases build on.
  const glm::mat3 flip(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, -1));
  struct Case {
    const char* name;
    std::function<void(MaterialAssignmentSettings&)> setUp;
    glm::mat3 rotationScale;
    glm::vec3 position;
  };
  const Case cases[] = {
      {"identity, UVW", [](auto& a) { a.Projection = 1; }, flip, glm::vec3(0.0f)},
      {"identity, spherical", [](auto& a) { a.Projection = 0; }, flip, glm::vec3(0.0f)},
      {"size 2", [](auto& a) { a.Size = glm::vec3(2.0f); },
       glm::mat3(glm::vec3(0.5f, 0, 0), glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, -0.5f)), glm::vec3(0.0f)},
      // The shader computes rotation-scale * q + position = F S B (q - (p.x, p.y, -p.z)).
      {"position", [](auto& a) { a.Position = glm::vec3(1, 2, 3); }, flip, glm::vec3(-1, -2, -3)},
      {"type 3 at y 0", [](auto& a) { a.Projection = 3; }, flip, glm::vec3(0, -0.0001f, 0)},
      {"type 3 below 0",
       [](auto& a) {
         // At y 0 the type shifts the position by -0.0001, but not here: -0.00005 only changes
         // sign and gives 0.00005. With the shift it would be -0.00005.
         a.Projection = 3;
         a.Position.y = -0.00005f;
       },
       flip, glm::vec3(0, 0.00005f, 0)},
      {"type 1 at y 0", [](auto& a) { a.Projection = 1; }, flip, glm::vec3(0.0f)},
      {"type 8 shear",
       [](auto& a) {
         // Size divides the rows, so x is a third throughout: the sheared z column has -0.5625 / 3
         // = -0.1875 in x, while 0.25 and -1 stay as they are.
         a.Projection = 8;
         a.Size = glm::vec3(3, 1, 1);
       },
       glm::mat3(glm::vec3(1.0f / 3.0f, 0, 0), glm::vec3(0, 1, 0), glm::vec3(-0.5625f / 3.0f, 0.25f, -1.0f)),
       glm::vec3(0.0f)},
      {"type 8 shear, negative z",
       [](auto& a) {
         // A negative z size turns the sign of the whole third column, the shear terms included,
         // and not just that of its z element.
         a.Projection = 8;
         a.Size = glm::vec3(3, 1, -1);
       },
       glm::mat3(glm::vec3(1.0f / 3.0f, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0.5625f / 3.0f, -0.25f, 1.0f)),
       glm::vec3(0.0f)},
      // Rz(z) Rx(-y) Ry(-x): a rotation of 90 degrees about z turns x into y.
      {"rotation about z", [](auto& a) { a.Rotation = glm::vec3(0, 0, glm::radians(90.0f)); },
       glm::mat3(glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, -1)), glm::vec3(0.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from projection 1 and changes only what its name says.
    MaterialAssignmentSettings a = assignment(1);
    c.setUp(a);
    const TextureProjectionParams params(a);
    expectNear(params.getRotationScale(), c.rotationScale);
    // The tolerance is far below the 0.0001 shift of type 3, so a missing or an unwanted shift is
    // noticed.
    EXPECT_NEAR(params.getPosition().x, c.position.x, 1e-6f);
    EXPECT_NEAR(params.getPosition().y, c.position.y, 1e-6f);
    EXPECT_NEAR(params.getPosition().z, c.position.z, 1e-6f);
    // None of these types projects through a camera, so the projector must stay at identity.
    EXPECT_EQ(params.getProjectorMatrix(), glm::mat4(1.0f));
  }
}

TEST(TextureProjectionParamsTest, AnAssignmentWithoutMaterialKeepsTheValues) {
  MaterialAssignmentSettings a = assignment(1);
  a.Size = glm::vec3(2.0f);
  TextureProjectionParams params(a);
  const glm::mat3 before = params.getRotationScale();
  for (const quillo::data::Identifier id : {quillo::data::Identifier(0), quillo::data::invalidIdentifier}) {
    MaterialAssignmentSettings other = assignment(1);
    other.MaterialId = id;
    // A size that differs from the first one: if it were applied, the scale would drop from 0.5 to
    // 0.25 and the comparison would fail.
    other.Size = glm::vec3(4.0f);
    params.update(other);
    EXPECT_EQ(params.getRotationScale(), before);
  }
  MaterialAssignmentSettings none = assignment(1);
  none.MaterialId = 0;
  none.Size = glm::vec3(4.0f);
  // Built without a material, the object keeps its initial identity, which lacks even the z
  // mirroring of a default placement.
  EXPECT_EQ(TextureProjectionParams(none).getRotationScale(), glm::mat3(1.0f));
}

// The projector maps a world point to (TilingU (x / 2r + (0.5 - OffsetU) w), TilingV (y / 2r +
// (OffsetV - 0.5) w), 0, w) for (x, y, z, w) = A C View q.
TEST(TextureProjectionParamsTest, CameraProjectionThroughEachCameraType) {
  // The eye is 50 along +z and looks at the origin, so the view only moves z: the point q at (3,
  // -2, 4) becomes (3, -2, -46).
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 50), glm::vec3(0.0f), glm::vec3(0, 1, 0));
  const glm::vec4 q(3, -2, 4, 1);
  struct Case {
    const char* name;
    std::int32_t cameraType;
    glm::mat4 cameraMatrix;
    // The r of the formula above: 1.5, the output aspect ratio, for the perspective camera and 1
    // for the others.
    float r;
    bool warns;
  };
  MaterialAssignmentSettings a = assignment(9);
  a.ProjCamera.viewMatrix = view;
  a.ProjCamera.zoom = 2.0f;
  a.ProjCamera.verticalFov = glm::radians(60.0f);
  a.ProjCamera.nearPlane = 1.0f;
  a.ProjCamera.farPlane = 100.0f;
  a.ProjCamera.filmOffset = glm::dvec2(0.1, 0.2);
  a.OutputAspectRatio = 1.5f;
  a.FilmAspectRatio = 0.8f;
  a.TilingU = 2.0f;
  a.TilingV = 3.0f;
  a.OffsetU = 0.25f;
  a.OffsetV = 0.125f;
  // The vertical film offset is scaled by 0.75, which gives (0.1, 0.15). The perspective case
  // multiplies both by the output aspect ratio of 1.5, to (0.15, 0.225).
  const glm::dvec2 offset(0.1, 0.75 * 0.2);
  const Case cases[] = {
      {"orthographic", 1, quillo::cg::makeOrthographic(-256.0f, 256.0f, 256.0f, -256.0f, offset, 1.0f, 100.0f), 1.0f,
       false},
      {"perspective", 2,
       quillo::cg::makePerspective(glm::radians(60.0f), 1.0f, offset * 1.5, 1.0f, 100.0f, glm::vec2(0.0f), false), 1.5f,
       false},
      {"unsupported", 0, glm::mat4(1.0f), 1.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture log;
    a.ProjCamera.projectionType = c.cameraType;
    const TextureProjectionParams params(a);
    // The film aspect ratio scales y after the camera matrix and before the tiling and offsets.
    glm::mat4 film(1.0f);
    film[1][1] = a.FilmAspectRatio;
    const glm::vec4 v = film * c.cameraMatrix * view * q;
    // For the unsupported type the camera matrix is the identity, so v is (3, -1.6, -46, 1). That
    // gives x = 2 * (1.5 + 0.25) = 3.5 and y = 3 * (-0.8 - 0.375) = -3.525, with z 0 and w 1:
    // tiling and offsets still apply.
    const glm::vec4 expected(a.TilingU * (v.x / (2.0f * c.r) + (0.5f - a.OffsetU) * v.w),
                             a.TilingV * (v.y / (2.0f * c.r) + (a.OffsetV - 0.5f) * v.w), 0.0f, v.w);
    expectNear(params.getProjectorMatrix() * q, expected);
    EXPECT_EQ(log.contains("Unsupported camera projection type for texture-projection"), c.warns);
  }
}

// Zero sizes and degenerate cameras come from outside; none of them may divide by zero.
TEST(TextureProjectionParamsTest, DegenerateSizesAndCamerasStayFinite) {
  struct Case {
    const char* name;
    std::function<void(MaterialAssignmentSettings&)> setUp;
    bool warns;
  };
  const Case cases[] = {
      {"size zero", [](auto& a) { a.Size = glm::vec3(0.0f); }, false},
      {"shear of size zero",
       [](auto& a) {
         // Type 8 has its own shear terms beside the division by size, so a zero size is tried on
         // that path as well.
         a.Projection = 8;
         a.Size = glm::vec3(0.0f);
       },
       false},
      {"zoom zero",
       [](auto& a) {
         // Zoom is tried with the orthographic type; the cases after this one leave the camera
         // type at its default.
         a.ProjCamera.projectionType = 1;
         a.ProjCamera.zoom = 0.0f;
       },
       true},
      {"empty clip range", [](auto& a) { a.ProjCamera.nearPlane = a.ProjCamera.farPlane = 10.0f; }, true},
      {"field of view zero", [](auto& a) { a.ProjCamera.verticalFov = 0.0f; }, true},
      {"output aspect zero", [](auto& a) { a.OutputAspectRatio = 0.0f; }, true},
      {"near zero", [](auto& a) { a.ProjCamera.nearPlane = 0.0f; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture log;
    // Projection 9 takes the camera path. The size-zero case leaves the camera at its defaults and
    // expects no warning, so in the camera cases the warning comes from the values they change.
    MaterialAssignmentSettings a = assignment(9);
    c.setUp(a);
    const TextureProjectionParams params(a);
    EXPECT_TRUE(isFinite(params.getRotationScale()));
    EXPECT_TRUE(std::isfinite(params.getPosition().x) && std::isfinite(params.getPosition().y) &&
                std::isfinite(params.getPosition().z));
    EXPECT_TRUE(isFinite(params.getProjectorMatrix()));
    // Finite results alone are not enough: a degenerate camera must also be reported, and a zero
    // size must not be blamed on the camera.
    EXPECT_EQ(log.contains("[TextureProjection] Degenerate projection camera"), c.warns);
  }
}

}  // namespace
}  // namespace pryden
