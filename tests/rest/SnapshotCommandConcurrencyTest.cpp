#include "rest/SnapshotCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "detail/PngImage.h"
#include "detail/SceneFixtures.h"
#include "scenemodel/SceneUpdateDescription.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::SceneServer;
using namespace kalvo::test::scenes;
using namespace std::chrono_literals;

constexpr std::uint32_t beauty = 1;
constexpr std::uint32_t depth = 2;
constexpr std::uint32_t normals = 4;

// Stands in for the render thread: takes the scene updates off the main queue and, unless stalled,
// delivers every requested target of a render request as an image of its scene's size.
class FakeRenderSide {
public:
  FakeRenderSide(SceneServer& server, std::map<std::string, std::pair<int, int>> sizes)
      : m_server(server), m_sizes(std::move(sizes)), m_thread([this] { run(); }) {}
  ~FakeRenderSide() {
    m_stop = true;
    m_thread.join();
  }

  std::atomic<bool> stalled{false};
  std::atomic<int> requestsSeen{0};

private:
  void run() {
    while (!m_stop) {
      const auto update = m_server.mainQueue.pop();
      if (!update) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      const auto output = update->getOutput();
      if (!output || output->ticket == 0) {
        continue;
      }
      ++requestsSeen;
      if (stalled) {
        continue;
      }
      const std::string scene = quillo::data::uuidToString(output->sceneId);
      const auto [width, height] = m_sizes.at(scene);
      for (const RenderTargetId& target : output->targets) {
        m_server.deliver(output->ticket, scene, target, width, height);
      }
      m_server.broker.finishedRequest(output->ticket);
    }
  }

  SceneServer& m_server;
  std::map<std::string, std::pair<int, int>> m_sizes;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

std::string snapshotPath(const std::string& scene, const std::string& query = "?target=1") {
  return SceneServer::scenePath(scene, "renderSnapshot") + query;
}

SnapshotOptions quickOptions(std::chrono::milliseconds maxWait, std::size_t maxConcurrent = 4) {
  SnapshotOptions options;
  options.maxWait = maxWait;
  options.pollInterval = 5ms;
  options.maxConcurrentSnapshots = maxConcurrent;
  return options;
}

// Scene A enables beauty and depth, scene B beauty only; the render side makes A 6 x 4 and B 3 x 5.
class SnapshotCommandConcurrencyTest : public testing::Test {
protected:
  explicit SnapshotCommandConcurrencyTest(SnapshotOptions options = quickOptions(30s))
      : server(std::make_shared<SnapshotCommand>(options)) {
    EXPECT_EQ(server.putScene(sceneA, editorViewport), 201);
    EXPECT_EQ(server.putScene(sceneB, renderOutput), 201);
    server.setRenderSettings(sceneA, "Anchor", beauty | depth);
    server.setRenderSettings(sceneB, "Buoy", beauty);
  }

  SceneServer server;
  FakeRenderSide render{server, {{sceneA, {6, 4}}, {sceneB, {3, 5}}}};
};

TEST_F(SnapshotCommandConcurrencyTest, ASnapshotIsThePngOfTheRenderedTarget) {
  for (const auto& [query, type] : {std::pair{"?target=1", beauty}, std::pair{"?target=2&targetId=0", depth}}) {
    SCOPED_TRACE(query);
    const HttpReply reply = server.get(snapshotPath(sceneA, query));
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.header("Content-Type"), "image/png");
    EXPECT_EQ(reply.header("Content-Length"), std::to_string(reply.body.size()));
    ASSERT_TRUE(kalvo::test::hasPngSignature(reply.body));
    const auto image = kalvo::test::decodePng(reply.body);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 6);
    EXPECT_EQ(image->height, 4);
  }
  // A snapshot is no client render request: live mode stays.
  server.renderApi.setLiveId(quillo::data::uuidFromString(sceneB));
  ASSERT_EQ(server.get(snapshotPath(sceneB)).status, 200);
  EXPECT_EQ(quillo::data::uuidToString(server.renderApi.getLiveId()), sceneB);
}

TEST_F(SnapshotCommandConcurrencyTest, RefusedSnapshotsAreAnsweredAtOnceWithTheirStatus) {
  const struct {
    const char* name;
    std::string path;
    int status;
  } cases[] = {
      {"unknown scene", snapshotPath(unknownScene), 404},
      {"nil scene", snapshotPath(nilText), 404},
      {"malformed scene id", snapshotPath("not-a-uuid"), 400},
      {"target not enabled", snapshotPath(sceneB, "?target=4"), 500},
      {"no target", snapshotPath(sceneB, ""), 500},
      {"target with trailing letters", snapshotPath(sceneA, "?target=1abc"), 400},
      {"target beginning with a letter", snapshotPath(sceneA, "?target=x1"), 400},
      {"negative target id", snapshotPath(sceneA, "?target=1&targetId=-1"), 400},
      {"target beyond 32 bits", snapshotPath(sceneA, "?target=4294967297"), 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpReply reply = server.get(c.path);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.body.empty());
  }
  // None of them asked the render side for anything.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(render.requestsSeen.load(), 0);
}

class StalledSnapshotTest : public SnapshotCommandConcurrencyTest {
protected:
  static constexpr auto bound = 300ms;
  StalledSnapshotTest() : SnapshotCommandConcurrencyTest(quickOptions(bound, 1)) { render.stalled = true; }
};

TEST_F(StalledSnapshotTest, AStalledRenderIsAnswered504AfterTheBoundAndTheThreadServesAgain) {
  kalvo::test::LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  const HttpReply reply = server.get(snapshotPath(sceneA));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(reply.status, 504);
  EXPECT_TRUE(reply.body.empty());
  EXPECT_GE(waited, bound);
  // Far below the unbounded wait it replaces; generous for a loaded machine.
  EXPECT_LT(waited, bound + 10s);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "not rendered within 300 ms")) << log.text();
  EXPECT_EQ(server.get("/pryden/v1/status/ping").status, 200);

  // The slot is free again: the next snapshot waits its own bound.
  EXPECT_EQ(server.get(snapshotPath(sceneB)).status, 504);
}

// The waiting snapshot must still hold its slot when the second arrives: a bound of several seconds
// keeps it there on a loaded machine (under the race detector the second request can take longer
// than the 300 ms above to be sent).
class LongStalledSnapshotTest : public SnapshotCommandConcurrencyTest {
protected:
  static constexpr auto bound = 3s;
  LongStalledSnapshotTest() : SnapshotCommandConcurrencyTest(quickOptions(bound, 1)) { render.stalled = true; }
};

TEST_F(LongStalledSnapshotTest, SnapshotsBeyondTheLimitAreAnswered503WhileOneWaits) {
  auto waiting = std::async(std::launch::async, [this] { return server.get(snapshotPath(sceneA)).status; });
  // The first one holds its slot once its request reached the render side.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (render.requestsSeen.load() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(render.requestsSeen.load(), 1);
  const HttpReply refused = server.get(snapshotPath(sceneB));
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.header("Retry-After"), "1");
  EXPECT_EQ(waiting.get(), 504);
}

// A snapshot in flight when the listener stops ends its wait at once instead of holding the stop
// for its whole bound (a minute by default).
class StoppedSnapshotTest : public SnapshotCommandConcurrencyTest {
protected:
  StoppedSnapshotTest() : SnapshotCommandConcurrencyTest(quickOptions(60s)) { render.stalled = true; }
};

TEST_F(StoppedSnapshotTest, TearingDownEndsAWaitingSnapshotAtOnce) {
  kalvo::test::LogCapture log;
  auto waiting = std::async(std::launch::async, [this] { return server.get(snapshotPath(sceneA)).status; });
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (render.requestsSeen.load() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(render.requestsSeen.load(), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(server.listener().tearDown());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The answer is never sent: the connection ends with the listener.
  EXPECT_NE(waiting.get(), 200);
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "ended: the listener stops")) << log.text();
}

TEST_F(SnapshotCommandConcurrencyTest, ConcurrentSnapshotsEachGetTheirOwnImageAndWriteNoFile) {
  // A snapshot encoded through a file would leave it (or race on it) in the working folder.
  const kalvo::test::ScratchFolder folder;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());

  // As many as may wait at once.
  constexpr int rounds = 2;
  std::vector<std::future<HttpReply>> replies;
  for (int i = 0; i < rounds; ++i) {
    replies.push_back(std::async(std::launch::async, [this] { return server.get(snapshotPath(sceneA)); }));
    replies.push_back(std::async(std::launch::async, [this] { return server.get(snapshotPath(sceneB)); }));
  }
  for (std::size_t i = 0; i < replies.size(); ++i) {
    SCOPED_TRACE(i);
    // Waits on one unchanged scene share its render request; each gets its own scene's image.
    const HttpReply reply = replies[i].get();
    ASSERT_EQ(reply.status, 200);
    const auto image = kalvo::test::decodePng(reply.body);
    ASSERT_TRUE(image);
    const bool isA = i % 2 == 0;
    EXPECT_EQ(image->width, isA ? 6 : 3);
    EXPECT_EQ(image->height, isA ? 4 : 5);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace pryden::shared
