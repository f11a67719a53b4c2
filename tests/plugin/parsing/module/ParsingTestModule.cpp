// A plug-in module over the rooms built so far (core to parsing) with stand-ins for the rooms
// above them: the start function of each stand-in installs fakes into the slots parsing declares,
// as those rooms' start functions will, and the module's start then checks that every declared slot
// is installed. The end ends the stand-ins in reverse order and checks that every slot is empty.
// The host console shows what each slot holds after the start and after the end. A room named in
// KALVO_TEST_LEFT_OUT_ROOM is left out, as a room that forgot its start would be.

#include <cstdlib>
#include <memory>
#include <string>

#include "host/plugins/kit/PluginKit.h"
#include "host/services/Console.h"
#include "plugin/core/InstallSlot.h"
#include "plugin/core/PluginLogging.h"
#include "plugin/parsing/IFinalRenderQueries.h"
#include "plugin/parsing/IParseServices.h"
#include "plugin/parsing/ISceneHookAccess.h"
#include "support/plugin/FakeParseServices.h"

namespace {

struct StandInRoom {
  const char* name;
  void (*start)();
  void (*end)();
};

void startSync() {
  pryden::SceneHookAccess::install(pryden::SceneHookAccess::hookNodeLookup());
  pryden::ParseServices::installRenderSettingsImageStep(std::make_shared<pryden::test::FakeImageStep>());
}
void endSync() {
  pryden::ParseServices::installRenderSettingsImageStep(nullptr);
  pryden::SceneHookAccess::install(nullptr);
}
void startMaterials() {
  pryden::ParseServices::installMaterialReader(std::make_shared<pryden::test::FakeMaterialReader>());
}
void endMaterials() { pryden::ParseServices::installMaterialReader(nullptr); }
void startFinalRender() {
  pryden::FinalRenderQueries::install(std::make_shared<pryden::test::FakeFinalRenderQueries>());
}
void endFinalRender() { pryden::FinalRenderQueries::install(nullptr); }

constexpr StandInRoom kRooms[] = {{"sync", startSync, endSync},
                                  {"materials", startMaterials, endMaterials},
                                  {"finalrender", startFinalRender, endFinalRender}};

bool isLeftOut(const StandInRoom& room) {
  const char* leftOut = std::getenv("KALVO_TEST_LEFT_OUT_ROOM");
  return leftOut != nullptr && std::string(leftOut) == room.name;
}

void printSlots(const char* when) {
  for (const pryden::InstallSlotState& slot : pryden::InstallSlots::states()) {
    kvhost::GePrint(kvhost::String(("[Test] " + std::string(when) + ": " + slot.name +
                                    (slot.isInstalled ? " installed" : " empty"))
                                       .c_str()));
  }
}

}  // namespace

kvhost::Bool PluginStart() {
  pryden::initializeKVC4DLogging();
  for (const StandInRoom& room : kRooms) {
    if (!isLeftOut(room)) {
      room.start();
    }
  }
  const bool allInstalled = pryden::InstallSlots::checkAllInstalled();
  printSlots("after start");
  return allInstalled;
}

kvhost::Bool PluginMessage(kvhost::Int32 /*id*/, void* /*data*/) { return false; }

void PluginEnd() {
  for (auto room = std::rbegin(kRooms); room != std::rend(kRooms); ++room) {
    room->end();
  }
  pryden::InstallSlots::checkAllEmpty();
  printSlots("after end");
  pryden::shutdownKVC4DLogging();
}
