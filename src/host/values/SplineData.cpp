/*
 * Stores a curve's points in ascending x, an order that InsertKnot keeps by binary search and that
 * evaluation depends on. Unlike a gradient's positions, x is not limited to 0 to 1.
 */
#include "host/values/SplineData.h"

#include <algorithm>
#include <cmath>

namespace kvhost {

SplineData SplineData::identity() {
  SplineData line;
  line.InsertKnot(0.0, 0.0);
  line.InsertKnot(1.0, 1.0);
  return line;
}

SplinePoint SplineData::GetKnot(Int32 index) const {
  if (index < 0 || index >= GetKnotCount()) {
    return SplinePoint();
  }
  return m_points[static_cast<std::size_t>(index)];
}

Int32 SplineData::InsertKnot(Float x, Float y) {
  // A not-a-number x has no place in the order, and a not-a-number y would spread into the
  // interpolated values.
  if (std::isnan(x) || std::isnan(y)) {
    return -1;
  }
  const auto it = std::upper_bound(m_points.begin(), m_points.end(), x,
                                   [](Float position, const SplinePoint& p) { return position < p.x; });
  // insert may reallocate the vector, so the index comes from the iterator it returns, not from
  // the earlier one.
  const auto inserted = m_points.insert(it, SplinePoint{x, y});
  return static_cast<Int32>(inserted - m_points.begin());
}

Bool SplineData::DeleteKnot(Int32 index) {
  if (index < 0 || index >= GetKnotCount()) {
    return false;
  }
  m_points.erase(m_points.begin() + index);
  return true;
}

bool SplineData::isEqual(const CustomDataType& other) const {
  const auto* curve = dynamic_cast<const SplineData*>(&other);
  return curve != nullptr && curve->m_points == m_points;
}

}  // namespace kvhost
