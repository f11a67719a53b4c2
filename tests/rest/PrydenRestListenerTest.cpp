/*
 * Starts real listeners on free local ports, sends them requests over loopback and checks what
 * comes back. The first tests cover the listener's life: it needs a router before it starts, and
 * after a change of address it has to be started again. The dispatch tests put two scripted
 * endpoints behind overlapping routes and use call counters to show which of them was asked. A
 * reply status of 0 stands for no answer at all, which is how a stopped listener or a closed
 * connection shows up.
 */
#include "rest/PrydenRestListener.h"

#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using kalvo::test::answerWith;
using kalvo::test::HttpReply;
using kalvo::test::ListenerFixture;
using kalvo::test::RequestSpec;
using kalvo::test::ScriptedEndpoint;
using quillo::logging::Level;

std::unique_ptr<RestRouter> oneRoute() {
  auto router = std::make_unique<RestRouter>();
  router->addRoute(RestRoute(u"/pryden/v1/ping"), std::make_unique<ScriptedEndpoint>(answerWith(200, "pong")));
  return router;
}

std::string uriFor(std::uint16_t port) { return "http://localhost:" + std::to_string(port) + "/pryden/v1/"; }

TEST(PrydenRestListenerTest, StartsOnlyWithARouter) {
  PrydenRestListener listener(uriFor(kalvo::test::findFreePort()));
  // Tearing down a listener that never started counts as success, so callers need not track
  // whether it ran.
  EXPECT_TRUE(listener.tearDown());
  // Without a router the start fails but leaves the listener usable: the same object starts once a
  // router is set.
  EXPECT_FALSE(listener.startListen());
  EXPECT_FALSE(listener.isListening());
  listener.setRouter(oneRoute());
  ASSERT_TRUE(listener.startListen());
  EXPECT_TRUE(listener.isListening());
  EXPECT_EQ(kalvo::test::sendRequest(listener.port(), {"GET", "/pryden/v1/ping"}).body, "pong");
  EXPECT_TRUE(listener.tearDown());
  EXPECT_FALSE(listener.isListening());
  EXPECT_EQ(kalvo::test::sendRequest(listener.port(), {"GET", "/pryden/v1/ping"}).status, 0);
}

TEST(PrydenRestListenerTest, PortInUseIsReportedAndNotRetried) {
  // Holds its port until the end of the test, so the listener below finds it taken.
  kalvo::test::PortBlocker blocker;
  PrydenRestListener listener(uriFor(blocker.port()));
  listener.setRouter(oneRoute());
  kalvo::test::LogCapture log;
  EXPECT_FALSE(listener.startListen());
  EXPECT_FALSE(listener.isListening());
  EXPECT_TRUE(log.contains(Level::Warning, "Could not start HTTP REST listener: ")) << log.text();
}

TEST(PrydenRestListenerTest, SetUriMovesTheListenerAndNeedsANewStart) {
  PrydenRestListener listener(uriFor(kalvo::test::findFreePort()));
  listener.setRouter(oneRoute());
  ASSERT_TRUE(listener.startListen());
  const std::uint16_t oldPort = listener.port();
  // Looked up while the listener still occupies its old port, so the search should not return that
  // one.
  const std::uint16_t newPort = kalvo::test::findFreePort();
  // Changing the address stops a running listener at once: the old port falls silent before the
  // new one is opened. The router is kept, so startListen is enough afterwards.
  listener.setUri(uriFor(newPort));
  EXPECT_FALSE(listener.isListening());
  EXPECT_EQ(kalvo::test::sendRequest(oldPort, {"GET", "/pryden/v1/ping"}).status, 0);
  ASSERT_TRUE(listener.startListen());
  EXPECT_EQ(kalvo::test::sendRequest(newPort, {"GET", "/pryden/v1/ping"}).status, 200);
}

TEST(PrydenRestListenerTest, AnOversizedBodyIsRefusedAndTheListenerServesOn) {
  RestListenerOptions options;
  options.maxJsonBodyBytes = 1024;
  auto calls = std::make_shared<std::atomic<int>>(0);
  ListenerFixture server([&](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/ping"), std::make_unique<ScriptedEndpoint>(answerWith(200, "pong"), calls));
  }, options);
  kalvo::test::HttpConnection connection(server.port());
  // Announces 8388608 bytes against a limit of 1024, and no body follows. A listener that waited
  // for the body before judging its size would not answer here.
  RequestSpec spec{"PUT", "/pryden/v1/ping", {}, {{"Content-Type", "application/json"}, {"Content-Length", "8388608"}}};
  ASSERT_TRUE(connection.send(kalvo::test::requestText(spec, server.port())));
  // Answered from the head, before a byte of the body was sent; then the connection ends.
  const HttpReply reply = connection.read();
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(reply.header("connection"), "close");
  // A second read on the same connection finds no reply, which confirms the announced close.
  EXPECT_EQ(connection.read().status, 0);
  EXPECT_EQ(*calls, 0);
  // Sent as a request of its own, apart from the closed connection.
  EXPECT_EQ(server.send({"GET", "/pryden/v1/ping"}).body, "pong");
}

TEST(PrydenRestListenerTest, ListensOnLoopbackWhateverTheUriNames) {
  const std::uint16_t port = kalvo::test::findFreePort();
  // The warning is logged by the listener's constructor, so the capture has to exist before it.
  kalvo::test::LogCapture log;
  PrydenRestListener listener("http://0.0.0.0:" + std::to_string(port) + "/pryden/v1/");
  EXPECT_TRUE(log.contains(Level::Warning, "listens on the loopback addresses only, not on 0.0.0.0"));
  listener.setRouter(oneRoute());
  ASSERT_TRUE(listener.startListen());
  EXPECT_EQ(kalvo::test::sendRequest(port, {"GET", "/pryden/v1/ping"}).status, 200);
}

TEST(PrydenRestListenerTest, ListensOnBothLoopbackAddresses) {
  ListenerFixture server([](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/ping"), std::make_unique<ScriptedEndpoint>(answerWith(200, "pong")));
  });
  EXPECT_EQ(server.send({"GET", "/pryden/v1/ping"}).status, 200);
  // Hosts without an IPv6 loopback skip this half. The Host header is given explicitly because an
  // IPv6 address needs brackets there.
  if (kalvo::test::hasIpv6Loopback()) {
    const RequestSpec spec{"GET", "/pryden/v1/ping", "[::1]:" + std::to_string(server.port())};
    EXPECT_EQ(kalvo::test::sendRequest(server.port(), spec, kalvo::test::HttpConnection::Family::IPv6).body, "pong");
  }
}

// Two routes that match the same paths, the first registered first.
struct TwoRoutes {
  // The counters are shared with the endpoints, so a test can read them while the router owns the
  // endpoints.
  std::shared_ptr<std::atomic<int>> firstCalls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> secondCalls = std::make_shared<std::atomic<int>>(0);
  // Both answers must be set before the first request that reaches them; calling an empty
  // std::function throws.
  ScriptedEndpoint::Answer first;
  ScriptedEndpoint::Answer second;

  // The returned function and the endpoints it creates keep a pointer to this object, so it must
  // outlive the server. The tests declare it first for that reason.
  std::function<void(RestRouter&)> routes() {
    return [this](RestRouter& router) {
      // Both patterns match a path ending in /lights, with this one registered first. Other last
      // segments, such as /x or /b, match only this route.
      router.addRoute(RestRoute(u"/pryden/v1/scenes/{sceneId}/{action}"),
                      std::make_unique<ScriptedEndpoint>([this](auto t, auto& r, const auto& p) { return first(t, r, p); },
                                                         firstCalls));
      router.addRoute(RestRoute(u"/pryden/v1/scenes/{sceneId}/lights"),
                      std::make_unique<ScriptedEndpoint>([this](auto t, auto& r, const auto& p) { return second(t, r, p); },
                                                         secondCalls));
    };
  }
};

TEST(PrydenRestListenerDispatchTest, FirstAnswerOtherThan404Wins) {
  TwoRoutes routes;
  routes.first = answerWith(404, "{\"first\": 404}");
  routes.second = answerWith(200, "second");
  ListenerFixture server(routes.routes());
  const HttpReply reply = server.send({"GET", "/pryden/v1/scenes/a/lights"});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "second");
  // Both were asked: the first declined with 404, so the search went on to the second.
  EXPECT_EQ(*routes.firstCalls, 1);
  EXPECT_EQ(*routes.secondCalls, 1);

  // The first route alone matches: its 200 is sent and the second is never asked.
  routes.first = answerWith(201, "first");
  // The path is the same, so both routes still match, but the 201 ends the search and the second
  // counter stays at 1.
  EXPECT_EQ(server.send({"GET", "/pryden/v1/scenes/a/lights"}).body, "first");
  EXPECT_EQ(*routes.secondCalls, 1);
}

TEST(PrydenRestListenerDispatchTest, EveryEndpointDecliningGivesABare404) {
  TwoRoutes routes;
  routes.first = answerWith(404, "{\"first\": 404}");
  // The header and body serve as marks: if the listener passed on an endpoint's own 404, they
  // would show up in the reply.
  routes.second = [](auto, auto&, const auto&) {
    web::http::http_response response(404);
    response.headers().add("X-Second", "1");
    response.set_body("not here");
    return response;
  };
  ListenerFixture server(routes.routes());
  const HttpReply reply = server.send({"GET", "/pryden/v1/scenes/a/lights"});
  EXPECT_EQ(reply.status, 404);
  EXPECT_TRUE(reply.body.empty());
  EXPECT_FALSE(reply.has("x-second"));

  kalvo::test::LogCapture log;
  // This path matches no route, unlike the one above whose endpoints all declined. The client sees
  // 404 in both cases, but here the log names the path.
  EXPECT_EQ(server.send({"GET", "/pryden/v1/nothing"}).status, 404);
  EXPECT_TRUE(log.contains(Level::Warning, "No routes for: /pryden/v1/nothing"));
  // Literal path segments are matched with case, so Scenes is not scenes.
  EXPECT_EQ(server.send({"GET", "/pryden/v1/Scenes/a/lights"}).status, 404);
}

TEST(PrydenRestListenerDispatchTest, AThrowingEndpointGives500AndTheNextRequestIsServed) {
  TwoRoutes routes;
  // Fails in two ways depending on sceneId: a plain runtime_error for boom, and the uuid parser's
  // own error for text that is no uuid. The listener turns the first into 500 and the second into
  // 400.
  routes.first = [](auto, auto&, const RestRouteResult& route) -> web::http::http_response {
    if (route.getParameter(u"sceneId") == u"boom") {
      throw std::runtime_error("endpoint fault");
    }
    (void)route.getUuidParameter(u"sceneId");
    web::http::http_response response(200);
    response.set_body("fine");
    return response;
  };
  routes.second = answerWith(404, "");
  ListenerFixture server(routes.routes());
  kalvo::test::LogCapture log;
  EXPECT_EQ(server.send({"GET", "/pryden/v1/scenes/boom/x"}).status, 500);
  EXPECT_TRUE(log.contains(Level::Warning, "endpoint failed on /pryden/v1/scenes/boom/x: endpoint fault"));
  // Malformed client input found inside an endpoint is the client's error.
  EXPECT_EQ(server.send({"GET", "/pryden/v1/scenes/not-a-uuid/x"}).status, 400);
  EXPECT_TRUE(log.contains(Level::Warning, "invalid uuid string"));
  // The same server answers normally after both failures, so neither exception ended it.
  EXPECT_EQ(server.send({"GET", "/pryden/v1/scenes/6b1f3e90-5a2c-11e9-8c47-3d2e9a41f5b7/x"}).body, "fine");
  EXPECT_TRUE(server.listener().isListening());
}

TEST(PrydenRestListenerDispatchTest, UnusedMethodsNeverReachAnEndpoint) {
  TwoRoutes routes;
  routes.first = answerWith(200, "first");
  routes.second = answerWith(200, "second");
  ListenerFixture server(routes.routes());
  // The path matches both routes, so the zero counters below show that the method is refused
  // before dispatch. BREW stands for a method the listener has never heard of.
  for (const char* method : {"TRACE", "OPTIONS", "PATCH", "HEAD", "CONNECT", "BREW"}) {
    SCOPED_TRACE(method);
    const HttpReply reply = server.send({method, "/pryden/v1/scenes/a/lights", {}, {{"X-Echo", "secret"}}});
    EXPECT_EQ(reply.status, 405);
    EXPECT_EQ(reply.header("allow"), "GET, PUT, POST, DELETE");
    // A standard TRACE reply repeats the request, headers included, and could hand a header's
    // value back to the caller. The 405 body must not do that.
    EXPECT_EQ(reply.body.find("secret"), std::string::npos);
  }
  EXPECT_EQ(*routes.firstCalls, 0);
  EXPECT_EQ(*routes.secondCalls, 0);
  for (const char* method : {"GET", "PUT", "POST", "DELETE"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(server.send({method, "/pryden/v1/scenes/a/b"}).status, 200);
  }
}

TEST(PrydenRestListenerDispatchTest, EndpointsSeeMethodPathAndQuery) {
  TwoRoutes routes;
  // The endpoint runs on a thread of the server, so the list is locked while it grows. Both are
  // declared before the server, which therefore ends before they do.
  std::mutex mutex;
  std::vector<std::pair<AsyncRequestData::Type, RestRouteResult>> seen;
  routes.first = [&](AsyncRequestData::Type type, auto&, const RestRouteResult& route) {
    std::lock_guard lock(mutex);
    seen.emplace_back(type, route);
    return web::http::http_response(200);
  };
  routes.second = answerWith(404, "");
  ListenerFixture server(routes.routes());
  ASSERT_EQ(server.send({"DELETE", "/pryden/v1/scenes/A/settings?sceneId=B&target=4"}).status, 200);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, AsyncRequestData::Type::Delete);
  // sceneId appears in the path as A and in the query as B; the path value wins. target is only in
  // the query and is found through the same call.
  EXPECT_EQ(seen[0].second.getParameter(u"sceneId"), u"A");
  EXPECT_EQ(seen[0].second.getParameter(u"action"), u"settings");
  EXPECT_EQ(seen[0].second.getParameter(u"target"), u"4");
}

TEST(PrydenRestListenerDispatchTest, NoCorsHeaderIsEverSent) {
  TwoRoutes routes;
  routes.first = answerWith(200, "first");
  routes.second = answerWith(200, "second");
  ListenerFixture server(routes.routes());
  const std::string origin = "http://localhost:" + std::to_string(server.port());
  // An origin equal to the server's own, a preflight and a foreign origin. Without these headers a
  // browser keeps the replies from scripts of other origins.
  for (const RequestSpec& spec :
       {RequestSpec{"GET", "/pryden/v1/scenes/a/b", {}, {{"Origin", origin}}},
        RequestSpec{"OPTIONS", "/pryden/v1/scenes/a/b", {}, {{"Origin", origin}, {"Access-Control-Request-Method", "PUT"}}},
        RequestSpec{"GET", "/pryden/v1/scenes/a/b", {}, {{"Origin", "http://evil.example"}}}}) {
    SCOPED_TRACE(spec.method);
    const HttpReply reply = server.send(spec);
    // Makes sure there is a reply to look at; with no headers the loop below would pass without
    // checking anything.
    EXPECT_NE(reply.status, 0);
    for (const auto& [name, value] : reply.headers) {
      // rfind with position 0 tests for a prefix: it returns 0 only when the name starts with the
      // text.
      EXPECT_NE(name.rfind("access-control-", 0), 0u) << name << ": " << value;
    }
  }
}

}  // namespace
}  // namespace pryden::shared
