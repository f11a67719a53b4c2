/*
 * Checks route matching from the bottom up: splitPath cuts text into pieces, RestRoute turns a
 * template into segments and matches them against a path, and RestRouter collects the matches of
 * its registered routes. A match carries the placeholder values in a RestRouteResult, which the
 * router pairs with the endpoint of the route. The endpoints here are stubs, since the tests stop
 * at finding a route and handle no request.
 */
#include "rest/RestRoute.h"

#include <cpprest/http_msg.h>
#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "logging/Log.h"
#include "rest/RestRouter.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::data::wstringToString;
using Params = std::map<std::u16string, std::u16string>;

// A slash ends a piece, so a trailing one adds nothing: "/" gives one empty piece, "//" gives two
// and empty text gives none. The leading slash of a normal path therefore yields an empty first
// piece, which templates and paths share.
TEST(RestRouteTest, SplitPathReadsPiecesLikeLines) {
  const struct {
    const char16_t* text;
    std::vector<std::u16string> pieces;
  } cases[] = {
      {u"/pryden/v1/scenes", {u"", u"pryden", u"v1", u"scenes"}},
      {u"/pryden/v1/debug/{action}/", {u"", u"pryden", u"v1", u"debug", u"{action}"}},
      {u"/pryden/v1/debug/{action}", {u"", u"pryden", u"v1", u"debug", u"{action}"}},
      {u"a//b", {u"a", u"", u"b"}},
      {u"/", {u""}},
      {u"", {}},
      {u"//", {u"", u""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(wstringToString(c.text));
    EXPECT_EQ(splitPath(c.text), c.pieces);
  }
}

// The template splits into four segments: the empty one before the first slash, a literal, a
// placeholder and a mixed one. The mixed segment v{major}.{minor} is cut further into v, major,
// the dot and minor.
TEST(RestRouteTest, ParsesEachSegmentKind) {
  const RestRoute route(u"/pryden/{id}/v{major}.{minor}");
  const auto& segments = route.segments();
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_TRUE(segments[0].isEmpty());
  EXPECT_TRUE(segments[1].isLiteral());
  EXPECT_EQ(segments[1].text, u"pryden");
  EXPECT_TRUE(segments[2].isPlaceholder());
  EXPECT_EQ(segments[2].text, u"id");
  ASSERT_TRUE(segments[3].isMixed());
  const auto& parts = segments[3].parts;
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].kind, RestRouteSegmentPart::Kind::Literal);
  EXPECT_EQ(parts[0].text, u"v");
  EXPECT_EQ(parts[1].kind, RestRouteSegmentPart::Kind::Placeholder);
  EXPECT_EQ(parts[1].text, u"major");
  // The delimiter is the first character of the literal that follows, which marks where the value
  // ends: in v1.2, major stops at the dot and reads 1.
  EXPECT_EQ(parts[1].delimiter, u'.');
  EXPECT_EQ(parts[2].text, u".");
  EXPECT_EQ(parts[3].text, u"minor");
  // Zero means that no literal follows the placeholder.
  EXPECT_EQ(parts[3].delimiter, 0);
}

// A trailing slash shows how the piece count decides. "/pryden/v1/scenes/" splits into four
// pieces, so it matches the four-piece template but not the one with {sceneId}, which needs five.
// Literals compare with case, as the Scenes row shows.
TEST(RestRouteTest, MatchesTemplatesAgainstPaths) {
  const struct {
    const char16_t* pathTemplate;
    const char16_t* path;
    bool matches;
    Params parameters;
  } cases[] = {
      {u"/pryden/v1/scenes", u"/pryden/v1/scenes", true, {}},
      {u"/pryden/v1/scenes", u"/pryden/v1/scenes/", true, {}},
      {u"/pryden/v1/scenes/{sceneId}", u"/pryden/v1/scenes/", false, {}},
      {u"/pryden/v1/scenes", u"/pryden/v1/Scenes", false, {}},
      {u"/pryden/v1/scenes/{sceneId}/{action}", u"/pryden/v1/scenes/abc/lights", true,
       {{u"sceneId", u"abc"}, {u"action", u"lights"}}},
      // An empty piece matches a placeholder but gives it no value.
      {u"/pryden/v1/scenes/{sceneId}/lights", u"/pryden/v1/scenes//lights", true, {}},
      {u"/pryden/v1/debug/{action}/", u"/pryden/v1/debug/trace", true, {{u"action", u"trace"}}},
      {u"/pryden/v1/scenes/{sceneId}", u"/pryden/v1/scenes/a/b", false, {}},
      // The path is used as sent: an encoded slash stays inside its piece.
      {u"/pryden/v1/scenes/{sceneId}", u"/pryden/v1/scenes/a%2Fb", true, {{u"sceneId", u"a%2Fb"}}},
      {u"/x/{id}.json", u"/x/12.json", true, {{u"id", u"12"}}},
      {u"/x/{a}-{b}", u"/x/x-y", true, {{u"a", u"x"}, {u"b", u"y"}}},
      {u"/x/v{n}", u"/x/v2", true, {{u"n", u"2"}}},
      {u"/x/v{n}", u"/x/w2", false, {}},
      {u"/x/v{major}.{minor}", u"/x/v1.2", true, {{u"major", u"1"}, {u"minor", u"2"}}},
      // Text after a final literal part is ignored; a shorter remainder fails.
      {u"/x/{id}.json", u"/x/12.jsonx", true, {{u"id", u"12"}}},
      {u"/x/{id}.json", u"/x/12.js", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(wstringToString(c.pathTemplate) + " <- " + wstringToString(c.path));
    const RestRouteResult result = RestRoute(c.pathTemplate).match(c.path);
    EXPECT_EQ(result.isMatch(), c.matches);
    // Parameters are compared for matches only; what a failed match leaves in its result is not
    // fixed by this test.
    if (c.matches) {
      EXPECT_EQ(result.parameters(), c.parameters);
    }
  }
}

// Gives the router an object to own and return. Handling a request throws, so a test that got that
// far by mistake would fail.
class NullEndpoint : public RestEndpointInterface {
public:
  std::shared_ptr<AsyncRequestData> createRequestData(AsyncRequestData::Type) override { return nullptr; }
  web::http::http_response handleRequest(const AsyncRequestData::Type&, web::http::http_request&,
                                         const RestRouteResult&, UploadManager&,
                                         const std::shared_ptr<AsyncRequestData>&) override {
    throw std::logic_error("not called here");
  }
};

TEST(RestRouterTest, FindsEveryMatchInRegistrationOrder) {
  RestRouter router;
  auto first = std::make_unique<NullEndpoint>();
  // Taken before the move, which leaves the unique_ptr empty. The tests compare such pointers and
  // do not dereference them.
  RestEndpointInterface* scene = first.get();
  ASSERT_TRUE(router.addRoute(RestRoute(u"/pryden/v1/scenes/{sceneId}/{action}"), std::move(first)));
  // Records the endpoints in the order the factory makes them, so made[0] belongs to the lights
  // route and made[1] to the images route.
  std::vector<RestEndpointInterface*> made;
  ASSERT_TRUE(router.addRouteFactory({RestRoute(u"/pryden/v1/scenes/{sceneId}/lights"), RestRoute(u"/pryden/v1/images")},
                                     [&made] {
                                       auto endpoint = std::make_unique<NullEndpoint>();
                                       made.push_back(endpoint.get());
                                       return endpoint;
                                     }));
  // The factory runs once per route, and the two routes do not share an endpoint.
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0], made[1]);

  const auto matches = router.findRoutes(u"/pryden/v1/scenes/s1/lights");
  // Both scene templates fit this path. The literal lights takes no precedence over {action}: the
  // route added first comes first, and each result holds the values of its own template.
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].second, scene);
  EXPECT_EQ(matches[0].first.getParameter(u"action"), u"lights");
  EXPECT_EQ(matches[1].second, made[0]);
  EXPECT_EQ(matches[1].first.getParameter(u"sceneId"), u"s1");
}

TEST(RestRouterTest, RefusesMissingEndpointsAndLogsUnroutedPaths) {
  RestRouter router;
  // A null endpoint or an empty factory is refused with false and leaves no route behind, which
  // the size check confirms.
  EXPECT_FALSE(router.addRoute(RestRoute(u"/a"), nullptr));
  EXPECT_FALSE(router.addRouteFactory({RestRoute(u"/a")}, nullptr));
  EXPECT_EQ(router.size(), 0u);

  // The capture must exist before the lookup, or the warning would be missed.
  kalvo::test::LogCapture log;
  EXPECT_TRUE(router.findRoutes(u"/pryden/v1/Scenes").empty());
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "No routes for: /pryden/v1/Scenes"));
}

}  // namespace
}  // namespace pryden::shared
