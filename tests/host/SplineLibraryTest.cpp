/*
 * Builds small curves from knots and checks what the evaluator returns at chosen positions: the
 * blend between two knots, the held ends, a step where two knots share an x, and the default line.
 * NaN is tried both as a knot and as a position. A last test checks a recorded operation through
 * the library's shared call list, which a scenario reset empties.
 */
#include "host/values/SplineLibrary.h"

#include <cmath>

#include <gtest/gtest.h>

#include "detail/HostTest.h"

namespace kvhost {
namespace {

class SplineLibraryTest : public test::HostTest {};

// Knots go in as listed, so a test controls insertion order. That order decides which of two knots
// at one x counts as the later.
SplineData curveOf(std::initializer_list<SplinePoint> points) {
  SplineData curve;
  for (const SplinePoint& p : points) {
    curve.InsertKnot(p.x, p.y);
  }
  return curve;
}

TEST_F(SplineLibraryTest, ACurveIsEvaluatedLinearlyBetweenItsPointsAndHeldBeyondThem) {
  // Inserted out of order: the points are kept by x.
  const SplineData curve = curveOf({{1.0, 0.0}, {0.0, 0.2}, {0.5, 1.0}});
  ASSERT_EQ(curve.GetKnotCount(), 3);
  EXPECT_EQ(curve.GetKnot(0), (SplinePoint{0.0, 0.2}));
  EXPECT_EQ(curve.GetKnot(2), (SplinePoint{1.0, 0.0}));
  struct Case {
    Float t;
    Float y;
  };
  // At 0.25, halfway from 0.2 to 1.0, y is 0.6. At 0.75, halfway from 1.0 to 0.0, it is 0.5.
  const Case cases[] = {{-1.0, 0.2}, {0.0, 0.2}, {0.25, 0.6}, {0.5, 1.0}, {0.75, 0.5}, {1.0, 0.0}, {7.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const Vector point = SplineLibrary::evaluate(curve, c.t);
    EXPECT_EQ(point.x, c.t);
    EXPECT_NEAR(point.y, c.y, 1e-15);
    EXPECT_EQ(point.z, 0.0);
  }
  EXPECT_EQ(SplineLibrary::evaluate(SplineData(), 0.5), Vector(0.5, 0.0, 0.0)) << "no points: 0";
  // A NaN position yields y 0 instead of spreading NaN.
  EXPECT_EQ(SplineLibrary::evaluate(curve, std::nan("")).y, 0.0);
}

TEST_F(SplineLibraryTest, TwoPointsAtOneXMakeAStepAndTheDefaultCurveIsTheIdentity) {
  const SplineData step = curveOf({{0.5, 0.0}, {0.0, 0.0}, {0.5, 1.0}, {1.0, 1.0}});
  EXPECT_EQ(SplineLibrary::evaluate(step, 0.4999).y, 0.0);
  EXPECT_EQ(SplineLibrary::evaluate(step, 0.5).y, 1.0) << "the later point holds from its x on";
  const SplineData line = SplineData::identity();
  for (const Float t : {0.0, 0.1, 0.5, 0.99609375, 1.0}) {
    EXPECT_DOUBLE_EQ(SplineLibrary::evaluate(line, t).y, t);
  }
  // A NaN in either coordinate is refused with -1 in place of an index.
  EXPECT_EQ(SplineData().InsertKnot(std::nan(""), 0.0), -1);
  EXPECT_EQ(SplineData().InsertKnot(0.0, std::nan("")), -1);
}

TEST_F(SplineLibraryTest, Operation272IsRecordedAndChangesNothing) {
  const SplineData curve = curveOf({{0.0, 0.3}, {1.0, 0.6}});
  SplineLibrary::operation272(curve, 0);
  // A curve without points is recorded too, with an empty list.
  SplineLibrary::operation272(SplineData(), 5);
  const auto calls = SplineLibrary::calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].points, (std::vector<SplinePoint>{{0.0, 0.3}, {1.0, 0.6}}));
  EXPECT_EQ(calls[0].argument, 0);
  EXPECT_TRUE(calls[1].points.empty());
  EXPECT_EQ(calls[1].argument, 5);
  EXPECT_DOUBLE_EQ(SplineLibrary::evaluate(curve, 0.5).y, 0.45);
  HostScenario::resetHost();
  EXPECT_TRUE(SplineLibrary::calls().empty()) << "a scenario's reset forgets them";
}

}  // namespace
}  // namespace kvhost
