#pragma once

#include <functional>
#include <memory>

#include "renderer/lights/IExtinctionmap.h"

namespace pryden {

class ILightComponent;

// Builds the extinction map of a light's type from its record and its shadow camera (whose
// volumetric far clip carries the extinction range), initialised: point lights get an omni map,
// spot lights a spot map, directional lights a directional map; other types none (warning).
// Render thread only.
class ExtinctionmapFactory {
public:
  using CreateFunction = std::function<std::unique_ptr<IExtinctionmap>(const ILightComponent&)>;

  // Empty for a type without a map kind.
  static std::unique_ptr<IExtinctionmap> create(const ILightComponent& component);
  // Replaces the built-in kinds (tests of the light component's rules; empty restores them).
  // Returns the function registered before.
  static CreateFunction setCreateFunction(CreateFunction function);
};

}  // namespace pryden
