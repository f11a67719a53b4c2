#pragma once

#include "host/plugins/PrefsDialogObject.h"

namespace pryden {

// The plug-in's page of the host's preferences (plug-in 2739621, description "Prefsprydenrender").
// It holds nothing: what it shows lives in the preference container (PreferenceAccess.h), which it
// reads and writes under the preference lock, answering every parameter from the preference table.
// The host calls it on its main thread.
class PrydenGlobalPreferences : public kvhost::PrefsDialogObject {
public:
  // The host's allocator of the page: a new page, after which every preference that is missing or
  // holds another type than its row's gets its default.
  static kvhost::NodeData* create();

  // The description resource, the thread-count choices of 11202, and the one parameter's default
  // when the host asks for defaults of a single parameter. False when the resource is missing.
  kvhost::Bool GetDDescription(kvhost::GeListNode* node, kvhost::Description* description,
                               kvhost::Int32& flags) override;
  // A preference's value as its row reads it; other ids, or no container, go to the base page.
  kvhost::Bool GetDParameter(kvhost::GeListNode* node, const kvhost::DescID& id, kvhost::GeData& value,
                             kvhost::Int32& flags) override;
  // Stores a preference's new value and asks the host to update its interface. A value the row's
  // check refuses is shown in the host's message dialog and nothing is stored (false). Other ids, or
  // no container, go to the base page.
  kvhost::Bool SetDParameter(kvhost::GeListNode* node, const kvhost::DescID& id, const kvhost::GeData& value,
                             kvhost::Int32& flags) override;
  kvhost::Bool GetDEnabling(kvhost::GeListNode* node, const kvhost::DescID& id, const kvhost::GeData& value,
                            kvhost::Int32 flags, const kvhost::BaseContainer* itemDescription) override;
  // A preference's default: into the description as the parameter's default when one is given,
  // else into the container where the entry is missing or of another type. False while the
  // container is unavailable; true otherwise (ids that are no preference included).
  kvhost::Bool InitValues(const kvhost::DescID& id, kvhost::Description* description) override;
};

// Registers the page: id 2739621, the name of string resource 10018, description
// "Prefsprydenrender", parent 0, sort id 10000070. Answers the host's answer.
kvhost::Bool registerPrydenGlobalPreferences();

// Every preference, in id order, that is missing or holds another type than its row's gets its
// default through the page's InitValues; nothing while the container is unavailable. The module's
// start runs the form without a page once, on the main thread, right after registering the page, so
// every default exists before another thread reads one.
void initialiseMissingPreferences(PrydenGlobalPreferences& page);
void initialiseMissingPreferences();
// The same for one id; true when it wrote the default, false when the entry was kept, the container
// is unavailable or the id is no preference.
bool initialiseMissingPreference(PrydenGlobalPreferences& page, kvhost::Int32 id);

}  // namespace pryden
