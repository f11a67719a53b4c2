#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/cg/BoundingBox.h"
#include "base/cg/InstancedTransformable.h"
#include "gl/MeshBinding.h"
#include "renderer/scene/TextureProjectionParams.h"
#include "scenemodel/InstanceSettings.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/Submesh.h"

namespace quillo::gl {
class Shader;
}

namespace pryden {

// One drawable mesh of the render scene: a submesh with its geometry on the GPU, drawn once per
// instance in one instanced call. Keeps its object-space box and the world box over every
// instance, and the texture projection of its material assignment. Render thread only.
class PolygonObject : public quillo::cg::InstancedTransformable {
public:
  // Uploads the geometry and the instances. With a frame clock whose motion mode is on, instance
  // matrices keep a separate previous frame; without one (null) previous equals current.
  PolygonObject(const shared::Submesh& submesh, const std::vector<shared::InstanceSettings>& instances,
                std::shared_ptr<const quillo::data::FrameClock> clock = nullptr);
  ~PolygonObject() override;
  PolygonObject(const PolygonObject&) = delete;
  PolygonObject& operator=(const PolygonObject&) = delete;

  // Sets the per-object uniforms and draws every instance. Draws nothing for an object without
  // instances or with indices its vertices cannot serve.
  virtual void draw(quillo::gl::Shader& shader);
  // The name the shadow and transparency passes call the draw by.
  void setShaderUniforms(quillo::gl::Shader& shader) { draw(shader); }

  // Applies a changed submesh: its settings (ManifestState::SettingsUpsert) and the arrays whose
  // flags (Vertices, Normals, Texcoords, Indices) are set and that the new geometry has. The world box follows with the
  // next instance update.
  void updateMesh(const shared::MeshChange& update);
  // Entry i belongs to record i (an empty record for a removal, ManifestState::Removed); lists of
  // different length or an empty one change nothing.
  void updateInstances(const std::vector<shared::InstanceChange>& changes,
                       const std::vector<std::shared_ptr<const shared::InstanceSettings>>& instances);
  void updateObjectAabb(const std::shared_ptr<quillo::cg::Geometry::Vec3Array>& positions);
  void updateWorldAabb();
  bool hasAllVertexInfos() const;

  quillo::data::Identifier getMaterialId() const { return m_submesh.Material.MaterialId; }
  quillo::data::Identifier getMeshId() const { return m_submesh.MeshId; }
  const quillo::cg::BoundingBox& getAabb() const { return m_worldBox; }
  const quillo::cg::BoundingBox& getObjectAabb() const { return m_objectBox; }
  std::int32_t getCullMode() const { return m_submesh.CullBackface; }
  bool hasObjectCompositeId(std::uint32_t value) const;
  bool isEnabled() const { return m_isEnabled; }
  void setEnabled(bool isEnabled) { m_isEnabled = isEnabled; }
  bool isCulled() const { return m_isCulled; }
  void setCulled() { m_isCulled = true; }
  void clearCulled() { m_isCulled = false; }
  std::size_t getInstanceCount() const { return getInstanceTransforms().second.size(); }
  const shared::Submesh& getSubmesh() const { return m_submesh; }
  const TextureProjectionParams& getTextureProjection() const { return m_textureProjection; }
  const quillo::gl::MeshBinding& getMeshBinding() const { return m_meshBinding; }

private:
  void uploadInstances();
  // Indices must name existing vertices and form whole triangles, or the object is not drawn.
  void checkIndices();

  shared::Submesh m_submesh;
  quillo::gl::MeshBinding m_meshBinding;
  quillo::cg::BoundingBox m_objectBox{glm::vec3(0.0f), glm::vec3(1.0f)};
  quillo::cg::BoundingBox m_worldBox{glm::vec3(0.0f), glm::vec3(1.0f)};
  TextureProjectionParams m_textureProjection;
  bool m_isEnabled = true;
  bool m_isCulled = false;
  bool m_hasValidIndices = true;
};

}  // namespace pryden
