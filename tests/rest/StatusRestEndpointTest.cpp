/*
 * Checks the JSON bodies and status codes of the status actions along two paths. Tests with a
 * SceneServer send real HTTP requests, so the listener takes part, and they change the server's
 * renderApi to see the values come back. Tests that use ask() call the endpoint directly, which
 * allows an endpoint with a bare or null facade and methods that the listener would refuse. Most
 * bodies are compared as whole strings, so key order and spacing count too.
 */
#include "rest/StatusRestEndpoint.h"

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "detail/SceneFixtures.h"
#include "engine/PrydenApi.h"
#include "rest/UploadManager.h"

namespace pryden::shared {
namespace {

using kalvo::test::HttpReply;
using kalvo::test::parseJson;
using kalvo::test::SceneServer;
using namespace kalvo::test::scenes;

// The whole info body. Ping embeds the same object under ApplicationInfo, so a change to the info
// output breaks both tests.
const std::string info =
    R"({"ApplicationName":"PrydenRender","ApplicationVersion":"Kalvo: v2021.01.03-77",)"
    R"("_links":{"Scenes":{"Href":"/pryden/v1/scenes/"}}})";

// Calls the endpoint without a listener. The route result is empty, so the action can only come
// from the request path. Methods other than GET are passed as Type::Post.
web::http::http_response ask(StatusRestEndpoint& endpoint, const std::string& path,
                             const web::http::method& method = web::http::methods::GET) {
  UploadManager uploads;
  web::http::http_request request(method);
  request.set_request_uri(path);
  const auto type = method == web::http::methods::GET ? AsyncRequestData::Type::Get : AsyncRequestData::Type::Post;
  return endpoint.handleRequest(type, request, RestRouteResult{}, uploads, nullptr);
}

// Blocks until the body has been read. Copies of an http_response share one body stream, so read
// each response only once.
std::string bodyOf(web::http::http_response response) { return response.extract_string().get(); }

TEST(StatusRestEndpointTest, PingNamesTheApplicationItsStatusAndTheLiveScene) {
  SceneServer server;
  HttpReply reply = server.get("/pryden/v1/status/ping");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.header("Content-Type"), "application/json");
  EXPECT_EQ(reply.body, R"({"ApplicationInfo":)" + info + R"(,"LiveId":")" + nilText + R"(","Status":4})");

  ASSERT_EQ(server.putScene(sceneA), 201);
  ASSERT_EQ(server.get(SceneServer::scenePath(sceneA, "pushUpdate")).status, 200);
  // Changed while the server runs: the second ping must report 2 instead of the earlier 4, so the
  // status is read for each request.
  server.renderApi.status = 2;
  reply = server.get("/pryden/v1/status/ping");
  const auto ping = parseJson(reply.body);
  EXPECT_EQ(ping.at("LiveId").as_string(), sceneA);
  EXPECT_EQ(ping.at("Status").as_integer(), 2);
}

TEST(StatusRestEndpointTest, InfoLinksTheSceneListAndAnEmptyActionIsInfo) {
  SceneServer server;
  HttpReply reply = server.get("/pryden/v1/status/info");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, info);
  // The last piece left empty; a query cannot choose another action for it.
  reply = server.get("/pryden/v1/status//?action=closeRenderer");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, info);
  // The query named closeRenderer, so an unset close flag shows that it was not acted on.
  EXPECT_FALSE(server.renderApi.isCloseRequested());

  // The same empty action with a single trailing slash, given straight to the endpoint.
  StatusRestEndpoint endpoint(&server.api);
  const auto response = ask(endpoint, "/pryden/v1/status/");
  EXPECT_EQ(response.status_code(), 200);
  EXPECT_EQ(bodyOf(response), info);
}

// Two degrees of absence: a facade built from null parts still yields an ApplicationVersion,
// though empty, while a null facade drops that key. Neither shows the _links entry.
TEST(StatusRestEndpointTest, InfoShowsWhatTheFacadeHas) {
  PrydenApi bare(nullptr, nullptr, nullptr, nullptr, nullptr);
  StatusRestEndpoint withBareFacade(&bare);
  EXPECT_EQ(withBareFacade.writeInfoJson().serialize(), R"({"ApplicationName":"PrydenRender","ApplicationVersion":""})");
  StatusRestEndpoint withoutFacade(nullptr);
  EXPECT_EQ(withoutFacade.writeInfoJson().serialize(), R"({"ApplicationName":"PrydenRender"})");
  EXPECT_EQ(bodyOf(ask(withoutFacade, "/pryden/v1/status/ping")),
            R"({"ApplicationInfo":{"ApplicationName":"PrydenRender"},"LiveId":")" + nilText + R"(","Status":0})");
  // With nothing to ask, progress falls back to item 1 of 1 and status 0.
  EXPECT_EQ(bodyOf(ask(withoutFacade, "/pryden/v1/status/renderStatus")),
            R"({"CurrentProcessingIndex":1,"Status":0,"TotalProcessingAmount":1})");
  EXPECT_EQ(bodyOf(ask(withoutFacade, "/pryden/v1/status/systemInformation")), R"({"SystemInformation":null})");
  // Closing has no fallback, so it must fail instead of reporting success.
  EXPECT_EQ(ask(withoutFacade, "/pryden/v1/status/closeRenderer").status_code(), 500);
  EXPECT_EQ(ask(withBareFacade, "/pryden/v1/status/closeRenderer").status_code(), 500);
}

TEST(StatusRestEndpointTest, RenderStatusAndSystemInformationComeFromTheRenderApi) {
  SceneServer server;
  server.renderApi.status = 4;
  // 3 and 7 differ from the fallback of 1 and 1, so the reply can only pass by reading these
  // values.
  server.renderApi.processed = 3;
  server.renderApi.totalItems = 7;
  HttpReply reply = server.get("/pryden/v1/status/renderStatus");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"CurrentProcessingIndex":3,"Status":4,"TotalProcessingAmount":7})");

  reply = server.get("/pryden/v1/status/systemInformation");
  ASSERT_EQ(reply.status, 200);
  const auto information = parseJson(reply.body).at("SystemInformation");
  EXPECT_EQ(information.at("glRenderer").as_string(), "fake renderer");
  EXPECT_EQ(information.at("vram").as_integer(), 1024);
}

TEST(StatusRestEndpointTest, CloseRendererSetsTheCloseRequest) {
  SceneServer server;
  const HttpReply reply = server.get("/pryden/v1/status/closeRenderer");
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.body.empty());
  // The action sets a flag on the render API, which the test reads back; the reply itself has no
  // body.
  EXPECT_TRUE(server.renderApi.isCloseRequested());
}

TEST(StatusRestEndpointTest, UnknownActionsAndOtherMethodsAreRefused) {
  SceneServer server;
  EXPECT_EQ(server.get("/pryden/v1/status/unknown").status, 404);
  // Action names are case-sensitive.
  EXPECT_EQ(server.get("/pryden/v1/status/Ping").status, 404);
  // The listener answers the other methods before an endpoint sees them.
  EXPECT_EQ(server.send({"POST", "/pryden/v1/status/closeRenderer"}).status, 405);
  EXPECT_EQ(server.send({"PATCH", "/pryden/v1/status/ping"}).status, 405);
  EXPECT_FALSE(server.renderApi.isCloseRequested());
  StatusRestEndpoint endpoint(&server.api);
  // Bypasses the listener, so the 405 here comes from the endpoint's own check of the method.
  EXPECT_EQ(ask(endpoint, "/pryden/v1/status/ping", web::http::methods::POST).status_code(), 405);
}

}  // namespace
}  // namespace pryden::shared
