/*
 * Looks an original up in the copy's map; the context must outlive this object.
 */
#include "host/nodes/AliasTrans.h"

#include "host/nodes/BaseList2D.h"

namespace kvhost {

BaseList2D* AliasTrans::Translate(const BaseList2D* original) const {
  const auto it = m_context.copies.find(original);
  return it == m_context.copies.end() ? nullptr : it->second;
}

}  // namespace kvhost
