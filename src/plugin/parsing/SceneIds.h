#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "base/data/Identifier.h"

namespace pryden {

// The id counters of one document's scene hook, with the submesh and pair ids drawn from them. A
// new id is its counter incremented, then taken. The camera counter starts at 1, so the first
// document camera gets 2 and never meets the id 1 that material previews give their camera.
// No lock: the hook's owner serialises the parses and cache parses that use one record.
class SceneIds {
public:
  // The counters in the order the hook keeps them.
  enum class Counter : std::size_t { Materials = 0, Unused = 1, Objects = 2, Lights = 3, Volumes = 4, Cameras = 5 };
  static constexpr std::size_t kCounterCount = 6;

  quillo::data::Identifier nextId(Counter counter);
  quillo::data::Identifier current(Counter counter) const { return m_counters[index(counter)]; }
  void setCurrent(Counter counter, quillo::data::Identifier value) { m_counters[index(counter)] = value; }

  // The id of submesh `index` of the object: the stored one, else a new one from the other-objects
  // counter, stored for the life of the record.
  quillo::data::Identifier getSubmeshId(quillo::data::Identifier objectId, std::size_t index);
  // The id kept for the pair, else a new one from the other-objects counter.
  quillo::data::Identifier getOrCreateId(quillo::data::Identifier first, quillo::data::Identifier second);

private:
  static std::size_t index(Counter counter) { return static_cast<std::size_t>(counter); }

  std::array<quillo::data::Identifier, kCounterCount> m_counters{0, 0, 0, 0, 0, 1};
  std::map<quillo::data::Identifier, std::vector<quillo::data::Identifier>> m_submeshIds;
  std::map<quillo::data::Identifier, std::map<quillo::data::Identifier, quillo::data::Identifier>> m_pairIds;
};

}  // namespace pryden
