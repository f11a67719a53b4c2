/*
 * Checks that FinalRenderRoom installs its answers in the IFinalRenderQueries slot at its start
 * and takes them out at its end. In between, the queries give the document's scene id and info
 * text; afterwards the slot can still be called but answers with the nil id and logs an error.
 */
#include "plugin/finalrender/FinalRenderRoom.h"

#include <gtest/gtest.h>

#include "host/fixtures/DocumentBuilder.h"
#include "host/nodes/RenderData.h"
#include "plugin/constants/PluginIds.h"
#include "plugin/core/InstallSlot.h"
#include "plugin/finalrender/RendererPlugin.h"
#include "plugin/parsing/IFinalRenderQueries.h"
#include "support/LogCapture.h"
#include "support/plugin/PluginTest.h"

namespace pryden {
namespace {

class FinalRenderRoomTest : public test::PluginTest {};

bool isInstalled(const char* slot) {
  // A slot name that isn't in the list counts as not installed.
  for (const InstallSlotState& state : InstallSlots::states()) {
    if (state.name == slot) {
      return state.isInstalled;
    }
  }
  return false;
}

TEST_F(FinalRenderRoomTest, ItsStartAnswersTheSceneIdAndTheDocumentTextThroughTheSlot) {
  kvhost::fixtures::DocumentBuilder doc("Harbour");
  const auto uuid = quillo::data::uuidFromString("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
  ASSERT_TRUE(RendererPlugin::setSceneUuid(doc.document(), uuid));
  doc.addRenderData("Final")->GetDataInstance()->SetString(kRendererVideoPostId, "rd");

  FinalRenderRoom::start();
  EXPECT_TRUE(isInstalled("IFinalRenderQueries"));
  EXPECT_EQ(FinalRenderQueries::get()->getSceneUuid(doc.document()), uuid);
  EXPECT_EQ(FinalRenderQueries::get()->documentInfoText(doc.document()),
            "Harbour : 0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d bc: rd");
  EXPECT_EQ(FinalRenderQueries::get()->documentInfoText(nullptr), " :  bc: ");

  FinalRenderRoom::end();
  EXPECT_FALSE(isInstalled("IFinalRenderQueries"));
  // The capture begins after the end, just before the one call that is meant to log the error.
  kalvo::test::LogCapture log;
  EXPECT_EQ(FinalRenderQueries::get()->getSceneUuid(doc.document()), quillo::data::nilUuid())
      << "after the end, the neutral answer";
  EXPECT_TRUE(log.contains("[Slots] ERROR: IFinalRenderQueries was used before finalrender installed it"))
      << log.text();
  // Names the slot that this test used on purpose while it was not installed.
  expectUninstalledUse({"IFinalRenderQueries"});
}

}  // namespace
}  // namespace pryden
