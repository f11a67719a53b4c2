/*
 * Puts a preference's default either into a description or, without one, into a container of
 * values.
 */
#include "host/plugins/PrefsDialogObject.h"

#include "host/nodes/Description.h"

namespace kvhost {

Bool InitPreferenceValue(const DescID& id, const GeData& value, Description* description, BaseContainer* container) {
  if (description != nullptr) {
    // A parameter that wasn't asked for counts as success, so callers can offer their defaults one
    // after another.
    if (const DescID* single = description->GetSingleParameter(); single != nullptr && !id.IsPartOf(*single)) {
      return true;
    }
    BaseContainer* parameter = description->GetParameterI(id);
    if (parameter == nullptr) {
      return false;
    }
    parameter->SetData(kDescDefault, value);
    return true;
  }
  if (container == nullptr) {
    return false;
  }
  const Int32 entry = id.GetFirstLevelId();
  // A stored value of the same type survives; a Float entry is replaced when the default is an
  // Int32.
  if (container->GetType(entry) != value.GetType()) {
    container->SetData(entry, value);
  }
  return true;
}

}  // namespace kvhost
