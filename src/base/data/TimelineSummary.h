#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/data/ProfilerEntry.h"

namespace quillo::data {

// How often one name of one category occurs in a list of entries, and their summed duration.
struct TimelineEventStats {
  std::uint64_t count = 0;
  std::uint64_t totalUs = 0;  // the sum of the entries' whole microseconds
  ProfilerEntry sample;       // name and category of the last entry counted
};

// A list of entries by category and by name, both in byte order, with the wall-clock span from the
// earliest start to the latest end (0 when no entry has both ends to measure from). Made by
// TimelineLogger::buildSummary, printed by TimelineLogger::printEventTable.
struct TimelineSummary {
  std::uint64_t spanUs = 0;
  std::map<std::string, std::map<std::string, TimelineEventStats>> categories;
};

}  // namespace quillo::data
