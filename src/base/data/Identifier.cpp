/*
 * Prints an id in decimal and marks the all-ones value as invalid.
 */
#include "base/data/Identifier.h"

namespace quillo::data {

std::ostream& operator<<(std::ostream& out, const Identifier& id) {
  out << id.value;
  if (!id.isValid()) {
    out << " [InvalidId] ";
  }
  return out;
}

}  // namespace quillo::data
