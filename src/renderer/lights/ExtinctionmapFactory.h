#pragma once

#include <functional>
#include <memory>

#include "renderer/lights/IExtinctionmap.h"

namespace pryden {

class ILightComponent;

// Builds the extinction map that fits a light from its record and its shadow camera (whose
// volumetrics far clip carries the extinction range). The volumetrics register the creation
// function of their map kinds; until then create answers empty and a light has no extinction map.
// Render thread only.
class ExtinctionmapFactory {
public:
  using CreateFunction = std::function<std::unique_ptr<IExtinctionmap>(const ILightComponent&)>;

  // Empty without a registered function or when the function refuses the light.
  static std::unique_ptr<IExtinctionmap> create(const ILightComponent& component);
  // Returns the function registered before (empty for none).
  static CreateFunction setCreateFunction(CreateFunction function);
};

}  // namespace pryden
