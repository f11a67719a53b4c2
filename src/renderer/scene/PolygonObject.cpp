/*
 * Keeps one submesh's arrays, GPU buffers, instances and bounding boxes in step with one another.
 * The constructor fills them all; later changes arrive through updateMesh() for settings and
 * arrays, or updateInstances() for placements. Both change the CPU data first and the mesh binding
 * afterwards. The world box is built from the object box and the instance matrices, so those two
 * have to be current before updateWorldAabb() runs. checkIndices() follows a change of arrays and
 * decides whether draw() issues anything.
 */
#include "renderer/scene/PolygonObject.h"

#include <algorithm>

#include <glm/mat3x3.hpp>

#include "base/data/Hash.h"
#include "gl/Shader.h"
#include "logging/Log.h"

namespace pryden {

namespace {

using State = shared::ManifestState;

template <typename Array>
std::shared_ptr<Array> copyOf(const std::shared_ptr<Array>& array) {
  // A separate array, so that the object's geometry does not share storage with the sender's
  // update. The pointer has to be non-null, which updateMesh() tests before each call.
  return std::make_shared<Array>(*array);
}

}  // namespace

PolygonObject::PolygonObject(const shared::Submesh& submesh, const std::vector<shared::InstanceSettings>& instances,
                             std::shared_ptr<const quillo::data::FrameClock> clock)
    : m_submesh(submesh) {
  m_textureProjection.update(m_submesh.Material);
  setName(m_submesh.Name + " : " + m_submesh.HostPath);
  setId(m_submesh.id);
  resetInstances(std::move(clock));
  for (const auto& instance : instances) {
    upsertInstance(instance.id, instance.color, instance.currentTransform(), instance.previousTransform());
  }
  m_meshBinding.setName(getName() + "_binding");
  // Tangents depend on the arrays as they are now; the submesh may share stale ones.
  m_submesh.geometry = quillo::cg::Geometry(submesh.geometry);
  m_submesh.geometry.updateTangents();
  m_meshBinding.updateFromGeometry(&m_submesh.geometry);
  checkIndices();
  // The object box has to be set before uploadInstances(), which transforms it by the instance
  // matrices to get the world box. Without positions it stays at its default of 0 to 1.
  if (const auto positions = m_submesh.geometry.getVertices()) {
    updateObjectAabb(positions);
  }
  uploadInstances();
}

PolygonObject::~PolygonObject() = default;

void PolygonObject::draw(quillo::gl::Shader& shader) {
  const auto& [current, previous] = getInstanceMatrices();
  const auto& colours = getInstanceColors();
  if (getInstanceCount() == 0 || current.empty() || !m_hasValidIndices) {
    return;
  }
  const bool isTessellated = shader.hasTessellation();
  const std::uint64_t id = getId().value;
  // The float form collides above 2^24; shaders that need the exact id read the two halves.
  shader.setUniform("uObjectId", static_cast<float>(id));
  if (const GLint location = shader.getUniformLocation("uObjectIdBits"); location >= 0) {
    // Low half first: id 0x100000002 is sent as 2 and 1. The location test skips shaders that do
    // not have the uniform.
    glProgramUniform2ui(shader.getProgram(), location, static_cast<GLuint>(id & 0xffffffffu),
                        static_cast<GLuint>(id >> 32));
  }
  shader.setUniform("uCompositeBackground", GLint{m_submesh.CompositeBackground ? 1 : 0});
  const glm::vec4 colour = colours.empty() ? glm::vec4(1.0f) : colours.front();
  shader.setUniform("uModelMatrix", current.front());
  // With no previous matrix the current one stands in, so a shader comparing the two sees no
  // motion. These uniforms carry the first instance; the full lists went to the mesh binding in
  // uploadInstances().
  shader.setUniform("uPrevModelMatrix", previous.empty() ? current.front() : previous.front());
  shader.setUniform("uModelColor", colour);
  m_textureProjection.setUniforms(shader, m_submesh.Material);
  if (isTessellated) {
    // OpenGL accepts only patch primitives while a tessellation stage is active, so such shaders
    // need their own draw call.
    m_meshBinding.drawPatches(shader);
  } else {
    static_cast<void>(m_meshBinding.draw(shader));
  }
}

void PolygonObject::updateMesh(const shared::MeshChange& update) {
  if (!update.mesh) {
    return;
  }
  const shared::Submesh& mesh = *update.mesh;
  // The state is a set of bits, so one update can carry settings and several arrays. The ids of
  // the submesh and of its mesh are not copied, so the object keeps its identity.
  if ((update.state & State::SettingsUpsert) != 0) {
    m_submesh.Name = mesh.Name;
    m_submesh.MeshName = mesh.MeshName;
    m_submesh.HostPath = mesh.HostPath;
    m_submesh.IsVisible = mesh.IsVisible;
    m_submesh.CullBackface = mesh.CullBackface;
    m_submesh.CompositeBackground = mesh.CompositeBackground;
    m_submesh.ObjectCompositeId = mesh.ObjectCompositeId;
    m_submesh.Material = mesh.Material;
    m_textureProjection.update(m_submesh.Material);
  }
  const std::uint64_t geometryFlags = State::Vertices | State::Normals | State::Texcoords | State::Indices;
  // An update with settings alone ends here and leaves arrays, buffers and tangents as they are.
  if ((update.state & geometryFlags) == 0) {
    return;
  }
  auto& geometry = m_submesh.geometry;
  bool hasChanged = false;
  if ((update.state & State::Vertices) != 0) {
    // A set flag with no array behind it is passed over: the old positions stay, and this array
    // does not cause a tangent update.
    if (const auto positions = mesh.geometry.getVertices()) {
      auto copy = copyOf(positions);
      geometry.setVertices(copy);
      m_submesh.VertexHash = quillo::data::hashVec3Array(*copy);
      m_meshBinding.updatePositions(*copy);
      updateObjectAabb(copy);
      hasChanged = true;
    }
  }
  if ((update.state & State::Normals) != 0) {
    if (const auto normals = mesh.geometry.getNormals()) {
      auto copy = copyOf(normals);
      geometry.setNormals(copy);
      m_submesh.NormalHash = quillo::data::hashVec3Array(*copy);
      m_meshBinding.updateNormals(*copy);
      hasChanged = true;
    }
  }
  if ((update.state & State::Texcoords) != 0) {
    if (const auto texcoords = mesh.geometry.getTexcoords()) {
      auto copy = copyOf(texcoords);
      geometry.setTexcoords(copy);
      m_submesh.TexcoordHash = quillo::data::hashVec2Array(*copy);
      m_meshBinding.updateTexcoords(*copy);
      hasChanged = true;
    }
  }
  if ((update.state & State::Indices) != 0) {
    if (const auto indices = mesh.geometry.getIndices()) {
      auto copy = copyOf(indices);
      geometry.setIndices(copy);
      m_submesh.IndexHash = quillo::data::hashIndexArray(*copy);
      m_meshBinding.updateIndices(*copy);
      hasChanged = true;
    }
  }
  // Tangents follow the triangles too, so an index-only change recomputes them as well.
  if (hasChanged) {
    geometry.updateTangents();
    if (const auto tangents = geometry.getTangents()) {
      m_meshBinding.updateTangents(*tangents);
    }
    // Has to follow a change of any array, because a new vertex count can invalidate indices that
    // did not change: index 5 is fine with 6 vertices and out of range with 4.
    checkIndices();
  }
  m_submesh.updateHash();
}

void PolygonObject::updateInstances(const std::vector<shared::InstanceChange>& changes,
                                    const std::vector<std::shared_ptr<const shared::InstanceSettings>>& instances) {
  if (changes.empty() || instances.empty() || changes.size() != instances.size()) {
    // Two empty lists are an ordinary no-op and stay silent. 3 changes with 2 records are logged,
    // since entries can no longer be paired by position.
    if (changes.size() != instances.size()) {
      LOG(WARNING) << "[PolygonObject] " << getName() << ": " << changes.size() << " instance changes for "
                   << instances.size() << " records, ignored";
    }
    return;
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Removal is tested first because its record is empty, so the id has to come from the change.
    // An empty record without the flag is skipped.
    if ((changes[i].state & State::Removed) != 0) {
      static_cast<void>(removeInstance(changes[i].id));
    } else if (const auto& record = instances[i]) {
      upsertInstance(record->id, record->color, record->currentTransform(), record->previousTransform());
    }
  }
  uploadInstances();
}

void PolygonObject::uploadInstances() {
  const auto& [current, previous] = getInstanceMatrices();
  m_meshBinding.setWorldInstances(getInstanceColors(), current, previous);
  updateWorldAabb();
}

void PolygonObject::updateObjectAabb(const std::shared_ptr<quillo::cg::Geometry::Vec3Array>& positions) {
  if (!positions || positions->empty()) {
    LOG(WARNING) << "Updating Object AABB without vertices!";
    return;
  }
  m_objectBox = quillo::cg::BoundingBox::fromPoints(*positions, glm::mat4(1.0f), true);
}

void PolygonObject::updateWorldAabb() {
  const auto& [current, slots] = getInstanceTransforms();
  if (slots.empty()) {
    m_worldBox = quillo::cg::BoundingBox::zero();
    return;
  }
  // Starts over instead of merging into the old box, so that the box can shrink when an instance
  // moves or goes.
  m_worldBox.reset();
  for (const auto& [id, slot] : slots) {
    // A slot is an index into the matrix list; one past the end is skipped rather than read.
    if (slot >= current.size()) {
      continue;
    }
    const glm::mat4& matrix = current[slot];
    // A determinant of 0 means the matrix flattens the mesh, for example a scale of (1, 0, 1), so
    // that instance does not widen the box.
    if (glm::determinant(matrix) != 0.0f) {
      m_worldBox.merge(m_objectBox.transformed(matrix, true));
    }
  }
}

bool PolygonObject::hasAllVertexInfos() const {
  // Looks at the vertex count alone; normals, texture coordinates and indices are not examined.
  if (m_submesh.geometry.getVertexCount() > 0) {
    return true;
  }
  LOG(WARNING) << "PolygonObject - vertex count is 0: " << getName();
  return false;
}

bool PolygonObject::hasObjectCompositeId(std::uint32_t value) const {
  const auto& ids = m_submesh.ObjectCompositeId;
  return std::find(ids.begin(), ids.end(), value) != ids.end();
}

void PolygonObject::checkIndices() {
  const auto& geometry = m_submesh.geometry;
  const std::size_t vertexCount = geometry.getVertexCount();
  // Starts from true so that a mesh refused earlier is drawn again once its arrays fit. Geometry
  // without an index array keeps this value.
  m_hasValidIndices = true;
  if (const auto indices = geometry.getIndices()) {
    const auto largest = *std::max_element(indices->begin(), indices->end());
    // Comparing the largest index covers them all. With 4 vertices, 0 1 2 0 2 3 passes, while an
    // index of 4 or a seventh entry stops the drawing.
    if (indices->size() % 3 != 0 || largest >= vertexCount) {
      LOG(WARNING) << "[PolygonObject] " << getName() << ": " << indices->size() << " indices (largest " << largest
                   << ") do not form triangles of its " << vertexCount << " vertices; not drawn";
      m_hasValidIndices = false;
    }
  }
}

}  // namespace pryden
