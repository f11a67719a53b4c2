/*
 * Walks text one UTF-8 sequence at a time, taking a length of 0 to mean that no valid sequence
 * starts there.
 */
#include "renderer/targets/detail/Utf8.h"

#include "base/data/Text.h"

namespace pryden::detail {

using quillo::data::utf8SequenceLength;

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string dropInvalidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) {
      // Skipping a single byte lets the scan pick up a valid character directly after the bad one.
      ++i;
      continue;
    }
    valid.append(text.substr(i, length));
    i += length;
  }
  return valid;
}

std::string printableForLog(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  return shown;
}

}  // namespace pryden::detail
