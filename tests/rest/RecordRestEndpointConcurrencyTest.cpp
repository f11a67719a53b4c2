/*
 * Puts one scene under load from several threads and then compares what the scene holds with what
 * was sent. The first test stores lights while listing them, the second opens resumable vertex
 * uploads and sends them in pieces. The worker threads count successes in an atomic and leave the
 * checks to the main thread, which reads scene and counter after joining.
 */
#include "rest/RecordRestEndpoint.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "scenemodel/Light.h"
#include "scenemodel/LightJson.h"
#include "scenemodel/SceneRepository.h"

namespace pryden::shared {
namespace {

using kalvo::test::patternBytes;

// Requests on one scene from many threads at once: the repository takes no lock of its own, so
// every store must go through the endpoints' gate.
TEST(RecordRestEndpointConcurrencyTest, ConcurrentPutsOnOneSceneAreAllStored) {
  kalvo::test::SceneFixture fixture;
  const std::string lights = fixture.scenePath() + "/lights";
  constexpr int threads = 8;
  constexpr int perThread = 10;
  std::atomic<int> created{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < threads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) {
        // Gives the threads disjoint id ranges: t = 0 covers 1 to 10, t = 7 covers 71 to 80.
        // Starting at 1 avoids id 0, and distinct ids make the final count of 80 exact.
        const int id = 1 + t * perThread + i;
        created += fixture.put(lights + "/" + std::to_string(id) + "/settings", writeLight(Light(id)).serialize(),
                               "application/json")
                       .status == 201;
        (void)fixture.get(lights);
      }
    });
  }
  for (auto& sender : senders) {
    sender.join();
  }
  EXPECT_EQ(created, threads * perThread);
  EXPECT_EQ(fixture.scene()->getDescription().getLights().size(), static_cast<std::size_t>(threads * perThread));
}

TEST(RecordRestEndpointConcurrencyTest, ConcurrentResumableUploadsAllReachTheScene) {
  kalvo::test::SceneFixture fixture;
  constexpr int uploads = 6;
  std::vector<std::thread> senders;
  std::atomic<int> completed{0};
  for (int u = 0; u < uploads; ++u) {
    senders.emplace_back([&, u] {
      const std::string submesh = std::to_string(100 + u);
      const auto opened = fixture.send({"PUT",
                                        fixture.scenePath() + "/meshes/5/vertices?submeshId=" + submesh +
                                            "&uploadType=resumable",
                                        {},
                                        {{"X-Upload-Content-Length", "1200"}}});
      if (opened.status != 200) {
        return;
      }
      // The offset u shifts the pattern, so bytes that ended up in another upload's mesh would
      // show in the comparison below.
      const std::string bytes = patternBytes(static_cast<std::size_t>(u), 1200);
      int status = 0;
      // Five pieces of 240 bytes, from 0-239 to 960-1199. They go out in order, and status keeps
      // the last reply, which is 201 once the upload is complete.
      for (std::size_t from = 0; from < bytes.size(); from += 240) {
        const std::string range =
            "bytes " + std::to_string(from) + "-" + std::to_string(from + 239) + "/1200";
        status = fixture
                     .send({"PUT", opened.header("location"), {},
                            {{"Content-Type", "application/octet-stream"}, {"Content-Range", range}},
                            bytes.substr(from, 240)})
                     .status;
      }
      completed += status == 201;
    });
  }
  for (auto& sender : senders) {
    sender.join();
  }
  EXPECT_EQ(completed, uploads);
  for (int u = 0; u < uploads; ++u) {
    const auto mesh = fixture.scene()->findMesh(100 + u);
    ASSERT_NE(mesh, nullptr);
    // 1200 bytes make 100 vertices of 12 bytes. Stopping here on a mismatch keeps memcmp from
    // reading past a shorter buffer.
    ASSERT_EQ(mesh->geometry.getVertexCount(), 100u);
    EXPECT_EQ(std::memcmp(mesh->geometry.getVertices()->data(), patternBytes(static_cast<std::size_t>(u), 1200).data(),
                          1200),
              0);
  }
}

}  // namespace
}  // namespace pryden::shared
