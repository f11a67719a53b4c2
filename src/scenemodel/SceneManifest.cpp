/*
 * Creates change lists on demand, finds them by record kind and marks their entries before a
 * parse. Both list() helpers work on the owning slot: the non-const one fills it, the const one
 * leaves it empty.
 */
#include "scenemodel/SceneManifest.h"

#include <utility>

namespace pryden::shared {

Manifest& SceneManifest::list(std::unique_ptr<Manifest>& slot) {
  if (!slot) {
    slot = std::make_unique<Manifest>();
  }
  return *slot;
}

const Manifest& SceneManifest::list(const std::unique_ptr<Manifest>& slot) {
  // One empty list shared by all manifests, so the returned reference stays valid without filling
  // the slot.
  static const Manifest empty;
  return slot ? *slot : empty;
}

// Goes through the non-const accessors, so merely asking for a kind creates its list.
Manifest* SceneManifest::manifestForKind(RecordKind kind) {
  switch (kind) {
    case RecordKind::Camera:
      return &cameraManifest();
    case RecordKind::Mesh:
      return &meshManifest();
    case RecordKind::Material:
      return &materialManifest();
    case RecordKind::Light:
      return &lightManifest();
    case RecordKind::Volume:
      return &volumeManifest();
    case RecordKind::Instance:
      return &instanceManifest();
    case RecordKind::RenderSettings:
      return &renderSettingsManifest();
    case RecordKind::Scene:
      break;
  }
  return nullptr;
}

void SceneManifest::prepareForParse(std::uint32_t parseFlags) {
  // Mesh stands in two rows: flags 0x220 mark the mesh, material assignment and light lists.
  const std::pair<std::uint32_t, std::unique_ptr<Manifest>*> lists[] = {
      {ParseFlag::Camera, &m_camera},       {ParseFlag::Light, &m_light},
      {ParseFlag::Volume, &m_volume},       {ParseFlag::Material, &m_material},
      {ParseFlag::Mesh, &m_mesh},           {ParseFlag::Mesh, &m_materialAssignment},
      {ParseFlag::Vertices, &m_vertex},     {ParseFlag::Normals, &m_normal},
      {ParseFlag::Texcoords, &m_texcoord},  {ParseFlag::Indices, &m_index},
      {ParseFlag::Instance, &m_instance},
  };
  for (const auto& [bit, slot] : lists) {
    if ((parseFlags & bit) != 0 && *slot) {
      (*slot)->markAllRemoved();
    }
  }
}

}  // namespace pryden::shared
