/*
 * Converts ids to and from the fixed 24-byte record kept on host objects. Fields are copied with
 * memcpy at offsets 0, 16 and 20, in the machine's byte order and without alignment demands on the
 * source.
 */
#include "plugin/parsing/PrydenData.h"

#include <algorithm>
#include <cstring>

namespace pryden {

using quillo::data::Identifier;

namespace {

std::uint64_t lowWord(const std::array<std::uint8_t, 16>& value) {
  std::uint64_t word = 0;
  std::memcpy(&word, value.data(), sizeof(word));
  return word;
}

}  // namespace

PrydenData PrydenData::ofIdentifier(Identifier id) {
  PrydenData data;
  data.kind = kKindIdentifier;
  // Fills bytes 0 to 7; the other eight stay zero from the initialiser.
  std::memcpy(data.value.data(), &id.value, sizeof(id.value));
  return data;
}

std::optional<PrydenData> PrydenData::fromBytes(const char* bytes, std::size_t size) {
  // Only the length is checked here. An unknown kind is accepted and becomes the invalid id in
  // identifier().
  if (bytes == nullptr || size != kSize) {
    return std::nullopt;
  }
  PrydenData data;
  std::memcpy(data.value.data(), bytes, data.value.size());
  std::memcpy(&data.kind, bytes + 16, sizeof(data.kind));
  std::memcpy(&data.unused, bytes + 20, sizeof(data.unused));
  return data;
}

std::array<char, PrydenData::kSize> PrydenData::toBytes() const {
  std::array<char, kSize> bytes{};
  std::memcpy(bytes.data(), value.data(), value.size());
  std::memcpy(bytes.data() + 16, &kind, sizeof(kind));
  std::memcpy(bytes.data() + 20, &unused, sizeof(unused));
  return bytes;
}

Identifier PrydenData::identifier() const {
  switch (kind) {
    case kKindIdentifier: return Identifier(lowWord(value));
    case kKindWide: {
      // All 16 bytes are tested, so a value set only in bytes 8 to 15 gives id 0 and not the
      // invalid id.
      const bool allZero = std::all_of(value.begin(), value.end(), [](std::uint8_t byte) { return byte == 0; });
      return allZero ? quillo::data::invalidIdentifier : Identifier(lowWord(value));
    }
    default: return quillo::data::invalidIdentifier;
  }
}

}  // namespace pryden
