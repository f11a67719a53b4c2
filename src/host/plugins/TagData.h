#pragma once

#include "host/nodes/NodeData.h"

namespace kvhost {

// The plug-in data of a tag type (RegisterTag).
class TagData : public NodeData {
public:
  ~TagData() override;
};

}  // namespace kvhost
