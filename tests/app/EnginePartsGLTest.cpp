/*
 * Checks that the define toggles and the renderer among the assembled engine parts are connected,
 * by toggling through one and reading the result through the other.
 */
#include "app/EngineParts.h"

#include <gtest/gtest.h>

#include "app/windows/DeveloperLightTools.h"
#include "engine/RendererComponents.h"
#include "renderer/core/PrydenRenderer.h"
#include "scenemodel/RenderRequestBroker.h"
#include "support/GlTestContext.h"

namespace pryden {
namespace {

class EnginePartsGLTest : public kalvo::test::GlTestContext {};

// The developer window's define buttons reach the renderer the program builds: each toggle flips
// its define between "1" and "0" and leaves the other one alone.
TEST_F(EnginePartsGLTest, DebugDefinesToggleTheProgramsRenderer) {
  shared::RenderRequestBroker broker;
  StandaloneEngineParts parts = makeStandaloneEngineParts(broker);
  ASSERT_NE(parts.debugDefines, nullptr);
  // The cast gives null if the parts hold some other kind of renderer, and the assertion below
  // then ends the test before the slot is used.
  auto* slot = dynamic_cast<PrydenRendererSlot*>(parts.components.renderer.get());
  ASSERT_NE(slot, nullptr);
  // Held by reference, so each later toggle shows here without asking again.
  const auto& defines = slot->renderer().getDebugDefines();
  // The define starts out absent, so the first toggle goes from absent to "1", not from "0".
  ASSERT_FALSE(defines.hasDefinition(shadowIntensityDefine));

  parts.debugDefines->toggleDebugDefines(shadowIntensityDefine);
  EXPECT_EQ(defines.getDefinition(shadowIntensityDefine), "1");
  EXPECT_FALSE(defines.hasDefinition(cascadeClipDefine));
  parts.debugDefines->toggleDebugDefines(cascadeClipDefine);
  parts.debugDefines->toggleDebugDefines(shadowIntensityDefine);
  EXPECT_EQ(defines.getDefinition(shadowIntensityDefine), "0");
  EXPECT_EQ(defines.getDefinition(cascadeClipDefine), "1");
  // A name outside the two known defines must be ignored, not added.
  parts.debugDefines->toggleDebugDefines("PRYD_SOMETHING_ELSE");
  EXPECT_FALSE(defines.hasDefinition("PRYD_SOMETHING_ELSE"));
}

}  // namespace
}  // namespace pryden
