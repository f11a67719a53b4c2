#pragma once

#include <cstdint>
#include <memory>

#include "scenemodel/Manifest.h"

namespace pryden::shared {

// The change lists of one scene between two hand-overs to the renderer: one per record kind, one
// per mesh array and one for the meshes' material assignments. Each list is created on its first
// non-const access; the const accessors answer an empty list instead. Owned by its repository until
// an update description takes it whole; on the plug-in's side by the transfer that fetched it.
class SceneManifest {
public:
  // Bits of a parse's flags that name what the parse will find again (see prepareForParse).
  struct ParseFlag {
    static constexpr std::uint32_t Camera = 0x8;
    static constexpr std::uint32_t Light = 0x20;
    static constexpr std::uint32_t Volume = 0x40;
    static constexpr std::uint32_t Material = 0x80;
    static constexpr std::uint32_t Mesh = 0x200;  // mesh settings and material assignments
    static constexpr std::uint32_t Vertices = 0x400;
    static constexpr std::uint32_t Normals = 0x800;
    static constexpr std::uint32_t Texcoords = 0x1000;
    static constexpr std::uint32_t Indices = 0x2000;
    static constexpr std::uint32_t Instance = 0x4000;
  };

  Manifest& meshManifest() { return list(m_mesh); }
  Manifest& materialAssignmentManifest() { return list(m_materialAssignment); }
  Manifest& vertexManifest() { return list(m_vertex); }
  Manifest& normalManifest() { return list(m_normal); }
  Manifest& texcoordManifest() { return list(m_texcoord); }
  Manifest& indexManifest() { return list(m_index); }
  Manifest& instanceManifest() { return list(m_instance); }
  Manifest& materialManifest() { return list(m_material); }
  Manifest& lightManifest() { return list(m_light); }
  Manifest& volumeManifest() { return list(m_volume); }
  Manifest& cameraManifest() { return list(m_camera); }
  Manifest& renderSettingsManifest() { return list(m_renderSettings); }

  const Manifest& meshManifest() const { return list(m_mesh); }
  const Manifest& materialAssignmentManifest() const { return list(m_materialAssignment); }
  const Manifest& vertexManifest() const { return list(m_vertex); }
  const Manifest& normalManifest() const { return list(m_normal); }
  const Manifest& texcoordManifest() const { return list(m_texcoord); }
  const Manifest& indexManifest() const { return list(m_index); }
  const Manifest& instanceManifest() const { return list(m_instance); }
  const Manifest& materialManifest() const { return list(m_material); }
  const Manifest& lightManifest() const { return list(m_light); }
  const Manifest& volumeManifest() const { return list(m_volume); }
  const Manifest& cameraManifest() const { return list(m_camera); }
  const Manifest& renderSettingsManifest() const { return list(m_renderSettings); }

  // Take the list over, freeing the one held before; an empty pointer leaves the kind without one.
  void setMeshManifest(std::unique_ptr<Manifest> list) { m_mesh = std::move(list); }
  void setMaterialAssignmentManifest(std::unique_ptr<Manifest> list) { m_materialAssignment = std::move(list); }
  void setVertexManifest(std::unique_ptr<Manifest> list) { m_vertex = std::move(list); }
  void setNormalManifest(std::unique_ptr<Manifest> list) { m_normal = std::move(list); }
  void setTexcoordManifest(std::unique_ptr<Manifest> list) { m_texcoord = std::move(list); }
  void setIndexManifest(std::unique_ptr<Manifest> list) { m_index = std::move(list); }
  void setInstanceManifest(std::unique_ptr<Manifest> list) { m_instance = std::move(list); }
  void setMaterialManifest(std::unique_ptr<Manifest> list) { m_material = std::move(list); }
  void setLightManifest(std::unique_ptr<Manifest> list) { m_light = std::move(list); }
  void setVolumeManifest(std::unique_ptr<Manifest> list) { m_volume = std::move(list); }
  void setCameraManifest(std::unique_ptr<Manifest> list) { m_camera = std::move(list); }
  void setRenderSettingsManifest(std::unique_ptr<Manifest> list) { m_renderSettings = std::move(list); }

  // The list of a record kind; null for Scene and for codes that name no kind.
  Manifest* manifestForKind(RecordKind kind);

  // Before a parse: marks every entry Removed in each list that exists and whose ParseFlag bit is
  // set, so that what the parse does not find again is left marked. Creates no list.
  void prepareForParse(std::uint32_t parseFlags);

  bool isSceneRemoved() const { return m_sceneRemoved; }
  void markSceneRemoved() { m_sceneRemoved = true; }
  // The whole scene is to be sent again, whatever the lists say.
  bool isFullUpdate() const { return m_fullUpdate; }
  void markFullUpdate() { m_fullUpdate = true; }

private:
  static Manifest& list(std::unique_ptr<Manifest>& slot);
  static const Manifest& list(const std::unique_ptr<Manifest>& slot);

  std::unique_ptr<Manifest> m_mesh;
  std::unique_ptr<Manifest> m_materialAssignment;
  std::unique_ptr<Manifest> m_vertex;
  std::unique_ptr<Manifest> m_normal;
  std::unique_ptr<Manifest> m_texcoord;
  std::unique_ptr<Manifest> m_index;
  std::unique_ptr<Manifest> m_instance;
  std::unique_ptr<Manifest> m_material;
  std::unique_ptr<Manifest> m_light;
  std::unique_ptr<Manifest> m_volume;
  std::unique_ptr<Manifest> m_camera;
  std::unique_ptr<Manifest> m_renderSettings;
  bool m_sceneRemoved = false;
  bool m_fullUpdate = false;
};

}  // namespace pryden::shared
