#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <cpprest/json.h>

#include "app/AppVersion.h"
#include "app/StandaloneNetworkListener.h"
#include "base/cg/Image.h"
#include "base/data/Folders.h"
#include "base/data/Uuid.h"
#include "detail/PngImage.h"
#include "detail/RawHttp.h"
#include "engine/PrydenApi.h"
#include "engine/PrydenEngine.h"
#include "engine/RendererComponents.h"
#include "engine/EngineFramePresentation.h"
#include "engine/RendererFrameHost.h"
#include "engine/SceneApiAdapter.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsRegistry.h"
#include "rest/PrydenRestListener.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/RenderSettings.h"
#include "scenemodel/SceneUpdateQueue.h"
#include "support/ScratchFolder.h"

namespace pryden {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::RequestSpec;
using kalvo::test::sendRequest;

// The example scene the program ships, below the data root.
constexpr const char* kExampleScene = "data/scenes/anchor";
constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr auto kBeauty = static_cast<std::uint32_t>(shared::MultiPassTarget::Beauty);

// The example scene's render settings made small and cheap (the requested size, one sample), with
// the beauty target enabled, since a snapshot answers only targets the settings enable.
std::optional<std::string> shrunkRenderSettings(const std::string& body) {
  std::error_code error;
  web::json::value record = web::json::value::parse(body, error);
  if (error || !record.has_object_field("RenderSetting")) {
    return std::nullopt;
  }
  web::json::value& settings = record["RenderSetting"];
  web::json::value& viewport = settings["Viewport"]["ViewportSetting"];
  viewport["Width"] = web::json::value::number(kWidth);
  viewport["Height"] = web::json::value::number(kHeight);
  viewport["FinalWidth"] = web::json::value::number(kWidth);
  viewport["FinalHeight"] = web::json::value::number(kHeight);
  settings["SuperSamplingEnabled"] = web::json::value::boolean(false);
  settings["MultiPassTargets"] = web::json::value::number(kBeauty);
  return record.serialize();
}

// Pixels of the decoded file differ somewhere: the renderer drew the scene, not a cleared target.
bool hasMoreThanOneColour(const quillo::cg::Image& image) {
  const std::size_t pixelBytes = image.bitsPerPixel / 8;
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  for (std::size_t i = 1; i < count; ++i) {
    if (std::memcmp(image.data(), image.data() + i * pixelBytes, pixelBytes) != 0) {
      return true;
    }
  }
  return false;
}

// The program's own road for a snapshot: the engine with the real renderer in its window, the
// example scene read by the facade's "json" loader, the standalone listener on a free loopback
// port, and a client on another thread asking for the scene's snapshot while the main loop runs.
TEST(StandaloneSnapshotGLTest, TheExampleSceneIsAnsweredAsAPngOfTheRequestedSize) {
  const char* root = std::getenv("KALVO_TEST_DATA");
  ASSERT_NE(root, nullptr) << "KALVO_TEST_DATA names the source tree";
  quillo::data::setDataRoot(std::filesystem::path(root));
  const kalvo::test::ScratchFolder userFolder;

  auto settings = std::make_shared<EngineSettings>();
  settings->dataFolder = std::filesystem::path(root) / "data";
  settings->settingsFolder = userFolder.path();
  settings->applicationSettings.setBool("WindowHidden", true);
  settings->applicationSettings.setBool(StandaloneNetworkListener::isNetworkReceiverKey, true);
  settings->applicationSettings.setInt(StandaloneNetworkListener::snapshotWaitKey, 45000);
  std::uint16_t port = kalvo::test::findFreePort();
  settings->userSettings.setInt(StandaloneNetworkListener::listeningPortKey, port);
  auto& registry = SettingsRegistry::instance();
  registry.reset();
  registry.registerEngineDefaults(settings->applicationSettings, applicationVersion());

  shared::SceneUpdateQueue mainQueue;
  shared::SceneUpdateQueue previewQueue;
  shared::RenderRequestBroker broker;
  shared::ApplicationRepository repository;
  EngineComponents components;
  fillProgramDefaults(components);
  const RendererParts parts = installRenderer(components);
  RendererFrameHost host(*parts.renderer, *parts.composer, *parts.exporter);
  components.presentation = std::make_unique<EngineFramePresentation>(host);
  components.sceneApiFactory = makeSceneApiFactory(&broker);
  PrydenEngine engine(mainQueue, previewQueue, broker, nullptr, [] {}, std::move(components));
  host.bind(RendererFrameHostBindings{
      [&engine]() -> quillo::cg::Camera& { return engine.getActiveCamera(); },
      [&engine]() -> quillo::cg::Camera& { return engine.getCamera(); },
      [&engine]() { return engine.getRenderApi().getRenderMode(); },
      [&engine]() { return engine.getRenderApi().hasLiveId(); },
      [&engine]() {
        return glm::ivec2(engine.getWindowManager().windowWidth(), engine.getWindowManager().windowHeight());
      },
      {},
      [&engine]() { return engine.getActiveScene(); }});

  shared::PrydenApi api(&mainQueue, &previewQueue, &broker, &repository, &engine.getRenderApi());
  shared::registerBuiltInSceneLoaders(api);
  const quillo::data::Uuid sceneId = quillo::data::randomUuid();
  ASSERT_TRUE(api.loadScene(kExampleScene, "json", sceneId));
  ASSERT_TRUE(engine.initialize(settings, {}));
  StandaloneNetworkListener listener(settings.get());
  ASSERT_TRUE(listener.start(&api));
  // Another program on this machine may take the free port first: move on to another one.
  for (int attempt = 0; attempt < 3 && !listener.getListener()->isListening(); ++attempt) {
    port = kalvo::test::findFreePort();
    ASSERT_TRUE(listener.restartListener(port));
  }
  ASSERT_TRUE(listener.getListener()->isListening());

  // Sized over REST before the engine draws anything, as a sending host would.
  const std::string scenePath = "/pryden/v1/scenes/" + quillo::data::uuidToString(sceneId);
  const std::string settingsPath = scenePath + "/renderSettings/2/settings";
  const HttpReply record = sendRequest(port, RequestSpec("GET", settingsPath));
  ASSERT_EQ(record.status, 200) << record.body;
  const auto shrunk = shrunkRenderSettings(record.body);
  ASSERT_TRUE(shrunk) << record.body;
  const HttpReply put =
      sendRequest(port, RequestSpec("PUT", settingsPath, {}, {{"Content-Type", "application/json"}}, *shrunk));
  ASSERT_EQ(put.status, 201) << *shrunk;
  ASSERT_TRUE(api.pushSceneUpdate(sceneId));

  // The client waits for the first drawn frame (shaders compiled), so its reply does not wait on
  // the shader library; the main loop ends once the reply is in.
  std::atomic<bool> firstFrame{false};
  std::atomic<bool> answered{false};
  HttpReply snapshot;
  std::thread client([&] {
    while (!firstFrame) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    snapshot = sendRequest(port, RequestSpec("GET", scenePath + "/renderSnapshot?target=" + std::to_string(kBeauty) + "&targetId=0"));
    answered = true;
  });
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  engine.run([&](int event) {
    if (event == PrydenEngine::eventFrameRendered) {
      firstFrame = true;
    }
    if (std::chrono::steady_clock::now() > giveUp) {
      // Let the client go so the failure is reported rather than hung.
      firstFrame = true;
    }
    return answered.load();
  });
  client.join();
  listener.tearDown();

  ASSERT_EQ(snapshot.status, 200) << snapshot.body;
  EXPECT_EQ(snapshot.header("content-type"), "image/png");
  const auto image = kalvo::test::decodePng(snapshot.body);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, kWidth);
  EXPECT_EQ(image->height, kHeight);
  EXPECT_TRUE(hasMoreThanOneColour(*image));

  // Orientation end to end: the broker keeps the rendered image bottom row first, the file starts
  // with the top row, left to right in both.
  const std::uint64_t ticket = shared::RenderOutputDescription::create(*repository.findScene(sceneId))->ticket;
  const auto composition = broker.getRenderComposition(ticket, {static_cast<std::int32_t>(kBeauty), 0});
  ASSERT_TRUE(composition);
  ASSERT_TRUE(composition->image);
  const quillo::cg::Image& stored = *composition->image;
  ASSERT_EQ(stored.imageDataType, quillo::cg::ImageDataType::Int8);
  ASSERT_EQ(stored.channelCount, image->channelCount);
  ASSERT_FALSE(stored.isRgbInversed);
  const std::size_t rowBytes = static_cast<std::size_t>(kWidth) * stored.channelCount;
  ASSERT_GE(stored.dataSize(), rowBytes * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    ASSERT_EQ(std::memcmp(image->data() + y * rowBytes, stored.data() + (kHeight - 1 - y) * rowBytes, rowBytes), 0)
        << "file row " << y << " is not stored row " << kHeight - 1 - y;
  }
  registry.reset();
  quillo::data::setDataRoot(std::nullopt);
}

}  // namespace
}  // namespace pryden
