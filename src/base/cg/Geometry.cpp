/*
 * Keeps a sub-mesh's shared vertex arrays and derives tangents from them on demand. Setters adopt
 * a caller's array, while resizers hand out a private one for writing, and both can mark the
 * tangents dirty. The tangents are not refreshed until updateTangents is called, so it belongs
 * after the last write to the inputs.
 */
#include "base/cg/Geometry.h"

#include "base/cg/MeshGeometryUtils.h"

namespace quillo::cg {

template <typename A>
A& Geometry::ownAndResize(std::shared_ptr<A>& array, std::size_t count) {
  // The arrays do not zero what they grow by on their own.
  const typename A::value_type zero{};
  if (!array) {
    array = std::make_shared<A>(count, zero);
    return *array;
  }
  // A count above 1 means another holder would see the writes, so the contents are copied and only
  // this geometry's handle moves to the copy.
  if (array.use_count() > 1) {
    array = std::make_shared<A>(*array);
  }
  array->resize(count, zero);
  return *array;
}

void Geometry::setVertices(std::shared_ptr<Vec3Array> vertices) {
  if (vertices) {
    m_vertices = std::move(vertices);
    m_tangentsDirty = true;
  }
}

void Geometry::setNormals(std::shared_ptr<Vec3Array> normals) {
  if (normals) {
    m_normals = std::move(normals);
    m_tangentsDirty = true;
  }
}

void Geometry::setTexcoords(std::shared_ptr<Vec2Array> texcoords) {
  if (texcoords) {
    m_texcoords = std::move(texcoords);
    m_tangentsDirty = true;
  }
}

void Geometry::setIndices(std::shared_ptr<IndexArray> indices) {
  if (indices) {
    m_indices = std::move(indices);
    m_tangentsDirty = true;
  }
}

Geometry::Vec3Array& Geometry::resizeVertices(std::size_t count) {
  // Marked before the array is handed out, because writes through the returned reference are not
  // tracked.
  m_tangentsDirty = true;
  return ownAndResize(m_vertices, count);
}

Geometry::Vec3Array& Geometry::resizeNormals(std::size_t count) {
  m_tangentsDirty = true;
  return ownAndResize(m_normals, count);
}

Geometry::Vec2Array& Geometry::resizeTexcoords(std::size_t count) {
  m_tangentsDirty = true;
  return ownAndResize(m_texcoords, count);
}

Geometry::IndexArray& Geometry::resizeIndices(std::size_t count) {
  if (m_indices) {
    m_tangentsDirty = true;
  }
  return ownAndResize(m_indices, count);
}

void Geometry::updateTangents() {
  // Returning for a missing input leaves the dirty flag set, so a later call tries again once the
  // array has arrived.
  if (!m_tangentsDirty || getVertexCount() == 0 || getNormalCount() == 0 || getTexcoordCount() == 0) {
    return;
  }
  const std::size_t n = getVertexCount();
  auto& tangents = ownAndResize(m_tangents, n);
  // Resizing only fills added elements, so without this an array of unchanged size would still
  // hold the previous tangents.
  std::fill(tangents.begin(), tangents.end(), glm::vec4(1.0f));
  // Normal repair writes into the normal array: make it ours first.
  auto& normals = ownAndResize(m_normals, m_normals->size());

  // An empty index array counts as unindexed, where each three consecutive vertices form a
  // triangle. Left-over entries are ignored: 8 indices give 8 / 3 = 2 triangles.
  const bool indexed = getIndexCount() > 0;
  const std::size_t triangles = indexed ? getIndexCount() / 3 : n / 3;
  const IndexArray* indices = indexed ? m_indices.get() : nullptr;
  // Maps a running corner number to a vertex number, so the tangent code needs no separate path
  // for unindexed meshes.
  const auto corner = [indices](std::size_t k) -> std::size_t { return indices ? (*indices)[k] : k; };
  MeshGeometryUtils::calculateTangents(*m_vertices, *m_texcoords, normals, n, triangles, corner, tangents);
  m_tangentsDirty = false;
}

std::string Geometry::toString() const {
  std::string text = "Geometry: " + Node::toString() + " [\n";
  const std::pair<std::size_t, const char*> lines[] = {
      {getVertexCount(), " vertices"}, {getTexcoordCount(), " texcoords"}, {getNormalCount(), " normals"},
      {getTangentCount(), " tangents"}, {getIndexCount(), " indices"},     {getTriangleCount(), " triangles"},
  };
  for (const auto& [number, word] : lines) {
    text += "\t" + std::to_string(number) + word + "\n";
  }
  return text + "]";
}

}  // namespace quillo::cg
