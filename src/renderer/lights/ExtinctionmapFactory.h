#pragma once

#include <functional>
#include <memory>

#include "renderer/lights/IExtinctionmap.h"

namespace pryden {

class LightComponent;

// Builds the extinction map that fits a light from its record and its shadow camera. Like the
// shadow-map factory it answers empty until the map kinds register their creation function.
// Render thread only.
class ExtinctionmapFactory {
public:
  using CreateFunction = std::function<std::unique_ptr<IExtinctionmap>(const LightComponent&)>;

  static std::unique_ptr<IExtinctionmap> create(const LightComponent& component);
  static CreateFunction setCreateFunction(CreateFunction function);
};

}  // namespace pryden
