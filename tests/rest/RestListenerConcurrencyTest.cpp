/*
 * Checks that the listener serves many clients at once, both through one endpoint object and
 * through the UploadManager. Client threads store their results in slots prepared beforehand, and
 * the main thread judges them after joining. The upload tests open their uploads first, one after
 * another, and let just the sending of pieces overlap. At the end they look at the sink and the
 * manager's counters, to see that the bytes arrived whole and that nothing stayed open.
 */
#include <thread>

#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "detail/RestFixtures.h"
#include "rest/RestRouter.h"
#include "rest/UploadManager.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::ListenerFixture;
using kalvo::test::patternBytes;
using kalvo::test::ScriptedEndpoint;
using kalvo::test::UploadFixture;
using quillo::data::Identifier;

TEST(RestListenerConcurrencyTest, ThirtyTwoParallelRequestsAreAllAnswered) {
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  ListenerFixture server([&](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/echo/{value}"),
                    std::make_unique<ScriptedEndpoint>([&](auto, auto&, const RestRouteResult& route) {
                      const int now = ++inside;
                      int seen = mostInside.load();
                      // Raises mostInside to now unless it is already as high. A failed exchange
                      // loads the current value into seen, so the loop ends once another thread
                      // has stored a higher one: with now = 3 and a stored 5 nothing is written.
                      while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
                      }
                      // Long enough for the requests to overlap inside the one endpoint object.
                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                      --inside;
                      web::http::http_response response(200);
                      response.set_body(quillo::data::wstringToString(route.getParameter(u"value")));
                      return response;
                    }));
  });
  constexpr int count = 32;
  // Sized before the threads start, so each writes its own element and the vector is not
  // reallocated under them.
  std::vector<HttpReply> replies(count);
  std::vector<std::thread> clients;
  for (int i = 0; i < count; ++i) {
    // The index is captured by value, since the loop variable changes while the threads run.
    clients.emplace_back([&, i] { replies[i] = server.send({"GET", "/pryden/v1/echo/" + std::to_string(i)}); });
  }
  for (auto& client : clients) {
    client.join();
  }
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(replies[i].status, 200);
    // The echoed number shows that no reply went to another client's request.
    EXPECT_EQ(replies[i].body, std::to_string(i));
  }
  // Proves that the handler really ran in parallel. Requests served one by one would pass the
  // checks above as well.
  EXPECT_GT(mostInside.load(), 1);
}

TEST(RestListenerConcurrencyTest, ConcurrentPutsOfOnePieceStoreItOnce) {
  UploadFixture server;
  const Identifier id = server.open(4096);
  constexpr int count = 8;
  std::vector<int> statuses(count);
  std::vector<std::thread> clients;
  for (int i = 0; i < count; ++i) {
    clients.emplace_back([&, i] { statuses[i] = server.put(id, "bytes 0-2047/4096", patternBytes(0, 2048)).status; });
  }
  for (auto& client : clients) {
    client.join();
  }
  // One PUT stores the piece and gets 206. The other seven find the upload past byte 0 and get
  // 409, whichever thread comes first.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 206), 1);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 409), count - 1);
  // Bytes 0 to 2047 are stored, so the second number in this reply is the count of bytes held and
  // not the index of the last one, as it is in a PUT.
  EXPECT_EQ(server.get(id).header("Content-Range"), "bytes 0-2048/4096");
  EXPECT_EQ(server.put(id, "bytes 2048-4095/4096", patternBytes(2048, 2048)).status, 201);
  const auto& bytes = server.sink().delivered.at(0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), patternBytes(0, 4096));
}

// More slow uploads at once than the HTTP library has threads: a body read that waited on one of
// its threads would leave none to receive the bodies with.
TEST(RestListenerConcurrencyTest, ManySlowUploadsDoNotStallTheListener) {
  UploadFixture server;
  constexpr int count = 48;
  constexpr std::size_t size = 8192;
  std::vector<Identifier> ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back(server.open(size));
  }
  std::vector<std::unique_ptr<kalvo::test::HttpConnection>> connections;
  const std::string body = patternBytes(0, size);
  for (int i = 0; i < count; ++i) {
    connections.push_back(std::make_unique<kalvo::test::HttpConnection>(server.port()));
    // Content-Length announces the full 8192 bytes although the first send carries 4096, so the
    // server has to wait for the rest.
    kalvo::test::RequestSpec spec{"PUT", server.path(ids[i]), {},
                                  {{"Content-Type", "application/octet-stream"},
                                   {"Content-Range", "bytes 0-8191/8192"},
                                   {"Content-Length", "8192"}}};
    ASSERT_TRUE(connections.back()->send(kalvo::test::requestText(spec, server.port()) + body.substr(0, size / 2)));
  }
  // Gives the listener time to start on the 48 half-sent bodies before the rest follows.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(connections[i]->send(body.substr(size / 2)));
  }
  // Replies are read after the second halves have gone out on all connections, so no upload
  // depends on another's reply being read.
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(connections[i]->read().status, 201) << i;
  }
  EXPECT_EQ(server.uploads().uploadCount(), 0u);
}

TEST(RestListenerConcurrencyTest, SeparateUploadsProceedSideBySide) {
  UploadFixture server;
  constexpr int count = 8;
  // An upload is four pieces of 65536 bytes, 262144 in all. The last range is "bytes
  // 196608-262143/262144".
  constexpr std::size_t piece = 64 * 1024;
  std::vector<Identifier> ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back(server.open(4 * piece));
  }
  std::vector<int> finalStatus(count);
  std::vector<std::thread> clients;
  for (int i = 0; i < count; ++i) {
    clients.emplace_back([&, i] {
      for (std::size_t p = 0; p < 4; ++p) {
        const std::string range = "bytes " + std::to_string(p * piece) + "-" + std::to_string((p + 1) * piece - 1) +
                                  "/" + std::to_string(4 * piece);
        // Overwritten piece by piece, so the PUT that completes the upload decides the value, and
        // that one must give 201.
        finalStatus[i] = server.put(ids[i], range, patternBytes(p * piece, piece)).status;
        if (server.get(ids[i]).status == 0) {
          finalStatus[i] = -1;
        }
      }
    });
  }
  for (auto& client : clients) {
    client.join();
  }
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(finalStatus[i], 201) << i;
  }
  // Held while reading delivered, the list the sink fills as uploads complete.
  std::lock_guard lock(server.sink().mutex);
  ASSERT_EQ(server.sink().delivered.size(), static_cast<std::size_t>(count));
  // The uploads carry the same bytes, so the order in which they were completed does not matter.
  for (const auto& bytes : server.sink().delivered) {
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), patternBytes(0, 4 * piece));
  }
  // Completed uploads must give back the bytes they had reserved.
  EXPECT_EQ(server.uploads().openBytes(), 0u);
}

}  // namespace
}  // namespace pryden::shared
