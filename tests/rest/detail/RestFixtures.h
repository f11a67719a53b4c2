#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cpprest/http_msg.h>

#include "detail/RawHttp.h"
#include "rest/ApplicationRepositoryGate.h"
#include "rest/PrydenRestListener.h"
#include "rest/RestRouteResult.h"
#include "rest/UploadHandlerInterface.h"
#include "scenemodel/ApplicationRepository.h"

namespace kalvo::test {

// An endpoint whose answer a test writes; counts the calls it sees.
class ScriptedEndpoint : public pryden::shared::RestEndpointInterface {
public:
  using Answer = std::function<web::http::http_response(pryden::shared::AsyncRequestData::Type,
                                                        web::http::http_request&,
                                                        const pryden::shared::RestRouteResult&)>;

  explicit ScriptedEndpoint(Answer answer, std::shared_ptr<std::atomic<int>> calls = nullptr)
      : m_answer(std::move(answer)), m_calls(calls ? std::move(calls) : std::make_shared<std::atomic<int>>(0)) {}

  std::shared_ptr<pryden::shared::AsyncRequestData> createRequestData(
      pryden::shared::AsyncRequestData::Type type) override {
    return std::make_shared<pryden::shared::AsyncRequestData>(type);
  }
  web::http::http_response handleRequest(const pryden::shared::AsyncRequestData::Type& type,
                                         web::http::http_request& request,
                                         const pryden::shared::RestRouteResult& route,
                                         pryden::shared::UploadManager&,
                                         const std::shared_ptr<pryden::shared::AsyncRequestData>&) override {
    ++*m_calls;
    return m_answer(type, request, route);
  }

  const std::shared_ptr<std::atomic<int>>& calls() const { return m_calls; }

private:
  Answer m_answer;
  std::shared_ptr<std::atomic<int>> m_calls;
};

// Answers a fixed status with a text body naming the endpoint.
ScriptedEndpoint::Answer answerWith(int status, std::string body);

// Where completed test uploads are delivered.
struct UploadSink {
  std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> delivered;
  std::atomic<bool> accept{true};
};

class TestUploadHandler : public pryden::shared::UploadHandlerInterface {
public:
  explicit TestUploadHandler(std::shared_ptr<UploadSink> sink, bool provideBuffer = true)
      : m_sink(std::move(sink)), m_provideBuffer(provideBuffer) {}

  bool handOver() override;
  void preparePayload(std::uint64_t byteSize) override;
  bool hasPayload() const override { return !m_buffer.empty(); }
  std::uint8_t* payload() override { return m_buffer.empty() ? nullptr : m_buffer.data(); }

private:
  std::shared_ptr<UploadSink> m_sink;
  bool m_provideBuffer;
  std::vector<std::uint8_t> m_buffer;
};

// A listener on a free loopback port with the routes a test gives it.
class ListenerFixture {
public:
  explicit ListenerFixture(std::function<void(pryden::shared::RestRouter&)> addRoutes,
                           pryden::shared::RestListenerOptions options = {});
  ~ListenerFixture();

  pryden::shared::PrydenRestListener& listener() { return *m_listener; }
  std::uint16_t port() const { return m_port; }
  HttpReply send(const RequestSpec& spec) const;
  // The routes are the program's own endpoints: every answer is recorded for the check against
  // docs/rest.md when the test program ends.
  void recordAnswers() { m_isRecorded = true; }

private:
  std::unique_ptr<pryden::shared::PrydenRestListener> m_listener;
  std::uint16_t m_port = 0;
  bool m_isRecorded = false;
};

// The upload route as the program registers it, with a repository the endpoint can see.
class UploadFixture {
public:
  explicit UploadFixture(pryden::shared::RestListenerOptions options = {});

  pryden::shared::UploadManager& uploads() { return m_listener.listener().uploads(); }
  // Opens an upload of byteSize bytes whose completion lands in sink().
  quillo::data::Identifier open(std::uint64_t byteSize);
  std::string path(quillo::data::Identifier id) const;
  HttpReply put(quillo::data::Identifier id, const std::string& range, const std::string& body,
                const std::string& contentType = "application/octet-stream") const;
  HttpReply get(quillo::data::Identifier id) const;
  HttpReply send(const RequestSpec& spec) const { return m_listener.send(spec); }
  std::uint16_t port() const { return m_listener.port(); }

  UploadSink& sink() { return *m_sink; }
  // While false the endpoint sees no application repository.
  std::atomic<bool> hasRepository{true};

private:
  std::shared_ptr<UploadSink> m_sink = std::make_shared<UploadSink>();
  pryden::shared::ApplicationRepository m_repository;
  ListenerFixture m_listener;
};

// The scene-record routes and the upload route as the program registers them, over a repository
// holding one scene.
class SceneFixture {
public:
  explicit SceneFixture(pryden::shared::RestListenerOptions options = {});

  const quillo::data::Uuid& sceneId() const { return m_sceneId; }
  // "/pryden/v1/scenes/<scene UUID>"
  std::string scenePath() const;
  // The scene, or null once removed. Read it between requests only.
  std::shared_ptr<pryden::shared::SceneRepository> scene();
  void removeScene();

  HttpReply send(const RequestSpec& spec) const { return m_listener.send(spec); }
  HttpReply get(const std::string& path) const { return send({"GET", path}); }
  HttpReply put(const std::string& path, const std::string& body, const std::string& contentType) const;
  HttpReply del(const std::string& path) const { return send({"DELETE", path}); }
  pryden::shared::UploadManager& uploads() { return m_listener.listener().uploads(); }
  std::uint16_t port() const { return m_listener.port(); }

private:
  quillo::data::Uuid m_sceneId;
  pryden::shared::ApplicationRepository m_repository;
  std::shared_ptr<pryden::shared::ApplicationRepositoryGate> m_gate;
  ListenerFixture m_listener;
};

// Bytes 0, 1, 2, ... wrapping at 251, so a piece out of place shows.
std::string patternBytes(std::size_t offset, std::size_t count);

}  // namespace kalvo::test
