/*
 * Drives the GET actions of a scene through a test server: settings, version, pushUpdate,
 * activate, render, renderProgress and renderResult. A render request takes a ticket from the
 * broker and puts an update on a queue; the tests drain that queue and play the renderer
 * themselves, calling deliver for each target and then finishedRequest. Progress and results are
 * looked up afterwards by scene, ticket and target. The ticket follows from the state of the
 * scene, so rendering an unchanged scene gives the same ticket, and tests that want a fresh render
 * must clear the broker first.
 */
#include "rest/SceneRestEndpoint.h"

#include <gtest/gtest.h>

#include "base/data/qRuntimeLogger.h"
#include "detail/SceneFixtures.h"
#include "scenemodel/RenderOutputDescription.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "scenemodel/serialization/RenderCompositionData.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::parseJson;
using kalvo::test::SceneServer;
using quillo::data::uuidFromString;
using namespace kalvo::test::scenes;
using quillo::logging::Level;

// Two target types the scenes enable, and one they do not.
constexpr RenderTargetId beauty{1, 0};
// The types are single bits, so scene settings can enable several at once: beauty | depth is 1 | 2
// = 3. The second number is the target id, sent as targetId.
constexpr RenderTargetId depth{2, 0};
constexpr RenderTargetId normals{4, 0};

// Also usable on a failed render: the 500 reply still has a JSON body, with ticketId 0.
std::uint64_t ticketOf(const HttpReply& reply) { return parseJson(reply.body).at("ticketId").as_number().to_uint64(); }

// Starts the query string, so it must come first after the path. Ticket 7 and depth give
// "?ticketId=7&target=2&targetId=0".
std::string resultQuery(std::uint64_t ticket, RenderTargetId target) {
  return "?ticketId=" + std::to_string(ticket) + "&target=" + std::to_string(target.type) +
         "&targetId=" + std::to_string(target.id);
}

// Expects 200 even when nothing is found, because the endpoint reports that as status 0 in the
// body. The tests see 2 while a target is awaited and 3 once its result is stored.
int progressOf(const SceneServer& server, const std::string& scene, std::uint64_t ticket, RenderTargetId target) {
  const HttpReply reply = server.get(SceneServer::scenePath(scene, "renderProgress") + resultQuery(ticket, target));
  EXPECT_EQ(reply.status, 200);
  return parseJson(reply.body).at("CompositionStatus").as_integer();
}

// Empties the queue, oldest update first, until pop returns null. Tests also call it just to
// discard earlier updates, so that the next count covers one request alone.
std::vector<std::shared_ptr<SceneUpdateDescription>> drain(SceneUpdateQueue& queue) {
  std::vector<std::shared_ptr<SceneUpdateDescription>> updates;
  while (auto update = queue.pop()) {
    updates.push_back(update);
  }
  return updates;
}

// A scene with render settings that enable the beauty and depth targets.
class SceneRestEndpointActionsTest : public testing::Test {
protected:
  // The scene must exist before its settings can be set. The 201 also proves that the server
  // started without it.
  void SetUp() override {
    ASSERT_EQ(server.putScene(sceneA, editorViewport), 201);
    server.setRenderSettings(sceneA, "Anchor", beauty.type | depth.type);
  }
  // The logger is a singleton that outlives the fixture, so a trace left armed would leak into the
  // next test.
  void TearDown() override { qRuntimeLogger::getInstance().cancelTrace(qRuntimeLogger::renderTrace); }

  HttpReply render(const std::string& scene, const std::string& query = {}) const {
    return server.get(SceneServer::scenePath(scene, "render") + query);
  }
  // Works out the ticket on the server's side, without a request, under the lock of the gate. The
  // result of findScene is dereferenced unchecked, so the scene must exist.
  std::uint64_t expectedTicket(const std::string& scene) {
    const auto locked = server.gate->lock();
    return RenderOutputDescription::create(*locked.findScene(uuidFromString(scene)))->ticket;
  }

  // GoogleTest builds a new fixture for each test, so scenes, queues and broker start fresh every
  // time.
  SceneServer server;
};

TEST_F(SceneRestEndpointActionsTest, SettingsAndVersionActionsAnswerForKnownScenesOnly) {
  HttpReply reply = server.get(SceneServer::scenePath(sceneA, "settings"));
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  EXPECT_EQ(parseJson(reply.body).at("Scene").at("Id").as_string(), sceneA);
  reply = server.get(SceneServer::scenePath(sceneA, "version"));
  ASSERT_EQ(reply.status, 200);
  EXPECT_TRUE(parseJson(reply.body).at("Version").is_object());
  // Both actions answer an unknown scene with 404 and an empty body rather than an error document.
  for (const char* action : {"settings", "version"}) {
    SCOPED_TRACE(action);
    reply = server.get(SceneServer::scenePath(unknownScene, action));
    EXPECT_EQ(reply.status, 404);
    EXPECT_TRUE(reply.body.empty());
  }
}

// Both actions queue one update without targets. They differ in the activation flag, which only
// activate sets, and in the live id, which only pushUpdate changes.
TEST_F(SceneRestEndpointActionsTest, PushUpdateMakesTheSceneLiveAndActivateOnlyShowsIt) {
  ASSERT_EQ(server.putScene(sceneB, materialPreview, sceneA), 201);
  HttpReply reply = server.get(SceneServer::scenePath(sceneA, "pushUpdate"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.body.empty());
  EXPECT_EQ(server.renderApi.getLiveId(), uuidFromString(sceneA));
  // Draining here keeps this update out of the count taken after activate.
  auto updates = drain(server.mainQueue);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_FALSE(updates[0]->getOutput()->activation);
  EXPECT_TRUE(updates[0]->getOutput()->targets.empty());

  // Cleared first, since the id left by pushUpdate would otherwise hide whether activate sets it.
  server.renderApi.resetLiveId();
  EXPECT_EQ(server.get(SceneServer::scenePath(sceneA, "activate")).status, 200);
  EXPECT_TRUE(server.renderApi.getLiveId().is_nil());
  updates = drain(server.mainQueue);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0]->getOutput()->activation);

  // A material preview goes to its own queue.
  EXPECT_EQ(server.get(SceneServer::scenePath(sceneB, "pushUpdate")).status, 200);
  EXPECT_EQ(server.previewQueue.size(), 1u);
  EXPECT_EQ(server.mainQueue.size(), 0u);

  for (const char* action : {"pushUpdate", "activate"}) {
    SCOPED_TRACE(action);
    reply = server.get(SceneServer::scenePath(unknownScene, action));
    EXPECT_EQ(reply.status, 404);
    EXPECT_TRUE(reply.body.empty());
  }
  // The two refused actions queued nothing either.
  EXPECT_EQ(server.mainQueue.size(), 0u);
}

// Goes through the three answers to the same request: a new ticket with queued work, a refusal
// while that work is pending, and, once it is finished, the old ticket with an update that merely
// shows the result.
TEST_F(SceneRestEndpointActionsTest, RenderOfAnUnchangedSceneWaitsForTheFirstThenShowsItsResult) {
  HttpReply reply = render(sceneA);
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  const std::uint64_t ticket = ticketOf(reply);
  // The ticket can be computed from the scene alone, which is what lets the server recognise a
  // repeated request.
  EXPECT_EQ(ticket, expectedTicket(sceneA));
  auto updates = drain(server.mainQueue);
  ASSERT_EQ(updates.size(), 1u);
  // Without a target in the query, the render covers the targets that the settings enable, in
  // ascending order of type.
  EXPECT_EQ(updates[0]->getOutput()->targets, (std::vector<RenderTargetId>{beauty, depth}));

  // Still being rendered: no second ticket, nothing queued.
  {
    kalvo::test::LogCapture capture;
    reply = render(sceneA);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(ticketOf(reply), 0u);
    EXPECT_TRUE(capture.contains(Level::Warning, "[REST] Rendering failed. Scene: " + sceneA)) << capture.text();
    EXPECT_EQ(server.mainQueue.size(), 0u);
  }

  // Both requested targets are delivered before the request is closed, the order a renderer would
  // follow.
  server.deliver(ticket, sceneA, beauty, 4, 4);
  server.deliver(ticket, sceneA, depth, 4, 4);
  server.broker.finishedRequest(ticket);
  reply = render(sceneA);
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(ticketOf(reply), ticket);
  updates = drain(server.mainQueue);
  ASSERT_EQ(updates.size(), 1u);
  // The activation flag tells this update apart from a new render: the stored result is shown, and
  // progress stays at 3.
  EXPECT_TRUE(updates[0]->getOutput()->activation);
  EXPECT_EQ(progressOf(server, sceneA, ticket, beauty), 3);
}

// Differs from the editor viewport in its last step: repeating a finished preview returns the
// ticket but puts no activation update on either queue.
TEST_F(SceneRestEndpointActionsTest, FinishedMaterialPreviewRendersAnswerWithoutQueuing) {
  ASSERT_EQ(server.putScene(sceneB, materialPreview, sceneA), 201);
  server.setRenderSettings(sceneB, "Preview", beauty.type);
  HttpReply reply = render(sceneB);
  ASSERT_EQ(reply.status, 200);
  const std::uint64_t ticket = ticketOf(reply);
  // Takes the update of the first render away, so that the sizes checked below can be zero.
  EXPECT_EQ(drain(server.previewQueue).size(), 1u);
  server.deliver(ticket, sceneB, beauty, 2, 2);
  server.broker.finishedRequest(ticket);

  reply = render(sceneB);
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(ticketOf(reply), ticket);
  EXPECT_EQ(server.previewQueue.size(), 0u);
  EXPECT_EQ(server.mainQueue.size(), 0u);
}

TEST_F(SceneRestEndpointActionsTest, RenderInAModeThatServesNoRequestsHandsOutNoTicket) {
  // The mode is read per request, so changing it between calls is enough.
  for (const std::int32_t mode : {0, 1, 4}) {
    SCOPED_TRACE(mode);
    server.renderApi.renderMode = mode;
    const HttpReply reply = render(sceneA);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(ticketOf(reply), 0u);
    // A refused render must leave no entry in the broker, or a later one would be taken for a
    // repeat of work still pending.
    EXPECT_FALSE(server.broker.hasRequest(expectedTicket(sceneA)));
  }
  // The same unchanged scene renders at once when the mode allows it, which shows that the three
  // refusals left nothing behind.
  server.renderApi.renderMode = 2;
  EXPECT_EQ(render(sceneA).status, 200);
}

// Three kinds of failure are kept apart: malformed input answers 400, a render that cannot be
// started answers 500 with ticket 0, and neither queues anything. A valid target is added to those
// of the scene, so 4 on top of beauty and depth gives three. 2147483648 is 2^31, one more than a
// signed 32-bit integer holds.
TEST_F(SceneRestEndpointActionsTest, RenderTargetsAreStrictDecimalNumbers) {
  ASSERT_EQ(server.putScene(sceneB), 201);
  server.setRenderSettings(sceneB, "Nothing enabled", 0);
  const struct {
    const char* name;
    std::string scene;
    std::string query;
    int status;
    std::vector<RenderTargetId> targets;  // of the queued update
    std::vector<std::string> logs;
  } cases[] = {
      {"no target", sceneA, "", 200, {beauty, depth}, {}},
      {"empty target", sceneA, "?target=", 200, {beauty, depth}, {}},
      {"a target added to the scene's", sceneA, "?target=4", 200, {beauty, depth, normals}, {}},
      {"letters", sceneA, "?target=abc", 400, {}, {"malformed \"target\": 'abc'"}},
      {"trailing letters", sceneA, "?target=12abc", 400, {}, {"malformed \"target\": '12abc'"}},
      {"a sign", sceneA, "?target=-1", 400, {}, {"malformed \"target\""}},
      {"beyond 32 bits", sceneA, "?target=2147483648", 400, {}, {"malformed \"target\""}},
      {"nothing enabled", sceneB, "", 500, {},
       {"No targets enabled for render-request", "Unable to build render-command for scene: " + sceneB,
        "[REST] Rendering failed. Scene: " + sceneB}},
      {"unknown scene", unknownScene, "", 500, {}, {"[REST] Rendering failed. Scene: " + unknownScene}},
      {"malformed scene", "not-a-uuid", "", 400, {}, {"invalid uuid string"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows reuse one unchanged scene. Without this, the second row would meet the pending
    // request of the first and get 500.
    server.broker.clearTicketRequests();
    // A new capture per row, so a message from an earlier row cannot satisfy this one.
    kalvo::test::LogCapture capture;
    const HttpReply reply = render(c.scene, c.query);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    for (const auto& log : c.logs) {
      EXPECT_TRUE(capture.contains(Level::Warning, log)) << log << "\n" << capture.text();
    }
    const auto updates = drain(server.mainQueue);
    if (c.status == 200) {
      ASSERT_EQ(updates.size(), 1u);
      EXPECT_EQ(updates[0]->getOutput()->targets, c.targets);
    } else {
      EXPECT_TRUE(updates.empty());
    }
    // Only the 500 replies are read for a ticket; the test assumes no JSON body for a 400.
    if (c.status == 500) {
      EXPECT_EQ(ticketOf(reply), 0u);
    }
  }
}

TEST_F(SceneRestEndpointActionsTest, RenderProgressAdvancesToDone) {
  const std::uint64_t ticket = ticketOf(render(sceneA));
  ASSERT_NE(ticket, 0u);
  // Both targets read 2 as soon as the render is accepted, before anything is delivered.
  EXPECT_EQ(progressOf(server, sceneA, ticket, beauty), 2);
  EXPECT_EQ(progressOf(server, sceneA, ticket, depth), 2);

  server.deliver(ticket, sceneA, beauty, 4, 4);
  // Progress is kept per target: beauty is done while depth of the same ticket still waits, and
  // the request need not be finished for that.
  EXPECT_EQ(progressOf(server, sceneA, ticket, beauty), 3);
  EXPECT_EQ(progressOf(server, sceneA, ticket, depth), 2);

  server.deliver(ticket, sceneA, depth, 4, 4);
  server.broker.finishedRequest(ticket);
  EXPECT_EQ(progressOf(server, sceneA, ticket, beauty), 3);
  EXPECT_EQ(progressOf(server, sceneA, ticket, depth), 3);

  // What names no stored result of this scene reads 0, always with 200.
  EXPECT_EQ(progressOf(server, sceneA, ticket, normals), 0);
  EXPECT_EQ(progressOf(server, sceneA, ticket + 1, beauty), 0);
  EXPECT_EQ(progressOf(server, unknownScene, ticket, beauty), 0);
  // A missing ticket is treated like an unknown one, unlike the malformed tickets below, which get
  // 400.
  const HttpReply noTicket = server.get(SceneServer::scenePath(sceneA, "renderProgress") + "?target=1");
  EXPECT_EQ(noTicket.status, 200);
  EXPECT_EQ(noTicket.body, R"({"CompositionStatus":0})");
  // The query ends in targetId=0, so the added letter makes it 0x, which is not a decimal number.
  EXPECT_EQ(server.get(SceneServer::scenePath(sceneA, "renderProgress") + resultQuery(ticket, beauty) + "x").status,
            400);
  // A ticket that is no number is the client's error, not a request that has not started.
  for (const std::string ticketText : {"abc", "-1", "12x"}) {
    SCOPED_TRACE(ticketText);
    EXPECT_EQ(server.get(SceneServer::scenePath(sceneA, "renderProgress") + "?ticketId=" + ticketText + "&target=1").status,
              400);
    EXPECT_EQ(server.get(SceneServer::scenePath(sceneA, "renderResult") + "?ticketId=" + ticketText + "&target=1").status,
              400);
  }
}

// A result is handed out only if the ticket belongs to the scene in the path, the settings of the
// scene enable the target, and an image is stored. The first two conditions answer 404 when they
// fail, a result without an image answers 500.
TEST_F(SceneRestEndpointActionsTest, RenderResultHandsOutStoredImagesOfEnabledTargetsOnly) {
  ASSERT_EQ(server.putScene(sceneB), 201);
  server.setRenderSettings(sceneB, "Other", beauty.type);
  // The normals target is asked for by the render, but the scene's settings do not enable it.
  const std::uint64_t ticket = ticketOf(render(sceneA, "?target=4"));
  const std::uint64_t otherTicket = ticketOf(render(sceneB));
  ASSERT_NE(ticket, 0u);
  ASSERT_NE(otherTicket, 0u);
  const std::string resultPath = SceneServer::scenePath(sceneA, "renderResult");

  // The ticket is valid, but nothing has been delivered for it yet.
  EXPECT_EQ(server.get(resultPath + resultQuery(ticket, beauty)).status, 404);
  server.deliver(ticket, sceneA, beauty, 6, 5);
  server.deliver(ticket, sceneA, normals, 6, 5);
  // The final false delivers a result that has no image, for the 500 row below.
  server.deliver(ticket, sceneA, depth, 6, 5, false);
  server.deliver(otherTicket, sceneB, beauty, 3, 3);
  // Only the first ticket is closed. The other one stays open, yet its delivered image can be
  // fetched at the end of the test.
  server.broker.finishedRequest(ticket);

  HttpReply reply = server.get(resultPath + resultQuery(ticket, beauty));
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("Content-Type"), "application/octet-stream");
  RenderCompositionData data;
  // The body holds raw bytes in a string; fromBytes needs them as unsigned values.
  const std::vector<std::uint8_t> bytes(reply.body.begin(), reply.body.end());
  ASSERT_TRUE(data.fromBytes(bytes, bytes.size()));
  const auto& image = *data.getComposition()->image;
  EXPECT_EQ(image.width, 6);
  EXPECT_EQ(image.height, 5);
  // Four bytes per pixel: 6 * 5 * 4 = 120.
  ASSERT_EQ(image.dataSize(), 6u * 5u * 4u);
  for (std::uint64_t i = 0; i < image.dataSize(); ++i) {
    // The pattern wraps at 256, so byte 37 is 259 - 256 = 3. Position and order of the bytes are
    // thus checked, not just their number. ASSERT stops at the first difference instead of
    // reporting one per byte.
    ASSERT_EQ(image.data()[i], static_cast<std::uint8_t>(i * 7)) << i;
  }
  EXPECT_EQ(data.getComposition()->info, "test result");

  kalvo::test::LogCapture capture;
  const struct {
    const char* name;
    std::string path;
    int status;
  } cases[] = {
      {"target the scene does not enable", resultPath + resultQuery(ticket, normals), 404},
      {"result without an image", resultPath + resultQuery(ticket, depth), 500},
      {"another scene's ticket", resultPath + resultQuery(otherTicket, beauty), 404},
      {"unknown ticket", resultPath + resultQuery(ticket + 1, beauty), 404},
      {"no ticket", resultPath + "?target=1", 404},
      {"unknown scene", SceneServer::scenePath(unknownScene, "renderResult") + resultQuery(ticket, beauty), 404},
      {"malformed target id", resultPath + "?ticketId=" + std::to_string(ticket) + "&target=1&targetId=x", 400},
  };
  // Each refusal has an empty body, so no part of an image or an error text is sent along.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reply = server.get(c.path);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.body.empty());
  }
  EXPECT_TRUE(capture.contains(Level::Warning, "[REST] Scene: render result of ticket " + std::to_string(ticket)))
      << capture.text();
  // The other scene's result is reached through its own path.
  EXPECT_EQ(server.get(SceneServer::scenePath(sceneB, "renderResult") + resultQuery(otherTicket, beauty)).status, 200);
}

TEST_F(SceneRestEndpointActionsTest, PerformTraceClearsOnlyItsOwnScenesResults) {
  ASSERT_EQ(server.putScene(sceneB), 201);
  server.setRenderSettings(sceneB, "Other", beauty.type);
  const std::uint64_t ticketA = ticketOf(render(sceneA));
  const std::uint64_t ticketB = ticketOf(render(sceneB));
  // Both requests are completed first, so that each scene has a finished result that the trace
  // could clear.
  for (const auto& [ticket, scene] : {std::pair{ticketA, sceneA}, std::pair{ticketB, sceneB}}) {
    server.deliver(ticket, scene, beauty, 2, 2);
    server.deliver(ticket, scene, depth, 2, 2);
    server.broker.finishedRequest(ticket);
  }
  // Discards the updates of the two first renders.
  drain(server.mainQueue);

  const HttpReply reply = render(sceneA, "?performTrace=1");
  ASSERT_EQ(reply.status, 200);
  // Tracing does not change the scene, so the ticket stays the same although the render is
  // repeated.
  EXPECT_EQ(ticketOf(reply), ticketA);
  EXPECT_TRUE(qRuntimeLogger::getInstance().isRequested());
  // Served anew: queued with its targets, the earlier result gone.
  const auto updates = drain(server.mainQueue);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_FALSE(updates[0]->getOutput()->activation);
  // Back from 3 to 2: the stored result is gone and the target is awaited again.
  EXPECT_EQ(progressOf(server, sceneA, ticketA, beauty), 2);
  // The other scene's finished result stays.
  EXPECT_EQ(progressOf(server, sceneB, ticketB, beauty), 3);
  EXPECT_EQ(server.get(SceneServer::scenePath(sceneB, "renderResult") + resultQuery(ticketB, beauty)).status, 200);
}

// The bare key and the empty value differ because a query key without an equals sign is not stored
// as a parameter at all, while performTrace= is stored with empty text, and that text is not zero.
TEST_F(SceneRestEndpointActionsTest, PerformTraceArmsForAnyValueButZero) {
  const struct {
    const char* name;
    std::string query;
    bool traced;
  } cases[] = {
      {"missing", "", false},
      {"zero", "?performTrace=0", false},
      {"bare key", "?performTrace", false},
      {"one", "?performTrace=1", true},
      {"true", "?performTrace=true", true},
      {"empty value", "?performTrace=", true},
  };
  // Fetched once for all rows; the scene does not change, so each later render must return this
  // ticket.
  const std::uint64_t ticket = ticketOf(render(sceneA));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A finished request: without a trace it is shown again, with one it is rendered anew.
    server.broker.clearTicketRequests();
    ASSERT_EQ(ticketOf(render(sceneA)), ticket);
    server.deliver(ticket, sceneA, beauty, 2, 2);
    server.deliver(ticket, sceneA, depth, 2, 2);
    server.broker.finishedRequest(ticket);
    // Removes the update of the preparing render, leaving only the one caused by the query under
    // test.
    drain(server.mainQueue);

    EXPECT_EQ(render(sceneA, c.query).status, 200);
    EXPECT_EQ(qRuntimeLogger::getInstance().isRequested(), c.traced);
    // A traced request starts over and reads 2, an untraced one keeps its finished result and
    // reads 3. The activation flag below shows the same split.
    EXPECT_EQ(progressOf(server, sceneA, ticket, beauty), c.traced ? 2 : 3);
    const auto updates = drain(server.mainQueue);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0]->getOutput()->activation, !c.traced);
    // Disarms the trace before the next row, where isRequested would otherwise still be true.
    qRuntimeLogger::getInstance().cancelTrace(qRuntimeLogger::renderTrace);
  }
}

// Covers two points of failure, a scene that is not found and a mode that serves no requests. In
// both, a trace left armed would outlive the request that asked for it.
TEST_F(SceneRestEndpointActionsTest, AFailedTracedRenderLeavesNoTraceArmed) {
  EXPECT_EQ(render(unknownScene, "?performTrace=1").status, 500);
  EXPECT_FALSE(qRuntimeLogger::getInstance().isRequested());
  server.renderApi.renderMode = 0;
  EXPECT_EQ(render(sceneA, "?performTrace=1").status, 500);
  EXPECT_FALSE(qRuntimeLogger::getInstance().isRequested());
}

TEST_F(SceneRestEndpointActionsTest, RenderOfARenderOutputSceneEndsLiveMode) {
  ASSERT_EQ(server.putScene(sceneB, renderOutput), 201);
  server.setRenderSettings(sceneB, "Output", beauty.type);
  // Live mode has to be on first, or the last check would pass without the render having done
  // anything.
  ASSERT_EQ(server.get(SceneServer::scenePath(sceneA, "pushUpdate")).status, 200);
  ASSERT_EQ(server.renderApi.getLiveId(), uuidFromString(sceneA));
  // Rendering an editor viewport leaves the live id alone, so the change below is due to the kind
  // of scene.
  EXPECT_EQ(render(sceneA).status, 200);
  EXPECT_EQ(server.renderApi.getLiveId(), uuidFromString(sceneA));
  EXPECT_EQ(render(sceneB).status, 200);
  EXPECT_TRUE(server.renderApi.getLiveId().is_nil());
}

// The state-changing actions answer GET, so a web page could send them with an image tag; the
// listener's peer checks are what refuse them.
TEST_F(SceneRestEndpointActionsTest, CrossSiteGetsOfStateChangingActionsAreRefused) {
  // Carries the real port, so only the host name differs from what the server expects.
  const std::string evilHost = "evil.example:" + std::to_string(server.port());
  const struct {
    const char* name;
    std::string host;
    std::vector<std::pair<std::string, std::string>> headers;
  } senders[] = {
      {"foreign origin", {}, {{"Origin", "http://evil.example"}}},
      {"null origin", {}, {{"Origin", "null"}}},
      {"cross-site fetch", {}, {{"Sec-Fetch-Site", "cross-site"}}},
      {"same-site fetch", {}, {{"Sec-Fetch-Site", "same-site"}}},
      {"rebound host name", evilHost, {}},
  };
  // Covers the actions that queue work, arm a trace, change the live id or ask the renderer to
  // close.
  const std::string paths[] = {
      SceneServer::scenePath(sceneA, "render"),
      SceneServer::scenePath(sceneA, "render") + "?performTrace=1",
      SceneServer::scenePath(sceneA, "pushUpdate"),
      SceneServer::scenePath(sceneA, "activate"),
      "/pryden/v1/status/closeRenderer",
  };
  // Each of the five senders tries each of the five paths, 25 requests in all, and a single header
  // or host name is enough for a refusal.
  for (const auto& sender : senders) {
    for (const auto& path : paths) {
      SCOPED_TRACE(std::string(sender.name) + " " + path);
      EXPECT_EQ(server.send({"GET", path, sender.host, sender.headers}).status, 403);
    }
  }
  // A 403 alone would not prove that the action was skipped, so the state each path could have
  // changed is checked as well.
  EXPECT_EQ(server.mainQueue.size(), 0u);
  EXPECT_FALSE(server.broker.hasRequest(expectedTicket(sceneA)));
  EXPECT_TRUE(server.renderApi.getLiveId().is_nil());
  EXPECT_FALSE(server.renderApi.isCloseRequested());
  EXPECT_FALSE(qRuntimeLogger::getInstance().isRequested());

  // The same requests from the user's own tools are served.
  EXPECT_EQ(server.send({"GET", SceneServer::scenePath(sceneA, "pushUpdate"), {}, {{"Sec-Fetch-Site", "none"}}}).status,
            200);
  // A request without these headers, as command line tools send it, is served too.
  EXPECT_EQ(server.get("/pryden/v1/status/closeRenderer").status, 200);
  EXPECT_TRUE(server.renderApi.isCloseRequested());
}

}  // namespace
}  // namespace pryden::shared
