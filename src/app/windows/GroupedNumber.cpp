/*
 * Copies the digits left to right and writes a comma before one when those still to come number a
 * multiple of three.
 */
#include "app/windows/GroupedNumber.h"

namespace pryden {

std::string formatGroupedNumber(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 1234567 the commas fall at i = 1 and i = 4; i > 0 stops 123 from becoming ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      grouped.push_back(',');
    }
    grouped.push_back(digits[i]);
  }
  return grouped;
}

}  // namespace pryden
