/*
 * Collects polygon corners and writes them as vertices in the renderer's coordinates. A caller
 * starts each polygon with beginPolygon, passes its corners to addVertex and hands the returned
 * indices to addIndex. With deduplication addVertex writes the vertex and addIndex only the index;
 * without it addVertex just keeps the corner and addIndex writes the vertex. The maps store
 * positions in the target's arrays, so nothing else may reorder or shrink those while the builder
 * is in use.
 */
#include "plugin/hostaccess/MeshBufferBuilder.h"

#include <bit>
#include <cstring>

namespace pryden {

namespace {

// Negating z switches the handedness; toRendererNormal does the same, so normals keep matching
// their surfaces.
glm::vec3 toRendererPosition(const kvhost::Vector& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(-v.z)};
}
glm::vec3 toRendererNormal(const kvhost::Vector32& n) { return {n.x, n.y, -n.z}; }
glm::vec2 toRendererTexcoord(const kvhost::Vector& t) { return {static_cast<float>(t.x), static_cast<float>(t.y)}; }

// Bitwise, so a corner is merged only with one that writes the very same vertex.
template <typename T>
bool sameBits(const T& a, const T& b) {
  // Unlike ==, this tells 0.0 from -0.0 and finds a NaN equal to one with the same bits.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

MeshBufferBuilder::MeshBufferBuilder(MeshBuffers& target, bool deduplicate)
    : m_target(&target), m_deduplicate(deduplicate) {}

void MeshBufferBuilder::beginPolygon() {
  if (!m_deduplicate) {
    m_pending.clear();
  }
}

std::uint32_t MeshBufferBuilder::addVertex(const kvhost::Vector& position, const kvhost::Vector32& normal,
                                           const kvhost::Vector& texcoord) {
  const Corner corner{position, normal, texcoord};
  if (!m_deduplicate) {
    m_pending.push_back(corner);
    return static_cast<std::uint32_t>(m_pending.size() - 1);
  }
  const std::uint64_t key = vertexKey(position, normal, texcoord);
  // The 0 is only a placeholder; for a new key it is overwritten at once with the real index.
  const auto [first, isNew] = m_vertices.try_emplace(key, 0);
  if (isNew) {
    first->second = appendVertex(corner);
    return first->second;
  }
  if (holds(first->second, corner)) {
    return first->second;
  }
  // m_vertices has room for one vertex per key, so further corners that met on this key are looked
  // up here before a new vertex is written.
  const auto [begin, end] = m_sharingKey.equal_range(key);
  for (auto other = begin; other != end; ++other) {
    if (holds(other->second, corner)) {
      return other->second;
    }
  }
  const std::uint32_t index = appendVertex(corner);
  m_sharingKey.emplace(key, index);
  return index;
}

// For a quad split into 0, 1, 2 and 0, 2, 3, deduplication adds six indices to at most four new
// vertices; without it six vertices and no index are written.
void MeshBufferBuilder::addIndex(std::uint32_t index) {
  if (m_deduplicate) {
    m_target->indices->push_back(index);
  } else if (index < m_pending.size()) {
    // An index beyond the polygon's corners is dropped without a vertex.
    appendVertex(m_pending[index]);
  }
}

std::uint32_t MeshBufferBuilder::appendVertex(const Corner& corner) {
  // Taken before the push, when the size equals the new vertex's position. The three arrays grow
  // together, so one index serves them all.
  const auto index = static_cast<std::uint32_t>(m_target->positions->size());
  m_target->positions->push_back(toRendererPosition(corner.position));
  m_target->texcoords->push_back(toRendererTexcoord(corner.texcoord));
  m_target->normals->push_back(toRendererNormal(corner.normal));
  return index;
}

bool MeshBufferBuilder::holds(std::uint32_t index, const Corner& corner) const {
  // Converts the corner just as appendVertex does, so it is compared with what would be written.
  return sameBits((*m_target->positions)[index], toRendererPosition(corner.position)) &&
         sameBits((*m_target->normals)[index], toRendererNormal(corner.normal)) &&
         sameBits((*m_target->texcoords)[index], toRendererTexcoord(corner.texcoord));
}

std::uint64_t MeshBufferBuilder::vertexKey(const kvhost::Vector& position, const kvhost::Vector32& normal,
                                           const kvhost::Vector& texcoord) {
  // The first component gives 197 * 31 + h = 6107 + h. The doubles are hashed before narrowing, so
  // corners that become equal only as floats normally get different keys and stay separate
  // vertices.
  std::uint64_t key = 197;
  const auto fold = [&key](std::uint32_t h) { key = key * 31 + h; };
  for (double component : {position.x, position.y, position.z}) {
    fold(wangHash64(std::bit_cast<std::uint64_t>(component)));
  }
  for (float component : {normal.x, normal.y, normal.z}) {
    fold(wangHash32(std::bit_cast<std::uint32_t>(component)));
  }
  for (double component : {texcoord.x, texcoord.y}) {
    fold(wangHash64(std::bit_cast<std::uint64_t>(component)));
  }
  return key;
}

std::uint32_t MeshBufferBuilder::wangHash64(std::uint64_t key) {
  key += ~(key << 32);
  key ^= key >> 22;
  key += ~(key << 13);
  key ^= key >> 8;
  key *= 9;
  key ^= key >> 15;
  key += ~(key << 27);
  key ^= key >> 31;
  // Keeps the low 32 bits, so doubles and floats both feed fold a 32-bit value.
  return static_cast<std::uint32_t>(key);
}

std::uint32_t MeshBufferBuilder::wangHash32(std::uint32_t key) {
  key += ~(key << 15);
  key ^= key >> 10;
  key *= 9;
  key ^= key >> 6;
  key += ~(key << 11);
  key ^= key >> 16;
  return key;
}

}  // namespace pryden
