/*
 * Serves the status and scene endpoints over HTTP on top of a fake render API, with the test
 * playing the renderer. Requests go through the listener to endpoints that work on the shared
 * PrydenApi, while the test acts on the same queues, broker and repository directly.
 * setRenderSettings() writes to the repository under the gate, and deliver() puts compositions
 * into the broker.
 */
#include "detail/SceneFixtures.h"

#include <gtest/gtest.h>

#include "base/data/Uuid.h"
#include "rest/SceneRestEndpoint.h"
#include "rest/StatusRestEndpoint.h"
#include "scenemodel/RenderSettings.h"

namespace kalvo::test {

using namespace pryden::shared;

web::json::value FakeRenderApi::getSystemInformation() const {
  web::json::value information = web::json::value::object();
  information["glRenderer"] = web::json::value::string("fake renderer");
  information["vram"] = web::json::value::number(1024);
  return information;
}

VersionInformation FakeRenderApi::getVersionInformation() const {
  VersionInformation version;
  version.application = "Kalvo";
  version.major = 2021;
  version.minor = 1;
  version.patch = 3;
  version.build = "77";
  return version;
}

// hasLiveId() and resetLiveId() go through this getter and its setter, so they must not lock
// m_mutex themselves: it is not recursive.
quillo::data::Uuid FakeRenderApi::getLiveId() const {
  std::lock_guard lock(m_mutex);
  return m_liveId;
}

void FakeRenderApi::setLiveId(const quillo::data::Uuid& id) {
  std::lock_guard lock(m_mutex);
  m_liveId = id;
}

// The api is given pointers to members declared before it. m_listener is declared last and so
// destroyed first, while the objects its endpoints point to still exist.
SceneServer::SceneServer(std::shared_ptr<SnapshotCommand> snapshot)
    : api(&mainQueue, &previewQueue, &broker, &repository, &renderApi),
      gate(std::make_shared<ApplicationRepositoryGate>([this]() { return api.getApplicationRepository(); })) {
  api.setBaseUrl(u"/pryden/v1/");
  m_listener = std::make_unique<ListenerFixture>([this, snapshot](RestRouter& router) {
    router.addRoute(StatusRestEndpoint::route(), std::make_unique<StatusRestEndpoint>(&api));
    router.addRouteFactory(SceneRestEndpoint::routes(), [this, snapshot]() {
      auto endpoint = std::make_unique<SceneRestEndpoint>(&api, gate);
      if (snapshot) {
        // EXPECT rather than ASSERT, since a failed ASSERT returns void and this lambda returns an
        // endpoint.
        EXPECT_TRUE(registerSnapshotCommand(*endpoint, snapshot));
      }
      return endpoint;
    });
  });
  m_listener->recordAnswers();
}

std::string SceneServer::scenePath(const std::string& sceneId, const std::string& action) {
  return "/pryden/v1/scenes/" + sceneId + (action.empty() ? "" : "/" + action);
}

int SceneServer::putScene(const std::string& sceneId, int renderTarget, const std::string& documentSceneId) const {
  // The text is joined without escaping, so ids must hold no quotes or backslashes. An empty
  // documentSceneId leaves its field out instead of sending an empty string.
  std::string body = R"({"Scene": {"Id": ")" + sceneId + R"(", "Name": "scene", "RenderTarget": )" +
                     std::to_string(renderTarget);
  if (!documentSceneId.empty()) {
    body += R"(, "DocumentSceneId": ")" + documentSceneId + "\"";
  }
  body += "}}";
  return put(scenePath(sceneId, "settings"), body).status;
}

void SceneServer::setRenderSettings(const std::string& sceneId, const std::string& name,
                                    std::uint32_t multiPassTargets) {
  const auto locked = gate->lock();
  const auto scene = locked.findScene(quillo::data::uuidFromString(sceneId));
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_TRUE(scene) << sceneId;
  auto settings = std::make_shared<RenderSettings>(quillo::data::Identifier{1});
  settings->sceneName = name;
  settings->multiPassTargets = multiPassTargets;
  ASSERT_TRUE(scene->upsertRenderSettings(settings));
}

void SceneServer::deliver(std::uint64_t ticket, const std::string& sceneId, RenderTargetId target, int width,
                          int height, bool withImage) {
  std::unique_ptr<quillo::cg::Image> image;
  if (withImage) {
    image = std::make_unique<quillo::cg::Image>();
    image->width = width;
    image->height = height;
    image->bitsPerPixel = 32;
    image->channelCount = 4;
    image->imageDataType = quillo::cg::ImageDataType::Int8;
    // The cast comes first to make the product 64-bit: 30000 x 30000 x 4 is 3,600,000,000, too
    // large for a 32-bit int.
    ASSERT_TRUE(image->allocateData(static_cast<std::uint64_t>(width) * height * 4));
    // A ramp, so an image of one colour or pixels out of place show.
    for (std::uint64_t i = 0; i < image->dataSize(); ++i) {
      // Keeps the low eight bits: pixel 0 is 0, 7, 14, 21, pixel 1 starts at 28, and byte 37 wraps
      // to 259 - 256 = 3.
      image->data()[i] = static_cast<std::uint8_t>(i * 7);
    }
  }
  auto composition = std::make_shared<RenderComposition>(quillo::data::uuidFromString(sceneId), std::move(image));
  composition->ticket = ticket;
  composition->target = target;
  composition->info = "test result";
  // Handed over last, once ticket and target are set, because the broker is shared with the
  // endpoints.
  broker.upsertRenderComposition(composition);
}

web::json::value parseJson(const std::string& text) { return web::json::value::parse(text); }

}  // namespace kalvo::test
