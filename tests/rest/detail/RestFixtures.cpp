/*
 * Runs listeners on loopback ports inside the test process, with routes and handlers that tests
 * control. ListenerFixture finds a port, starts the listener and sends each request over a fresh
 * connection; the upload and scene fixtures add their routes to it and turn on recording for the
 * document check. Their endpoints reach the repository through lambdas that capture the fixture,
 * so the repository has to be built before the listener and destroyed after it.
 */
#include "detail/RestFixtures.h"

#include "detail/RestDocument.h"
#include "rest/RecordRoutes.h"
#include "rest/RestRouter.h"
#include "rest/UploadRestEndpoint.h"

namespace kalvo::test {

using namespace pryden::shared;

ScriptedEndpoint::Answer answerWith(int status, std::string body) {
  return [status, body](AsyncRequestData::Type, web::http::http_request&, const RestRouteResult&) {
    web::http::http_response response(static_cast<web::http::status_code>(status));
    response.set_body(body);
    return response;
  };
}

bool TestUploadHandler::handOver() {
  if (!m_sink->accept) {
    return false;
  }
  // The sink is shared with the test and possibly other handlers, hence its mutex; a refused
  // delivery leaves it unchanged.
  std::lock_guard lock(m_sink->mutex);
  m_sink->delivered.push_back(m_buffer);
  return true;
}

// Without m_provideBuffer the buffer stays empty, so hasPayload() is false and payload() null; a
// size of 0 has the same effect.
void TestUploadHandler::preparePayload(std::uint64_t byteSize) {
  if (m_provideBuffer) {
    m_buffer.assign(byteSize, 0);
  }
}

ListenerFixture::ListenerFixture(std::function<void(RestRouter&)> addRoutes, RestListenerOptions options) {
  // Another program may take the free port between the probe and the bind; try a few.
  for (int attempt = 0; attempt < 5; ++attempt) {
    m_port = findFreePort();
    m_listener = std::make_unique<PrydenRestListener>("http://localhost:" + std::to_string(m_port) + "/pryden/v1/",
                                                      options);
    auto router = std::make_unique<RestRouter>();
    // Runs once per attempt, up to five times and on a new router each time, so addRoutes must be
    // repeatable. The routes are in place before listening starts.
    addRoutes(*router);
    m_listener->setRouter(std::move(router));
    if (m_listener->startListen()) {
      return;
    }
  }
}

ListenerFixture::~ListenerFixture() { (void)m_listener->tearDown(); }

HttpReply ListenerFixture::send(const RequestSpec& spec) const {
  HttpReply reply = sendRequest(m_port, spec);
  if (m_isRecorded && reply.status > 0) {
    recordAnswer(spec.method, spec.path, reply.status);
  }
  return reply;
}

UploadFixture::UploadFixture(RestListenerOptions options)
    : m_listener(
          [this](RestRouter& router) {
            // The flag is read whenever the inner lambda is called, so a test can take the
            // repository away while the listener runs.
            router.addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                            std::make_unique<UploadRestEndpoint>(
                                [this]() -> ApplicationRepository* { return hasRepository ? &m_repository : nullptr; }));
          },
          options) {
  m_listener.recordAnswers();
}

quillo::data::Identifier UploadFixture::open(std::uint64_t byteSize) {
  return uploads().createUpload(std::make_unique<TestUploadHandler>(m_sink), byteSize);
}

std::string UploadFixture::path(quillo::data::Identifier id) const { return "/pryden/v1/uploads/" + id.toString(); }

HttpReply UploadFixture::put(quillo::data::Identifier id, const std::string& range, const std::string& body,
                             const std::string& contentType) const {
  RequestSpec spec{"PUT", path(id), {}, {{"Content-Type", contentType}}, body};
  if (!range.empty()) {
    spec.headers.emplace_back("Content-Range", range);
  }
  return send(spec);
}

HttpReply UploadFixture::get(quillo::data::Identifier id) const { return send({"GET", path(id)}); }

SceneFixture::SceneFixture(RestListenerOptions options)
    : m_sceneId(quillo::data::uuidFromString("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0")),
      m_gate(std::make_shared<ApplicationRepositoryGate>([this] { return &m_repository; })),
      m_listener(
          [this](RestRouter& router) {
            addRecordRoutes(router, m_gate, [] { return std::u16string(u"/pryden/v1/"); });
            router.addRoute(RestRoute(u"/pryden/v1/uploads/{uploadId}"),
                            std::make_unique<UploadRestEndpoint>([this] { return &m_repository; }));
          },
          options) {
  m_listener.recordAnswers();
  (void)m_repository.getOrCreateScene(m_sceneId);
}

std::string SceneFixture::scenePath() const { return "/pryden/v1/scenes/" + quillo::data::uuidToString(m_sceneId); }

// The temporary lock lasts only for the lookup; the caller then uses the scene without it.
std::shared_ptr<SceneRepository> SceneFixture::scene() { return m_gate->lock().findScene(m_sceneId); }

void SceneFixture::removeScene() {
  // Named so that the lock lasts through the removal in the next statement.
  const auto locked = m_gate->lock();
  (void)locked.repository()->removeScene(m_sceneId);
}

HttpReply SceneFixture::put(const std::string& path, const std::string& body, const std::string& contentType) const {
  return send({"PUT", path, {}, {{"Content-Type", contentType}}, body});
}

// A byte depends on its absolute offset alone, so patternBytes(0, 256) followed by
// patternBytes(256, n) equals one longer run. The second piece starts with 256 % 251 = 5, not 0,
// which tells the two apart.
std::string patternBytes(std::size_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<char>((offset + i) % 251);
  }
  return bytes;
}

}  // namespace kalvo::test
