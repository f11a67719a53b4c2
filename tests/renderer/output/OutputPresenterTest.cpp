/*
 * Checks the static choice of output profile: intermediate results ignore the settings and get
 * profile 2 with gamma 1, while the final image follows them.
 */
#include "renderer/output/OutputPresenter.h"

#include <gtest/gtest.h>

#include "scenemodel/RenderSettings.h"

namespace pryden {
namespace {

TEST(OutputPresenter, IntermediateResultsAreLinearAndTheFinalImageTakesTheSettingsProfile) {
  shared::RenderSettings settings{quillo::data::Identifier()};
  settings.outputColorProfile = 3;
  settings.outputGamma = 1.8f;
  OutputProfile p = OutputPresenter::selectOutputProfile(settings, false);
  EXPECT_EQ(p.colorProfile, 2);
  EXPECT_EQ(p.gamma, 1.0f);
  p = OutputPresenter::selectOutputProfile(settings, true);
  EXPECT_EQ(p.colorProfile, 3);
  EXPECT_EQ(p.gamma, 1.8f);
  // Preview gamma takes precedence over the profile in the settings, so 3 becomes 1.
  settings.applyPreviewGamma = true;
  EXPECT_EQ(OutputPresenter::selectOutputProfile(settings, true).colorProfile, 1);
}

}  // namespace
}  // namespace pryden
