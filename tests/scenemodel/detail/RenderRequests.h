/*
 * Makes render requests and results in one call each: a request carries a ticket and a list of
 * targets, a result a ticket and a single target.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scenemodel/RenderComposition.h"
#include "scenemodel/RenderOutputDescription.h"

namespace pryden::shared::test {

using Targets = std::vector<RenderTargetId>;

// Two distinct scene ids; request falls back to the first when no scene is named.
inline const quillo::data::Uuid sceneA = quillo::data::uuidFromString("11111111-2222-4333-8444-555555555555");
inline const quillo::data::Uuid sceneB = quillo::data::uuidFromString("99999999-8888-4777-8666-555555555555");

inline std::shared_ptr<RenderOutputDescription> request(std::uint64_t ticket, Targets targets,
                                                        const quillo::data::Uuid& scene = sceneA) {
  auto description = std::make_shared<RenderOutputDescription>(scene, "Scene");
  description->ticket = ticket;
  description->targets = std::move(targets);
  return description;
}

// Belongs to sceneA whatever the ticket, and passes null as the composition's second argument.
inline std::shared_ptr<RenderComposition> result(std::uint64_t ticket, RenderTargetId target) {
  auto composition = std::make_shared<RenderComposition>(sceneA, nullptr);
  composition->ticket = ticket;
  composition->target = target;
  return composition;
}

}  // namespace pryden::shared::test
