/*
 * Turns the current state of a scene repository into the request handed to the render side. A
 * render request first collects its target bits, then gets a ticket hashed from the scene UUID and
 * the scene's records, and last has the bits expanded into single targets. An activation takes a
 * shorter path and keeps ticket 0 and an empty target list. No hash is cached here, so a ticket
 * reflects the records as they are during the call.
 */
#include "scenemodel/RenderOutputDescription.h"

#include "base/data/Hash.h"
#include "logging/Log.h"
#include "scenemodel/SceneRepository.h"

namespace pryden::shared {

using quillo::data::hashCombine;

std::shared_ptr<RenderOutputDescription> RenderOutputDescription::create(const SceneRepository& repository) {
  const SceneDescription& scene = repository.getDescription();
  auto description = std::make_shared<RenderOutputDescription>(scene.getSceneId(), scene.getSceneName());
  std::uint64_t ticket = 0;
  // The UUID is mixed in ahead of the content hash, so two scenes with equal records do not share
  // a ticket, barring a hash collision.
  hashCombine(ticket, std::string_view(quillo::data::uuidToString(scene.getSceneId())));
  hashCombine(ticket, computeSceneHash(repository));
  description->ticket = ticket;
  return description;
}

std::shared_ptr<RenderOutputDescription> RenderOutputDescription::createForActivation(
    const SceneRepository& repository) {
  const SceneDescription& scene = repository.getDescription();
  auto description = std::make_shared<RenderOutputDescription>(scene.getSceneId(), scene.getSceneName());
  description->activation = true;
  return description;
}

std::shared_ptr<RenderOutputDescription> RenderOutputDescription::buildRenderResultCommand(
    const SceneRepository& repository, std::int32_t requestedFlags) {
  const auto& settings = repository.getDescription().getRenderSettings();
  std::int32_t flags = requestedFlags;
  std::vector<std::uint32_t> objectBufferIds;
  if (settings) {
    // A union, so the settings can add outputs but not remove requested ones: requested 5 with
    // settings 256 gives 261.
    flags |= static_cast<std::int32_t>(settings->multiPassTargets);
    objectBufferIds = settings->objectBufferTargets;
  }
  if (flags == 0) {
    LOG(WARNING) << "[RenderOutputDescription] No targets enabled for render-request";
    return nullptr;
  }
  // Comes after the check for no targets because create() hashes the whole scene, which would be
  // wasted on a request that is not made.
  auto description = create(repository);
  description->targetFlags = flags;
  description->targets = expandTargets(flags, objectBufferIds);
  return description;
}

std::vector<RenderTargetId> RenderOutputDescription::expandTargets(std::int32_t flags,
                                                                   std::span<const std::uint32_t> objectBufferIds) {
  std::vector<RenderTargetId> targets;
  // Unsigned, so that testing bit 31 does not depend on the sign. Flags 257 visit bit 0 and then
  // bit 8, giving types 1 and 256 in that order.
  const auto bits = static_cast<std::uint32_t>(flags);
  for (int i = 0; i < 32; ++i) {
    const std::uint32_t bit = 1u << i;
    if ((bits & bit) == 0) {
      continue;
    }
    const auto type = static_cast<std::int32_t>(bit);
    if (type == RenderTargetId::ObjectIdType) {
      // With no ids this bit adds nothing, so the target list can be empty although the flags are
      // not 0.
      for (std::uint32_t id : objectBufferIds) {
        targets.push_back({type, static_cast<std::int32_t>(id)});
      }
    } else {
      targets.push_back({type, 0});
    }
  }
  return targets;
}

std::uint64_t RenderOutputDescription::computeSceneHash(const SceneRepository& repository) {
  const SceneDescription& scene = repository.getDescription();
  std::uint64_t hash = 0;
  hashCombine(hash, scene.getSceneSettings().computeHash());
  if (const auto& settings = scene.getRenderSettings()) {
    hashCombine(hash, settings->computeHash());
  }
  if (const auto& camera = scene.getCamera()) {
    hashCombine(hash, camera->computeHash());
  }
  for (const auto& [id, light] : scene.getLights()) {
    hashCombine(hash, light->computeHash());
  }
  for (const auto& [id, material] : scene.getMaterials()) {
    hashCombine(hash, material->computeHash());
  }
  for (const auto& [id, mesh] : scene.getMeshes()) {
    // Stored meshes are shared with the render side: hash a copy instead of refreshing them in place.
    Submesh fresh(*mesh);
    fresh.updateHash();
    hashCombine(hash, fresh.Hash);
    hashCombine(hash, fresh.GeometryHash);
    hashCombine(hash, fresh.Material.Hash);
  }
  for (const auto& [id, instance] : scene.getInstances()) {
    hashCombine(hash, instance->computeHash());
  }
  for (const auto& [id, volume] : scene.getVolumes()) {
    hashCombine(hash, volume->computeHash());
  }
  return hash;
}

}  // namespace pryden::shared
