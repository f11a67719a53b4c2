#pragma once

#include <memory>

#include "scenemodel/Manifest.h"

namespace pryden::shared {

// The change lists of one scene between two hand-overs to the renderer: one per record kind and
// one per mesh array. Each list is created on its first non-const access; the const accessors answer
// an empty list instead. Owned by its repository until an update description takes it whole.
class SceneManifest {
public:
  Manifest& meshManifest() { return list(m_mesh); }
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

  // The list of a record kind; null for Scene and for codes that name no kind.
  Manifest* manifestForKind(RecordKind kind);

  bool isSceneRemoved() const { return m_sceneRemoved; }
  void markSceneRemoved() { m_sceneRemoved = true; }

private:
  static Manifest& list(std::unique_ptr<Manifest>& slot);
  static const Manifest& list(const std::unique_ptr<Manifest>& slot);

  std::unique_ptr<Manifest> m_mesh;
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
};

}  // namespace pryden::shared
