/*
 * Runs many clients against one server at the same time to check that scene creation is atomic and
 * that complete render round trips do not disturb each other. One thread takes updates from the
 * main queue and delivers results, so polling clients depend on it to make progress. Threads
 * report through GoogleTest checks and are joined before the final state of the repository is
 * read.
 */
#include "rest/SceneRestEndpoint.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "detail/SceneFixtures.h"
#include "scenemodel/SceneUpdateDescription.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::parseJson;
using kalvo::test::SceneServer;

// Gives each client its own valid UUID: client 1 becomes 10000001-2222-4333-8444-555555555555. The
// 36 characters and the terminator fit into the 40 bytes.
std::string sceneIdOf(int client) {
  char text[40];
  std::snprintf(text, sizeof(text), "%08x-2222-4333-8444-555555555555", 0x10000000 + client);
  return text;
}

TEST(SceneRestEndpointConcurrencyTest, OneOfManySimultaneousCreatorsCreatesTheScene) {
  SceneServer server;
  constexpr int clients = 12;
  const std::string scene = sceneIdOf(1);
  std::atomic<int> created{0};
  std::atomic<int> replaced{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    // Capturing by reference works because the threads are joined before the captured locals go
    // out of scope.
    threads.emplace_back([&]() {
      const int status = server.putScene(scene);
      (status == 201 ? created : replaced)++;
      EXPECT_TRUE(status == 201 || status == 200) << status;
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // Of the 12 clients, one must see 201 and the other 11 must see 200. Two creations would mean
  // that the check for an existing scene and its insertion were not one step.
  EXPECT_EQ(created.load(), 1);
  EXPECT_EQ(replaced.load(), clients - 1);
  EXPECT_EQ(server.repository.getScenes().size(), 1u);
}

// Clients create, render, poll, fetch and delete their own scenes while others list the scenes and
// a stand-in for the render thread serves the queued requests, as the engine would.
TEST(SceneRestEndpointConcurrencyTest, ClientsRoundTripTheirScenesSideBySide) {
  SceneServer server;
  // No more than the broker keeps: a sixth request would let it drop the oldest one unfetched.
  constexpr int clients = static_cast<int>(RenderRequestBroker::recentTicketCount);
  std::atomic<bool> stop{false};

  std::thread renderSide([&]() {
    while (!stop) {
      const auto update = server.mainQueue.pop();
      if (!update) {
        // pop returns at once on an empty queue, so a short pause keeps this loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      const auto output = update->getOutput();
      // Updates without targets ask for no images and are skipped.
      if (!output || output->targets.empty()) {
        continue;
      }
      for (const auto& target : output->targets) {
        server.deliver(output->ticket, quillo::data::uuidToString(output->sceneId), target, 8, 8);
      }
      // Closed only after all targets are delivered.
      server.broker.finishedRequest(output->ticket);
    }
  });
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i) {
    readers.emplace_back([&]() {
      while (!stop) {
        const HttpReply reply = server.get("/pryden/v1/scenes");
        EXPECT_EQ(reply.status, 200);
        EXPECT_NO_THROW(parseJson(reply.body));
      }
    });
  }

  std::vector<std::thread> threads;
  for (int client = 0; client < clients; ++client) {
    // The client number is copied, since the loop changes it while the thread runs. A failed
    // ASSERT leaves only this lambda, so the other clients carry on.
    threads.emplace_back([&server, client]() {
      const std::string scene = sceneIdOf(client);
      ASSERT_EQ(server.putScene(scene), 201);
      server.setRenderSettings(scene, "Client " + std::to_string(client), 1 | 2);
      HttpReply reply = server.get(SceneServer::scenePath(scene, "render"));
      ASSERT_EQ(reply.status, 200) << reply.body;
      const std::string query =
          "?ticketId=" + std::to_string(parseJson(reply.body).at("ticketId").as_number().to_uint64()) + "&target=2";
      int status = 0;
      // Bounds the polling, so a lost request fails the check below instead of hanging the test.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (status != 3 && std::chrono::steady_clock::now() < deadline) {
        reply = server.get(SceneServer::scenePath(scene, "renderProgress") + query);
        ASSERT_EQ(reply.status, 200);
        status = parseJson(reply.body).at("CompositionStatus").as_integer();
      }
      ASSERT_EQ(status, 3);
      reply = server.get(SceneServer::scenePath(scene, "renderResult") + query);
      EXPECT_EQ(reply.status, 200);
      // The pixels alone take 8 * 8 * 4 = 256 bytes, and the serialized composition adds more.
      EXPECT_GT(reply.body.size(), 8u * 8u * 4u);
      EXPECT_EQ(server.send({"DELETE", SceneServer::scenePath(scene, "settings")}).status, 200);
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // Set only after the clients are done, because they need the render thread to reach status 3.
  stop = true;
  for (auto& reader : readers) {
    reader.join();
  }
  renderSide.join();
  EXPECT_TRUE(server.repository.getScenes().empty());
}

}  // namespace
}  // namespace pryden::shared
