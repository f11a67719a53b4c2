/*
 * Drives the broker that keeps render requests by ticket, from registration through results per
 * target to finish, failure, pruning and clearing. The tests read its state back through
 * hasRequest, getCompositionStatus and getRenderComposition. Logging is checked as well:
 * registering writes a Debug line of its own, so it matters whether a LogCapture is created before
 * or after the registration. The pruning tests depend on the order of registrations and fetches,
 * which decides which tickets survive.
 */
#include "scenemodel/RenderRequestBroker.h"

#include <atomic>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "detail/RenderRequests.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using quillo::logging::Level;
using test::Targets;

using test::request;
using test::result;
using test::sceneA;
using test::sceneB;

// Messages of the broker only: the capture also sees other threads' records.
std::vector<quillo::logging::LogMessage> brokerMessages(const kalvo::test::LogCapture& capture) {
  // Matches keep the order of the capture, so tests may index the result and compare warnings as a
  // sequence.
  std::vector<quillo::logging::LogMessage> found;
  for (const auto& message : capture.messages()) {
    if (message.text.find("[RenderRequestBroker]") != std::string::npos) {
      found.push_back(message);
    }
  }
  return found;
}

// Success answers the ticket itself; 0 is the answer for a refusal, as the refusal tests below
// show.
TEST(RenderRequestBrokerTest, RegistrationAnswersTheTicket) {
  kalvo::test::LogCapture capture;
  RenderRequestBroker broker;
  EXPECT_EQ(broker.registerRequest(request(42, {{1, 0}})), 42u);
  EXPECT_TRUE(broker.hasRequest(42));
  EXPECT_FALSE(broker.hasRequest(43));
  EXPECT_TRUE(capture.contains(Level::Debug, "[RenderRequestBroker] Register RenderRequest: 42"));
}

// Failing an unfinished request removes it: 42 then reads statusNone like a ticket never seen, and
// registering it again answers 42 instead of 0.
TEST(RenderRequestBrokerTest, AFailedRequestReadsAsUnknownAndCanBeAskedAgain) {
  kalvo::test::LogCapture capture;
  RenderRequestBroker broker;
  ASSERT_EQ(broker.registerRequest(request(42, {{1, 0}})), 42u);
  EXPECT_TRUE(broker.failRequest(42, "never built"));
  EXPECT_EQ(broker.getCompositionStatus(42, {}), RenderRequestBroker::statusNone);
  EXPECT_TRUE(capture.contains(Level::Warning, "[RenderRequestBroker] Render-request 42 failed: never built"));
  EXPECT_EQ(broker.registerRequest(request(42, {{1, 0}})), 42u);
  EXPECT_FALSE(broker.failRequest(43, "unknown"));
  // The target {1, 0} never got a result, yet this call still marks the request finished, and from
  // then on failRequest must leave it alone.
  broker.finishedRequest(42);
  EXPECT_FALSE(broker.failRequest(42, "finished")) << "a finished result stays for its client";
  EXPECT_EQ(broker.getCompositionStatus(42, {}), RenderRequestBroker::statusFinished);
}

// A refusal answers 0 and stores nothing. A null pointer and a request without targets are turned
// away in silence, while ticket 0 earns a warning: with 0 as the answer for a refusal, such a
// registration could not report success.
TEST(RenderRequestBrokerTest, RefusedRegistrationsChangeNothing) {
  const struct {
    const char* name;
    std::shared_ptr<RenderOutputDescription> request;
    // Null means that the broker must log nothing at any level, not merely no warning.
    const char* warning;
  } cases[] = {
      {"empty pointer", nullptr, nullptr},
      {"no targets", request(42, {}), nullptr},
      {"no ticket", request(0, {{1, 0}}), "[RenderRequestBroker] Refused render-request without a ticket"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kalvo::test::LogCapture capture;
    RenderRequestBroker broker;
    EXPECT_EQ(broker.registerRequest(c.request), 0u);
    EXPECT_FALSE(broker.hasRequest(42));
    EXPECT_FALSE(broker.hasRequest(0));
    const auto messages = brokerMessages(capture);
    if (c.warning) {
      ASSERT_EQ(messages.size(), 1u) << capture.text();
      EXPECT_EQ(messages[0].level, Level::Warning);
      EXPECT_EQ(messages[0].text, c.warning);
    } else {
      EXPECT_TRUE(messages.empty()) << capture.text();
    }
  }
}

// A ticket in use is not overwritten. The second request adds the target {2, 0}, which would make
// the two-target status below read as registered if it had replaced the first.
TEST(RenderRequestBrokerTest, SecondRegistrationOfATicketIsRefusedSilently) {
  RenderRequestBroker broker;
  ASSERT_EQ(broker.registerRequest(request(42, {{1, 0}})), 42u);
  const auto delivered = result(42, {1, 0});
  broker.upsertRenderComposition(delivered);
  kalvo::test::LogCapture capture;
  EXPECT_EQ(broker.registerRequest(request(42, {{1, 0}, {2, 0}})), 0u);
  EXPECT_TRUE(brokerMessages(capture).empty()) << capture.text();
  // The stored request and its result are the first ones.
  EXPECT_EQ(broker.getCompositionStatus(42, {{1, 0}, {2, 0}}), RenderRequestBroker::statusNone);
  EXPECT_EQ(broker.getRenderComposition(42, {1, 0}), delivered);
}

// Four targets are asked for, but they hold two distinct pairs, so two deliveries fill the
// request.
TEST(RenderRequestBrokerTest, OneResultSlotPerDistinctTarget) {
  kalvo::test::LogCapture capture;
  RenderRequestBroker broker;
  ASSERT_EQ(broker.registerRequest(request(42, {{1, 0}, {1, 0}, {128, 7}, {128, 7}})), 42u);
  broker.upsertRenderComposition(result(42, {1, 0}));
  broker.upsertRenderComposition(result(42, {128, 7}));
  broker.finishedRequest(42);
  // A second slot for a repeated target would stay empty and make the finish warn.
  EXPECT_FALSE(capture.contains("Finished request")) << capture.text();
  EXPECT_EQ(broker.getCompositionStatus(42, {}), RenderRequestBroker::statusFinished);
}

// One broker passes through three stages, and the whole table is asked again at each. With exactly
// one target asked, the status follows its result: pending until delivered, finished afterwards,
// none once the request is finished without it. With no target or several, it follows the request:
// registered until finishedRequest, then finished, even though {2, 0} and {128, 7} never arrive.
TEST(RenderRequestBrokerTest, StatusFollowsRegistrationDeliveryAndFinish) {
  constexpr auto none = RenderRequestBroker::statusNone;
  constexpr auto registered = RenderRequestBroker::statusRegistered;
  constexpr auto pending = RenderRequestBroker::statusPending;
  constexpr auto finished = RenderRequestBroker::statusFinished;
  // Targets that were not requested, such as {4, 0} or {128, 8}, read like undelivered ones when
  // asked alone, but {4, 0} within a list of several turns the answer to none.
  const struct {
    const char* name;
    std::uint64_t ticket;
    Targets asked;
    std::int32_t afterRegistration;
    std::int32_t afterDelivery;  // of {1, 0} only
    std::int32_t afterFinish;
  } cases[] = {
      {"the request", 42, {}, registered, registered, finished},
      {"delivered target", 42, {{1, 0}}, pending, finished, finished},
      {"target never delivered", 42, {{2, 0}}, pending, pending, none},
      {"target never requested", 42, {{4, 0}}, pending, pending, none},
      {"object buffer of another id", 42, {{128, 8}}, pending, pending, none},
      {"several requested targets", 42, {{1, 0}, {128, 7}}, registered, registered, finished},
      {"several with one not requested", 42, {{1, 0}, {4, 0}}, none, none, none},
      {"unknown ticket", 43, {}, none, none, none},
      {"unknown ticket, one target", 43, {{1, 0}}, none, none, none},
  };
  RenderRequestBroker broker;
  ASSERT_EQ(broker.registerRequest(request(42, {{1, 0}, {2, 0}, {128, 7}})), 42u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(broker.getCompositionStatus(c.ticket, c.asked), c.afterRegistration);
  }
  broker.upsertRenderComposition(result(42, {1, 0}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(broker.getCompositionStatus(c.ticket, c.asked), c.afterDelivery);
  }
  // With {2, 0} still missing, its status turns from pending to none here, so a client polling
  // that target can stop waiting.
  broker.finishedRequest(42);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(broker.getCompositionStatus(c.ticket, c.asked), c.afterFinish);
  }
}

// Each action meets a fresh broker holding ticket 42 with three targets, and the warnings must
// match in text, number and order. Messages of other levels are not compared.
TEST(RenderRequestBrokerTest, WarningsNameTicketAndTarget) {
  const struct {
    const char* name;
    std::function<void(RenderRequestBroker&)> action;
    std::vector<std::string> warnings;
  } cases[] = {
      {"result for an unknown request", [](auto& b) { b.upsertRenderComposition(result(7, {1, 0})); },
       {"[RenderRequestBroker] Tried to add render-composition to unknown request: 7"}},
      {"result for a target not requested", [](auto& b) { b.upsertRenderComposition(result(42, {256, 0})); },
       {"[RenderRequestBroker] Tried to add render-composition that was not requested for: 42"}},
      {"finish of an unknown request", [](auto& b) { b.finishedRequest(18446744073709551615u); },
       {"[RenderRequestBroker] Tried to finish unknown render-request: 18446744073709551615"}},
      {"finish with results missing", [](auto& b) { b.finishedRequest(42); },
       {"[RenderRequestBroker] Finished request: 42 before all render-compositions were rendered"}},
      {"status of a missing result after the finish",
       [](auto& b) {
         b.upsertRenderComposition(result(42, {1, 0}));
         b.upsertRenderComposition(result(42, {128, -5}));
         b.finishedRequest(42);
         (void)b.getCompositionStatus(42, {{2, 0}});
       },
       {"[RenderRequestBroker] Finished request: 42 before all render-compositions were rendered",
        "[RenderRequestBroker] Tried to get unfinished render-composition for target-type: MultiPassTarget: "
        "Diffuse Lighting id: 0 but render-job: 42 is already completed"}},
      {"status of an object buffer missing after the finish",
       [](auto& b) {
         // All three results are missing, yet the finish gives a single warning. The id -5 must
         // come out signed, whereas the largest 64-bit ticket, 18446744073709551615 above, must
         // come out unsigned.
         b.finishedRequest(42);
         (void)b.getCompositionStatus(42, {{128, -5}});
       },
       {"[RenderRequestBroker] Finished request: 42 before all render-compositions were rendered",
        "[RenderRequestBroker] Tried to get unfinished render-composition for target-type: MultiPassTarget: "
        "Object Id id: -5 but render-job: 42 is already completed"}},
      {"fetch of an unknown ticket", [](auto& b) { (void)b.getRenderComposition(9, {1, 0}); },
       {"[RenderRequestBroker] Unknown sceneHash for render-composition: 9"}},
      {"fetch of a target not requested", [](auto& b) { (void)b.getRenderComposition(42, {128, 8}); },
       {"[RenderRequestBroker] Tried to get render-composition that was not requested for: 42"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RenderRequestBroker broker;
    ASSERT_EQ(broker.registerRequest(request(42, {{1, 0}, {2, 0}, {128, -5}})), 42u);
    kalvo::test::LogCapture capture;
    c.action(broker);
    std::vector<std::string> warnings;
    for (const auto& message : brokerMessages(capture)) {
      if (message.level == Level::Warning) {
        warnings.push_back(message.text);
      }
    }
    EXPECT_EQ(warnings, c.warnings) << capture.text();
  }
}

// Fetching before delivery gives an empty result and a Debug line, not a warning as for an unknown
// ticket or a target that was not requested.
TEST(RenderRequestBrokerTest, FetchHandsOutTheLatestResult) {
  RenderRequestBroker broker;
  ASSERT_EQ(broker.registerRequest(request(42, {{1, 0}, {128, 7}})), 42u);
  {
    kalvo::test::LogCapture capture;
    EXPECT_FALSE(broker.getRenderComposition(42, {128, 7}));
    const auto messages = brokerMessages(capture);
    ASSERT_EQ(messages.size(), 1u) << capture.text();
    EXPECT_EQ(messages[0].level, Level::Debug);
    EXPECT_EQ(messages[0].text,
              "[RenderRequestBroker] Fetch Result for hash: 42 target-type: MultiPassTarget: Object Id target-id: 7");
  }
  const auto first = result(42, {128, 7});
  const auto second = result(42, {128, 7});
  broker.upsertRenderComposition(first);
  EXPECT_EQ(broker.getRenderComposition(42, {128, 7}), first);
  broker.upsertRenderComposition(second);
  EXPECT_EQ(broker.getRenderComposition(42, {128, 7}), second);
  // A null delivery leaves the slot as it was instead of emptying it.
  broker.upsertRenderComposition(nullptr);
  EXPECT_EQ(broker.getRenderComposition(42, {128, 7}), second);
  EXPECT_FALSE(broker.getRenderComposition(42, {1, 0}));
}

// Pruning keeps the five tickets used last, and both registering and fetching count as use. Least
// recent first, the order after the first five and the fetch of 3 is 1, 2, 4, 5, 3. Registering 6
// pushes out 1 and registering 7 pushes out 2, leaving 4, 5, 3, 6, 7. The next fetch of 3 makes
// that 4, 5, 6, 7, 3, and registering 8 pushes out 4.
TEST(RenderRequestBrokerTest, PruneKeepsTheMostRecentlyUsedTickets) {
  RenderRequestBroker broker;
  // Compares the full set of tickets from 1 to 8, so a ticket wrongly kept shows as well as a lost
  // one. The lists must be in ascending order.
  auto stored = [&broker](std::initializer_list<std::uint64_t> tickets) {
    std::vector<std::uint64_t> present;
    for (std::uint64_t t = 1; t <= 8; ++t) {
      if (broker.hasRequest(t)) {
        present.push_back(t);
      }
    }
    return present == std::vector<std::uint64_t>(tickets);
  };
  for (std::uint64_t t = 1; t <= 5; ++t) {
    ASSERT_EQ(broker.registerRequest(request(t, {{1, 0}})), t);
    broker.pruneRequests();
  }
  EXPECT_TRUE(stored({1, 2, 3, 4, 5}));
  broker.upsertRenderComposition(result(3, {1, 0}));
  const auto heldResult = broker.getRenderComposition(3, {1, 0});
  ASSERT_TRUE(heldResult);

  ASSERT_EQ(broker.registerRequest(request(6, {{1, 0}})), 6u);
  broker.pruneRequests();
  EXPECT_TRUE(stored({2, 3, 4, 5, 6}));  // 3 was fetched after 1 and 2 were registered
  ASSERT_EQ(broker.registerRequest(request(7, {{1, 0}})), 7u);
  broker.pruneRequests();
  EXPECT_TRUE(stored({3, 4, 5, 6, 7}));

  // Fetching the oldest ticket's result touches it: the next prune drops a newer one instead.
  (void)broker.getRenderComposition(3, {1, 0});
  ASSERT_EQ(broker.registerRequest(request(8, {{1, 0}})), 8u);
  broker.pruneRequests();
  EXPECT_TRUE(stored({3, 5, 6, 7, 8}));

  // Results handed out stay valid after their request is gone.
  broker.clearTicketRequests();
  EXPECT_EQ(heldResult->target, (RenderTargetId{1, 0}));
}

// The number of stored requests decides whether a prune acts, and the list of recent tickets
// decides what stays. After seven registrations the recent ones are 3 to 7, while removing sceneB
// leaves 1 to 5 stored.
TEST(RenderRequestBrokerTest, PruneActsOnlyOnMoreThanFiveRequests) {
  RenderRequestBroker broker;
  for (std::uint64_t t = 1; t <= 7; ++t) {
    ASSERT_EQ(broker.registerRequest(request(t, {{1, 0}}, t <= 5 ? sceneA : sceneB)), t);
  }
  // Tickets 1 and 2 are no longer among the recent ones, but with five stored a prune drops nothing.
  broker.removeSceneRequests(sceneB);
  broker.pruneRequests();
  // These lookups must not count as use. Otherwise the recent tickets after registering 8 would be
  // 2, 3, 4, 5 and 8, and the checks on 2 and 3 below would fail.
  for (std::uint64_t t = 1; t <= 5; ++t) {
    EXPECT_TRUE(broker.hasRequest(t)) << t;
  }
  // Six requests are stored now, so the prune acts. The recent tickets are 4 to 8, and 1, 2 and 3
  // fall outside them.
  ASSERT_EQ(broker.registerRequest(request(8, {{1, 0}})), 8u);
  broker.pruneRequests();
  // Tickets 6 and 7 still count as recent after their requests went, so only three remain.
  for (std::uint64_t t : {1, 2, 3}) {
    EXPECT_FALSE(broker.hasRequest(t)) << t;
  }
  for (std::uint64_t t : {4, 5, 8}) {
    EXPECT_TRUE(broker.hasRequest(t)) << t;
  }
}

TEST(RenderRequestBrokerTest, RemovesTheRequestsOfOneScene) {
  RenderRequestBroker broker;
  ASSERT_EQ(broker.registerRequest(request(1, {{1, 0}}, sceneA)), 1u);
  ASSERT_EQ(broker.registerRequest(request(2, {{1, 0}}, sceneB)), 2u);
  ASSERT_EQ(broker.registerRequest(request(3, {{1, 0}}, sceneA)), 3u);
  broker.removeSceneRequests(sceneA);
  EXPECT_FALSE(broker.hasRequest(1));
  EXPECT_TRUE(broker.hasRequest(2));
  EXPECT_FALSE(broker.hasRequest(3));
  // The scene's ticket can be registered again.
  EXPECT_EQ(broker.registerRequest(request(1, {{1, 0}}, sceneA)), 1u);
}

// Ticket 1 is delivered and finished, ticket 2 merely registered. The first must stay fetchable
// for a client that has yet to collect its result.
TEST(RenderRequestBrokerTest, ClearingUnfinishedRequestsKeepsFinishedResults) {
  RenderRequestBroker broker;
  ASSERT_EQ(broker.registerRequest(request(1, {{1, 0}})), 1u);
  ASSERT_EQ(broker.registerRequest(request(2, {{1, 0}})), 2u);
  broker.upsertRenderComposition(result(1, {1, 0}));
  broker.finishedRequest(1);
  broker.clearUnfinishedRequests();
  EXPECT_TRUE(broker.hasRequest(1));
  EXPECT_FALSE(broker.hasRequest(2));
  EXPECT_TRUE(broker.getRenderComposition(1, {1, 0}));
}

// The logged number is the count of requests before the clear, and the line appears even when
// there is nothing to drop.
TEST(RenderRequestBrokerTest, ClearDropsEveryRequest) {
  const struct {
    std::uint64_t requests;
    const char* line;
  } cases[] = {{0, "[RenderRequestBroker] Clearing Render Results #0"},
               {3, "[RenderRequestBroker] Clearing Render Results #3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requests);
    RenderRequestBroker broker;
    for (std::uint64_t t = 1; t <= c.requests; ++t) {
      ASSERT_EQ(broker.registerRequest(request(t, {{1, 0}})), t);
    }
    kalvo::test::LogCapture capture;
    broker.clearTicketRequests();
    const auto messages = brokerMessages(capture);
    ASSERT_EQ(messages.size(), 1u) << capture.text();
    EXPECT_EQ(messages[0].level, Level::Debug);
    EXPECT_EQ(messages[0].text, c.line);
    for (std::uint64_t t = 1; t <= c.requests; ++t) {
      EXPECT_FALSE(broker.hasRequest(t));
    }
  }
}

}  // namespace
}  // namespace pryden::shared
