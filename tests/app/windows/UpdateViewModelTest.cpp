/*
 * Runs UpdateViewModel with a real ApplicationUpdater that downloads its catalogue from a loopback
 * HTTP server. A test sets the catalogue with serve(), calls checkNow() and reads the resulting
 * texts straight away, so the check has to be finished when checkNow() returns. Until serve() is
 * called the server answers 404, which stands for a check that finds nothing. Opened addresses are
 * recorded in m_opened instead of reaching a browser.
 */
#include "app/windows/UpdateViewModel.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ApplicationUpdater.h"
#include "base/data/Text.h"
#include "settings/SettingsManager.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"

namespace pryden {
namespace {

using kalvo::test::LoopbackHttpServer;

constexpr const char* host = "downloads.example.com";

// The reference for "newer": catalogue entries are compared with 2021.1.3.
shared::VersionInformation installed() {
  shared::VersionInformation v;
  v.application = "Kalvo Standalone";
  v.major = 2021;
  v.minor = 1;
  v.patch = 3;
  v.build = "7e3b91c20";
  return v;
}

// Builds a catalogue with a single stable version. The strings are pasted into the JSON without
// escaping, so they must not contain quotes or backslashes. The download address uses the same
// host that makeOptions() sets as the download host.
std::string catalogueOf(int major, int minor, int patch, const std::string& build, const std::string& timestamp) {
  return R"({"versions": [{"version": {"major": )" + std::to_string(major) + R"(, "minor": )" + std::to_string(minor) +
         R"(, "patch": )" + std::to_string(patch) + R"(, "suffix": "", "channel": "Stable", "build": ")" + build +
         R"(", "timestamp": ")" + timestamp + R"(", "url": "https://)" + host + R"(/kalvo.zip"}}]})";
}

class UpdateViewModelTest : public testing::Test {
protected:
  UpdateViewModelTest()
      : m_server([this](const LoopbackHttpServer::Request& request) {
          // The handler can run while the test's own thread is in serve(), hence the shared lock.
          std::lock_guard lock(m_mutex);
          // An empty catalogue counts as a missing file, so serve("") takes the catalogue away
          // again.
          if (request.target != "/kalvo-updates.json" || m_catalogue.empty()) {
            return LoopbackHttpServer::Response{404, ""};
          }
          return LoopbackHttpServer::Response{200, m_catalogue};
        }),
        m_updater(makeOptions()) {}

  // Reads the server's address, so it may run only once m_server is constructed.
  ApplicationUpdaterOptions makeOptions() {
    ApplicationUpdaterOptions options;
    options.downloadHost = host;
    // The slash at the end matters: the catalogue's name is expected directly after it, as
    // "/kalvo-updates.json".
    options.baseUrls = {quillo::data::stringToWString(m_server.baseUrl()) + u"/"};
    // The loopback server speaks plain HTTP, which has to be allowed explicitly here.
    options.checker.allowPlainHttpToLoopbackForTests = true;
    options.checker.timeout = std::chrono::milliseconds(5000);
    // Reports success without opening anything, and openDownload() is expected to return true in
    // turn.
    options.openBrowser = [this](const std::string& url) {
      m_opened.push_back(url);
      return true;
    };
    return options;
  }

  void serve(std::string catalogue) {
    std::lock_guard lock(m_mutex);
    m_catalogue = std::move(catalogue);
  }

  // The order of these members matters. The mutex and the catalogue come before the server whose
  // handler uses them, and the server comes before the updater, whose options need its address.
  // Destruction runs in reverse, so the handler never outlives its data.
  std::mutex m_mutex;
  std::string m_catalogue;
  LoopbackHttpServer m_server;
  std::vector<std::string> m_opened;
  ApplicationUpdater m_updater;
  SettingsManager m_user;
  kalvo::test::LogCapture m_log;
};

TEST_F(UpdateViewModelTest, InstalledTextsAreFormattedOnce) {
  UpdateViewModel model(m_user, installed(), m_updater);
  // Minor and patch are padded to two digits: 1 and 3 become "01" and "03".
  EXPECT_EQ(model.getInstalledVersionText(), "v2021.01.03");
  EXPECT_EQ(model.getInstalledBuildText(), "Stable build: #7e3b91c20");
  // installed() sets no date, so this one comes from a default outside the test.
  EXPECT_EQ(model.getInstalledReleaseDate(), "2021-01-20");
  EXPECT_FALSE(model.hasUpdateInformation());
  EXPECT_FALSE(model.isNewerVersionAvailable());
  EXPECT_FALSE(model.openDownload()) << "nothing to open before a check";
}

TEST_F(UpdateViewModelTest, DatePartCutsAtTheFirstT) {
  EXPECT_EQ(UpdateViewModel::datePart("2021-03-01T10:00:00"), "2021-03-01");
  // Text without a "T" comes back whole, so a date in free form survives.
  EXPECT_EQ(UpdateViewModel::datePart("March 2021"), "March 2021");
  EXPECT_EQ(UpdateViewModel::datePart(""), "");
}

TEST_F(UpdateViewModelTest, SameVersionWithAnotherBuildIsNotNewer) {
  // The three numbers equal the installed ones; neither the other build nor the timestamp may make
  // this version newer.
  serve(catalogueOf(2021, 1, 3, "other", "2021-02-01T08:00:00"));
  UpdateViewModel model(m_user, installed(), m_updater);
  model.checkNow();
  EXPECT_TRUE(model.hasUpdateInformation());
  EXPECT_FALSE(model.isNewerVersionAvailable());
  EXPECT_STREQ(model.getVerdictText(), "Congratulations! You are using the latest version.");
}

TEST_F(UpdateViewModelTest, NewerVersionGivesItsTextsAndOpensItsAddress) {
  // Minor 2 against 1 decides, although patch 0 is lower than the installed 3.
  serve(catalogueOf(2021, 2, 0, "abc", "2021-03-01T10:00:00"));
  UpdateViewModel model(m_user, installed(), m_updater);
  model.checkNow();
  ASSERT_TRUE(model.isNewerVersionAvailable());
  EXPECT_STREQ(model.getVerdictText(), "A newer version is available for download!");
  EXPECT_EQ(model.getLatestVersionText(), "v2021.02.00");
  EXPECT_EQ(model.getLatestReleaseDate(), "2021-03-01");
  EXPECT_EQ(model.getLatestBuildText(), "Stable build: #abc");
  EXPECT_TRUE(model.openDownload());
  // Comparing the whole vector also proves that the address was opened exactly once.
  EXPECT_EQ(m_opened, std::vector<std::string>{std::string("https://") + host + "/kalvo.zip"});
}

TEST_F(UpdateViewModelTest, ACheckThatFindsNothingKeepsNoInformation) {
  UpdateViewModel model(m_user, installed(), m_updater);
  // Nothing has been served yet, so this check meets the 404.
  model.checkNow();
  EXPECT_FALSE(model.hasUpdateInformation());
  EXPECT_STREQ(model.getVerdictText(), "Could not check for update information!");
  // A check switched off in the preferences still leaves what an earlier check found.
  serve(catalogueOf(2022, 0, 0, "x", "2022-01-01"));
  model.checkNow();
  ASSERT_TRUE(model.hasUpdateInformation());
  ApplicationUpdater::setUpdateCheckEnabled(false, m_user);
  // With the catalogue gone, the date read below can only stem from the check before.
  serve("");
  model.checkNow();
  EXPECT_TRUE(model.hasUpdateInformation());
  EXPECT_EQ(model.getLatestReleaseDate(), "2022-01-01");
}

}  // namespace
}  // namespace pryden
