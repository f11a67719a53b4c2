#pragma once

#include <cstdint>
#include <string>

#include "base/data/Identifier.h"

namespace pryden::shared {

// An entry of a received chunk that was not stored: its position in the chunk (the first is 0),
// the id its id field holds (read whatever else is wrong with the entry), and why it was dropped.
struct DroppedEntry {
  std::uint32_t index = 0;
  quillo::data::Identifier id;
  std::string reason;

  bool operator==(const DroppedEntry&) const = default;
};

}  // namespace pryden::shared
