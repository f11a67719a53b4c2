#include "host/plugins/CommandRunner.h"

#include <gtest/gtest.h>

#include <vector>

#include "detail/HostTest.h"
#include "host/MessageIds.h"
#include "host/plugins/CommandData.h"
#include "host/plugins/CoreMessages.h"
#include "host/plugins/MessageData.h"
#include "host/plugins/MessageLog.h"
#include "host/plugins/Registration.h"
#include "support/LogCapture.h"

namespace kvhost {
namespace {

using CommandRunnerTest = test::ScenarioTest;

struct Call {
  BaseDocument* document;
  std::optional<Int32> subId;
};

struct RecordingCommand : CommandData {
  std::vector<Call>* calls;
  Int32 state = kCommandEnabledChecked;
  explicit RecordingCommand(std::vector<Call>* c) : calls(c) {}
  Bool Execute(BaseDocument* document) override {
    calls->push_back({document, std::nullopt});
    return true;
  }
  Bool ExecuteSubID(BaseDocument* document, Int32 subId) override {
    calls->push_back({document, subId});
    return subId != 0;
  }
  Int32 GetState(BaseDocument* document) override { return document ? state : kCommandDisabled; }
};

// Keeps every core message it receives.
struct Listener : MessageData {
  std::vector<std::pair<Int32, BaseContainer>>* seen;
  explicit Listener(std::vector<std::pair<Int32, BaseContainer>>* s) : seen(s) {}
  Bool CoreMessage(Int32 id, const BaseContainer& message) override {
    seen->emplace_back(id, message);
    return true;
  }
};

TEST_F(CommandRunnerTest, RunsCommandsOnTheActiveDocumentWithAndWithoutSubIds) {
  std::vector<Call> calls;
  ASSERT_TRUE(RegisterCommand(4001, "Command", 0, nullptr, "", new RecordingCommand(&calls)));
  ASSERT_TRUE(RegisterCommand(4002, "Base", 0, nullptr, "", new CommandData()));
  BaseDocument* document = host.newDocument("Scene");
  EXPECT_TRUE(host.runCommand(4001));
  EXPECT_TRUE(host.runCommand(4001, 3));
  EXPECT_FALSE(host.runCommand(4001, 0));  // the command's own answer
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].document, document);
  EXPECT_FALSE(calls[0].subId.has_value());
  EXPECT_EQ(calls[1].subId, 3);
  EXPECT_EQ(calls[2].subId, 0);  // a sub-id of 0 is a sub-id too

  // States: the command's, the base's enabled answer, disabled for an unknown id.
  EXPECT_EQ(host.commandState(4001), kCommandEnabledChecked);
  EXPECT_EQ(host.commandState(4002), kCommandEnabled);
  EXPECT_EQ(host.commandState(4999), kCommandDisabled);
  host.setActiveDocument(nullptr);
  EXPECT_EQ(host.commandState(4001), kCommandDisabled);
  EXPECT_FALSE(host.runCommand(4002));  // the base executes nothing

  kalvo::test::LogCapture log;
  EXPECT_FALSE(host.runCommand(4999));
  EXPECT_TRUE(log.contains("command 4999 is not registered"));
  const auto runs = CommandRunner::runs();
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[1].subId, 3);
  EXPECT_EQ(runs[1].outcome, CommandRun::Outcome::Executed);
  EXPECT_EQ(runs[4].outcome, CommandRun::Outcome::Unknown);
}

TEST_F(CommandRunnerTest, CallCommandArrivesAsItsCoreMessageAndReachesTheSubIdExecution) {
  std::vector<Call> calls;
  std::vector<std::pair<Int32, BaseContainer>> seen;
  ASSERT_TRUE(RegisterMessagePlugin(4100, "Listener", 0, new Listener(&seen)));
  ASSERT_TRUE(RegisterCommand(4001, "Command", 0, nullptr, "", new RecordingCommand(&calls)));
  host.newDocument("Scene");
  EXPECT_TRUE(CallCommand(4001, 9));
  EXPECT_TRUE(CallCommand(4001));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 1129145193);  // 'CMci'
  const BaseContainer& message = seen[0].second;
  EXPECT_EQ(message.GetId(), 200000023);
  EXPECT_EQ(message.GetInt32(200000023), 4001);
  EXPECT_EQ(message.GetInt32(300001036), 9);
  EXPECT_EQ(seen[1].second.GetType(300001036), kDataNone);  // no sub-id given
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].subId, 9);
  EXPECT_FALSE(calls[1].subId.has_value());

  // The host's command 12002 is accepted and recorded; so is the core message form by hand.
  EXPECT_TRUE(CallCommand(12002));
  EXPECT_EQ(CommandRunner::runs().back().id, 12002);
  EXPECT_EQ(CommandRunner::runs().back().outcome, CommandRun::Outcome::HostCommand);
  kalvo::test::LogCapture log;
  EXPECT_FALSE(host.sendCoreMessage(kCoreMessageCallCommand, BaseContainer(kCallCommandContainer)));
  EXPECT_TRUE(log.contains("a command call without a command id"));
  EXPECT_TRUE(host.sendCoreMessage(77, BaseContainer()));  // any other core message just goes round
  EXPECT_EQ(seen.back().first, 77);
}

// A plug-in that answers every core message with another: the host stops it instead of recursing
// without end.
struct Echo : MessageData {
  int* depth;
  explicit Echo(int* d) : depth(d) {}
  Bool CoreMessage(Int32 id, const BaseContainer& message) override {
    ++*depth;
    return SendCoreMessage(id, message);
  }
};

TEST_F(CommandRunnerTest, CoreMessagesSentFromDeliveriesEndAtTheNestingLimit) {
  int depth = 0;
  ASSERT_TRUE(RegisterMessagePlugin(4200, "Echo", 0, new Echo(&depth)));
  kalvo::test::LogCapture log;
  EXPECT_TRUE(host.sendCoreMessage(5, BaseContainer()));
  EXPECT_EQ(depth, 32);
  EXPECT_TRUE(log.contains("core message 5 refused"));
  // Each delivery was recorded before it ran, so the outermost comes first.
  const auto messages = MessageLog::messages();
  ASSERT_EQ(messages.size(), 32u);
  EXPECT_EQ(messages.front().kind, HostMessage::Kind::Core);
  EXPECT_EQ(messages.front().answer, 1);
  EXPECT_EQ(messages.back().answer, 0);  // the innermost one, whose send was refused
}

}  // namespace
}  // namespace kvhost
