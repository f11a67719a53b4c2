#include "gl/DebugGroup.h"

#include <atomic>

namespace quillo::gl {

namespace {

std::atomic<unsigned long long> g_endedCount{0};

}  // namespace

DebugGroup::DebugGroup(const std::string& /*label*/) {}

DebugGroup::~DebugGroup() {
  end();
}

void DebugGroup::end() {
  if (m_isEnded) {
    return;
  }
  m_isEnded = true;
  g_endedCount.fetch_add(1, std::memory_order_relaxed);
}

unsigned long long DebugGroup::getEndedCount() {
  return g_endedCount.load(std::memory_order_relaxed);
}

}  // namespace quillo::gl
