#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/data/Identifier.h"

namespace pryden::shared {

struct CameraSettings;
struct InstanceSettings;
struct Light;
struct MaterialSettings;
struct RenderSettings;
class SceneDescription;
class SceneManifest;
struct SceneSettings;
struct Submesh;
struct VersionInformation;
struct VolumeObject;

// Stands between the document parser and the description a transfer sends. With a manifest bound
// (the renderer's, fetched at the start of the transfer, or a fresh one) each record's content
// hash is recorded in the manifest per kind and id, and the record reaches the description only
// when its hash differs from the recorded one; without a manifest every record reaches it. After
// the parse the manifest says per kind what changed (changed flag), what was found unchanged
// (Removed cleared) and what was not found at all (still marked Removed by the transfer before
// the parse): the deleted objects.
//
// Holds references only: the description and the manifest belong to the transfer and outlive
// this object. One thread (the one that parses and sends) uses all three; no lock.
class TrackingSceneDescription {
public:
  TrackingSceneDescription(SceneDescription* description, SceneManifest* manifest);

  // Forgets both references; every setter then does nothing and the getters answer none.
  void reset();

  // Tracked setters. Empty records are ignored. Instances record their model id as the related id
  // even when unchanged. A mesh records its four geometry hashes, then its settings and
  // material-assignment hashes; it is forwarded when a geometry hash changed, the description
  // lacks it, or the description's one has another material assignment.
  void setInstance(std::shared_ptr<const InstanceSettings> instance);
  void setLight(std::shared_ptr<const Light> light);
  void setMaterial(std::shared_ptr<const MaterialSettings> material);
  void setVolume(std::shared_ptr<const VolumeObject> volume);
  void setMesh(std::shared_ptr<const Submesh> mesh);
  // An invalid id is logged and tracked like any other.
  void setCamera(std::shared_ptr<const CameraSettings> camera);
  void setRenderSettings(std::shared_ptr<const RenderSettings> settings);

  // Untracked: always copied into the description.
  void setPluginVersion(const VersionInformation& version);
  void setSceneSettings(const SceneSettings& settings);

  // The bound manifest; none when the description is tracked without one (or after reset).
  SceneManifest* getManifest() const { return m_manifest; }

  // The bound description's records; none without a description.
  std::shared_ptr<const RenderSettings> getRenderSettings() const;
  const SceneSettings* getSceneSettings() const;

  // Whether the mesh is known with these hashes (settings, vertices, normals, texture coordinates,
  // indices, material assignment; a hash not given is not compared). With a manifest: the id must
  // be in the mesh-settings list; each given hash is compared with its list's entry (a missing
  // entry is created with hash 0) after keeping that entry, stopping at the first difference.
  // Without one: compared with the description's mesh of the id.
  bool isMeshUnchanged(const quillo::data::Identifier& meshId, std::optional<std::uint64_t> settingsHash,
                       std::optional<std::uint64_t> vertexHash, std::optional<std::uint64_t> normalHash,
                       std::optional<std::uint64_t> texcoordHash, std::optional<std::uint64_t> indexHash,
                       std::optional<std::uint64_t> materialAssignmentHash);

private:
  SceneDescription* m_description;
  SceneManifest* m_manifest;
};

}  // namespace pryden::shared
