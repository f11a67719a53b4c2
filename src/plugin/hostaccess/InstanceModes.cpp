/*
 * Reads an instance object's mode from one container entry in two ways: as a truth value to
 * recognise render instances, and as an integer to single out mode 2.
 */
#include "plugin/hostaccess/InstanceModes.h"

#include "host/nodes/InstanceObject.h"

namespace pryden {

bool isRenderInstance(const kvhost::BaseObject* object) {
  return object != nullptr && object->IsInstanceOf(kvhost::kObjectInstance) &&
         object->GetDataInstance()->GetBool(kvhost::kInstanceMode, false);
}

bool isInstanceMode2(const kvhost::BaseObject* object) {
  // isRenderInstance comes first because it makes the null and type tests that the container
  // access needs.
  return isRenderInstance(object) && object->GetDataInstance()->GetInt32(kvhost::kInstanceMode) == 2;
}

}  // namespace pryden
