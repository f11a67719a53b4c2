#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/data/Uuid.h"
#include "detail/RestSceneClient.h"
#include "scenemodel/JsonSceneLoader.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneSettings.h"
#include "support/KalvoProgram.h"
#include "support/ScratchFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* sceneId = "2d4f6a8b-0c1e-4a3b-8d5f-7e9a1b3c5d7f";

class AppAnalyticsGLTest : public kalvo::test::KalvoProgramTest {
protected:
  // The user's settings as the fixture writes them, with the answer to the usage-data question.
  void writeConsent(bool agreed) const {
    std::ofstream(userSettingsFile()) << R"({"EnableUpdateCheck": false, "WindowLeft": 0, "WindowTop": 0,)"
                                      << R"( "WindowRight": 160, "WindowBottom": 90, "WindowState": 1,)"
                                      << R"( "SendAnonymousUsage": )" << (agreed ? "true" : "false") << "}";
  }

  // The lines of every local analytics events file below the user's data folder, which the
  // program writes while no analytics service is configured.
  std::string eventLines() const {
    std::string lines;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(dataHome() / "KALVO", error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().filename() == "telemetry-events.jsonl") {
        lines += kalvo::test::ScratchFolder::read(it->path());
      }
    }
    return lines;
  }
};

std::size_t countOf(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
    ++count;
  }
  return count;
}

// One render of the render output over REST is one render-request event, with the scene's
// statistics, when the user agreed to usage data; nothing is written when the user did not.
TEST_F(AppAnalyticsGLTest, ARenderOverRestReportsOneRenderRequestEventOnlyWithConsent) {
  const char* data = std::getenv("KALVO_TEST_DATA");
  ASSERT_NE(data, nullptr);
  pryden::shared::JsonSceneLoader loader;
  const auto scene = loader.load(std::string(data) + "/data/scenes/anchor", quillo::data::uuidFromString(sceneId));
  ASSERT_NE(scene, nullptr);
  auto settings = scene->getSceneSettings();
  // A final render, as a host sends it: only those (and the editor viewport) are reported.
  settings.renderTarget = 4;
  scene->setSceneSettings(settings);
  // Small, to render in a moment on the software rasteriser.
  auto render = std::make_shared<pryden::shared::RenderSettings>(*scene->getRenderSettings());
  render->viewport.width = 160;
  render->viewport.height = 90;
  scene->setRenderSettings(render);

  for (const bool agreed : {true, false}) {
    SCOPED_TRACE(agreed ? "agreed" : "not agreed");
    std::filesystem::remove_all(dataHome() / "KALVO");
    SetUp();
    writeConsent(agreed);
    const int port = kalvo::test::unusedLoopbackPort();
    auto program = start(agreed ? "agreed" : "refused", port, lockName(agreed ? "agreed" : "refused"));
    ASSERT_TRUE(program->waitForOutput("Switching to scene", 60s)) << program->output();

    kalvo::test::RestSceneClient client(static_cast<std::uint16_t>(port));
    ASSERT_EQ(client.sendScene(quillo::data::uuidFromString(sceneId), *scene), "") << program->output();
    std::shared_ptr<pryden::shared::RenderComposition> result;
    ASSERT_EQ(client.render(quillo::data::uuidFromString(sceneId), {1, 0}, 180s, result), "") << program->output();
    EXPECT_EQ(kalvo::test::httpGet(port, "/pryden/v1/status/closeRenderer", 5s).status, 200);
    ASSERT_EQ(program->waitForExit(60s), std::optional<int>(0)) << program->output();

    const std::string events = eventLines();
    if (agreed) {
      EXPECT_EQ(countOf(events, "\"kalvo_render_request\""), 1u) << events;
      EXPECT_NE(events.find("\"Target\":\"RenderOutput\""), std::string::npos) << events;
      // The render scene's own counts: the example scene's 31 polygon objects and 7 lights.
      EXPECT_NE(events.find("\"Meshes\":31"), std::string::npos) << events;
      EXPECT_NE(events.find("\"Lights\":7"), std::string::npos) << events;
    } else {
      EXPECT_EQ(events, "") << "nothing is written without consent";
    }
  }
}

}  // namespace
