/*
 * Converts one instance to a fixed-size byte record and back. Both directions use the same offset
 * table, so a field can only move if the table, the size and the version are changed together.
 * Writing starts from the default record and overwrites it; reading checks length, magic, size and
 * version before it decodes a field. The content hash is only carried here, and comparing it with
 * the content is left to the caller.
 */
#include "scenemodel/serialization/InstanceEntry.h"

#include <cstddef>

#include "scenemodel/serialization/detail/BinaryLayout.h"

namespace pryden::shared {
namespace {

constexpr std::size_t magicOffset = 0;
constexpr std::size_t entrySizeOffset = 4;
constexpr std::size_t versionOffset = 8;
constexpr std::size_t animatedOffset = 10;
constexpr std::size_t idOffset = 12;
constexpr std::size_t modelIdOffset = 20;
constexpr std::size_t transformOffset = 28;
constexpr std::size_t colorOffset = 92;
constexpr std::size_t prevTransformOffset = 108;
constexpr std::size_t hashOffset = 172;
// The hash is the last field: 172 + 8 = 180, so a field added or widened without adjusting the
// size stops the build.
static_assert(hashOffset + 8 == InstanceEntry::size);

// Writes column by column, whatever glm's memory layout is: column 2, row 1 lands at byte 4 * (4 *
// 2 + 1) = 36 of the matrix.
void storeMatrix(std::uint8_t* at, const glm::mat4& matrix) {
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      detail::storeF32(at + 4 * (4 * column + row), matrix[column][row]);
    }
  }
}

glm::mat4 loadMatrix(const std::uint8_t* at) {
  glm::mat4 matrix(1.0f);
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      matrix[column][row] = detail::loadF32(at + 4 * (4 * column + row));
    }
  }
  return matrix;
}

}  // namespace

std::uint32_t InstanceEntry::magic() { return detail::fourCc("INST"); }

ChunkEntry InstanceEntry::makeDefault() {
  // The zero fill leaves magic, size and version at 0, so isValid refuses a buffer that was never
  // overwritten.
  ChunkEntry entry(size, 0);
  detail::storeU64(&entry[idOffset], quillo::data::invalidIdentifier.value);
  detail::storeU64(&entry[modelIdOffset], quillo::data::invalidIdentifier.value);
  storeMatrix(&entry[transformOffset], glm::mat4(1.0f));
  for (int i = 0; i < 4; ++i) {
    detail::storeF32(&entry[colorOffset + 4 * i], 1.0f);
  }
  storeMatrix(&entry[prevTransformOffset], glm::mat4(1.0f));
  return entry;
}

ChunkEntry InstanceEntry::write(const InstanceSettings& instance) {
  // Starting from the defaults gives an instance without a previous transform an identity matrix
  // in that field instead of leftover bytes.
  ChunkEntry entry = makeDefault();
  detail::storeU32(&entry[magicOffset], magic());
  detail::storeU32(&entry[entrySizeOffset], size);
  detail::storeU16(&entry[versionOffset], version);
  detail::storeU16(&entry[animatedOffset], instance.hasPreviousTransform() ? 1 : 0);
  detail::storeU64(&entry[idOffset], instance.id.value);
  detail::storeU64(&entry[modelIdOffset], instance.modelId.value);
  storeMatrix(&entry[transformOffset], instance.currentTransform());
  for (int i = 0; i < 4; ++i) {
    detail::storeF32(&entry[colorOffset + 4 * i], instance.color[i]);
  }
  if (instance.hasPreviousTransform()) {
    storeMatrix(&entry[prevTransformOffset], instance.previousTransform());
  }
  detail::storeU64(&entry[hashOffset], instance.hash);
  return entry;
}

bool InstanceEntry::isValid(const ChunkEntry& entry) {
  // The length is compared first, since the loads after it index into the entry and rely on the
  // short circuit for shorter ones.
  return entry.size() == size && detail::loadU32(&entry[magicOffset]) == magic() &&
         detail::loadU32(&entry[entrySizeOffset]) == size && detail::loadU16(&entry[versionOffset]) == version;
}

quillo::data::Identifier InstanceEntry::readId(const ChunkEntry& entry) {
  return entry.size() == size ? quillo::data::Identifier{detail::loadU64(&entry[idOffset])}
                              : quillo::data::invalidIdentifier;
}

std::shared_ptr<InstanceSettings> InstanceEntry::read(const ChunkEntry& entry) {
  if (!isValid(entry)) {
    return {};
  }
  auto instance = std::make_shared<InstanceSettings>(quillo::data::Identifier{detail::loadU64(&entry[idOffset])});
  instance->modelId = quillo::data::Identifier{detail::loadU64(&entry[modelIdOffset])};
  instance->setCurrentTransform(loadMatrix(&entry[transformOffset]));
  for (int i = 0; i < 4; ++i) {
    instance->color[i] = detail::loadF32(&entry[colorOffset + 4 * i]);
  }
  // Only bit 0 decides; the other 15 bits are ignored. When it is clear, the matrix in the entry
  // is not read.
  if ((detail::loadU16(&entry[animatedOffset]) & 1) != 0) {
    instance->setPreviousTransform(loadMatrix(&entry[prevTransformOffset]));
  }
  // Taken over as sent, not recomputed. InstanceChunkHandler::giveEntry compares it with
  // computeHash() before storing.
  instance->hash = detail::loadU64(&entry[hashOffset]);
  return instance;
}

}  // namespace pryden::shared
