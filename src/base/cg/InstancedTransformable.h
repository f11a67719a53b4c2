#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "base/data/AnimatedValue.h"
#include "base/data/Identifier.h"
#include "base/data/Node.h"

namespace quillo::cg {

// A node with any number of instances, each with a world matrix for the current and the previous
// frame and a colour; the arrays feed the per-instance vertex buffers. Instances are addressed by id
// and stored densely in slots; a removed instance's slot is reused, first released first.
// The matrices live in one value stream: with motion blur it keeps a separate previous array that
// follows the scene's frame clock, without it the previous array is the current one.
// Render thread only.
class InstancedTransformable : public data::Node {
public:
  using MatrixArray = std::vector<glm::mat4>;
  using SlotMap = std::map<data::Identifier, std::uint64_t>;

  // Where one instance's values are stored; all null when not found. Valid until the next change.
  struct InstanceRef {
    glm::mat4* current = nullptr;
    glm::mat4* previous = nullptr;
    glm::vec4* colour = nullptr;
    bool isFound = false;
  };

  // No instances, no motion blur.
  InstancedTransformable();
  ~InstancedTransformable() override;
  InstancedTransformable(InstancedTransformable&&) noexcept = default;
  InstancedTransformable& operator=(InstancedTransformable&&) noexcept = default;

  // Drops every instance. With a clock whose motion mode is not 0 the matrices follow its frames;
  // without a clock (null) or with mode 0 there is no separate previous array.
  void resetInstances(std::shared_ptr<const data::FrameClock> clock);

  // The oldest released slot, else the next new one; records the id there.
  std::uint64_t allocateSlot(const data::Identifier& id);
  // Writes a slot's values (previous defaults to current). A slot past the end grows the arrays,
  // filling any gap with zero matrices.
  void setSlot(std::uint64_t slot, const glm::vec4& colour, const glm::mat4& current,
               const std::optional<glm::mat4>& previous = std::nullopt);
  // A known id keeps its previous matrix unless one is given; a new id gets a slot.
  void upsertInstance(const data::Identifier& id, const glm::vec4& colour, const glm::mat4& current,
                      const std::optional<glm::mat4>& previous = std::nullopt);
  // Zeroes the slot's matrices (every vertex collapses to one point) and releases the slot; the
  // arrays keep their length. False for an unknown id.
  bool removeInstance(const data::Identifier& id);
  InstanceRef findInstance(const data::Identifier& id);

  std::pair<const MatrixArray&, const MatrixArray&> getInstanceMatrices() const {
    return {m_instanceMatrices->current(), m_instanceMatrices->previous()};
  }
  const MatrixArray& getCurrentInstanceMatrices() const { return m_instanceMatrices->current(); }
  std::pair<const MatrixArray&, const SlotMap&> getInstanceTransforms() const {
    return {m_instanceMatrices->current(), m_slotById};
  }
  const std::vector<glm::vec4>& getInstanceColors() const { return m_instanceColors; }
  bool hasSeparatePrevious() const { return m_instanceMatrices->hasPrevious(); }

private:
  struct SlotAllocator {
    std::uint64_t nextSlot = 0;
    std::deque<std::uint64_t> released;
  };

  std::unique_ptr<data::TransformArrayStream> m_instanceMatrices;
  std::vector<glm::vec4> m_instanceColors;
  SlotAllocator m_slots;
  SlotMap m_slotById;
};

}  // namespace quillo::cg
