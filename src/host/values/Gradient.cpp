/*
 * Keeps colour knots in a sorted vector and blends colours between neighbours. InsertKnot places
 * each knot by binary search, and Sample's own search depends on that order, so code that changes
 * positions must keep it.
 */
#include "host/values/Gradient.h"

#include <algorithm>
#include <cmath>

namespace kvhost {

GradientKnot Gradient::GetKnot(Int32 index) const {
  if (index < 0 || index >= GetKnotCount()) {
    return GradientKnot();
  }
  return m_knots[static_cast<std::size_t>(index)];
}

Int32 Gradient::InsertKnot(const GradientKnot& knot) {
  // Clamping would let not-a-number through, and its comparisons, which are all false, would break
  // the order the searches need.
  if (std::isnan(knot.position)) {
    return -1;
  }
  GradientKnot stored = knot;
  stored.position = std::clamp(knot.position, 0.0, 1.0);
  const auto it = std::upper_bound(m_knots.begin(), m_knots.end(), stored.position,
                                   [](Float position, const GradientKnot& k) { return position < k.position; });
  // The index is taken from the iterator insert answers: the vector may have moved.
  const auto inserted = m_knots.insert(it, stored);
  return static_cast<Int32>(inserted - m_knots.begin());
}

Bool Gradient::RemoveKnot(Int32 index) {
  if (index < 0 || index >= GetKnotCount()) {
    return false;
  }
  m_knots.erase(m_knots.begin() + index);
  return true;
}

Vector Gradient::Sample(Float position) const {
  if (m_knots.empty() || std::isnan(position)) {
    return Vector();
  }
  // The first knot strictly after the position; the segment runs from the knot before it.
  const auto after = std::upper_bound(m_knots.begin(), m_knots.end(), position,
                                      [](Float p, const GradientKnot& k) { return p < k.position; });
  if (after == m_knots.begin()) {
    return m_knots.front().color;
  }
  if (after == m_knots.end()) {
    return m_knots.back().color;
  }
  // The returns above rule out both ends, so the knot before and the knot after both exist.
  const GradientKnot& a = *(after - 1);
  const GradientKnot& b = *after;
  // Here a.position <= position < b.position, so the divisor is above 0 even when knots share a
  // position. Knots at 0.2 and 0.6 sampled at 0.3 give t = 0.25.
  const Float t = (position - a.position) / (b.position - a.position);
  return a.color + (b.color - a.color) * t;
}

bool Gradient::isEqual(const CustomDataType& other) const {
  const auto* gradient = dynamic_cast<const Gradient*>(&other);
  return gradient != nullptr && gradient->m_knots == m_knots;
}

}  // namespace kvhost
