/*
 * Chooses and initialises the extinction map for a light. A registered creation function takes
 * over completely: its result is returned as it is, without the type check or the initialize call
 * made for the built-in kinds.
 */
#include "renderer/lights/ExtinctionmapFactory.h"

#include <utility>

#include "logging/Log.h"
#include "renderer/lights/DirectionalExtinctionMap.h"
#include "renderer/lights/ExtinctionMap.h"
#include "renderer/lights/ILightComponent.h"
#include "renderer/lights/OmniExtinctionMap.h"

namespace pryden {

namespace {

// The function-local static is constructed on first use, so it is ready even when called during
// static initialisation elsewhere.
ExtinctionmapFactory::CreateFunction& createFunction() {
  static ExtinctionmapFactory::CreateFunction function;
  return function;
}

}  // namespace

std::unique_ptr<IExtinctionmap> ExtinctionmapFactory::create(const ILightComponent& component) {
  const auto& function = createFunction();
  if (function) {
    return function(component);
  }
  const std::int32_t type = component.getLight().type;
  // This range check lets the final else below stand for directional lights; type 3, an area
  // light, leaves here with null.
  if (type < 0 || type > 2) {
    LOG(WARNING) << "[ExtinctionmapFactory] Extinctionmaps for light-type " << type << " not yet supported!";
    return nullptr;
  }
  std::unique_ptr<IExtinctionmap> map;
  if (type == shared::Light::typePoint) {
    map = std::make_unique<OmniExtinctionMap>();
  } else if (type == shared::Light::typeSpot) {
    map = std::make_unique<ExtinctionMap>();
  } else {
    map = std::make_unique<DirectionalExtinctionMap>();
  }
  map->initialize(component);
  return map;
}

ExtinctionmapFactory::CreateFunction ExtinctionmapFactory::setCreateFunction(CreateFunction function) {
  return std::exchange(createFunction(), std::move(function));
}

}  // namespace pryden
