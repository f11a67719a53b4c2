#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/data/Uuid.h"

namespace pryden {

// The content lists of the developer mesh, light and material menus, for the scene `sceneId`.
class SceneContentMetaData {
public:
  std::int32_t selectedMesh = 0;
  std::int32_t selectedLight = 0;
  std::int32_t selectedMaterial = 0;
  quillo::data::Uuid sceneId = quillo::data::nilUuid();
  std::vector<std::string> meshNames;
  std::vector<std::string> lightNames;
  std::vector<std::string> materialNames;
};

}  // namespace pryden
