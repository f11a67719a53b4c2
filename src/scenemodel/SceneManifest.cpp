#include "scenemodel/SceneManifest.h"

namespace pryden::shared {

Manifest& SceneManifest::list(std::unique_ptr<Manifest>& slot) {
  if (!slot) {
    slot = std::make_unique<Manifest>();
  }
  return *slot;
}

const Manifest& SceneManifest::list(const std::unique_ptr<Manifest>& slot) {
  static const Manifest empty;
  return slot ? *slot : empty;
}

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

}  // namespace pryden::shared
