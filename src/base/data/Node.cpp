/*
 * Stores a node's name, skipping self-assignment, and builds its text from id and optional name.
 */
#include "base/data/Node.h"

namespace quillo::data {

void Node::setName(const std::string& name) {
  if (&name != &m_name) {
    m_name = name;
  }
}

std::string Node::toString() const {
  std::string text = std::to_string(m_id.value);
  if (!m_name.empty()) {
    text += "(" + m_name + ")";
  }
  return text;
}

}  // namespace quillo::data
