#pragma once

#include <functional>
#include <memory>

#include "renderer/lights/IShadowmap.h"

namespace pryden {

class LightComponent;

// Builds the shadow map that fits a light (point: dual-paraboloid, spot: planar, directional:
// cascaded or planar). The kinds that can be built register one creation function; until then
// create answers empty, and the light simply has no shadow map. Render thread only.
class ShadowmapFactory {
public:
  using CreateFunction = std::function<std::unique_ptr<IShadowmap>(const LightComponent&)>;

  // Empty without a registered function or when the function refuses the light.
  static std::unique_ptr<IShadowmap> create(const LightComponent& component);
  // Returns the function registered before (empty for none).
  static CreateFunction setCreateFunction(CreateFunction function);
};

}  // namespace pryden
