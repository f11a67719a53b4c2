#include "analytics/HttpsTransport.h"

#include <gtest/gtest.h>

#include "support/LoopbackHttpServer.h"
#include "support/TlsLoopbackServer.h"
#include "detail/TransportResult.h"
#include "support/LogCapture.h"

namespace kalvo::analytics {
namespace {

using quillo::logging::Level;
using kalvo::test::LoopbackHttpServer;
using test::TransportResult;

HttpsTransportOptions loopbackOptions(const LoopbackHttpServer& server) {
  HttpsTransportOptions options;
  options.endpoint = server.baseUrl() + "/api";
  options.titleId = "title-7";
  options.timeout = std::chrono::milliseconds(3000);
  options.allowPlainHttpToLoopbackForTests = true;
  return options;
}

EventContents sampleEvent() {
  EventContents event;
  event.name = "kvcon_c4d_clear_scene";
  event.eventNamespace = "custom.kalvo.analytics.c4d";
  event.originalTimestamp = 1700000000;
  event.payload["EventVersion"] = 1;
  return event;
}

LoopbackHttpServer::Response loginAnswer() {
  return {200, R"j({"code":200,"data":{"SessionTicket":"ticket-42"}})j"};
}

TEST(HttpsTransportTest, OnlyHttpsEndpointsAreAccepted) {
  const struct {
    const char* endpoint;
    bool relaxed;
    const char* refusal;  // empty: accepted
  } cases[] = {
      {"https://analytics.example.com", false, ""},
      {"https://analytics.example.com:8443/v1", false, ""},
      {"HTTPS://analytics.example.com", false, ""},
      {"http://analytics.example.com", false, "only https is accepted"},
      {"http://127.0.0.1:8080", false, "only https is accepted"},
      {"http://127.0.0.1:8080", true, ""},
      {"http://localhost:8080", true, ""},
      {"http://analytics.example.com", true, "only https is accepted"},
      {"ftp://analytics.example.com", true, "only https is accepted"},
      {"https://user:secret@analytics.example.com", false, "credentials in the address"},
      {"", false, "not a valid address"},
      {"https://", false, "no host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    HttpsTransportOptions options;
    options.endpoint = c.endpoint;
    options.allowPlainHttpToLoopbackForTests = c.relaxed;
    const auto refusal = HttpsTransport::checkEndpoint(options);
    if (*c.refusal == '\0') {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_EQ(refusal, std::string("refused analytics endpoint \"") + c.endpoint + "\": " + c.refusal);
    }
  }
}

TEST(HttpsTransportTest, ARefusedEndpointFailsEveryRequest) {
  kalvo::test::LogCapture capture;
  HttpsTransportOptions options;
  options.endpoint = "http://analytics.example.com";
  HttpsTransport transport(options);
  EXPECT_TRUE(capture.contains(Level::Warning,
                               "[Analytics] refused analytics endpoint \"http://analytics.example.com\": only https is accepted"));
  TransportResult login;
  transport.loginWithCustomId("id", login.callback());
  const auto result = login.wait();
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->error, "InvalidEndpoint");
}

TEST(HttpsTransportTest, LogsInThenWritesWithTheSessionTicket) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) -> LoopbackHttpServer::Response {
    if (request.target == "/api/Client/LoginWithCustomID") return loginAnswer();
    return {200, R"j({"code":200,"data":{}})j"};
  });
  HttpsTransport transport(loopbackOptions(server));
  TransportResult early;
  transport.writeTelemetryEvent(sampleEvent(), early.callback());
  TransportResult login;
  transport.loginWithCustomId("0f8fad5b-d9cb-469f-a165-70867728950e", login.callback());
  TransportResult write;
  transport.writeTelemetryEvent(sampleEvent(), write.callback());

  const auto earlyResult = early.wait();
  ASSERT_TRUE(earlyResult && *earlyResult);
  EXPECT_EQ((*earlyResult)->error, "NotAuthenticated");
  const auto loginResult = login.wait();
  ASSERT_TRUE(loginResult);
  EXPECT_EQ(*loginResult, std::nullopt) << (*loginResult)->reportText();
  const auto writeResult = write.wait();
  ASSERT_TRUE(writeResult);
  EXPECT_EQ(*writeResult, std::nullopt) << (*writeResult)->reportText();

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);  // the early write never left the machine
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/Client/LoginWithCustomID");
  EXPECT_NE(requests[0].headers.at("content-type").find("application/json"), std::string::npos);
  EXPECT_EQ(requests[0].body,
            R"j({"CreateAccount":true,"CustomId":"0f8fad5b-d9cb-469f-a165-70867728950e","TitleId":"title-7"})j");
  EXPECT_EQ(requests[0].headers.count("x-authorization"), 0u);
  EXPECT_EQ(requests[1].target, "/api/Event/WriteTelemetryEvents");
  EXPECT_EQ(requests[1].headers.at("x-authorization"), "ticket-42");
  EXPECT_EQ(requests[1].body,
            R"j({"Events":[{"EventNamespace":"custom.kalvo.analytics.c4d","Name":"kvcon_c4d_clear_scene",)j"
            R"j("OriginalTimestamp":1700000000,"Payload":{"EventVersion":1}}]})j");
}

TEST(HttpsTransportTest, RefusalsCarryTheServiceErrorTexts) {
  const struct {
    const char* name;
    LoopbackHttpServer::Response answer;
    int status;
    const char* error;
    const char* message;
  } cases[] = {
      {"service error", {503, R"j({"code":503,"error":"ServiceUnavailable","errorMessage":"maintenance"})j"}, 503,
       "ServiceUnavailable", "maintenance"},
      {"no body", {500, ""}, 500, "HttpError", "Internal Server Error"},
      {"not JSON", {400, "<html>"}, 400, "HttpError", "Bad Request"},
      {"no ticket", {200, R"j({"code":200,"data":{}})j"}, 200, "InvalidResponse", "login answer without a session ticket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) { return c.answer; });
    HttpsTransport transport(loopbackOptions(server));
    TransportResult login;
    transport.loginWithCustomId("id", login.callback());
    const auto result = login.wait();
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->httpStatus, c.status);
    EXPECT_EQ((*result)->error, c.error);
    EXPECT_EQ((*result)->message, c.message);
  }
}

TEST(HttpsTransportTest, HttpsIsNotDowngradedForAPlainServer) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return loginAnswer(); });
  auto options = loopbackOptions(server);
  options.endpoint = "https://127.0.0.1:" + std::to_string(server.port());
  HttpsTransport transport(options);
  TransportResult login;
  transport.loginWithCustomId("id", login.callback());
  const auto result = login.wait();
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->error, "ConnectionError");
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpsTransportTest, AServerWithoutATrustedCertificateIsRefused) {
  kalvo::test::TlsLoopbackServer server;
  ASSERT_TRUE(server.isReady());
  HttpsTransportOptions options;
  options.endpoint = server.baseUrl();
  options.timeout = std::chrono::milliseconds(3000);
  HttpsTransport transport(options);
  TransportResult login;
  transport.loginWithCustomId("id", login.callback());
  const auto result = login.wait();
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->error, "ConnectionError");
  EXPECT_EQ((*result)->message, "Error in SSL handshake");
  EXPECT_EQ(server.completedHandshakes(), 0);
  // The server itself is sound: a client that skips the check completes the handshake.
  EXPECT_TRUE(server.handshakeWithoutVerification());
  EXPECT_EQ(server.completedHandshakes(), 1);
}

TEST(HttpsTransportTest, NoCallbackRunsAfterShutdown) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return loginAnswer(); });
  HttpsTransport transport(loopbackOptions(server));
  transport.shutdown();
  bool called = false;
  transport.loginWithCustomId("id", [&](const std::optional<TransportError>&) { called = true; });
  transport.shutdown();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace kalvo::analytics
