/*
 * Evaluates curves by walking their sorted points, and logs the calls of the other operation in
 * one process-wide log shared by operation272, calls and reset.
 */
#include "host/values/SplineLibrary.h"

#include <cmath>

#include "host/detail/RecordLog.h"

namespace kvhost {

namespace {

detail::RecordLog<SplineLibrary::Call>& callLog() {
  // Built on first use; the language makes that initialisation happen once even when threads race
  // to it.
  static detail::RecordLog<SplineLibrary::Call> log;
  return log;
}

}  // namespace

Vector SplineLibrary::evaluate(const SplineData& curve, Float t) {
  const Int32 count = curve.GetKnotCount();
  if (count == 0 || std::isnan(t)) {
    return Vector(t, 0.0, 0.0);
  }
  if (t <= curve.GetKnot(0).x) {
    return Vector(t, curve.GetKnot(0).y, 0.0);
  }
  for (Int32 i = 1; i < count; ++i) {
    const SplinePoint b = curve.GetKnot(i);
    if (t < b.x) {
      const SplinePoint a = curve.GetKnot(i - 1);
      // Since a.x <= t < b.x, the divisor is above 0. Points (0, 0) and (2, 10) at t = 0.5 give
      // 2.5.
      return Vector(t, a.y + (b.y - a.y) * (t - a.x) / (b.x - a.x), 0.0);
    }
  }
  return Vector(t, curve.GetKnot(count - 1).y, 0.0);
}

void SplineLibrary::operation272(const SplineData& curve, Int32 argument) {
  Call call;
  // The points are copied, so later edits to the curve do not alter the record.
  for (Int32 i = 0; i < curve.GetKnotCount(); ++i) {
    call.points.push_back(curve.GetKnot(i));
  }
  call.argument = argument;
  callLog().add(std::move(call));
}

std::vector<SplineLibrary::Call> SplineLibrary::calls() {
  return callLog().all();
}

void SplineLibrary::reset() {
  callLog().clear();
}

}  // namespace kvhost
