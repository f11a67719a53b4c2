#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <cpprest/json.h>

#include "detail/RestFixtures.h"
#include "engine/IRenderApi.h"
#include "engine/PrydenApi.h"
#include "rest/ApplicationRepositoryGate.h"
#include "rest/SnapshotCommand.h"
#include "scenemodel/ApplicationRepository.h"
#include "scenemodel/RenderRequestBroker.h"
#include "scenemodel/SceneUpdateQueue.h"

namespace kalvo::test {

// A render API whose answers the test sets; safe on any thread like the real one.
class FakeRenderApi final : public pryden::shared::IRenderApi {
public:
  web::json::value getSystemInformation() const override;
  pryden::shared::VersionInformation getVersionInformation() const override;
  std::uint8_t getRenderStatus() const override { return status.load(); }
  void getProcessingProgress(std::int32_t& current, std::int32_t& total) const override {
    current = processed.load();
    total = totalItems.load();
  }
  void resetLiveId() override { setLiveId(quillo::data::nilUuid()); }
  quillo::data::Uuid getLiveId() const override;
  bool hasLiveId() const override { return !getLiveId().is_nil(); }
  void setLiveId(const quillo::data::Uuid& id) override;
  void closeRenderer() override { closeRequested.store(true); }
  void clearCloseRequest() override { closeRequested.store(false); }
  bool isCloseRequested() const override { return closeRequested.load(); }
  std::int32_t getRenderMode() const override { return renderMode.load(); }

  std::atomic<std::uint8_t> status{4};
  std::atomic<std::int32_t> processed{0};
  std::atomic<std::int32_t> totalItems{0};
  std::atomic<bool> closeRequested{false};
  // Render results are served in modes 2 and 3.
  std::atomic<std::int32_t> renderMode{3};

private:
  mutable std::mutex m_mutex;
  quillo::data::Uuid m_liveId = quillo::data::nilUuid();
};

// The engine side the scene and status endpoints drive, without an engine: the queues, the broker
// and the repository are the test's to inspect, and the broker is fed by the test in place of the
// renderer. The listener serves the status route and the three scene routes, as the program does.
class SceneServer {
public:
  // With a snapshot command, the scene endpoints also serve "renderSnapshot".
  explicit SceneServer(std::shared_ptr<pryden::shared::SnapshotCommand> snapshot = nullptr);

  HttpReply send(const RequestSpec& spec) const { return m_listener->send(spec); }
  HttpReply get(const std::string& path) const { return send({"GET", path}); }
  HttpReply put(const std::string& path, const std::string& body,
                const std::string& contentType = "application/json") const {
    return send({"PUT", path, {}, {{"Content-Type", contentType}}, body});
  }
  std::uint16_t port() const { return m_listener->port(); }
  pryden::shared::PrydenRestListener& listener() { return m_listener->listener(); }

  // PUT .../settings with {"Scene": {"Id", "Name", "RenderTarget"[, "DocumentSceneId"]}}.
  int putScene(const std::string& sceneId, int renderTarget = 2, const std::string& documentSceneId = {}) const;
  // Render settings with the scene name and the enabled multi-pass targets, straight into the
  // repository (their endpoint is not the point here).
  void setRenderSettings(const std::string& sceneId, const std::string& name, std::uint32_t multiPassTargets);
  // What the render side would deliver for one target of a ticket: a width x height RGBA8 image
  // (or none). The test marks the request finished itself (broker.finishedRequest).
  void deliver(std::uint64_t ticket, const std::string& sceneId, pryden::shared::RenderTargetId target,
               int width, int height, bool withImage = true);

  static std::string scenePath(const std::string& sceneId, const std::string& action = {});

  FakeRenderApi renderApi;
  pryden::shared::SceneUpdateQueue mainQueue;
  pryden::shared::SceneUpdateQueue previewQueue;
  pryden::shared::RenderRequestBroker broker;
  pryden::shared::ApplicationRepository repository;
  pryden::shared::PrydenApi api;
  std::shared_ptr<pryden::shared::ApplicationRepositoryGate> gate;

private:
  std::unique_ptr<ListenerFixture> m_listener;
};

web::json::value parseJson(const std::string& text);

// The scenes the tests address, and the render targets of their scene settings.
namespace scenes {
inline const std::string sceneA = "11111111-2222-4333-8444-555555555555";
inline const std::string sceneB = "22222222-2222-4333-8444-555555555555";
inline const std::string previewA1 = "33333333-2222-4333-8444-555555555555";
inline const std::string previewA2 = "44444444-2222-4333-8444-555555555555";
inline const std::string previewB = "55555555-2222-4333-8444-555555555555";
inline const std::string unknownScene = "66666666-2222-4333-8444-555555555555";
inline const std::string nilText = "00000000-0000-0000-0000-000000000000";

inline constexpr int materialPreview = 1;
inline constexpr int editorViewport = 2;
inline constexpr int renderOutput = 4;
}  // namespace scenes

}  // namespace kalvo::test
