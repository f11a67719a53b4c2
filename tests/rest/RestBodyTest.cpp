/*
 * Checks readJsonBody through a running listener, because some refusals come from the transport
 * before an endpoint sees the request. A scripted endpoint turns the JsonBody into a reply, so
 * each case can be judged by its HTTP status.
 */
#include "rest/RestBody.h"

#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "rest/RestRouter.h"

namespace pryden::shared {
namespace {

using kalvo::test::ListenerFixture;
using kalvo::test::ScriptedEndpoint;

TEST(RestBodyTest, ReadsBoundedJsonAndRefusesTheRest) {
  ListenerFixture server([](RestRouter& router) {
    router.addRoute(RestRoute(u"/pryden/v1/json"),
                    std::make_unique<ScriptedEndpoint>([](auto, web::http::http_request& request, const auto&) {
                      // The limit of 64 bytes is small enough for the "too long" case, whose body
                      // is 1 + 100 + 1 = 102 bytes.
                      const JsonBody body = readJsonBody(request, 64);
                      // A status of 0 means the body was read and value is set. Another status is
                      // the refusal to send back.
                      web::http::http_response response(static_cast<web::http::status_code>(body.status == 0 ? 200 : body.status));
                      if (body.status == 0) {
                        response.set_body(body.value.serialize());
                      }
                      return response;
                    }));
  });
  const std::string json = "application/json; charset=utf-8";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int status;
  } cases[] = {
      {"object", {{"Content-Type", json}}, "{\"a\": 1}", 200},
      {"not json", {{"Content-Type", "text/plain"}}, "{\"a\": 1}", 415},
      {"malformed", {{"Content-Type", json}}, "{\"a\": ", 400},
      {"empty", {{"Content-Type", json}}, "", 400},
      {"too long", {{"Content-Type", json}}, "[" + std::string(100, ' ') + "]", 413},
      // The transport refuses a body that does not say how long it is before reading any of it.
      {"without length", {{"Content-Type", json}, {"Transfer-Encoding", "chunked"}},
       "66\r\n[" + std::string(100, ' ') + "]\r\n0\r\n\r\n", 411},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The chunk length 66 in the last case is hexadecimal, 6 * 16 + 6 = 102, matching the bytes
    // that follow, so the 411 is not due to a broken chunk.
    EXPECT_EQ(server.send({"PUT", "/pryden/v1/json", {}, c.headers, c.body}).status, c.status);
  }
}

}  // namespace
}  // namespace pryden::shared
