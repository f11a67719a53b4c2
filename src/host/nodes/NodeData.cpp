#include "host/nodes/NodeData.h"

namespace kvhost {

// The destructors are the classes' key functions: their type information then lives once, in
// kvhost, and a plug-in module's classes derived from them share it with the host.
BaseData::~BaseData() = default;
NodeData::~NodeData() = default;

}  // namespace kvhost
