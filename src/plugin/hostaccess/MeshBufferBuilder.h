#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host/values/Vector.h"
#include "plugin/hostaccess/MeshBuffers.h"

namespace pryden {

// Fills one MeshBuffers corner by corner. With deduplication, equal corners share one vertex: a
// corner is found again by a 64-bit key over its eight components, and a key that another corner
// already holds is compared with the stored vertex, so two corners that differ but meet on one key
// each keep a vertex of their own. Without it the result is an unindexed triangle list: the corners
// of the current polygon are kept, and each index appended writes that corner's vertex.
// Corners come in host coordinates with the texture coordinate already flipped to (u, 1 - v); they
// are converted and narrowed to floats when written. The target outlives the builder. One thread.
class MeshBufferBuilder {
public:
  MeshBufferBuilder(MeshBuffers& target, bool deduplicate);

  // Starts a polygon: without deduplication its corners replace the previous polygon's.
  void beginPolygon();
  // The index of the corner: in the target's arrays with deduplication, else in the polygon's list.
  std::uint32_t addVertex(const kvhost::Vector& position, const kvhost::Vector32& normal,
                          const kvhost::Vector& texcoord);
  // Appends the index (deduplication), or the vertex of that corner of the polygon (without).
  void addIndex(std::uint32_t index);

  // The corner's key: starting at 197, key = key * 31 + h for position x, y, z, normal x, y, z and
  // texture u, v in that order (wrapping), h the 32-bit hash of the component's bits: the low half
  // of Thomas Wang's 64-bit integer hash for a double, his 32-bit hash for a float.
  static std::uint64_t vertexKey(const kvhost::Vector& position, const kvhost::Vector32& normal,
                                 const kvhost::Vector& texcoord);
  static std::uint32_t wangHash64(std::uint64_t key);
  static std::uint32_t wangHash32(std::uint32_t key);

private:
  struct Corner {
    kvhost::Vector position;
    kvhost::Vector32 normal;
    kvhost::Vector texcoord;
  };

  std::uint32_t appendVertex(const Corner& corner);
  bool holds(std::uint32_t index, const Corner& corner) const;

  // The first vertex of each key, and the others of a key where different corners meet on it.
  std::map<std::uint64_t, std::uint32_t> m_vertices;
  std::multimap<std::uint64_t, std::uint32_t> m_sharingKey;
  MeshBuffers* m_target;
  bool m_deduplicate;
  std::vector<Corner> m_pending;
};

}  // namespace pryden
