/*
 * Copies a boolean between an object's parameter and a container entry, one function for each
 * direction; the parameter side is an integer, the container side a boolean.
 */
#include "plugin/hostaccess/TagSyncUtils.h"

#include "host/nodes/C4DAtom.h"
#include "host/values/BaseContainer.h"

namespace pryden::TagSyncUtils {

bool ObjToTag::syncBool(const kvhost::C4DAtom* object, kvhost::Int32 parameterId, kvhost::BaseContainer* target,
                        kvhost::Int32 entryId) {
  kvhost::GeData value;
  // On failure the target keeps its old entry.
  if (object == nullptr || target == nullptr ||
      !object->GetParameter(kvhost::DescID(kvhost::DescLevel(parameterId)), value, 0)) {
    return false;
  }
  // Any nonzero value becomes true, so a 2 would come back as 1 through TagToObj.
  target->SetBool(entryId, value.GetInt32() != 0);
  return true;
}

bool TagToObj::syncBool(const kvhost::BaseContainer* source, kvhost::Int32 entryId, kvhost::C4DAtom* object,
                        kvhost::Int32 parameterId) {
  if (source == nullptr || object == nullptr) {
    return false;
  }
  // A missing entry reads as false, so the parameter is then set to 0 and not left as it was.
  const kvhost::Int32 value = source->GetBool(entryId, false) ? 1 : 0;
  return object->SetParameter(kvhost::DescID(kvhost::DescLevel(parameterId)), kvhost::GeData(value), 0);
}

}  // namespace pryden::TagSyncUtils
