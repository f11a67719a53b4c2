#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "base/data/DefaultInitAllocator.h"
#include "base/data/Node.h"

namespace quillo::cg {

// The vertex data of one sub-mesh. Each array is shared (null when missing) so the scene
// description, the mesh transfer, the renderer and GPU bindings hold the same arrays without
// copying. Writers go through the resizers, which copy an array another holder still shares.
// Not thread-safe: a shared array must not be resized while another thread reads it through
// this geometry; other holders keep their own handle and are not affected.
class Geometry : public data::Node {
public:
  // The arrays that are received and loaded: their resize(n) and Array(n) leave new elements
  // unset, so such an array is written once; give a value (resize(n, T{})) where zeros are wanted.
  template <typename T>
  using Array = std::vector<T, data::DefaultInitAllocator<T>>;
  using Vec3Array = Array<glm::vec3>;
  using Vec2Array = Array<glm::vec2>;
  using IndexArray = Array<std::uint32_t>;
  // Tangents are only ever computed here.
  using Vec4Array = std::vector<glm::vec4>;

  Geometry() = default;
  // Shares all arrays with the source.
  Geometry(const Geometry& other) = default;
  Geometry& operator=(const Geometry& other) = default;

  // Null when the array is missing or empty.
  std::shared_ptr<Vec3Array> getVertices() const { return nonEmpty(m_vertices); }
  std::shared_ptr<Vec3Array> getNormals() const { return nonEmpty(m_normals); }
  std::shared_ptr<Vec2Array> getTexcoords() const { return nonEmpty(m_texcoords); }
  std::shared_ptr<Vec4Array> getTangents() const { return nonEmpty(m_tangents); }
  std::shared_ptr<IndexArray> getIndices() const { return nonEmpty(m_indices); }

  std::size_t getVertexCount() const { return count(m_vertices); }
  std::size_t getNormalCount() const { return count(m_normals); }
  std::size_t getTexcoordCount() const { return count(m_texcoords); }
  std::size_t getTangentCount() const { return count(m_tangents); }
  std::size_t getIndexCount() const { return count(m_indices); }
  std::size_t getTriangleCount() const { return m_indices ? m_indices->size() / 3 : getVertexCount() / 3; }
  bool isEmpty() const { return getVertexCount() == 0; }
  bool areTangentsDirty() const { return m_tangentsDirty; }

  // A null handle changes nothing; otherwise the array is shared and tangents become dirty.
  void setVertices(std::shared_ptr<Vec3Array> vertices);
  void setNormals(std::shared_ptr<Vec3Array> normals);
  void setTexcoords(std::shared_ptr<Vec2Array> texcoords);
  void setIndices(std::shared_ptr<IndexArray> indices);

  // Create or resize (new elements zero), copying first when another holder shares the array.
  // The returned array is this geometry's own, to be filled in place.
  Vec3Array& resizeVertices(std::size_t count);
  Vec3Array& resizeNormals(std::size_t count);
  Vec2Array& resizeTexcoords(std::size_t count);
  IndexArray& resizeIndices(std::size_t count);

  // Recomputes tangents when dirty and positions, normals and texture coordinates exist.
  // May repair normals that are not of unit length (the normal array is then made this geometry's own).
  void updateTangents();

  // "Geometry: <node> [" and one tab-indented count per line, then "]".
  std::string toString() const override;

private:
  template <typename A>
  static std::shared_ptr<A> nonEmpty(const std::shared_ptr<A>& array) {
    return array && !array->empty() ? array : nullptr;
  }
  template <typename A>
  static std::size_t count(const std::shared_ptr<A>& array) {
    return array ? array->size() : 0;
  }
  template <typename A>
  static A& ownAndResize(std::shared_ptr<A>& array, std::size_t count);

  std::shared_ptr<Vec3Array> m_vertices;
  std::shared_ptr<Vec3Array> m_normals;
  std::shared_ptr<Vec2Array> m_texcoords;
  std::shared_ptr<Vec4Array> m_tangents;
  std::shared_ptr<IndexArray> m_indices;
  bool m_tangentsDirty = true;
};

}  // namespace quillo::cg
