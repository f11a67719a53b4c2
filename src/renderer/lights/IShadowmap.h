#pragma once

#include <cstdint>

namespace pryden {

// A light's shadow map: renders the shadow casters into depth layers of the shadow memory and
// hands them to the lighting shaders. Owned by its light component. Render thread only.
//
// Declared here with what the light component needs; rendering and the buffers come with the
// shadow-map kinds.
class IShadowmap {
public:
  virtual ~IShadowmap() = default;
  // A new map needs rendering; the renderer sets the mark again to force a refresh.
  virtual bool needsUpdate() const = 0;
  virtual void setNeedsUpdate(bool needsUpdate) = 0;
  // True only for cascaded shadow maps.
  virtual bool isCascaded() const = 0;
  // The map's place in the shadow memory.
  virtual std::int32_t getBufferSlot() const = 0;
};

}  // namespace pryden
