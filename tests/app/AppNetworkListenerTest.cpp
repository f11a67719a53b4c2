/*
 * Checks that the network listener's published state agrees with whether its port really answers.
 * Each test sets up the settings, starts or tears down the listener, then compares an HTTP ping
 * with the listening flag. That flag is kept in two places, the engine's application settings and
 * the process-wide registry, and both must change together.
 */
#include "app/AppNetworkListener.h"

#include <gtest/gtest.h>

#include "support/ProgramProcess.h"
#include "settings/EngineSettings.h"
#include "settings/SettingsRegistry.h"

namespace pryden {
namespace {

using namespace std::chrono_literals;

class AppNetworkListenerTest : public ::testing::Test {
protected:
  AppNetworkListenerTest() {
    port = kalvo::test::unusedLoopbackPort();
    settings.userSettings.setInt(StandaloneNetworkListener::listeningPortKey, port);
    settings.applicationSettings.setBool(StandaloneNetworkListener::isNetworkReceiverKey, true);
  }
  ~AppNetworkListenerTest() override {
    // The registry outlives the fixture, so a flag left there would leak into the next test.
    SettingsRegistry::instance().settings().remove(StandaloneNetworkListener::isNetworkListeningKey);
  }

  bool answersPing(int atPort) const {
    return kalvo::test::httpGet(atPort, "/pryden/v1/status/ping", 5s).status == 200;
  }
  bool publishedListening() const {
    // The default is false, so a flag that was not written counts as not listening.
    return settings.applicationSettings.getBool(StandaloneNetworkListener::isNetworkListeningKey, false) &&
           SettingsRegistry::instance().settings().getBool(StandaloneNetworkListener::isNetworkListeningKey, false);
  }

  int port = 0;
  EngineSettings settings;
  // Takes the address of settings, which therefore has to be declared before it and is destroyed
  // after it.
  AppNetworkListener listener{&settings};
};

TEST_F(AppNetworkListenerTest, TearingDownPublishesThatNothingListens) {
  ASSERT_TRUE(listener.start(nullptr, nullptr));
  ASSERT_TRUE(answersPing(port));
  ASSERT_TRUE(publishedListening());
  EXPECT_TRUE(listener.tearDown());
  EXPECT_FALSE(answersPing(port));
  // The default is true here, so a removed flag fails the check: teardown has to write false
  // explicitly.
  EXPECT_FALSE(settings.applicationSettings.getBool(StandaloneNetworkListener::isNetworkListeningKey, true));
  EXPECT_FALSE(SettingsRegistry::instance().settings().getBool(StandaloneNetworkListener::isNetworkListeningKey, true))
      << "the status bar must not show a closed port as open";
}

TEST_F(AppNetworkListenerTest, RestartAfterTearDownListensAgain) {
  ASSERT_TRUE(listener.start(nullptr, nullptr));
  (void)listener.tearDown();
  const int other = kalvo::test::unusedLoopbackPort();
  // The new port is passed in directly, while the fixture had put the first one in the user
  // settings.
  EXPECT_TRUE(listener.restartListener(other));
  EXPECT_EQ(listener.getListeningPort(), other);
  EXPECT_EQ(listener.buildBaseUri(), "http://localhost:" + std::to_string(other) + "/pryden/v1/");
  EXPECT_TRUE(answersPing(other));
  EXPECT_TRUE(publishedListening());
}

TEST_F(AppNetworkListenerTest, WithoutAListenerTearDownChangesNothing) {
  settings.applicationSettings.setBool(StandaloneNetworkListener::isNetworkReceiverKey, false);
  EXPECT_FALSE(listener.start(nullptr, nullptr));
  EXPECT_FALSE(listener.tearDown());
  // Checks that the flag is absent, not merely false, since neither call had a listener to report
  // on.
  EXPECT_FALSE(settings.applicationSettings.hasJsonField(StandaloneNetworkListener::isNetworkListeningKey));
}

}  // namespace
}  // namespace pryden
