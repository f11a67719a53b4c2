#include "host/services/LoggerRegistry.h"

#include <gtest/gtest.h>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/services/Console.h"
#include "host/threads/HostEvents.h"

namespace kvhost {
namespace {

using LoggerRegistryTest = test::ScenarioTest;

// What a plug-in's console sink does when it starts: look its logger up, else make, type, name and
// register one, falling back to the default logger when the host cannot make one.
HostLoggerRef setUpLogger() {
  HostLoggerRef logger = LoggerRegistry::Find("kalvo.logger");
  if (logger) {
    return logger;
  }
  logger = LoggerRegistry::Create();
  if (!logger) {
    logger = LoggerRegistry::GetDefaultLogger();
  }
  logger->AddLoggerType(14, kLoggerTypeApplicationConsole);
  logger->SetName("Kalvo");
  LoggerRegistry::Register("kalvo.logger", logger);
  SpecialEventAdd(kCoreEventLoggersChanged);
  return logger;
}

TEST_F(LoggerRegistryTest, AnUnknownIdFindsNone) {
  EXPECT_EQ(LoggerRegistry::Find("kalvo.logger"), nullptr);
  const HostLoggerRef logger = setUpLogger();
  EXPECT_EQ(LoggerRegistry::Find("kalvo.logger"), logger);
  EXPECT_EQ(LoggerRegistry::Find("Kalvo.Logger"), nullptr);
  EXPECT_FALSE(LoggerRegistry::Register("kalvo.logger", LoggerRegistry::Create()));  // taken
  EXPECT_FALSE(LoggerRegistry::Register("other", nullptr));
  ASSERT_EQ(HostEvents::events().size(), 1u);
  EXPECT_EQ(HostEvents::events()[0].value, 334295845);
}

TEST_F(LoggerRegistryTest, WritesAreCapturedWithMaskAndFlagsAndReachTheConsoleThroughItsType) {
  const HostLoggerRef logger = setUpLogger();
  EXPECT_NE(logger, LoggerRegistry::GetDefaultLogger());
  logger->Write(14, "INFO     PluginEnd:207  KALVO plugin stopped.", 1);
  logger->Write(14, "a warning", 2);
  logger->Write(1, "for another audience", 4);  // no type of this logger takes audience 1
  const auto writes = LoggerRegistry::writes();
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].logger.utf8(), "Kalvo");
  EXPECT_EQ(writes[0].audience, 14);
  EXPECT_EQ(writes[1].flags, 2);
  EXPECT_EQ(writes[2].flags, 4);
  EXPECT_EQ(Console::lines(), (std::vector<String>{"INFO     PluginEnd:207  KALVO plugin stopped.", "a warning"}));
  // Only the console type is known to this host.
  EXPECT_FALSE(logger->AddLoggerType(14, "net.maxon.core.loggertype.unknown"));
  ASSERT_EQ(logger->types().size(), 1u);
  EXPECT_EQ(logger->types()[0].audience, 14);
}

TEST_F(LoggerRegistryTest, WhenCreationFailsTheDefaultLoggerStandsIn) {
  host.setLoggerCreationFails(true);
  EXPECT_EQ(LoggerRegistry::Create(), nullptr);
  const HostLoggerRef logger = setUpLogger();
  EXPECT_EQ(logger, LoggerRegistry::GetDefaultLogger());
  logger->Write(14, "through the default", 1);
  ASSERT_EQ(LoggerRegistry::writes().size(), 1u);
  EXPECT_EQ(LoggerRegistry::writes()[0].logger.utf8(), "Kalvo");  // renamed by the sink
  EXPECT_EQ(Console::lines().back().utf8(), "through the default");
}

}  // namespace
}  // namespace kvhost
