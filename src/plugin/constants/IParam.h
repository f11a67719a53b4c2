#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {
class BaseContainer;
}

namespace pryden {

// One of the dashboard's live-mode options, kept in memory so that the scene hook, the final render
// and the viewport read it without a host call (the family of LiveParams.h). A parameter with an
// id of 0 or below never touches a container.
class IParam {
public:
  virtual ~IParam() = default;

  // The parameter's id in the dashboard settings object's container.
  virtual kvhost::Int32 id() const = 0;
  // Stores the initial value in the container under the id.
  virtual void writeDefault(kvhost::BaseContainer& container) const = 0;
  // Takes the value stored under the id, the initial value when the container has none.
  virtual void load(const kvhost::BaseContainer& container) = 0;
};

}  // namespace pryden
