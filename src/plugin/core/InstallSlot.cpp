/*
 * Keeps a process-wide list of install slots and reports those used too early, never filled or
 * left filled. Slots add and remove themselves in their constructor and destructor. The registry's
 * mutex guards the list, while each slot's own mutex guards its state. The checks copy the list
 * first and then question the slots one by one, so the two locks are not held together here.
 */
#include "plugin/core/InstallSlot.h"

#include <algorithm>
#include <iterator>

#include "logging/Log.h"

namespace pryden {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<InstallSlotBase*> slots;
};

// Made by the first slot's constructor, so it outlives every slot.
Registry& registry() {
  static Registry slots;
  return slots;
}

// The copy lets callers work without the registry lock. It holds bare pointers, so no slot may be
// destroyed while a caller is still walking it.
std::vector<InstallSlotBase*> registeredSlots() {
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  return all.slots;
}

std::string slotList(const std::vector<InstallSlotState>& states) {
  std::string text;
  for (const InstallSlotState& state : states) {
    text += (text.empty() ? "" : ", ") + state.name + " (" + state.room + ")";
  }
  return text;
}

}  // namespace

InstallSlotBase::InstallSlotBase(std::string name, std::string room) : m_name(std::move(name)), m_room(std::move(room)) {
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  all.slots.push_back(this);
}

InstallSlotBase::~InstallSlotBase() {
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  std::erase(all.slots, this);
}

InstallSlotState InstallSlotBase::state() const {
  std::lock_guard lock(m_mutex);
  return {m_name, m_room, m_installed, m_uninstalledUses};
}

void InstallSlotBase::noteUninstalledUse() {
  bool report = false;
  {
    std::lock_guard lock(m_mutex);
    ++m_uninstalledUses;
    // `exchange` returns the old flag: the first use finds false and reports, later ones find true
    // and are only counted.
    report = !std::exchange(m_reported, true);
  }
  // Logged after the slot's lock is released, so other threads need not wait for the logging.
  if (report) {
    LOG(WARNING) << "[Slots] ERROR: " << m_name << " was used before " << m_room
                 << " installed it; the call gets the neutral answer";
  }
}

void InstallSlotBase::forgetUninstalledUses() {
  std::lock_guard lock(m_mutex);
  m_uninstalledUses = 0;
  m_reported = false;
}

// Takes no lock itself, so the caller must already hold `m_mutex`. The count of uninstalled uses
// is left as it is.
void InstallSlotBase::setInstalledLocked(bool installed) {
  // Emptying the slot starts a new period whose first use is reported again.
  if (m_installed && !installed) {
    m_reported = false;
  }
  m_installed = installed;
}

namespace InstallSlots {

// Each state is consistent in itself, but they are read one after another, so the list is not a
// picture of a single moment.
std::vector<InstallSlotState> states() {
  std::vector<InstallSlotState> all;
  for (const InstallSlotBase* slot : registeredSlots()) {
    all.push_back(slot->state());
  }
  return all;
}

// The count outlives a later installation, so a slot that is filled by now is still named if it
// was used too early.
std::vector<std::string> usedUninstalled() {
  std::vector<std::string> names;
  for (const InstallSlotState& state : states()) {
    if (state.uninstalledUses > 0) {
      names.push_back(state.name);
    }
  }
  return names;
}

void forgetUninstalledUses() {
  for (InstallSlotBase* slot : registeredSlots()) {
    slot->forgetUninstalledUses();
  }
}

// Only reports and changes nothing; with no slots registered the answer is true.
bool checkAllInstalled() {
  const std::vector<InstallSlotState> all = states();
  std::vector<InstallSlotState> empty;
  std::copy_if(all.begin(), all.end(), std::back_inserter(empty), [](const auto& state) { return !state.isInstalled; });
  if (!empty.empty()) {
    LOG(WARNING) << "[Slots] ERROR: the rooms started without installing " << slotList(empty);
    return false;
  }
  LOG(DEBUG) << "[Slots] every slot is installed: " << slotList(all);
  return true;
}

// Unlike the check for missing installations, this one also repairs: a slot still filled is
// emptied, yet the answer is false.
bool checkAllEmpty() {
  std::vector<InstallSlotState> left;
  for (InstallSlotBase* slot : registeredSlots()) {
    // Taken before `empty()`, so the decision and the warning rest on the slot as it was found.
    InstallSlotState state = slot->state();
    if (state.isInstalled) {
      slot->empty();
      left.push_back(std::move(state));
    }
  }
  if (!left.empty()) {
    LOG(WARNING) << "[Slots] ERROR: the rooms ended with " << slotList(left) << " still installed; emptied now";
    return false;
  }
  return true;
}

}  // namespace InstallSlots

}  // namespace pryden
