/*
 * Keeps a list of plain atom pointers in the order appended. The same atom may be appended twice;
 * Find and Remove then act on the first occurrence.
 */
#include "host/nodes/AtomArray.h"

#include <algorithm>

namespace kvhost {

C4DAtom* AtomArray::GetIndex(Int32 index) const {
  if (index < 0 || index >= GetCount()) {
    return nullptr;
  }
  return m_atoms[static_cast<std::size_t>(index)];
}

Bool AtomArray::Append(C4DAtom* atom) {
  if (atom == nullptr) {
    return false;
  }
  m_atoms.push_back(atom);
  return true;
}

Int32 AtomArray::Find(const C4DAtom* atom) const {
  const auto it = std::find(m_atoms.begin(), m_atoms.end(), atom);
  return it == m_atoms.end() ? -1 : static_cast<Int32>(it - m_atoms.begin());
}

Bool AtomArray::Remove(const C4DAtom* atom) {
  const Int32 index = Find(atom);
  if (index < 0) {
    return false;
  }
  // Later atoms move down one index, so a forward loop must not advance after removing.
  m_atoms.erase(m_atoms.begin() + index);
  return true;
}

}  // namespace kvhost
