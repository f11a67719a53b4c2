/*
 * Covers the life of an InstallSlot and the shared list of slots behind InstallSlots. A slot
 * enters the list when constructed and leaves it when destroyed; in between, install fills or
 * empties it, and get counts and reports uses while it is empty. The start and end checks look at
 * the listed slots, one for empty ones and the other for full ones. As the list is shared, the
 * tests look a state up by name or rely on their own slots being the only ones alive.
 */
#include "plugin/core/InstallSlot.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace pryden {
namespace {

using quillo::logging::Level;

class IGreeter {
public:
  virtual ~IGreeter() = default;
  virtual std::string greet() = 0;
};

class Greeter final : public IGreeter {
public:
  std::string greet() override { return "hello"; }
};

class ICounter {
public:
  virtual ~ICounter() = default;
  virtual int count() = 0;
};

class Counter final : public ICounter {
public:
  int count() override { return 3; }
};

// The slot's state as the registry lists it; none when it is not listed.
std::optional<InstallSlotState> listed(const std::string& name) {
  // Returns a copy of the first match, so a later install needs a fresh call to be seen.
  for (const InstallSlotState& state : InstallSlots::states()) {
    if (state.name == name) {
      return state;
    }
  }
  return std::nullopt;
}

// The texts of the slots' warnings, in their order.
std::vector<std::string> slotWarnings(const kalvo::test::LogCapture& log) {
  std::vector<std::string> texts;
  for (const auto& message : log.messages()) {
    // The slots' errors are logged at warning level, with ERROR only in their text, so the tag is
    // what tells them from other warnings.
    if (message.level == Level::Warning && message.text.find("[Slots]") != std::string::npos) {
      texts.push_back(message.text);
    }
  }
  return texts;
}

TEST(InstallSlotTest, AnEmptySlotGivesNoneAndReportsItsFirstUseOfEachEmptyPeriod) {
  kalvo::test::LogCapture log;
  InstallSlot<IGreeter> slot("IGreeter", "greetings");
  const std::string error =
      "[Slots] ERROR: IGreeter was used before greetings installed it; the call gets the neutral answer";
  ASSERT_TRUE(listed("IGreeter").has_value()) << "declared when made";
  EXPECT_FALSE(listed("IGreeter")->isInstalled);
  EXPECT_EQ(listed("IGreeter")->room, "greetings");

  EXPECT_EQ(slot.get(), nullptr);
  // The second call raises the count to 2 but stays silent.
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(slot.peek(), nullptr);
  EXPECT_EQ(listed("IGreeter")->uninstalledUses, 2u) << "peek notes no use";
  EXPECT_EQ(InstallSlots::usedUninstalled(), std::vector<std::string>{"IGreeter"});
  EXPECT_EQ(slotWarnings(log), std::vector<std::string>{error}) << "one error for the period, not one per call";

  auto greeter = std::make_shared<Greeter>();
  slot.install(greeter);
  EXPECT_TRUE(listed("IGreeter")->isInstalled);
  ASSERT_EQ(slot.get(), greeter);
  EXPECT_EQ(slot.get()->greet(), "hello");
  EXPECT_EQ(listed("IGreeter")->uninstalledUses, 2u) << "calls through an installed slot are no uninstalled uses";

  // Installing null is how a slot is emptied.
  slot.install(nullptr);
  EXPECT_FALSE(listed("IGreeter")->isInstalled);
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(slotWarnings(log).size(), 2u) << "emptied again: a new period, reported again";

  // Clears the count and rearms the report even though the slot stays empty throughout: the third
  // warning comes without another install.
  InstallSlots::forgetUninstalledUses();
  EXPECT_EQ(listed("IGreeter")->uninstalledUses, 0u);
  EXPECT_TRUE(InstallSlots::usedUninstalled().empty());
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(slotWarnings(log).size(), 3u) << "after forgetting, the next use is reported again";
}

TEST(InstallSlotTest, ASlotIsListedWhileItLivesInTheOrderOfDeclaration) {
  InstallSlot<IGreeter> first("IGreeter", "greetings");
  {
    InstallSlot<ICounter> second("ICounter", "counting");
    const auto states = InstallSlots::states();
    // The exact count holds only while no other slot is alive in the process.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].name, "IGreeter");
    EXPECT_EQ(states[1].name, "ICounter");
  }
  EXPECT_FALSE(listed("ICounter").has_value());
  EXPECT_TRUE(listed("IGreeter").has_value());
}

TEST(InstallSlotTest, TheStartCheckNamesEveryEmptySlotWithItsRoom) {
  InstallSlot<IGreeter> greeter("IGreeter", "greetings");
  InstallSlot<ICounter> counter("ICounter", "counting");
  {
    // Each check gets its own capture, so the messages of one are not counted for the next.
    kalvo::test::LogCapture log;
    EXPECT_FALSE(InstallSlots::checkAllInstalled());
    // All empty slots share a single message, in the order of their declaration, rather than
    // getting one each.
    EXPECT_EQ(slotWarnings(log), std::vector<std::string>{"[Slots] ERROR: the rooms started without installing "
                                                          "IGreeter (greetings), ICounter (counting)"});
  }
  counter.install(std::make_shared<Counter>());
  {
    kalvo::test::LogCapture log;
    EXPECT_FALSE(InstallSlots::checkAllInstalled());
    EXPECT_EQ(slotWarnings(log), std::vector<std::string>{"[Slots] ERROR: the rooms started without installing "
                                                          "IGreeter (greetings)"})
        << "an installed slot is not named";
  }
  greeter.install(std::make_shared<Greeter>());
  kalvo::test::LogCapture log;
  EXPECT_TRUE(InstallSlots::checkAllInstalled());
  EXPECT_TRUE(slotWarnings(log).empty()) << log.text();
  EXPECT_TRUE(InstallSlots::usedUninstalled().empty()) << "the checks are no uses";
}

TEST(InstallSlotTest, TheEndCheckEmptiesWhatARoomLeftInstalledAndNamesIt) {
  InstallSlot<IGreeter> greeter("IGreeter", "greetings");
  InstallSlot<ICounter> counter("ICounter", "counting");
  auto left = std::make_shared<Greeter>();
  std::weak_ptr<Greeter> watched = left;
  // Moving the pointer in gives up the test's own share, so the weak pointer expires once the slot
  // lets go; a copy kept here would keep the object alive and fail the check below.
  greeter.install(std::move(left));
  {
    kalvo::test::LogCapture log;
    EXPECT_FALSE(InstallSlots::checkAllEmpty());
    EXPECT_EQ(slotWarnings(log), std::vector<std::string>{"[Slots] ERROR: the rooms ended with IGreeter "
                                                          "(greetings) still installed; emptied now"});
  }
  EXPECT_TRUE(watched.expired()) << "the slot let go of the ended room's implementation";
  EXPECT_FALSE(listed("IGreeter")->isInstalled);
  kalvo::test::LogCapture log;
  // The first check already emptied the slot, so the repeat finds nothing to report and succeeds,
  // though no one called install with null.
  EXPECT_TRUE(InstallSlots::checkAllEmpty());
  EXPECT_TRUE(slotWarnings(log).empty()) << log.text();
}

}  // namespace
}  // namespace pryden
