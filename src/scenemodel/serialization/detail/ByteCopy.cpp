#include "scenemodel/serialization/detail/ByteCopy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pryden::shared::detail {
namespace {

// The C library copies blocks between a few KiB and the second cache level's size with a string
// move, which on AMD Zen runs at a tenth of its speed when the destination lies 1 to 63 bytes
// above the source modulo 4 KiB (as a record's array allocated right after the request body
// does); its vector loop for a few KiB loses half its speed there too. Pieces this small it
// copies at full speed whatever the distance (measured from 4 MiB in cache to 48 MiB in memory).
constexpr std::size_t copyPieceBytes = 512;
constexpr std::uintptr_t shortDistanceBytes = 64;

// Called rather than expanded in line, so a piece of known size still takes the library's path.
void* (*const volatile copyPiece)(void*, const void*, std::size_t) = std::memcpy;

}  // namespace

void copyBytes(char* to, const char* from, std::size_t count) {
  const auto distance = (reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from)) % 4096;
  if (distance == 0 || distance >= shortDistanceBytes) {
    copyPiece(to, from, count);
    return;
  }
  while (count > 0) {
    const std::size_t step = std::min(count, copyPieceBytes);
    copyPiece(to, from, step);
    to += step;
    from += step;
    count -= step;
  }
}

}  // namespace pryden::shared::detail
