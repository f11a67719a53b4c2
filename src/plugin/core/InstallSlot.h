#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// How a lower room of the plug-in calls up into a higher one. The lower room declares an
// interface and a process-wide slot for it; the room above installs its implementation into the
// slot from its start function and none from its end function. A call that finds the slot empty
// gets the neutral answer the lower room defines, and the first such call of every empty period
// logs an error naming the slot and the room that should have installed it, so a forgotten
// installation shows in the log instead of as an empty camera or a 0 x 0 image.
//
// A lower room keeps each slot in a function-local static of one accessor, and calls the accessor
// once more from a namespace-scope constant of the same source file, so that the slot is declared
// as soon as the library holding it is loaded and the module's start can check that every slot
// its rooms declare is installed:
//   InstallSlot<IFoo>& fooSlot() {
//     static InstallSlot<IFoo> slot("IFoo", "bar");
//     return slot;
//   }
//   [[maybe_unused]] const bool kFooSlotDeclared = (fooSlot(), true);
// Everything here is safe on any thread.
namespace pryden {

// What the registry knows of one slot.
struct InstallSlotState {
  std::string name;  // the interface the lower room calls through it
  std::string room;  // the room that installs it
  bool isInstalled = false;
  std::uint64_t uninstalledUses = 0;  // calls that found it empty since the uses were last forgotten
};

// The part of a slot the registry sees, independent of its interface.
class InstallSlotBase {
public:
  InstallSlotBase(const InstallSlotBase&) = delete;
  InstallSlotBase& operator=(const InstallSlotBase&) = delete;

  InstallSlotState state() const;
  // Counts a call that found the slot empty; the first one since the slot was made or last
  // installed logs "[Slots] ERROR: <name> was used before <room> installed it ...".
  void noteUninstalledUse();
  void forgetUninstalledUses();
  // Installs none.
  virtual void empty() = 0;

protected:
  // Registers the slot for the process (modules keep their own registry); the destructor takes it
  // out again.
  InstallSlotBase(std::string name, std::string room);
  virtual ~InstallSlotBase();
  // Called under m_mutex with the slot's new state.
  void setInstalledLocked(bool installed);

  mutable std::mutex m_mutex;

private:
  const std::string m_name;
  const std::string m_room;
  bool m_installed = false;
  bool m_reported = false;
  std::uint64_t m_uninstalledUses = 0;
};

// One slot for an implementation of `Interface`, shared by the slot and the callers that hold it.
template <class Interface>
class InstallSlot final : public InstallSlotBase {
public:
  InstallSlot(std::string name, std::string room) : InstallSlotBase(std::move(name), std::move(room)) {}

  // The installed implementation; none when the slot is empty, and the use is then noted.
  std::shared_ptr<Interface> get() {
    std::shared_ptr<Interface> held = peek();
    if (!held) {
      noteUninstalledUse();
    }
    return held;
  }
  // The installed implementation without noting a use: for a caller that keeps what it finds and
  // notes the use when it calls through an empty one.
  std::shared_ptr<Interface> peek() const {
    std::lock_guard lock(m_mutex);
    return m_held;
  }
  // None empties the slot. The replaced implementation is released outside the lock: its
  // destructor may take locks of its own.
  void install(std::shared_ptr<Interface> implementation) {
    std::unique_lock lock(m_mutex);
    std::shared_ptr<Interface> old = std::exchange(m_held, std::move(implementation));
    setInstalledLocked(m_held != nullptr);
    lock.unlock();
  }
  void empty() override { install(nullptr); }

private:
  std::shared_ptr<Interface> m_held;
};

namespace InstallSlots {

// Every slot declared so far, in the order they were declared.
std::vector<InstallSlotState> states();
// The names of the slots that were used while empty since their uses were last forgotten.
std::vector<std::string> usedUninstalled();
// Sets every slot's count of uninstalled uses back to 0 (a test does so before it starts).
void forgetUninstalledUses();
// Called by the module's start once every room has started: true when every declared slot is
// installed; otherwise one error naming each empty slot with the room that should install it.
bool checkAllInstalled();
// Called by the module's end once every room has ended: a slot still installed is emptied, so that
// no lower room calls into a room that has ended, and named in one error; true when none was.
bool checkAllEmpty();

}  // namespace InstallSlots

}  // namespace pryden
