#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>

#include "base/cg/Geometry.h"
#include "base/data/Hash.h"

namespace pryden::shared {

// The content hash of `size` bytes at `data`, made while they arrived (ArrayHashFollower); it
// names the memory it was made of, so it is taken only for the very array.
struct ArrayHash {
  std::uint64_t value = 0;
  const void* data = nullptr;
  std::size_t size = 0;
};

// A geometry array together with its content hash, made from the array so the two always agree.
// Lets a receiver hash a large array before it takes the repository's lock, and hand the array
// over without a copy. T is glm::vec3, glm::vec2 or std::uint32_t.
template <typename T>
class HashedArray {
public:
  using Array = quillo::cg::Geometry::Array<T>;

  // An empty pointer gives an empty array with hash 0, which the repository refuses.
  static HashedArray of(std::shared_ptr<Array> array) {
    HashedArray hashed;
    if (array) {
      hashed.m_hash = hashOf(std::span<const T>(*array));
      hashed.m_array = std::move(array);
    }
    return hashed;
  }

  // The same, taking a hash made while the array arrived when it is of this array's memory.
  static HashedArray of(std::shared_ptr<Array> array, const std::optional<ArrayHash>& madeOnArrival) {
    if (!array || !madeOnArrival || madeOnArrival->data != static_cast<const void*>(array->data()) ||
        madeOnArrival->size != array->size() * sizeof(T)) {
      return of(std::move(array));
    }
    HashedArray hashed;
    hashed.m_hash = array->empty() ? 0 : madeOnArrival->value;
    hashed.m_array = std::move(array);
    return hashed;
  }

  const std::shared_ptr<Array>& array() const { return m_array; }
  std::uint64_t hash() const { return m_hash; }
  bool empty() const { return !m_array || m_array->empty(); }

  static std::uint64_t hashOf(std::span<const T> values) {
    if constexpr (std::is_same_v<T, std::uint32_t>) {
      return quillo::data::hashIndexArray(values);
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
      return quillo::data::hashVec2Array(values);
    } else {
      static_assert(std::is_same_v<T, glm::vec3>, "geometry arrays hold vec3, vec2 or u32 elements");
      return quillo::data::hashVec3Array(values);
    }
  }

private:
  HashedArray() = default;

  std::shared_ptr<Array> m_array;
  std::uint64_t m_hash = 0;
};

}  // namespace pryden::shared
