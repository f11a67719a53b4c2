/*
 * Checks the header tests that decide whether a request comes from this machine's own interface.
 * They are plain functions of the header text and, for host and origin, the port, so tables of
 * inputs cover them without a listener.
 */
#include "rest/detail/RequestGuard.h"

#include <gtest/gtest.h>

namespace pryden::shared::detail {
namespace {

TEST(RequestGuardTest, HostMustBeALoopbackNameWithThePort) {
  const struct {
    const char* host;
    bool accepted;
  } cases[] = {
      {"localhost:61056", true},   {"LocalHost:61056", true},      {"127.0.0.1:61056", true},
      {"[::1]:61056", true},       {"localhost", false},           {"localhost:61057", false},
      {"evil.example:61056", false}, {"localhost.evil.example:61056", false}, {"127.0.0.2:61056", false},
      {"0.0.0.0:61056", false},    {"[::1]", false},               {"", false},
      {"localhost:+61056", false}, {"localhost:61056 ", false},    {"localhost:061056", true},
      {"::1:61056", false},        {"user@localhost:61056", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(isLoopbackHost(c.host, 61056), c.accepted);
  }
  // A host without a port stands for port 80, the default of HTTP, and so passes here but not for
  // 61056 above.
  EXPECT_TRUE(isLoopbackHost("localhost", 80));
}

TEST(RequestGuardTest, OriginMustBeThisInterface) {
  // Scheme and host ignore case. An origin has no path, so "/x" after the port is refused.
  const struct {
    const char* origin;
    bool accepted;
  } cases[] = {
      {"http://localhost:61056", true}, {"http://127.0.0.1:61056", true},   {"http://[::1]:61056", true},
      {"HTTP://LOCALHOST:61056", true}, {"https://localhost:61056", false}, {"http://localhost:8080", false},
      {"null", false},                  {"http://evil.example", false},     {"http://localhost:61056/x", false},
      {"http://", false},               {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin);
    EXPECT_EQ(isLoopbackOrigin(c.origin, 61056), c.accepted);
  }
}

TEST(RequestGuardTest, OnlyUserAndSameOriginFetchesPass) {
  EXPECT_TRUE(isAllowedFetchSite("none"));
  EXPECT_TRUE(isAllowedFetchSite("same-origin"));
  EXPECT_FALSE(isAllowedFetchSite("same-site"));
  EXPECT_FALSE(isAllowedFetchSite("cross-site"));
  EXPECT_FALSE(isAllowedFetchSite(""));
}

}  // namespace
}  // namespace pryden::shared::detail
