/*
 * Stores instances in parallel arrays of current matrices, previous matrices and colours,
 * addressed by a slot number that a map finds from the instance's identifier. Upserting takes a
 * slot for a new identifier or reuses the known one, then writes the arrays. Removal blanks the
 * matrices and queues the slot for reuse, so the other instances keep their slots and the arrays
 * do not shrink until a reset.
 */
#include "base/cg/InstancedTransformable.h"

namespace quillo::cg {

namespace {

template <typename T>
void growTo(std::vector<T>& values, std::uint64_t slot, const T& filler) {
  if (slot >= values.size()) {
    values.resize(static_cast<std::size_t>(slot) + 1, filler);
  }
}

const glm::mat4 kZero(0.0f);

}  // namespace

InstancedTransformable::InstancedTransformable() {
  // Creates the matrix storage, which the other methods dereference without a null check.
  resetInstances(nullptr);
}

InstancedTransformable::~InstancedTransformable() = default;

// Previous matrices are animated only with a clock whose motion mode is not 0. Identifiers and
// slots are dropped together with the arrays, since old slot numbers would point at entries that
// no longer exist.
void InstancedTransformable::resetInstances(std::shared_ptr<const data::FrameClock> clock) {
  if (clock && clock->motionMode() != 0) {
    m_instanceMatrices = std::make_unique<data::animated_swap<MatrixArray>>(std::move(clock));
  } else {
    m_instanceMatrices = std::make_unique<data::static_single_value<MatrixArray>>(MatrixArray{});
  }
  m_instanceColors.clear();
  m_slotById.clear();
  m_slots = SlotAllocator{};
}

// The identifier must not be mapped yet, or its old slot would be lost. Released slots are reused
// oldest first: after releasing 4 and then 1, new identifiers get 4, then 1, then nextSlot.
std::uint64_t InstancedTransformable::allocateSlot(const data::Identifier& id) {
  std::uint64_t slot = 0;
  if (!m_slots.released.empty()) {
    slot = m_slots.released.front();
    m_slots.released.pop_front();
  } else {
    slot = m_slots.nextSlot++;
  }
  m_slotById[id] = slot;
  return slot;
}

void InstancedTransformable::setSlot(std::uint64_t slot, const glm::vec4& colour, const glm::mat4& current,
                                     const std::optional<glm::mat4>& previous) {
  MatrixArray& currents = m_instanceMatrices->current();
  growTo(currents, slot, kZero);
  currents[slot] = current;
  if (m_instanceMatrices->hasPrevious()) {
    MatrixArray& previouses = m_instanceMatrices->previous();
    growTo(previouses, slot, kZero);
    // Without a given previous matrix the instance starts with no motion, and a reused slot does
    // not pass on what its last occupant left there.
    previouses[slot] = previous.value_or(current);
  }
  growTo(m_instanceColors, slot, glm::vec4(0.0f));
  m_instanceColors[slot] = colour;
}

void InstancedTransformable::upsertInstance(const data::Identifier& id, const glm::vec4& colour,
                                            const glm::mat4& current, const std::optional<glm::mat4>& previous) {
  const auto found = m_slotById.find(id);
  if (found == m_slotById.end()) {
    setSlot(allocateSlot(id), colour, current, previous);
    return;
  }
  const std::uint64_t slot = found->second;
  // Keeps the stored previous matrix unless a new one is given.
  std::optional<glm::mat4> keptPrevious = previous;
  if (!keptPrevious && m_instanceMatrices->hasPrevious()) {
    const MatrixArray& previouses = m_instanceMatrices->previous();
    keptPrevious = slot < previouses.size() ? previouses[slot] : current;
  }
  setSlot(slot, colour, current, keptPrevious);
}

bool InstancedTransformable::removeInstance(const data::Identifier& id) {
  const auto found = m_slotById.find(id);
  if (found == m_slotById.end()) {
    return false;
  }
  const std::uint64_t slot = found->second;
  MatrixArray& currents = m_instanceMatrices->current();
  if (slot < currents.size()) {
    // The slot stays in the array, and a zero matrix collapses its geometry so that nothing of it
    // has any extent.
    currents[slot] = kZero;
  }
  MatrixArray& previouses = m_instanceMatrices->previous();
  if (slot < previouses.size()) {
    previouses[slot] = kZero;
  }
  m_slots.released.push_back(slot);
  m_slotById.erase(found);
  return true;
}

// The pointers lead into the arrays, so they hold only until an upsert grows these or a reset
// replaces them. An unknown identifier, or a slot beyond the end of one of the arrays, gives a
// default InstanceRef.
InstancedTransformable::InstanceRef InstancedTransformable::findInstance(const data::Identifier& id) {
  const auto found = m_slotById.find(id);
  if (found == m_slotById.end()) {
    return {};
  }
  const std::uint64_t slot = found->second;
  MatrixArray& currents = m_instanceMatrices->current();
  MatrixArray& previouses = m_instanceMatrices->previous();
  if (slot >= currents.size() || slot >= previouses.size() || slot >= m_instanceColors.size()) {
    return {};
  }
  return {&currents[slot], &previouses[slot], &m_instanceColors[slot], true};
}

}  // namespace quillo::cg
