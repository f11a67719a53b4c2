#pragma once

#include <vector>

#include "host/values/SplineData.h"
#include "host/values/Vector.h"

namespace kvhost {

// The host's spline library (library 1009059), whose operations a plug-in reaches by number; this
// host offers the two the plug-in uses (names ours). Safe from any thread.
class SplineLibrary {
public:
  static constexpr Int32 kLibraryId = 1009059;
  static constexpr Int32 kEvaluateOperation = 280;
  static constexpr Int32 kOperation272 = 272;

  // Operation 280: the curve's point at `t` as (x, y, z): (t, the value at t, 0). The value runs
  // linearly between the points around t; before the first point it is the first one's, after the
  // last the last one's; a curve without points and a t that is not a number have the value 0.
  static Vector evaluate(const SplineData& curve, Float t);
  // Operation 272 with its integer argument: this host changes nothing and records the call (the
  // curve's points and the argument).
  static void operation272(const SplineData& curve, Int32 argument);

  // Ours: every operation-272 call since the last reset, in order.
  struct Call {
    std::vector<SplinePoint> points;
    Int32 argument = 0;
  };
  static std::vector<Call> calls();
  static void reset();
};

}  // namespace kvhost
