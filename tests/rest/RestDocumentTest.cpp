/*
 * Checks the reader of the REST document, which lists the status codes a route may answer with.
 * The first test guards against a document that is read incompletely, the second looks up single
 * answers by method and path. No request is sent, so the ids in the paths need not exist.
 */
#include "detail/RestDocument.h"

#include <gtest/gtest.h>

namespace kalvo::test {
namespace {

const std::string scene = "/pryden/v1/scenes/0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

TEST(RestDocumentTest, EveryRouteOfTheDocumentListsTheAnswersOfItsRequests) {
  const RestDocument document = RestDocument::read(RestDocument::defaultFile());
  // Without a lower bound, a document from which no routes were read would pass the loop below
  // unchecked.
  ASSERT_GE(document.routes().size(), 20u) << RestDocument::defaultFile();
  // Compared as a whole set, so a code added to or dropped from the common answers fails here.
  EXPECT_EQ(document.commonCodes(), (std::set<int>{400, 403, 404, 405, 408, 411, 413, 417, 431, 500, 503}));
  for (const auto& route : document.routes()) {
    SCOPED_TRACE(route.pathTemplate);
    EXPECT_FALSE(route.codesByMethod.empty());
    for (const auto& [method, codes] : route.codesByMethod) {
      EXPECT_FALSE(codes.empty()) << method;
    }
  }
}

// The check the REST tests' answers go through when their program ends: what a route's rows give
// for the method, or the answers every route may give.
TEST(RestDocumentTest, AnAnswerIsAllowedOnlyWhereTheDocumentListsItForItsRoute) {
  const RestDocument document = RestDocument::read(RestDocument::defaultFile());
  const struct {
    const char* method;
    std::string path;
    int status;
    bool isListed;
  } cases[] = {
      {"PUT", scene + "/materials/7/settings", 201, true},
      {"PUT", scene + "/materials/7/settings", 422, true},
      {"PUT", scene + "/lights/7/settings", 422, false},
      {"PUT", scene + "/materials/7/settings", 409, false},
      {"PUT", scene + "/instances/0/settings?format=binary", 201, true},
      {"PUT", scene + "/instances/0/settings?format=binary", 415, true},
      {"GET", scene + "/instances/7/settings", 415, false},
      {"PUT", "/pryden/v1/uploads/12", 409, true},
      {"GET", "/pryden/v1/uploads/12", 206, true},
      {"GET", "/pryden/v1/images/search", 501, true},
      {"PATCH", scene + "/lights/7/settings", 405, true},
      {"GET", "/pryden/v1/nothing/here", 404, true},
      {"GET", "/pryden/v1/nothing/here", 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + std::to_string(c.status));
    EXPECT_EQ(document.allowedCodes(c.method, c.path).contains(c.status), c.isListed);
  }
}

}  // namespace
}  // namespace kalvo::test
