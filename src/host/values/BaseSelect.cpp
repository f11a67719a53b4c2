/*
 * Keeps the selected indices as sorted ranges with at least one unselected index between
 * neighbours, which lets IsSelected search by halving and lets equality compare the ranges
 * directly. SelectRange and Deselect rebuild the ranges around the spot they touch, and a
 * successful edit ends in changed(), which counts it and tells the observer.
 */
#include "host/values/BaseSelect.h"

#include <algorithm>

#include "host/values/IChangeObserver.h"

namespace kvhost {

// Only the ranges are taken over; this object keeps its own observer and dirty kind, and its count
// goes on from where it was.
BaseSelect& BaseSelect::operator=(const BaseSelect& other) {
  if (this != &other) {
    m_segments = other.m_segments;
    changed();
  }
  return *this;
}

Bool BaseSelect::Select(Int32 index) { return SelectRange(index, index); }

Bool BaseSelect::SelectRange(Int32 first, Int32 last) {
  if (first < 0 || last < first) {
    return false;
  }
  // Merge with every range that overlaps or touches [first, last].
  auto it = std::lower_bound(m_segments.begin(), m_segments.end(), first,
                             [](const auto& segment, Int32 value) { return Int64{segment.second} + 1 < value; });
  Int32 newFirst = first;
  Int32 newLast = last;
  auto end = it;
  // Widening to 64 bits keeps the + 1 from overflowing at the largest Int32. With [0, 3] and [5,
  // 7] stored, selecting 4 meets both, since 3 + 1 = 4 and 5 <= 4 + 1, and leaves [0, 7].
  while (end != m_segments.end() && Int64{end->first} <= Int64{last} + 1) {
    newFirst = std::min(newFirst, end->first);
    newLast = std::max(newLast, end->second);
    ++end;
  }
  it = m_segments.erase(it, end);
  m_segments.insert(it, {newFirst, newLast});
  changed();
  return true;
}

Bool BaseSelect::Deselect(Int32 index) {
  if (!IsSelected(index)) {
    return false;
  }
  auto it = std::find_if(m_segments.begin(), m_segments.end(),
                         [&](const auto& segment) { return segment.first <= index && index <= segment.second; });
  const auto [first, last] = *it;
  it = m_segments.erase(it);
  // The upper remainder goes in first, so that the iterator points at it and the lower one lands
  // in front: taking 4 out of [2, 7] inserts [5, 7], then [2, 3] before it.
  if (index < last) {
    it = m_segments.insert(it, {index + 1, last});
  }
  if (first < index) {
    m_segments.insert(it, {first, index - 1});
  }
  changed();
  return true;
}

void BaseSelect::DeselectAll() {
  if (!m_segments.empty()) {
    m_segments.clear();
    changed();
  }
}

Bool BaseSelect::IsSelected(Int32 index) const {
  if (index < 0) {
    return false;
  }
  // Finds the first range that starts after index; only the one before it can contain index.
  auto it = std::upper_bound(m_segments.begin(), m_segments.end(), index,
                             [](Int32 value, const auto& segment) { return value < segment.first; });
  if (it == m_segments.begin()) {
    return false;
  }
  --it;
  return index <= it->second;
}

Int32 BaseSelect::GetCount() const {
  Int64 count = 0;
  for (const auto& [first, last] : m_segments) {
    count += Int64{last} - first + 1;
  }
  // The full span 0 to 0x7FFFFFFF holds one index more than an Int32 can count, so the sum is
  // capped.
  return static_cast<Int32>(std::min<Int64>(count, 0x7FFFFFFF));
}

Bool BaseSelect::CopyTo(BaseSelect* destination) const {
  if (destination == nullptr) {
    return false;
  }
  if (destination != this) {
    *destination = *this;
  }
  return true;
}

Bool BaseSelect::GetSegment(Int32 index, Int32* first, Int32* last) const {
  if (index < 0 || index >= GetSegmentCount() || first == nullptr || last == nullptr) {
    return false;
  }
  *first = m_segments[static_cast<std::size_t>(index)].first;
  *last = m_segments[static_cast<std::size_t>(index)].second;
  return true;
}

void BaseSelect::changed() {
  ++m_changes;
  if (m_observer != nullptr) {
    m_observer->observedChange(m_dirtyKind);
  }
}

}  // namespace kvhost
