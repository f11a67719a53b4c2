#pragma once

#include <vector>

#include "host/values/HostTypes.h"

namespace kvhost {

// One level of a description id: the parameter id, its data type and its creator (0 where not
// given).
struct DescLevel {
  Int32 id = 0;
  Int32 dtype = 0;
  Int32 creator = 0;

  constexpr DescLevel() = default;
  constexpr DescLevel(Int32 id_, Int32 dtype_ = 0, Int32 creator_ = 0) : id(id_), dtype(dtype_), creator(creator_) {}  // NOLINT

  // Levels match when their ids are equal and so are the data type and the creator wherever both
  // levels give them (0 stands for "any").
  constexpr bool matches(const DescLevel& other) const {
    return id == other.id && (dtype == 0 || other.dtype == 0 || dtype == other.dtype) &&
           (creator == 0 || other.creator == 0 || creator == other.creator);
  }
  constexpr bool operator==(const DescLevel&) const = default;
};

// The host's description id: the path of levels to a parameter.
class DescID {
public:
  DescID() = default;
  DescID(Int32 id) : m_levels{DescLevel(id)} {}  // NOLINT: ids are written as plain numbers
  DescID(const DescLevel& first) : m_levels{first} {}  // NOLINT
  DescID(const DescLevel& first, const DescLevel& second) : m_levels{first, second} {}
  DescID(const DescLevel& first, const DescLevel& second, const DescLevel& third)
      : m_levels{first, second, third} {}

  Int32 GetDepth() const { return static_cast<Int32>(m_levels.size()); }
  // Level `index`; an index outside the id gives the empty level (id 0).
  DescLevel operator[](Int32 index) const;
  // The id of the first level, 0 for an empty description id.
  Int32 GetFirstLevelId() const { return m_levels.empty() ? 0 : m_levels.front().id; }
  void PushId(const DescLevel& level) { m_levels.push_back(level); }
  void PopId() {
    if (!m_levels.empty()) {
      m_levels.pop_back();
    }
  }

  // True when this id lies within `whole`: `whole` has no more levels than this id and each of its
  // levels matches this id's level at the same depth. (1004, 15) is part of (1004); (1004) is not
  // part of (1004, 15). An empty `whole` contains nothing.
  Bool IsPartOf(const DescID& whole) const;

  bool operator==(const DescID&) const = default;

private:
  std::vector<DescLevel> m_levels;
};

}  // namespace kvhost
