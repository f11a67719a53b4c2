#pragma once

#include "host/values/HostTypes.h"

namespace kvhost {
class BaseContainer;
class C4DAtom;
}  // namespace kvhost

// Copies between a host object's parameters and the entries of a tag's data container, one
// function per kind of value and direction; the tags' synchronisation tables name them per pair.
// These are namespaces so that the rooms owning the tags add their own copiers beside these.
namespace pryden::TagSyncUtils {

namespace ObjToTag {
// The object's parameter (a one-level id) written into the container entry as a boolean: true when
// the value, taken as a 32-bit integer, is not 0. False, the container unchanged, when the
// parameter cannot be read or an argument is null.
bool syncBool(const kvhost::C4DAtom* object, kvhost::Int32 parameterId, kvhost::BaseContainer* target,
              kvhost::Int32 entryId);
}  // namespace ObjToTag

namespace TagToObj {
// The container entry read as a boolean (false when missing) and written into the object's
// parameter as the integer 1 or 0; the write's answer (false for a null argument).
bool syncBool(const kvhost::BaseContainer* source, kvhost::Int32 entryId, kvhost::C4DAtom* object,
              kvhost::Int32 parameterId);
}  // namespace TagToObj

}  // namespace pryden::TagSyncUtils
