#pragma once

#include <memory>

#include "host/values/HostTypes.h"

namespace pryden {

// Where a tracked parameter's new value is mirrored: the dashboard settings object's container.
// The settings room implements it over its settings object and the module's start installs it;
// until then, and after the module's end, a write does nothing and the first one of the empty
// period logs the error of the empty slot "ITrackedParameterWriter". Host main thread.
class ITrackedParameterWriter {
public:
  virtual ~ITrackedParameterWriter() = default;
  virtual void setBool(kvhost::Int32 id, bool value) = 0;
  virtual void setInt(kvhost::Int32 id, kvhost::Int32 value) = 0;
  virtual void setFloat(kvhost::Int32 id, double value) = 0;
};

// The install slot "ITrackedParameterWriter" (installed by the settings room); safe on any thread.
namespace TrackedParameterWriter {
// The installed writer, or one that writes nothing (the use of the empty slot noted); never none.
std::shared_ptr<ITrackedParameterWriter> get();
// None empties the slot.
void install(std::shared_ptr<ITrackedParameterWriter> writer);
}  // namespace TrackedParameterWriter

}  // namespace pryden
