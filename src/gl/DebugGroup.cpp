/*
 * Records only that a scope has ended; repeating end() changes nothing.
 */
#include "gl/DebugGroup.h"

namespace quillo::gl {

DebugGroup::DebugGroup(const std::string& /*label*/) {}

DebugGroup::~DebugGroup() {
  end();
}

void DebugGroup::end() {
  m_isEnded = true;
}

}  // namespace quillo::gl
