#pragma once

namespace pryden {

// A light's volumetric shadow (extinction) map. Owned by its light component. Render thread only.
//
// Declared here with what the light component needs; building the map comes with volumetrics.
class IExtinctionmap {
public:
  virtual ~IExtinctionmap() = default;
  virtual bool needsUpdate() const = 0;
  // Set to have the map built again.
  virtual void setNeedsUpdate(bool needsUpdate) = 0;
};

}  // namespace pryden
