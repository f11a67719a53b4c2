#pragma once

#include "host/nodes/NodeData.h"

namespace kvhost {

class Description;

// The plug-in data of a page of the host's preferences (RegisterPreferencePage). The host makes
// the page's node through the registered allocator whenever it shows the page, and reads and writes
// the page's parameters through GetDParameter and SetDParameter (the values themselves live in the
// world preferences, see GetWorldPreferences). InitValues puts a parameter's default in place
// (base: nothing, true).
class PrefsDialogObject : public NodeData {
public:
  ~PrefsDialogObject() override;
  virtual Bool InitValues(const DescID& /*id*/, Description* /*description*/) { return true; }
};

// The host's preference-initialisation function (name ours). With a description it records
// `value` as the default (kDescDefault) of the parameter `id` in it, unless the description asks for
// one parameter only and `id` is not part of it, or has no such parameter (false). Without a
// description it writes `value` into `container` under the first level of `id` when the entry is
// missing or holds another data type, and leaves an entry of the right type alone (false for a null
// container). True otherwise.
Bool InitPreferenceValue(const DescID& id, const GeData& value, Description* description, BaseContainer* container);

}  // namespace kvhost
