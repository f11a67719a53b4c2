#pragma once

#include <cstdint>
#include <string>

namespace pryden {

// Decimal digits in groups of three separated by commas, as en_US writes them ("1,000"). Done by
// hand so that the figures look the same whatever locales the machine has installed.
std::string formatGroupedNumber(std::uint64_t value);

}  // namespace pryden
