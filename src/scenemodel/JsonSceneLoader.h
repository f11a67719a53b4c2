#pragma once

// Loads a scene saved as a folder of JSON record files:
//   SceneSetting.json, RenderSetting.json, Version.json, Camera.json   required
//   Light<n>.json, Material<n>.json for n = 0, 1, 2, ...               until the first gap
//   Mesh_*                                                             one submesh each
//   Instances.json                                                     required, an array
//   meshdata/Mesh_<meshId>_<id>.vertices|.uvs|.normals|.idx            required folder
// Record hashes are kept as the files hold them; only the mesh array hashes are computed.
//
// Texture paths of the render settings' environment and of the materials are resolved below the
// scene folder: a path that leaves it (through "..", a link, a drive letter or a root) is refused
// with a logged reason and the slot is left without texture. Malformed JSON, a wrongly typed
// member or a file system error fails the load with a logged reason instead of throwing.

#include "scenemodel/ISceneLoader.h"

namespace pryden::shared {

class JsonSceneLoader final : public ISceneLoader {
public:
  // Holds no state between loads; one loader may be used from one thread at a time.
  [[nodiscard]] std::shared_ptr<SceneDescription> load(const std::string& path,
                                                       const quillo::data::Uuid& sceneId) override;
};

}  // namespace pryden::shared
