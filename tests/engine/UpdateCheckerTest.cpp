/*
 * Feeds update catalogues to UpdateChecker, as parsed JSON or from servers on the loopback
 * interface, and checks which entries it keeps, which one it offers and what it logs on failure.
 * The parsing tests call parseJsonUpdateInfo directly, while the fetch tests go through
 * retrieveUpdateInformation. Either way entries collect in the checker, and getLatestUpdate and
 * isNewerVersionAvailable then answer from them for a given installed version. Answers therefore
 * depend on everything loaded before.
 */
#include "engine/UpdateChecker.h"

#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackSocket.h"
#include "support/TlsLoopbackServer.h"

#include <unistd.h>

namespace pryden::shared {
namespace {

using kalvo::test::LoopbackHttpServer;
using quillo::logging::Level;

const std::u16string cataloguePath = u"/kalvo-updates.json";

// The plain http test servers need this exemption from https; it does not extend to other hosts,
// as the failure table checks. The timeout limits how long a hanging server can hold up a test.
UpdateCheckerOptions loopbackOptions() {
  UpdateCheckerOptions options;
  options.allowPlainHttpToLoopbackForTests = true;
  options.timeout = std::chrono::milliseconds(2000);
  return options;
}

std::u16string wide(const std::string& text) { return quillo::data::stringToWString(text); }

VersionInformation installed(std::int32_t major, std::int32_t minor, std::int32_t patch,
                             UpdateChannel channel = UpdateChannel::Stable) {
  VersionInformation version;
  version.major = major;
  version.minor = minor;
  version.patch = patch;
  version.releaseChannel = static_cast<std::int32_t>(channel);
  return version;
}

web::json::value json(const std::string& text) { return web::json::value::parse(text); }

// std::tm counts years from 1900 and months from zero, so 1 March 2026 becomes tm_year 126 and
// tm_mon 2.
std::tm localTime(int year, int month, int day, int hour, int minute) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  // A negative value tells mktime to find out itself whether daylight saving time is in force.
  time.tm_isdst = -1;
  return time;
}

// Intervals 1 to 4 mean every start, 24 hours, 168 hours and 720 hours, and reaching the limit
// exactly already counts as due. 720 hours are 30 days, so from 1 March 12:00 the monthly check
// falls due on 31 March 12:00. A last check that lies in the future makes nothing due except at
// every start, and the numbers 0 and 5 are not due even after a year.
TEST(UpdateCheckerTest, CheckDueTable) {
  const std::tm last = localTime(2026, 3, 1, 12, 0);
  const struct {
    const char* name;
    std::tm now;
    std::int32_t interval;
    bool due;
  } cases[] = {
      {"every start", localTime(2026, 3, 1, 12, 0), 1, true},
      {"every start, clock turned back", localTime(2026, 2, 1, 12, 0), 1, true},
      {"daily after 23:59", localTime(2026, 3, 2, 11, 59), 2, false},
      {"daily after 24 h", localTime(2026, 3, 2, 12, 0), 2, true},
      {"weekly after 167 h", localTime(2026, 3, 8, 11, 0), 3, false},
      {"weekly after 168 h", localTime(2026, 3, 8, 12, 0), 3, true},
      {"monthly after 719 h", localTime(2026, 3, 31, 11, 0), 4, false},
      {"monthly after 720 h", localTime(2026, 3, 31, 12, 0), 4, true},
      {"daily, clock turned back", localTime(2026, 2, 1, 12, 0), 2, false},
      {"weekly, clock turned back", localTime(2026, 2, 1, 12, 0), 3, false},
      {"monthly, clock turned back", localTime(2026, 2, 1, 12, 0), 4, false},
      {"interval 5", localTime(2027, 3, 1, 12, 0), 5, false},
      {"interval 0", localTime(2027, 3, 1, 12, 0), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpdateChecker::isCheckDue(last, c.now, c.interval), c.due);
  }
}

// One bad element costs only itself: the call still succeeds and keeps the first and the last of
// the eleven. The others fall out, in turn, for a missing patch, fields outside a version object,
// a major given as text, a fractional major, a numeric suffix, a numeric build, a major of
// 99999999999 that exceeds the signed 32-bit limit of 2147483647, an array as version, and a bare
// number.
TEST(UpdateCheckerTest, EntriesNeedTheirVersionFieldsWithTheirTypes) {
  UpdateChecker checker;
  ASSERT_TRUE(checker.parseJsonUpdateInfo(json(R"({"versions": [
      {"version": {"major": 1, "minor": 2, "patch": 3, "suffix": "", "build": "77", "url": "https://example.com/k.deb",
                   "timestamp": "2026-01-01", "message": "hello"}},
      {"version": {"major": 1, "minor": 2, "suffix": ""}},
      {"major": 9, "minor": 9, "patch": 9, "suffix": ""},
      {"version": {"major": "1", "minor": 2, "patch": 3, "suffix": ""}},
      {"version": {"major": 1.5, "minor": 2, "patch": 3, "suffix": ""}},
      {"version": {"major": 1, "minor": 2, "patch": 3, "suffix": 4}},
      {"version": {"major": 1, "minor": 2, "patch": 3, "suffix": "", "build": 12}},
      {"version": {"major": 99999999999, "minor": 2, "patch": 3, "suffix": ""}},
      {"version": [1, 2, 3]},
      17,
      {"version": {"major": 2, "minor": 0, "patch": 0, "suffix": "x", "url": "http://example.com/k.deb"}}
  ]})"),
                                          "Kalvo Standalone", u"https://example.com/kalvo-updates.json"));
  ASSERT_EQ(checker.entries().size(), 2u);
  const UpdateEntry& first = checker.entries()[0];
  EXPECT_TRUE(first.valid);
  EXPECT_EQ(first.version.application, "Kalvo Standalone");
  EXPECT_EQ(first.version.build, "77");
  EXPECT_EQ(first.url, "https://example.com/k.deb");
  EXPECT_EQ(first.timestamp, "2026-01-01");
  EXPECT_EQ(first.message, "hello");
  // This entry names no channel and gets 4, the value of Stable: the channel test finds such an
  // entry offered to a Stable installation under that number.
  EXPECT_EQ(first.version.releaseChannel, 4);
  EXPECT_EQ(first.catalogueUrl, u"https://example.com/kalvo-updates.json");
  // A download address that is not https is not offered.
  EXPECT_EQ(checker.entries()[1].url, "");
}

// The return value tells whether the catalogue was a JSON object, not whether it held anything
// usable: null, an array and a string give false, while an object without a versions array gives
// true and adds no entries.
TEST(UpdateCheckerTest, MalformedCataloguesAreNoUpdate) {
  kalvo::test::LogCapture capture;
  UpdateChecker checker;
  EXPECT_FALSE(checker.parseJsonUpdateInfo(web::json::value::null(), "K", u""));
  EXPECT_TRUE(capture.contains(Level::Warning, "Update information was empty."));
  EXPECT_FALSE(checker.parseJsonUpdateInfo(json("[1, 2]"), "K", u""));
  EXPECT_FALSE(checker.parseJsonUpdateInfo(json("\"text\""), "K", u""));
  EXPECT_TRUE(checker.parseJsonUpdateInfo(json(R"({"other": 1})"), "K", u""));
  EXPECT_TRUE(checker.parseJsonUpdateInfo(json(R"({"versions": {"major": 1}})"), "K", u""));
  EXPECT_TRUE(checker.entries().empty());
  EXPECT_FALSE(checker.isNewerVersionAvailable(installed(0, 0, 0)));
}

// An installation is offered only entries of its own channel, even if another channel has a higher
// version. In the row "beta is beta" a Stable 1.2.0 gets 1.4.0, an entry without a channel, and
// not the Beta 1.6.0. Unknown names and names in the wrong case do not fall back to Stable.
TEST(UpdateCheckerTest, ChannelsAreNeverCrossed) {
  // Builds one catalogue element with the channel inside the version object, next to suffix; a
  // null channel leaves the key out altogether, which differs from naming an unknown one.
  const auto entry = [](const char* version, const char* channel) {
    std::string object = std::string(R"({"version": {)") + version + R"(, "suffix": "")";
    if (channel != nullptr) {
      object += std::string(R"(, "channel": ")") + channel + "\"";
    }
    return object + "}}";
  };
  const struct {
    const char* name;
    std::vector<std::string> entries;
    UpdateChannel installedChannel;
    bool newer;
    std::int32_t latestMinor;  // -1: no latest entry
  } cases[] = {
      {"single insider entry is not offered to stable", {entry(R"("major": 1, "minor": 5, "patch": 0)", "Insider")},
       UpdateChannel::Stable, false, -1},
      {"single insider entry offered to insider", {entry(R"("major": 1, "minor": 5, "patch": 0)", "Insider")},
       UpdateChannel::Insider, true, 5},
      {"beta is beta", {entry(R"("major": 1, "minor": 6, "patch": 0)", "Beta"),
                        entry(R"("major": 1, "minor": 4, "patch": 0)", nullptr)},
       UpdateChannel::Stable, true, 4},
      {"alpha is alpha", {entry(R"("major": 1, "minor": 6, "patch": 0)", "Alpha")}, UpdateChannel::Alpha, true, 6},
      {"unknown channel is skipped", {entry(R"("major": 1, "minor": 6, "patch": 0)", "Nightly")},
       UpdateChannel::Stable, false, -1},
      {"channel names are case-sensitive", {entry(R"("major": 1, "minor": 6, "patch": 0)", "stable")},
       UpdateChannel::Stable, false, -1},
      {"explicit stable", {entry(R"("major": 1, "minor": 6, "patch": 0)", "Stable")}, UpdateChannel::Stable, true, 6},
      {"preview", {entry(R"("major": 1, "minor": 3, "patch": 9)", "Preview"),
                   entry(R"("major": 1, "minor": 3, "patch": 10)", "Preview")},
       UpdateChannel::Preview, true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string catalogue = R"({"versions": [)";
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      catalogue += (i ? "," : "") + c.entries[i];
    }
    catalogue += "]}";
    UpdateChecker checker;
    ASSERT_TRUE(checker.parseJsonUpdateInfo(json(catalogue), "K", u""));
    const VersionInformation mine = installed(1, 2, 0, c.installedChannel);
    EXPECT_EQ(checker.isNewerVersionAvailable(mine), c.newer);
    const UpdateEntry latest = checker.getLatestUpdate(mine);
    EXPECT_EQ(latest.valid, c.latestMinor >= 0);
    if (latest.valid) {
      EXPECT_EQ(latest.version.minor, c.latestMinor);
      EXPECT_EQ(latest.version.releaseChannel, static_cast<std::int32_t>(c.installedChannel));
    }
  }
}

// Version parts compare as numbers: 1.9.9 is older than 1.10.0, although "9" sorts after "10" as
// text. An equal version is not newer.
TEST(UpdateCheckerTest, LatestIsTheFirstOfEqualVersionsAndComparesNumerically) {
  UpdateChecker checker;
  ASSERT_TRUE(checker.parseJsonUpdateInfo(json(R"({"versions": [
      {"version": {"major": 1, "minor": 9, "patch": 9, "suffix": ""}},
      {"version": {"major": 1, "minor": 2, "patch": 3, "suffix": "", "build": "first"}},
      {"version": {"major": 1, "minor": 2, "patch": 3, "suffix": "", "build": "second"}}
  ]})"),
                                          "K", u""));
  EXPECT_EQ(checker.getLatestUpdate(installed(1, 0, 0)).version.minor, 9);
  EXPECT_FALSE(checker.isNewerVersionAvailable(installed(1, 10, 0)));
  EXPECT_FALSE(checker.isNewerVersionAvailable(installed(1, 9, 9)));
  EXPECT_TRUE(checker.isNewerVersionAvailable(installed(1, 9, 8)));

  // A second checker is needed because 1.9.9 would win in the first one and hide the tie. Of the
  // two equal 1.2.3 entries the earlier in the list is returned, told apart by its build.
  UpdateChecker equal;
  ASSERT_TRUE(equal.parseJsonUpdateInfo(json(R"({"versions": [
      {"version": {"major": 1, "minor": 2, "patch": 3, "suffix": "", "build": "first"}},
      {"version": {"major": 1, "minor": 2, "patch": 3, "suffix": "", "build": "second"}}
  ]})"),
                                        "K", u""));
  EXPECT_EQ(equal.getLatestUpdate(installed(1, 0, 0)).version.build, "first");
  EXPECT_FALSE(equal.isNewerVersionAvailable(installed(1, 2, 3)));
}

TEST(UpdateCheckerTest, FetchSendsItsHeadersAndReadsTheCatalogue) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
    return LoopbackHttpServer::Response{
        200, R"({"versions": [{"version": {"major": 3, "minor": 1, "patch": 0, "suffix": ""}}]})"};
  });
  UpdateChecker checker(loopbackOptions());
  ASSERT_TRUE(checker.retrieveUpdateInformation(wide(server.baseUrl()), cataloguePath, "Kalvo Standalone"));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/kalvo-updates.json");
  EXPECT_EQ(request.headers.at("accept"), "application/json");
  EXPECT_EQ(request.headers.at("accept-encoding"), "gzip, deflate");
  EXPECT_EQ(request.headers.at("cache-control"), "no-cache");
  EXPECT_EQ(request.headers.at("pragma"), "no-cache");
  // rfind with position 0 can match only at the start, so this is a prefix test that ignores
  // whatever follows the address.
  EXPECT_EQ(request.headers.at("host").rfind("127.0.0.1", 0), 0u);
  ASSERT_EQ(checker.entries().size(), 1u);
  EXPECT_EQ(checker.entries()[0].catalogueUrl, wide(server.baseUrl()) + cataloguePath);
  EXPECT_TRUE(checker.isNewerVersionAvailable(installed(3, 0, 5)));
}

TEST(UpdateCheckerTest, CataloguesOfSeveralServersAccumulate) {
  const auto serving = [](int minor) {
    // The handler is called after serving has returned, so it takes minor by copy.
    return [minor](const LoopbackHttpServer::Request&) {
      return LoopbackHttpServer::Response{200, R"({"versions": [{"version": {"major": 1, "minor": )" +
                                                   std::to_string(minor) + R"(, "patch": 0, "suffix": ""}}]})"};
    };
  };
  LoopbackHttpServer first(serving(3));
  LoopbackHttpServer second(serving(7));
  UpdateChecker checker(loopbackOptions());
  EXPECT_TRUE(checker.retrieveUpdateInformation(wide(first.baseUrl()), cataloguePath, "K"));
  EXPECT_TRUE(checker.retrieveUpdateInformation(wide(second.baseUrl()), cataloguePath, "K"));
  // The second fetch adds to the list and does not replace it; the latest is then chosen across
  // both catalogues, 1.7.0 over 1.3.0.
  ASSERT_EQ(checker.entries().size(), 2u);
  EXPECT_EQ(checker.getLatestUpdate(installed(1, 0, 0)).version.minor, 7);
}

// A failed fetch returns false, adds nothing and logs two warnings: one for its own cause and the
// one that a null catalogue also gives. The 404 has its own message, whereas broken JSON, a
// time-out and a refused connection share one.
TEST(UpdateCheckerTest, FailedFetchesAreLoggedAndLeaveTheListUnchanged) {
  LoopbackHttpServer notFound([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{404, ""}; });
  LoopbackHttpServer notJson([](const LoopbackHttpServer::Request&) {
    return LoopbackHttpServer::Response{200, "<html>maintenance</html>"};
  });
  LoopbackHttpServer truncated([](const LoopbackHttpServer::Request&) {
    return LoopbackHttpServer::Response{200, R"({"versions": [{"version": {"major": 1,)"};
  });
  LoopbackHttpServer slow([](const LoopbackHttpServer::Request&) {
    return LoopbackHttpServer::Response{200, R"({"versions": []})", 5000};
  });
  // Opening a listener and closing it again yields a port number on which nothing listens, so a
  // connection to it is refused.
  int closedPort = 0;
  const int listener = kalvo::test::listenOnLoopback(closedPort);
  ASSERT_GE(listener, 0);
  close(listener);

  UpdateCheckerOptions options = loopbackOptions();
  // Short enough for the slow server, whose answer is delayed by 5000, to run into it, and well
  // below the 4 second bound checked for each row.
  options.timeout = std::chrono::milliseconds(300);
  const struct {
    const char* name;
    std::string baseUrl;
    const char* warning;
  } cases[] = {
      {"404", notFound.baseUrl(), "JSON installedVersion file could not be retrieved from server."},
      {"not JSON", notJson.baseUrl(), "Unable to retrieve server for update check."},
      {"truncated JSON", truncated.baseUrl(), "Unable to retrieve server for update check."},
      {"time-out", slow.baseUrl(), "Unable to retrieve server for update check."},
      {"closed port", "http://127.0.0.1:" + std::to_string(closedPort), "Unable to retrieve server for update check."},
      {"plain http elsewhere", "http://example.invalid", "only https is accepted"},
      {"not an address", "::not a uri::", "not a valid address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each row keeps a warning of an earlier row from satisfying this one's
    // checks.
    kalvo::test::LogCapture capture;
    UpdateChecker checker(options);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(checker.retrieveUpdateInformation(wide(c.baseUrl), cataloguePath, "K"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_TRUE(capture.contains(Level::Warning, c.warning)) << capture.text();
    EXPECT_TRUE(capture.contains(Level::Warning, "Update information was empty."));
    EXPECT_TRUE(checker.entries().empty());
  }
}

// The space and the percent sign without two hex digits make the path invalid as part of a URI.
// The server would answer with an empty object, which parses successfully, so a false result
// points to the path.
TEST(UpdateCheckerTest, BadCataloguePathIsRefused) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{200, "{}"}; });
  kalvo::test::LogCapture capture;
  UpdateChecker checker(loopbackOptions());
  EXPECT_FALSE(checker.retrieveUpdateInformation(wide(server.baseUrl()), u"/a b%", "K"));
  EXPECT_TRUE(capture.contains(Level::Warning, "Unable to retrieve server for update check."));
}

TEST(UpdateCheckerTest, UntrustedCertificateIsRefused) {
  kalvo::test::TlsLoopbackServer server;
  ASSERT_TRUE(server.isReady());
  kalvo::test::LogCapture capture;
  UpdateChecker checker;  // the program's settings: https with certificate checks
  EXPECT_FALSE(checker.retrieveUpdateInformation(wide(server.baseUrl()), cataloguePath, "K"));
  EXPECT_TRUE(capture.contains(Level::Warning, "Unable to retrieve server for update check."));
  // Zero completed handshakes mean that the client broke off during TLS setup, before any request
  // could be sent.
  EXPECT_EQ(server.completedHandshakes(), 0);
  // The server itself works: a client that does not check completes the handshake.
  EXPECT_TRUE(server.handshakeWithoutVerification());
}

}  // namespace
}  // namespace pryden::shared
