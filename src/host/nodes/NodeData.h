#pragma once

#include "host/nodes/BaseData.h"
#include "host/values/DescID.h"
#include "host/values/GeData.h"

namespace kvhost {

class AliasTrans;
class BaseContainer;
class Description;
class GeListNode;

// Flags of GetDDescription (names ours, numbers the host's): the plug-in sets kDescFlagsLoaded when
// it filled the description itself; the host sets kDescFlagsNeedDefaults when it asks for the
// parameters' default values.
inline constexpr Int32 kDescFlagsLoaded = 2;
inline constexpr Int32 kDescFlagsNeedDefaults = 0x20;
// Flags of GetDParameter and SetDParameter: the plug-in sets them when it read or stored the value
// itself, so the host leaves the node's container alone.
inline constexpr Int32 kParameterRead = 2;
inline constexpr Int32 kParameterSet = 2;

// The data a plug-in keeps for a node of its type (a scene hook, a tag, a material, a video post, an
// object, a preference page). The type's registered allocator makes it when the host allocates such
// a node; the node owns it and deletes it with itself.
//
// The host calls, on its main thread unless a later layer says otherwise:
// - Init once the node exists (allocation, a copy, a loaded file); false makes the allocation fail
//   and the node is freed again (its data deleted without Free).
// - Free from the node's destruction: the node's own state (name, container) is still there, what
//   a derived host class holds below it (tags, caches) may be gone.
// - Message for every message the node receives (after the host recorded it); its answer is the
//   message's answer.
// - GetDDescription when the host wants the node's description: with kDescFlagsLoaded set in
//   `flags` the description is taken as the plug-in left it, otherwise the host loads the
//   description registered for the node's type. False: the node has no description.
// - GetDParameter and SetDParameter before the node's container is read or written: false refuses
//   the access; true with kParameterRead / kParameterSet in `flags` means the plug-in answered;
//   true without it lets the host go on to the container.
// - GetDEnabling when the host shows a parameter: whether it can be edited.
// - CopyTo when the node is copied: the copy's data (made by the allocator, after its Init) gets
//   what it should take over; false makes the copy fail.
// Every operation's base answer lets the host do what it does for a node without plug-in data.
class NodeData : public BaseData {
public:
  ~NodeData() override;
  virtual Bool Init(GeListNode* /*node*/) { return true; }
  virtual void Free(GeListNode* /*node*/) {}
  virtual Bool Message(GeListNode* /*node*/, Int32 /*type*/, void* /*data*/) { return true; }
  virtual Bool GetDDescription(GeListNode* /*node*/, Description* /*description*/, Int32& /*flags*/) { return true; }
  virtual Bool GetDParameter(GeListNode* /*node*/, const DescID& /*id*/, GeData& /*value*/, Int32& /*flags*/) {
    return true;
  }
  virtual Bool SetDParameter(GeListNode* /*node*/, const DescID& /*id*/, const GeData& /*value*/, Int32& /*flags*/) {
    return true;
  }
  virtual Bool GetDEnabling(GeListNode* /*node*/, const DescID& /*id*/, const GeData& /*value*/, Int32 /*flags*/,
                            const BaseContainer* /*itemDescription*/) {
    return true;
  }
  virtual Bool CopyTo(NodeData* /*destination*/, GeListNode* /*source*/, GeListNode* /*destinationNode*/,
                      Int32 /*flags*/, AliasTrans* /*translation*/) {
    return true;
  }
};

// Makes the plug-in data of a registered node type; none when it cannot.
using NodeDataAllocator = NodeData* (*)();

}  // namespace kvhost
