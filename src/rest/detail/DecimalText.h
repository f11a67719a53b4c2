#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pryden::shared::detail {

// A number the client sent: one or more decimal digits and nothing else (no sign, no white space,
// no trailing text), within 64 bits. Anything else is refused rather than read leniently, so
// "12abc" can never address record 12.
template <typename Char>
std::optional<std::uint64_t> parseDecimal(std::basic_string_view<Char> text) {
  if (text.empty() || text.size() > 20) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (Char c : text) {
    if (c < Char('0') || c > Char('9')) {
      return std::nullopt;
    }
    const std::uint64_t digit = static_cast<std::uint64_t>(c - Char('0'));
    if (value > (UINT64_MAX - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

inline std::optional<std::uint64_t> parseDecimal(std::string_view text) { return parseDecimal<char>(text); }
inline std::optional<std::uint64_t> parseDecimal(std::u16string_view text) { return parseDecimal<char16_t>(text); }

}  // namespace pryden::shared::detail
