#pragma once

#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

class C4DAtom;

// The host's array of atoms; it does not own them.
class AtomArray {
public:
  Int32 GetCount() const { return static_cast<Int32>(m_atoms.size()); }
  // The atom at `index`; none outside the array.
  C4DAtom* GetIndex(Int32 index) const;
  // Null atoms are not appended (false).
  Bool Append(C4DAtom* atom);
  // Index of the atom, -1 when it is not in the array.
  Int32 Find(const C4DAtom* atom) const;
  Bool Remove(const C4DAtom* atom);
  void Flush() { m_atoms.clear(); }

private:
  std::vector<C4DAtom*> m_atoms;
};

}  // namespace kvhost
