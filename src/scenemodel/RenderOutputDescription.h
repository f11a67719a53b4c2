#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/data/Uuid.h"
#include "scenemodel/RenderTargetId.h"

namespace pryden::shared {

class SceneRepository;

// What a render request asks of the render side: the outputs to produce and the ticket that
// names the request. The ticket chains the scene UUID with the scene hash, so an unchanged scene
// gets the same ticket again and any change of a record gives a new one. Shared and immutable
// once handed on.
struct RenderOutputDescription {
  RenderOutputDescription(const quillo::data::Uuid& scene, std::string name)
      : sceneId(scene), sceneName(std::move(name)) {}

  // Sceneid, scene name and ticket; no targets.
  static std::shared_ptr<RenderOutputDescription> create(const SceneRepository& repository);
  // Marks an activation: no ticket, no targets.
  static std::shared_ptr<RenderOutputDescription> createForActivation(const SceneRepository& repository);
  // The requested flags joined with the render settings' multi-pass targets, expanded. Empty (with a
  // warning) when no target is asked for. Without render settings the requested flags stand alone.
  static std::shared_ptr<RenderOutputDescription> buildRenderResultCommand(const SceneRepository& repository,
                                                                           std::int32_t requestedFlags);
  // A content hash of every record of the scene. Only comparable within one process (it follows
  // the maps' iteration order).
  static std::uint64_t computeSceneHash(const SceneRepository& repository);
  // One target per set bit, lowest first; the object-id bit gives one per object-buffer id.
  static std::vector<RenderTargetId> expandTargets(std::int32_t flags, std::span<const std::uint32_t> objectBufferIds);

  quillo::data::Uuid sceneId;
  std::string sceneName;
  std::uint64_t ticket = 0;
  std::int32_t targetFlags = 0;
  std::vector<RenderTargetId> targets;
  bool activation = false;
};

}  // namespace pryden::shared
