#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenemodel/Object.h"

namespace pryden {

// A polygon object as its submeshes describe it: the settings every submesh of the object carries.
// Made shared by the polygon parse; the id is the object's.
struct PolygonObjectSettings : shared::Object {
  ~PolygonObjectSettings() override = default;

  std::string name;      // UTF-8, the host object's name
  std::string hostPath;  // UTF-8
  // 1 when the object is renderable in its parse state and enabled, else 0.
  std::int32_t visible = 1;
  std::int32_t cullBackface = 2;
  bool compositeBackground = false;
  // Always 12 once parsed: the state's object-buffer ids, cut or padded with 0.
  std::vector<std::uint32_t> compositeIds;

  static constexpr std::size_t kCompositeIdCount = 12;
};

}  // namespace pryden
