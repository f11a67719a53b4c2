/*
 * Tests ApplicationUpdater against a loopback server that plays the root and the preview
 * catalogue. The fixture's serve sets the two answers, and makeUpdater builds an updater that uses
 * the server, a fixed time and a browser opener that only records addresses. The tests then check
 * when a check is due, which entry is offered, which download addresses are opened and what
 * remains after failed fetches. The last two tests need no server: they check the default
 * addresses and the stored settings.
 */
#include "app/ApplicationUpdater.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/data/Text.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

namespace pryden {
namespace {

using kalvo::test::LoopbackHttpServer;
using kalvo::test::LogCapture;
using shared::UpdateInterval;

// In the fixture the catalogues come from the loopback server, so this host matters only for
// judging the download addresses in the entries.
constexpr const char* host = "downloads.example.com";

// std::tm counts years from 1900 and months from 0: at(2021, 6, 15, 12) gives tm_year 121 and
// tm_mon 5.
std::tm at(int year, int month, int day, int hour, int minute = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // A negative value leaves it to the time functions to find out whether daylight saving time
  // applies.
  t.tm_isdst = -1;
  return t;
}

shared::VersionInformation installed(int major, int minor, int patch, shared::UpdateChannel channel) {
  shared::VersionInformation v;
  v.application = "Kalvo Standalone";
  v.major = major;
  v.minor = minor;
  v.patch = patch;
  // releaseChannel is a plain integer, so the enum value is stored as a number; the tests compare
  // it in the same form.
  v.releaseChannel = static_cast<std::int32_t>(channel);
  return v;
}

// The version argument is a piece of raw JSON such as "major": 2021, "minor": 1, placed inside the
// version object next to channel and url. Nothing is escaped, so the arguments must not contain
// quotes of their own that break the text.
std::string entry(const std::string& version, const std::string& channel, const std::string& url) {
  return R"({"version": {)" + version + R"(, "suffix": "", "channel": ")" + channel + R"(", "url": ")" + url +
         R"("}})";
}

// An empty list gives a valid catalogue without entries, which is something else than a failed
// fetch: it replaces the last result.
std::string catalogue(const std::vector<std::string>& entries) {
  std::string text = R"({"versions": [)";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    text += (i == 0 ? "" : ", ") + entries[i];
  }
  return text + "]}";
}

// A download server on loopback: the root catalogue and the preview one, each answered with what
// the test scripts (status 0: the request is answered 404).
class ApplicationUpdaterTest : public testing::Test {
protected:
  // Without a call to serve both catalogues answer 200 with no entries, which is enough for tests
  // that only count requests.
  struct Answer {
    int status = 200;
    std::string body = R"({"versions": []})";
  };

  ApplicationUpdaterTest()
      : m_server([this](const LoopbackHttpServer::Request& request) {
          // Keeps serve from replacing an answer while it is being read here; the response is
          // built before the lock is released.
          std::lock_guard lock(m_mutex);
          // Only the exact preview path gets the preview answer; every other target gets the root
          // one.
          const Answer& answer = request.target == "/preview/kalvo-updates.json" ? m_preview : m_root;
          return LoopbackHttpServer::Response{answer.status, answer.body};
        }) {}

  ApplicationUpdater makeUpdater() {
    ApplicationUpdaterOptions options;
    options.downloadHost = host;
    const std::u16string base = quillo::data::stringToWString(m_server.baseUrl());
    // These addresses take the place of those derived from downloadHost, which still decides which
    // downloads are accepted.
    options.baseUrls = {base + u"/", base + u"/preview/"};
    // The loopback server speaks plain http, so the checker has to be told to accept it.
    options.checker.allowPlainHttpToLoopbackForTests = true;
    options.checker.timeout = std::chrono::milliseconds(5000);
    // The callbacks capture the fixture, so an updater must not outlive it. The time is read anew
    // on each call.
    options.now = [this] { return m_now; };
    options.openBrowser = [this](const std::string& url) {
      m_opened.push_back(url);
      return true;
    };
    return ApplicationUpdater(options);
  }

  void serve(Answer root, Answer preview) {
    std::lock_guard lock(m_mutex);
    m_root = std::move(root);
    m_preview = std::move(preview);
  }

  // Counts every request since the server started, over both catalogues; tests that run several
  // checks have to compare with an earlier count.
  std::size_t requestCount() const { return m_server.requests().size(); }

  // The mutex and the answers come before the server, so they exist before it can handle a request
  // and are still there while it is destroyed.
  std::mutex m_mutex;
  Answer m_root;
  Answer m_preview;
  LoopbackHttpServer m_server;
  // The due times below are reckoned from this moment, 2021-06-15 12:00.
  std::tm m_now = at(2021, 6, 15, 12);
  std::vector<std::string> m_opened;
  SettingsManager m_user;
  LogCapture m_log;
};

TEST_F(ApplicationUpdaterTest, DueChecksFollowTheIntervalAndTheLastCheckTime) {
  struct Case {
    const char* name;
    const char* interval;
    const char* lastCheck;  // nullptr: never checked
    bool forced;
    bool asksServer;
  };
  // A check is due once the full interval has passed, the exact end included. A month is 30 days:
  // from May 16 12:00 to June 15 12:00 it is due, from May 16 13:00 an hour is missing. Interval
  // words ignore case and an unknown word counts as daily. An unreadable time counts as never
  // checked, while a time in the future is not due unless forced.
  const Case cases[] = {
      {"first check", "daily", nullptr, false, true},
      {"unreadable last check", "daily", "yesterday", false, true},
      {"daily, 23 hours", "daily", "2021-06-14 13:00:00", false, false},
      {"daily, 24 hours", "daily", "2021-06-14 12:00:00", false, true},
      {"weekly in capitals, 6 days", "WEEKLY", "2021-06-09 12:00:00", false, false},
      {"Weekly, 7 days", "Weekly", "2021-06-08 12:00:00", false, true},
      {"monthly, 29 days 23 hours", "monthly", "2021-05-16 13:00:00", false, false},
      {"monthly, 30 days", "monthly", "2021-05-16 12:00:00", false, true},
      {"startup, a minute ago", "startup", "2021-06-15 11:59:00", false, true},
      {"hourly is daily, 2 hours", "hourly", "2021-06-15 10:00:00", false, false},
      {"last check in the future", "daily", "2021-07-01 12:00:00", false, false},
      {"last check in the future, forced", "daily", "2021-07-01 12:00:00", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own settings, because a check that is carried out stores a new last
    // check time.
    SettingsManager user;
    user.setString(ApplicationUpdater::intervalKey, c.interval);
    if (c.lastCheck != nullptr) {
      user.setString(ApplicationUpdater::lastCheckKey, c.lastCheck);
    }
    ApplicationUpdater updater = makeUpdater();
    const std::size_t before = requestCount();
    updater.checkForUpdates(c.forced, installed(2021, 1, 3, shared::UpdateChannel::Stable), user);
    // A check that is carried out sends two requests, one for each catalogue.
    EXPECT_EQ(requestCount() - before, c.asksServer ? 2u : 0u);
    // The time moves forward exactly when the server is asked.
    EXPECT_EQ(user.getString(ApplicationUpdater::lastCheckKey, "") == "2021-06-15 12:00:00", c.asksServer);
  }
}

TEST_F(ApplicationUpdaterTest, SwitchedOffChecksNothingEvenWhenForced) {
  ApplicationUpdater::setUpdateCheckEnabled(false, m_user);
  ApplicationUpdater updater = makeUpdater();
  // Forcing skips the interval but not the switch.
  EXPECT_FALSE(updater.checkForUpdates(true, installed(2021, 1, 3, shared::UpdateChannel::Stable), m_user));
  EXPECT_EQ(requestCount(), 0u);
  EXPECT_FALSE(updater.getLatestUpdate().valid);
  // No time is stored, so the first check after switching on again is due at once.
  EXPECT_EQ(m_user.getString(ApplicationUpdater::lastCheckKey, ""), "");
}

TEST_F(ApplicationUpdaterTest, OnlyTheInstalledChannelIsOffered) {
  // The address lies on the download host, so in this test only version and channel decide.
  const std::string url = std::string("https://") + host + "/kalvo.deb";
  struct Case {
    const char* name;
    std::vector<std::string> root;
    std::vector<std::string> preview;
    shared::UpdateChannel installedChannel;
    bool newer;
    int offeredPatch;  // -1: no entry
  };
  // The installed version is 2021.1.3. In the first case stable 2021.1.2 is the latest of its
  // channel: it is kept as a valid entry, but the check returns false because it is older. In the
  // third, 2021.2.0 is newer despite its patch 0, since the minor number counts first. In the
  // last, patch 7 from the preview catalogue beats 5 from the root one, and 9 belongs to another
  // channel.
  const Case cases[] = {
      {"newer preview, older stable",
       {entry(R"("major": 2021, "minor": 1, "patch": 2)", "Stable", url)},
       {entry(R"("major": 2021, "minor": 1, "patch": 4)", "Preview", url)},
       shared::UpdateChannel::Stable, false, 2},
      {"a single entry of another channel",
       {},
       {entry(R"("major": 2021, "minor": 2, "patch": 0)", "Preview", url)},
       shared::UpdateChannel::Stable, false, -1},
      {"a single entry of the installed channel",
       {},
       {entry(R"("major": 2021, "minor": 2, "patch": 0)", "Preview", url)},
       shared::UpdateChannel::Preview, true, 0},
      {"newest stable across both catalogues",
       {entry(R"("major": 2021, "minor": 1, "patch": 5)", "Stable", url)},
       {entry(R"("major": 2021, "minor": 1, "patch": 7)", "Stable", url),
        entry(R"("major": 2021, "minor": 1, "patch": 9)", "Insider", url)},
       shared::UpdateChannel::Stable, true, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve({200, catalogue(c.root)}, {200, catalogue(c.preview)});
    ApplicationUpdater updater = makeUpdater();
    // Forced, because m_user is shared by the cases and already holds a check time after the first
    // one.
    EXPECT_EQ(updater.checkForUpdates(true, installed(2021, 1, 3, c.installedChannel), m_user), c.newer);
    const shared::UpdateEntry latest = updater.getLatestUpdate();
    EXPECT_EQ(latest.valid, c.offeredPatch >= 0);
    if (c.offeredPatch >= 0) {
      EXPECT_EQ(latest.version.patch, c.offeredPatch);
      EXPECT_EQ(latest.version.releaseChannel, static_cast<std::int32_t>(c.installedChannel));
    }
  }
}

TEST_F(ApplicationUpdaterTest, OnlyHttpsAddressesOnTheDownloadHostAreOpened) {
  struct Case {
    const char* name;
    std::string url;
    bool offered;
  };
  // What counts is the host part of the address: its letter case and a port make no difference. An
  // address that merely begins with the host name, or carries it as user info before the @,
  // belongs to another host.
  const Case cases[] = {
      {"https on the host", std::string("https://") + host + "/kalvo-2021.2.0.deb", true},
      {"host in capitals, with a port", "https://DOWNLOADS.example.com:8443/k.deb", true},
      {"plain http", std::string("http://") + host + "/k.deb", false},
      {"foreign host", "https://downloads.example.com.evil.test/k.deb", false},
      {"user info before a foreign host", std::string("https://") + host + "@evil.test/k.deb", false},
      {"a local file", "file:///tmp/kalvo.sh", false},
      {"an option for the opener", "--help", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_opened.clear();
    // The preview catalogue answers 404 here; the root catalogue alone is enough for a result.
    serve({200, catalogue({entry(R"("major": 2021, "minor": 2, "patch": 0)", "Stable", c.url)})}, {404, ""});
    ApplicationUpdater updater = makeUpdater();
    // True in each case, even if the address is refused, because the result speaks of the version
    // and not of the download.
    EXPECT_TRUE(updater.checkForUpdates(true, installed(2021, 1, 3, shared::UpdateChannel::Stable), m_user));
    const shared::UpdateEntry latest = updater.getLatestUpdate();
    ASSERT_TRUE(latest.valid);
    // A refused address is not offered at all; the entry itself still tells of the release.
    EXPECT_EQ(latest.url, c.offered ? c.url : "");
    EXPECT_EQ(updater.openDownload(latest), c.offered);
    // Puts the address from the catalogue back into the entry. openDownload has to judge it by
    // itself and cannot rely on the check having emptied it.
    shared::UpdateEntry forged = latest;
    forged.url = c.url;
    EXPECT_EQ(updater.openDownload(forged), c.offered);
    // Two openings for an accepted address: one through the entry as offered, one through the
    // copy.
    EXPECT_EQ(m_opened.size(), c.offered ? 2u : 0u);
  }
}

TEST_F(ApplicationUpdaterTest, BothFetchesFailingKeepTheLastResult) {
  const std::string url = std::string("https://") + host + "/k.deb";
  serve({200, catalogue({entry(R"("major": 2021, "minor": 2, "patch": 0)", "Stable", url)})}, {404, ""});
  ApplicationUpdater updater = makeUpdater();
  const auto version = installed(2021, 1, 3, shared::UpdateChannel::Stable);
  // The result to be kept lives in this updater, so the same object is used for all the checks
  // below.
  ASSERT_TRUE(updater.checkForUpdates(true, version, m_user));

  struct Case {
    const char* name;
    Answer root;
    Answer preview;
  };
  // A server error and a 200 whose text cannot be parsed both count as a failed fetch.
  const Case cases[] = {
      {"both answer 500", {500, ""}, {500, ""}},
      {"both answer text that is not JSON", {200, "<html>"}, {200, "{"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serve(c.root, c.preview);
    // False although the kept entry is newer than the installed version: the return value tells
    // only about this check, so the entry has to be asked for separately.
    EXPECT_FALSE(updater.checkForUpdates(true, version, m_user));
    const shared::UpdateEntry kept = updater.getLatestUpdate();
    EXPECT_TRUE(kept.valid);
    EXPECT_EQ(kept.version.minor, 2);
    EXPECT_EQ(kept.url, url);
  }
  // One catalogue answering is enough to replace it, with nothing here.
  serve({200, catalogue({})}, {500, ""});
  EXPECT_FALSE(updater.checkForUpdates(true, version, m_user));
  EXPECT_FALSE(updater.getLatestUpdate().valid);
}

TEST(ApplicationUpdaterDefaults, CataloguesAreAskedOverHttpsOfTheDownloadHost) {
  // baseUrls stays empty, so the updater derives the addresses from the host, the root one first
  // and the preview one second.
  ApplicationUpdaterOptions options;
  options.downloadHost = host;
  const ApplicationUpdater updater(options);
  ASSERT_EQ(updater.baseUrls().size(), 2u);
  EXPECT_EQ(updater.baseUrls()[0], u"https://downloads.example.com/");
  EXPECT_EQ(updater.baseUrls()[1], u"https://downloads.example.com/preview/");
}

TEST(ApplicationUpdaterSettings, IntervalsAndCheckTimesRoundTrip) {
  SettingsManager user;
  // Empty settings mean that checks are switched on and run daily.
  EXPECT_TRUE(ApplicationUpdater::isUpdateCheckEnabled(user));
  EXPECT_EQ(ApplicationUpdater::getUpdateInterval(user), UpdateInterval::Daily);
  for (const auto interval : {UpdateInterval::EveryStart, UpdateInterval::Daily, UpdateInterval::Weekly,
                              UpdateInterval::Monthly}) {
    ApplicationUpdater::setUpdateInterval(interval, user);
    EXPECT_EQ(ApplicationUpdater::getUpdateInterval(user), interval);
  }
  // A number that is none of the intervals above is stored as the word for daily, so no unreadable
  // word gets into the settings.
  ApplicationUpdater::setUpdateInterval(static_cast<UpdateInterval>(9), user);
  EXPECT_EQ(user.getString(ApplicationUpdater::intervalKey, ""), "daily");

  ApplicationUpdater::writeLastCheckTime(at(2021, 1, 20, 9, 30), user);
  // The fields are padded to two digits; the due checks above use the same format.
  EXPECT_EQ(user.getString(ApplicationUpdater::lastCheckKey, ""), "2021-01-20 09:30:00");
  const std::tm read = ApplicationUpdater::readLastCheckTime(user);
  EXPECT_EQ(read.tm_year, 121);
  EXPECT_EQ(read.tm_mon, 0);
  EXPECT_EQ(read.tm_mday, 20);
  EXPECT_EQ(read.tm_hour, 9);
  EXPECT_EQ(read.tm_min, 30);
  user.setString(ApplicationUpdater::lastCheckKey, "20.01.2021");
  // A tm_year of 0 marks a time that could not be read, and the check then counts as never done.
  EXPECT_EQ(ApplicationUpdater::readLastCheckTime(user).tm_year, 0);
}

}  // namespace
}  // namespace pryden
