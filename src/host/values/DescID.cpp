/*
 * Reads levels by index and tests containment over just the levels that `whole` has, so a
 * non-empty id lies within itself and within its shorter prefixes.
 */
#include "host/values/DescID.h"

namespace kvhost {

DescLevel DescID::operator[](Int32 index) const {
  if (index < 0 || index >= GetDepth()) {
    return DescLevel();
  }
  return m_levels[static_cast<std::size_t>(index)];
}

Bool DescID::IsPartOf(const DescID& whole) const {
  if (whole.m_levels.empty() || whole.m_levels.size() > m_levels.size()) {
    return false;
  }
  for (std::size_t i = 0; i < whole.m_levels.size(); ++i) {
    if (!m_levels[i].matches(whole.m_levels[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace kvhost
