/*
 * Advances the put pointer over bytes written straight into the put area, then notifies the
 * derived stream.
 */
#include "scenemodel/serialization/StreambufferInterface.h"

#include <climits>
#include <stdexcept>

namespace pryden::shared {

void StreambufferInterface::commitReceived(std::size_t count) {
  if (count > static_cast<std::size_t>(epptr() - pptr())) {
    throw std::logic_error("StreambufferInterface::commitReceived beyond the put area");
  }
  // pbump takes an int; regions may be larger.
  while (count > 0) {
    // With a 32-bit int, 3000000000 bytes take two steps: 2147483647, then 852516353.
    const auto step = count > static_cast<std::size_t>(INT_MAX) ? static_cast<std::size_t>(INT_MAX) : count;
    pbump(static_cast<int>(step));
    count -= step;
  }
  onReceived();
}

}  // namespace pryden::shared
