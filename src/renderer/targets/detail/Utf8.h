#pragma once

#include <string>
#include <string_view>

namespace pryden::detail {

bool isValidUtf8(std::string_view text);
// The text without the bytes of invalid or overlong sequences, surrogates and code points above
// U+10FFFF.
std::string dropInvalidUtf8(std::string_view text);
// Control characters shown as '?', so that a name from outside cannot forge log lines.
std::string printableForLog(std::string_view text);

}  // namespace pryden::detail
