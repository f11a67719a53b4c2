#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {

// Told of every change made to a value it watches (a node's container, a selection of a polygon
// object), with the dirty kind the watcher asked for when it started watching. Called on the
// changing thread, after the change.
class IChangeObserver {
public:
  virtual ~IChangeObserver() = default;
  virtual void observedChange(Int32 dirtyKind) = 0;
};

}  // namespace kvhost
