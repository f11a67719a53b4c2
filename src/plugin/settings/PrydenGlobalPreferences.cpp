/*
 * Connects the host's preference page to the plug-in's preference sub-container. The page keeps no
 * values: a parameter id is looked up in the parameter table, and its row says how to read, check
 * and default the entry, while ids without a row go to the base class. Each access takes the
 * PreferenceLock for itself, InitValues included, so none of these functions may be called with
 * the lock held. Creating a page also fills in entries that are missing or have the wrong type.
 */
#include "plugin/settings/PrydenGlobalPreferences.h"

#include <string>

#include "host/nodes/Description.h"
#include "host/plugins/Registration.h"
#include "host/plugins/kit/PluginResourceAccess.h"
#include "host/services/HostInteractions.h"
#include "host/threads/HostEvents.h"
#include "plugin/constants/PreferenceDefaults.h"
#include "plugin/constants/PreferenceIds.h"
#include "plugin/constants/PreferenceParameterTable.h"
#include "plugin/hostaccess/C4dHelper.h"
#include "plugin/settings/PreferenceAccess.h"

namespace pryden {

namespace {

using kvhost::Int32;

constexpr const char* kDescriptionName = "Prefsprydenrender";
constexpr Int32 kPageNameString = 10018;
constexpr Int32 kPageSortId = 10000070;

}  // namespace

kvhost::NodeData* PrydenGlobalPreferences::create() {
  auto* page = new PrydenGlobalPreferences();
  // Done before the host receives the page, so its first parameter reads already find initialised
  // entries if the container is available.
  initialiseMissingPreferences(*page);
  return page;
}

kvhost::Bool PrydenGlobalPreferences::GetDDescription(kvhost::GeListNode* node, kvhost::Description* description,
                                                      Int32& flags) {
  if (description == nullptr || !description->LoadDescription(kDescriptionName)) {
    return false;
  }
  C4dHelper::editCycleEntries(description, kPrefShaderRenderThreads,
                              [](kvhost::BaseContainer& choices) { return threadCountChoices(choices); });
  // Runs only when the host asks for defaults and names a single parameter. InitValues locks on
  // its own, and no lock is held at this point.
  if ((flags & kvhost::kDescFlagsNeedDefaults) != 0 && description->GetSingleParameter() != nullptr) {
    InitValues(*description->GetSingleParameter(), description);
  }
  flags |= kvhost::kDescFlagsLoaded;
  return PrefsDialogObject::GetDDescription(node, description, flags);
}

kvhost::Bool PrydenGlobalPreferences::GetDParameter(kvhost::GeListNode* node, const kvhost::DescID& id,
                                                    kvhost::GeData& value, Int32& flags) {
  if (const PreferenceParameter* row = findPreferenceParameter(id.GetFirstLevelId())) {
    const PreferenceLock lock;
    if (const kvhost::BaseContainer* preferences = getPreferenceContainer(lock)) {
      value = row->readValue(preferences, row->id);
      // The flag tells the host that the value was delivered here. Without a row or a container it
      // stays unset and the base class answers.
      flags |= kvhost::kParameterRead;
      return true;
    }
  }
  return PrefsDialogObject::GetDParameter(node, id, value, flags);
}

// There are three outcomes: a refused value shows its reason and returns false with nothing
// stored, an accepted one is stored and flagged, and a missing row or container leaves the request
// to the base class.
kvhost::Bool PrydenGlobalPreferences::SetDParameter(kvhost::GeListNode* node, const kvhost::DescID& id,
                                                    const kvhost::GeData& value, Int32& flags) {
  if (const PreferenceParameter* row = findPreferenceParameter(id.GetFirstLevelId())) {
    std::string refusal;
    bool stored = false;
    {
      // The block ends the lock before the dialog or update below. If the host read the page again
      // on this thread while it was held, GetDParameter would wait for a mutex its own thread
      // owns.
      const PreferenceLock lock;
      if (kvhost::BaseContainer* preferences = getPreferenceContainer(lock)) {
        // An empty text means accepted, and a row without a validator accepts everything.
        refusal = row->validator ? row->validator(value) : std::string();
        if (refusal.empty()) {
          preferences->SetData(row->id, value);
          stored = true;
        }
      }
    }
    // The dialog and the interface update run without the lock: the host may read the page again.
    if (!refusal.empty()) {
      kvhost::MessageDialog(refusal);
      return false;
    }
    if (stored) {
      flags |= kvhost::kParameterSet;
      kvhost::UpdateUserInterface();
      return true;
    }
  }
  return PrefsDialogObject::SetDParameter(node, id, value, flags);
}

kvhost::Bool PrydenGlobalPreferences::GetDEnabling(kvhost::GeListNode*, const kvhost::DescID&, const kvhost::GeData&,
                                                   Int32, const kvhost::BaseContainer*) {
  return true;
}

// A true answer means that the container was available, not that the id is known: an id without a
// row changes nothing and still gives true.
kvhost::Bool PrydenGlobalPreferences::InitValues(const kvhost::DescID& id, kvhost::Description* description) {
  const PreferenceLock lock;
  kvhost::BaseContainer* preferences = getPreferenceContainer(lock);
  if (preferences == nullptr) {
    return false;
  }
  if (const PreferenceParameter* row = findPreferenceParameter(id.GetFirstLevelId())) {
    // makeDefault runs under the lock and receives the container directly; it must not call the
    // locking preference accessors, which would block on the same mutex.
    kvhost::InitPreferenceValue(id, row->makeDefault(preferences), description, preferences);
  }
  return true;
}

kvhost::Bool registerPrydenGlobalPreferences() {
  // The page id is also the key of the sub-container in the world preferences, so changing it
  // would lose the stored settings.
  return kvhost::RegisterPreferencePage(kPreferencePageId, &PrydenGlobalPreferences::create,
                                        kvhost::LoadResourceString(kPageNameString), kDescriptionName, 0, kPageSortId);
}

void initialiseMissingPreferences(PrydenGlobalPreferences& page) {
  // Each entry is checked and filled under its own short locks, so other threads can read
  // preferences in between.
  for (const auto& [id, row] : preferenceParameterTable()) {
    initialiseMissingPreference(page, id);
  }
}

void initialiseMissingPreferences() {
  // InitValues is a member, so a temporary page stands in when the host has not created one.
  PrydenGlobalPreferences page;
  initialiseMissingPreferences(page);
}

bool initialiseMissingPreference(PrydenGlobalPreferences& page, Int32 id) {
  const PreferenceParameter* row = findPreferenceParameter(id);
  if (row == nullptr) {
    return false;
  }
  {
    // This block must close before InitValues, which takes the same non-recursive lock.
    const PreferenceLock lock;
    const kvhost::BaseContainer* preferences = getPreferenceContainer(lock);
    // The stored type decides, not the value: an integer 0 in an integer entry is kept, while text
    // in an integer entry counts as missing and is initialised again.
    if (preferences == nullptr || preferences->GetType(id) == row->dataType) {
      return false;
    }
  }
  return page.InitValues(kvhost::DescID(id), nullptr);
}

}  // namespace pryden
