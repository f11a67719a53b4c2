#pragma once

#include "host/nodes/BaseData.h"
#include "host/values/BaseContainer.h"

namespace kvhost {

// A message plug-in (RegisterMessagePlugin): it receives the host's core messages on the main
// thread, and timer messages (MSG_TIMER) at the interval GetTimer answers, in milliseconds, which
// the host asks again and again (0: no timer). The base has no timer and answers every core
// message true.
class MessageData : public BaseData {
public:
  ~MessageData() override;
  virtual Int32 GetTimer() { return 0; }
  virtual Bool CoreMessage(Int32 /*id*/, const BaseContainer& /*message*/) { return true; }
};

}  // namespace kvhost
