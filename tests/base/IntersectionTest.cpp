/*
 * Checks the box-box and cone-box intersection tests against slow reference methods on random
 * input, then against hand-made cases at the limits. The references report how clear a case is,
 * and the random tests skip those too close to call, where rounding or sampling could decide. They
 * also count the cases left, so that skipping cannot hollow out the comparison. The generators
 * have fixed seeds and are passed by reference through the helpers, so the order of the calls
 * determines the shapes.
 */
#include "base/cg/Intersection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace quillo::cg {
namespace {

// Brute-force separating-axis reference over the 15 candidate axes, projecting all sixteen corners.
// Returns the largest gap found (positive: separated) or, when every axis overlaps, minus the
// smallest overlap; either magnitude says how clear-cut the case is.
float referenceBoxGap(const BoundingBox& a, const BoundingBox& b, const glm::mat4& m) {
  // Everything is measured in the space of a: its corners stay as they are and those of b are
  // carried over by m.
  std::vector<glm::vec3> ca;
  std::vector<glm::vec3> cb;
  for (const glm::vec4& c : a.getCorners())
    ca.emplace_back(c);
  for (const glm::vec4& c : b.getCorners())
    cb.emplace_back(m * c);
  const glm::vec3 axesA[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The columns of m are the directions of b's edges. They serve as face normals too as long as m
  // holds rotation and scale per axis without shear, as the matrices in these tests do.
  const glm::vec3 axesB[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
  std::vector<glm::vec3> axes(axesA, axesA + 3);
  axes.insert(axes.end(), axesB, axesB + 3);
  for (const auto& p : axesA)
    for (const auto& q : axesB)
      axes.push_back(glm::cross(p, q));
  float largestGap = -std::numeric_limits<float>::max();
  float smallestOverlap = std::numeric_limits<float>::max();
  for (glm::vec3 axis : axes) {
    const float length = glm::length(axis);
    // Parallel edges have a cross product of zero length, and a collapsed column is zero as well.
    // Neither gives a direction, and dividing by the length would spoil the result.
    if (length < 1e-3f)
      continue;
    // Unit axes turn the projections into distances, so that gaps on different axes can be
    // compared.
    axis /= length;
    float aMin = 1e30f, aMax = -1e30f, bMin = 1e30f, bMax = -1e30f;
    for (const auto& p : ca)
      aMin = std::min(aMin, glm::dot(p, axis)), aMax = std::max(aMax, glm::dot(p, axis));
    for (const auto& p : cb)
      bMin = std::min(bMin, glm::dot(p, axis)), bMax = std::max(bMax, glm::dot(p, axis));
    // Positive when the intervals are disjoint: [0, 2] and [3, 5] give max(-5, 1) = 1, whereas [0,
    // 2] and [1, 5] give max(-5, -1) = -1.
    const float gap = std::max(aMin - bMax, bMin - aMax);
    largestGap = std::max(largestGap, gap);
    smallestOverlap = std::min(smallestOverlap, -gap);
  }
  return largestGap > 0.0f ? largestGap : -smallestOverlap;
}

// Reference for the cone: the smallest angle to the axis over a fine grid on the box surface.
// A sampled point inside the cone proves an intersection; a smallest angle above the half angle
// by more than the grid's angular resolution proves there is none.
enum class Verdict { Intersects, Separate, Unclear };

// The cone's height is not considered, so the verdict holds for cones long enough to reach the
// box.
Verdict referenceCone(const Cone& cone, const BoundingBox& box) {
  const glm::vec3 lo = box.min;
  const glm::vec3 hi = box.max;
  const glm::vec3& v = cone.vertex;
  // From a vertex inside, a narrow cone could pass between the surface samples, so this case is
  // settled first.
  if (glm::all(glm::greaterThan(v, lo)) && glm::all(glm::lessThan(v, hi))) {
    return Verdict::Intersects;
  }
  const float half = cone.angle * 0.5f;
  constexpr int kGrid = 48;
  // Larger than any angle acos can return, so the first sample replaces it.
  float smallest = 10.0f;
  // Each axis stands for two opposite faces and a1 and a2 span them: axis 1 gives a1 = 2 and a2 =
  // 0. Every face is sampled at 49 by 49 points, edges included.
  for (int axis = 0; axis < 3; ++axis) {
    const int a1 = (axis + 1) % 3;
    const int a2 = (axis + 2) % 3;
    for (float side : {lo[axis], hi[axis]}) {
      for (int i = 0; i <= kGrid; ++i) {
        for (int j = 0; j <= kGrid; ++j) {
          glm::vec3 p;
          p[axis] = side;
          p[a1] = lo[a1] + (hi[a1] - lo[a1]) * float(i) / kGrid;
          p[a2] = lo[a2] + (hi[a2] - lo[a2]) * float(j) / kGrid;
          const glm::vec3 x = p - v;
          const float length = glm::length(x);
          // A sample that coincides with the vertex has no direction.
          if (length == 0.0f)
            continue;
          // Rounding can push the cosine slightly past 1, where acos gives NaN; std::min would
          // then silently drop the sample.
          const float angle = std::acos(std::clamp(glm::dot(x, cone.direction) / length, -1.0f, 1.0f));
          smallest = std::min(smallest, angle);
        }
      }
    }
  }
  const glm::vec3 nearest = glm::clamp(v, lo, hi);
  const float distance = glm::length(nearest - v);
  const glm::vec3 size = hi - lo;
  // Widest distance between neighbouring samples. Seen from the nearest point's distance it bounds
  // the angle the grid can miss: a 6-unit box has spacing 0.125, which at distance 5 allows 2 *
  // 0.125 / 5 = 0.05 radians.
  const float spacing = std::max({size.x, size.y, size.z}) / kGrid;
  if (smallest < half - 1e-4f)
    return Verdict::Intersects;
  if (distance > 0.0f && smallest > half + 2.0f * spacing / distance + 1e-3f)
    return Verdict::Separate;
  return Verdict::Unclear;
}

// Braces fix the order of the draws as x, y, z, which keeps the sequence repeatable.
glm::vec3 randomVec(std::mt19937& rng, float lo, float hi) {
  std::uniform_real_distribution<float> d(lo, hi);
  return {d(rng), d(rng), d(rng)};
}

// Normalising three normal samples spreads directions evenly over the sphere; uniform samples
// would favour the diagonals.
glm::vec3 randomUnit(std::mt19937& rng) {
  std::normal_distribution<float> d;
  return glm::normalize(glm::vec3(d(rng), d(rng), d(rng)));
}

BoundingBox randomBox(std::mt19937& rng, float spread) {
  const glm::vec3 c = randomVec(rng, -spread, spread);
  const glm::vec3 h = randomVec(rng, 0.05f, 3.0f);
  return {c - h, c + h};
}

TEST(IntersectionTest, OrientedBoxMatchesBruteForceOnRandomBoxes) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  int decided = 0;
  for (int n = 0; n < 4000; ++n) {
    const BoundingBox a = randomBox(rng, 4.0f);
    const BoundingBox b = randomBox(rng, 4.0f);
    // Mostly general rotations; some close to axis-aligned, some with reflections and scales.
    const float angle = n % 5 == 0 ? 1e-3f * unit(rng) : 6.2831853f * unit(rng);
    // Scales are multiplied on the right below, so they act along b's own axes before the rotation
    // and leave the columns of m perpendicular.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), randomVec(rng, -3.0f, 3.0f)) *
                  glm::rotate(glm::mat4(1.0f), angle, randomUnit(rng));
    if (n % 7 == 0)
      m = m * glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
    if (n % 3 == 0)
      m = m * glm::scale(glm::mat4(1.0f), randomVec(rng, 0.3f, 3.0f));
    const float gap = referenceBoxGap(a, b, m);
    // Boxes within 1e-3 of touching are skipped, since rounding may tip either method.
    if (std::abs(gap) < 1e-3f)
      continue;
    ++decided;
    SCOPED_TRACE(testing::Message() << "case " << n << " gap " << gap);
    EXPECT_EQ(intersectsOrientedBox(a, b, m), gap < 0.0f);
  }
  EXPECT_GT(decided, 3800);
}

TEST(IntersectionTest, OrientedBoxCases) {
  const BoundingBox box({-1, -1, -1}, {1, 1, 1});
  const glm::mat4 identity(1.0f);
  const glm::mat4 turn = glm::rotate(identity, glm::radians(45.0f), glm::normalize(glm::vec3(1, 1, 0)));
  // The box spans -1 to 1, so a shift of 2 just touches and counts as a hit. Scaled by 3 on x it
  // spans 0.5 to 6.5 around 3.5 and overlaps, but 1.5 to 7.5 around 4.5 and misses. The collapsed
  // case has a zero column and must still be handled.
  const struct {
    const char* name;
    glm::mat4 m;
    bool expected;
  } cases[] = {
      {"same box", identity, true},
      {"just apart on x", glm::translate(identity, glm::vec3(2.0001f, 0, 0)), false},
      {"touching on x", glm::translate(identity, glm::vec3(2.0f, 0, 0)), true},
      {"rotated overlapping", glm::translate(identity, glm::vec3(2.5f, 0, 0)) * turn, true},
      {"rotated apart", glm::translate(identity, glm::vec3(3.5f, 3.5f, 0)) * turn, false},
      // Edge-to-edge: only a cross-product axis separates them.
      {"edges apart",
       glm::translate(identity, glm::vec3(2.45f, 2.45f, 0)) *
           glm::rotate(identity, glm::radians(45.0f), glm::vec3(1, -1, 0)) *
           glm::rotate(identity, glm::radians(45.0f), glm::vec3(0, 0, 1)),
       false},
      {"scaled reaches", glm::translate(identity, glm::vec3(3.5f, 0, 0)) * glm::scale(identity, glm::vec3(3, 1, 1)),
       true},
      {"scaled short", glm::translate(identity, glm::vec3(4.5f, 0, 0)) * glm::scale(identity, glm::vec3(3, 1, 1)),
       false},
      {"collapsed axis", glm::scale(identity, glm::vec3(0, 1, 1)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(intersectsOrientedBox(box, box, c.m), c.expected);
  }
}

TEST(IntersectionTest, ConeMatchesBruteForceOnRandomBoxes) {
  std::mt19937 rng(4321);
  // Full opening angles, which stay below pi, so each cone is narrower than a half space.
  std::uniform_real_distribution<float> angles(0.05f, 3.0f);
  int decided = 0;
  int hits = 0;
  constexpr int kCases = 3000;
  for (int n = 0; n < kCases; ++n) {
    Cone cone;
    cone.vertex = randomVec(rng, -6.0f, 6.0f);
    cone.direction = randomUnit(rng);
    cone.angle = angles(rng);
    const BoundingBox box = randomBox(rng, 6.0f);
    const Verdict verdict = referenceCone(cone, box);
    if (verdict == Verdict::Unclear)
      continue;
    ++decided;
    hits += verdict == Verdict::Intersects;
    SCOPED_TRACE(testing::Message() << "case " << n);
    EXPECT_EQ(intersectsCone(cone, box), verdict == Verdict::Intersects);
  }
  // The reference must decide most cases, with both outcomes well represented.
  EXPECT_GT(decided, kCases * 9 / 10);
  // Between a fifth and four fifths must be hits; otherwise a function returning a constant could
  // match nearly every case.
  EXPECT_GT(hits, decided / 5);
  EXPECT_LT(hits, decided * 4 / 5);
}

TEST(IntersectionTest, ConeCases) {
  const BoundingBox box({-1, -1, -1}, {1, 1, 1});
  Cone up;
  // The vertex lies 2 units below the bottom face at y = -1. A height of 1.5 therefore ends at y =
  // -1.5, short of the box, and 2.5 ends inside it.
  up.vertex = {0, -3, 0};
  up.direction = {0, 1, 0};
  up.angle = 0.1f;
  // Takes the cone by value, so each case alters a copy and the shared base stays unchanged.
  const auto with = [](Cone cone, auto change) {
    change(cone);
    return cone;
  };
  const struct {
    const char* name;
    Cone cone;
    bool expected;
  } cases[] = {
      {"axis through the box", up, true},
      {"pointing away",
       with(up,
            [](Cone& c) {
              c.direction = {0, -1, 0};
            }),
       false},
      {"vertex plane touches the box",
       with(up,
            [](Cone& c) {
              // The vertex sits on the top face and the cone opens upwards with half angle 1.5,
              // just under pi / 2. Contact at the vertex alone counts as a miss.
              c.vertex = {0, 1, 0};
              c.angle = 3.0f;
            }),
       false},
      {"vertex inside, any angle",
       with(up,
            [](Cone& c) {
              c.vertex = {0.5f, 0.5f, 0.5f};
              c.angle = 0.001f;
            }),
       true},
      {"beside the box",
       with(up,
            [](Cone& c) {
              c.vertex = {3, -3, 0};
            }),
       false},
      {"wide enough to reach beside",
       with(up,
            [](Cone& c) {
              // The nearest edge is 2 across and 2 up, at 45 degrees or 0.785 radians; the half
              // angle of 0.8 just reaches it.
              c.vertex = {3, -3, 0};
              c.angle = 1.6f;
            }),
       true},
      {"height stops short", with(up, [](Cone& c) { c.height = 1.5f; }), false},
      {"height reaches", with(up, [](Cone& c) { c.height = 2.5f; }), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(intersectsCone(c.cone, box), c.expected);
  }
}

}  // namespace
}  // namespace quillo::cg
