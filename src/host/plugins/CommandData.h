#pragma once

#include "host/nodes/BaseData.h"
#include "host/values/BaseContainer.h"

namespace kvhost {

class BaseDocument;

// Command states of GetState (the host's numbers, names ours): disabled, enabled, and the checked
// mark that is OR-ed into one of the two (enabled and checked is 0x7FFFFFFF).
inline constexpr Int32 kCommandDisabled = 0;
inline constexpr Int32 kCommandEnabled = 0x40000000;
inline constexpr Int32 kCommandChecked = 0x3FFFFFFF;
inline constexpr Int32 kCommandEnabledChecked = kCommandEnabled | kCommandChecked;

// A command a plug-in registers (RegisterCommand). The host calls it on its main thread with the
// active document (none when there is none). The base answers: Execute and ExecuteSubID false
// (nothing done), GetState enabled, RestoreLayout, Message and GetSubContainer false.
class CommandData : public BaseData {
public:
  ~CommandData() override;
  virtual Bool Execute(BaseDocument* /*document*/) { return false; }
  virtual Bool ExecuteSubID(BaseDocument* /*document*/, Int32 /*subId*/) { return false; }
  virtual Int32 GetState(BaseDocument* /*document*/) { return kCommandEnabled; }
  // Reopens what the command showed in a saved layout; `secret` is the host's layout data.
  virtual Bool RestoreLayout(void* /*secret*/) { return false; }
  virtual Bool Message(Int32 /*type*/, void* /*data*/) { return false; }
  // Fills `submenu` with sub-commands (sub-id to text); false when the command has none.
  virtual Bool GetSubContainer(BaseDocument* /*document*/, BaseContainer& /*submenu*/) { return false; }
};

}  // namespace kvhost
