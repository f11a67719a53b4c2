#pragma once

namespace kvhost {

// The data a plug-in keeps for a node of its type (a scene hook, a tag, an object of its own). The
// node owns it and frees it with itself. The plug-in interface derives its node-data kinds from
// this class and gives them their operations; this layer only holds them.
class NodeData {
public:
  virtual ~NodeData() = default;
};

}  // namespace kvhost
