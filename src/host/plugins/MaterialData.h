#pragma once

#include "host/nodes/NodeData.h"

namespace kvhost {

// The plug-in data of a material type (RegisterMaterial); its render calls come with the material layer.
class MaterialData : public NodeData {
public:
  ~MaterialData() override;
};

}  // namespace kvhost
