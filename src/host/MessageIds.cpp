/*
 * Finds a message's name by binary search, so kHostMessageNames must stay sorted by ascending id;
 * an unlisted id gives null.
 */
#include "host/MessageIds.h"

#include <algorithm>

namespace kvhost {

const char* hostMessageName(Int32 id) {
  const auto* end = std::end(kHostMessageNames);
  const auto* it = std::lower_bound(std::begin(kHostMessageNames), end, id,
                                    [](const HostMessageName& row, Int32 value) { return row.id < value; });
  return it != end && it->id == id ? it->name : nullptr;
}

}  // namespace kvhost
