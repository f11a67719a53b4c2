#include "app/AppNetworkListener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "detail/ProgramProcess.h"
#include "engine/settings/EngineSettings.h"
#include "engine/settings/SettingsRegistry.h"
#include "support/LogCapture.h"
#include "support/LoopbackSocket.h"

namespace pryden {
namespace {

using namespace std::chrono_literals;

class AppNetworkListenerTest : public ::testing::Test {
protected:
  AppNetworkListenerTest() {
    port = kalvo::test::unusedLoopbackPort();
    settings.userSettings.setInt("NetworkListeningPort", port);
    settings.applicationSettings.setBool(AppNetworkListener::receiverKey, true);
  }
  ~AppNetworkListenerTest() override { SettingsRegistry::instance().settings().remove(AppNetworkListener::listeningKey); }

  bool answersPing(int atPort) const {
    return kalvo::test::httpGet(atPort, "/pryden/v1/status/ping", 5s).status == 200;
  }
  bool publishedListening() const {
    return settings.applicationSettings.getBool(AppNetworkListener::listeningKey, false) &&
           SettingsRegistry::instance().settings().getBool(AppNetworkListener::listeningKey, false);
  }

  int port = 0;
  EngineSettings settings;
  AppNetworkListener listener{&settings};
};

TEST_F(AppNetworkListenerTest, WithoutReceivingNothingListens) {
  settings.applicationSettings.setBool(AppNetworkListener::receiverKey, false);
  EXPECT_FALSE(listener.start(nullptr));
  EXPECT_FALSE(answersPing(port));
  EXPECT_FALSE(settings.applicationSettings.hasJsonField(AppNetworkListener::listeningKey));
  EXPECT_FALSE(listener.restartListener(port)) << "nothing to restart";
  EXPECT_EQ(settings.userSettings.getInt("NetworkListeningPort", 0), port);
}

TEST_F(AppNetworkListenerTest, ListensOnTheConfiguredPortAndPublishesIt) {
  kalvo::test::LogCapture log;
  ASSERT_TRUE(listener.start(nullptr));
  EXPECT_TRUE(log.contains(quillo::logging::Level::Info, "Kalvo is listening on port " + std::to_string(port)));
  EXPECT_TRUE(answersPing(port));
  EXPECT_TRUE(publishedListening());
  EXPECT_EQ(listener.buildBaseUri(), "http://localhost:" + std::to_string(port) + "/pryden/v1/");
}

TEST_F(AppNetworkListenerTest, DefaultPort) {
  EngineSettings plain;
  const AppNetworkListener idle(&plain);
  EXPECT_EQ(idle.getListeningPort(), 61056);
  EXPECT_EQ(idle.buildBaseUri(), "http://localhost:61056/pryden/v1/");
}

TEST_F(AppNetworkListenerTest, TakenPortIsReportedAndARestartMovesToAFreeOne) {
  int takenPort = 0;
  const int taken = kalvo::test::listenOnLoopback(takenPort);
  ASSERT_GE(taken, 0);
  settings.userSettings.setInt("NetworkListeningPort", takenPort);
  kalvo::test::LogCapture log;
  EXPECT_TRUE(listener.start(nullptr)) << "the listener object is kept";
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Could not start HTTP REST listener: "));
  EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "Kalvo failed to listen on port " + std::to_string(takenPort)));
  EXPECT_FALSE(settings.applicationSettings.getBool(AppNetworkListener::listeningKey, true));
  close(taken);

  const int freePort = kalvo::test::unusedLoopbackPort();
  EXPECT_TRUE(listener.restartListener(freePort));
  EXPECT_TRUE(publishedListening());
  EXPECT_EQ(settings.userSettings.getInt("NetworkListeningPort", 0), freePort) << "the new port is stored";
  EXPECT_TRUE(answersPing(freePort));
}

TEST_F(AppNetworkListenerTest, RestartRefusesPortsNoListenerCanOpen) {
  ASSERT_TRUE(listener.start(nullptr));
  kalvo::test::LogCapture log;
  for (const int bad : {0, -5, 65536}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(listener.restartListener(bad)) << "listens again on the port it had";
    EXPECT_TRUE(log.contains(quillo::logging::Level::Warning, "[Network] Refused listening port " + std::to_string(bad)));
    EXPECT_EQ(settings.userSettings.getInt("NetworkListeningPort", 0), port);
  }
  EXPECT_TRUE(answersPing(port));
}

TEST_F(AppNetworkListenerTest, CommandLinePortWinsOverAPortChange) {
  const int commandLinePort = kalvo::test::unusedLoopbackPort();
  settings.userSettings.setInt("NetworkListeningPort", commandLinePort, true);
  ASSERT_TRUE(listener.start(nullptr));
  const int chosen = kalvo::test::unusedLoopbackPort();
  EXPECT_TRUE(listener.restartListener(chosen));
  EXPECT_EQ(settings.userSettings.withoutOverrides().getInt("NetworkListeningPort", 0), chosen);
  EXPECT_TRUE(answersPing(commandLinePort)) << "the command line's port stays in force";
}

TEST_F(AppNetworkListenerTest, TearDownFreesThePortAndARestartOpensItAgain) {
  ASSERT_TRUE(listener.start(nullptr));
  EXPECT_TRUE(listener.tearDown());
  EXPECT_FALSE(answersPing(port));
  EXPECT_FALSE(settings.applicationSettings.getBool(AppNetworkListener::listeningKey, true));
  EXPECT_TRUE(listener.restartListener(port));
  EXPECT_TRUE(answersPing(port));
}

}  // namespace
}  // namespace pryden
