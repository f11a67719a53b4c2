#include "renderer/lights/ExtinctionmapFactory.h"

#include <utility>

#include "logging/Log.h"
#include "renderer/lights/ILightComponent.h"

namespace pryden {

namespace {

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
  if (type < 0 || type > 2) {
    LOG(WARNING) << "[ExtinctionmapFactory] Extinctionmaps for light-type " << type << " not yet supported!";
    return nullptr;
  }
  static bool isLogged = false;
  if (!isLogged) {
    isLogged = true;
    LOG(INFO) << "[ExtinctionmapFactory] Spot, omni and directional extinction maps are not built yet: lights get "
                 "no extinction map";
  }
  return nullptr;
}

ExtinctionmapFactory::CreateFunction ExtinctionmapFactory::setCreateFunction(CreateFunction function) {
  return std::exchange(createFunction(), std::move(function));
}

}  // namespace pryden
