#pragma once

#include <cstddef>
#include <vector>

#include "logging/Log.h"

namespace pryden {

// Items split into passes of a fixed number of items each, in order. Render thread only.
template <typename T>
class MultiPassContainer {
public:
  std::size_t getPassCount() const { return m_passes.size(); }

  // The pass's items; an empty list (warning) for a pass index not below the pass count.
  const std::vector<T>& getObjects(std::size_t pass) const {
    if (pass >= m_passes.size()) {
      LOG(WARNING) << "[MultiPassContainer] Requesting invalid pass " << pass << " when passCount is "
                   << m_passes.size();
      return m_empty;
    }
    return m_passes[pass];
  }

  // ceil(n / k) passes; pass p takes the items p k up to min(n, (p + 1) k). No items, or k = 0,
  // give no passes.
  void fill(const std::vector<T>& items, std::size_t itemsPerPass) {
    m_passes.clear();
    if (itemsPerPass == 0) {
      return;
    }
    for (std::size_t first = 0; first < items.size(); first += itemsPerPass) {
      const std::size_t last = std::min(items.size(), first + itemsPerPass);
      m_passes.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(first),
                            items.begin() + static_cast<std::ptrdiff_t>(last));
    }
  }

  void clear() { m_passes.clear(); }

private:
  std::vector<std::vector<T>> m_passes;
  std::vector<T> m_empty;
};

}  // namespace pryden
