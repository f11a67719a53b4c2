/*
 * Tests UploadManager without a server: parsing ranges, choosing ids, limiting sizes, expiring
 * idle uploads and handing finished ones over. Each test opens uploads with handlers that share
 * the fixture's sink, then looks at the returned ids, the sink and the captured log. An id of 0
 * means that no upload was opened. The sum in openBytes grows with each opened upload and must
 * shrink again when one is removed, expires or is handed over.
 */
#include "rest/UploadManager.h"

#include <set>

#include <gtest/gtest.h>

#include "detail/RestFixtures.h"
#include "support/LogCapture.h"

namespace pryden::shared {
namespace {

using kalvo::test::TestUploadHandler;
using kalvo::test::UploadSink;
using quillo::data::Identifier;
using quillo::logging::Level;

class UploadManagerTest : public ::testing::Test {
protected:
  // The manager takes ownership of the handler, so tests observe deliveries through the shared
  // sink. With provideBuffer false the handler supplies no buffer and the upload cannot open.
  std::unique_ptr<TestUploadHandler> handler(bool provideBuffer = true) const {
    return std::make_unique<TestUploadHandler>(sink, provideBuffer);
  }

  std::shared_ptr<UploadSink> sink = std::make_shared<UploadSink>();
  // Captures for the whole test, so messages from earlier steps still count in later checks.
  kalvo::test::LogCapture log;
};

// The unit matches in any case, but the rest is strict: one space, plain decimal digits, a known
// total and nothing after it. The total must fit a signed 64-bit number, so 9223372036854775808,
// one above the maximum, is refused.
TEST_F(UploadManagerTest, ParsesContentRange) {
  const struct {
    const char* text;
    std::optional<ContentRange> expected;
  } cases[] = {
      {"bytes 0-99/250", ContentRange{0, 99, 250}},
      {"BYTES 0-99/250", ContentRange{0, 99, 250}},
      {"Bytes 100-199/250", ContentRange{100, 199, 250}},
      {"bytes 0-0/250", ContentRange{0, 0, 250}},
      {"bytes=0-99/250", std::nullopt},
      {"bytes 0-99", std::nullopt},
      {"bytes 0/250", std::nullopt},
      {"octets 0-99/250", std::nullopt},
      {"bytes -5-99/250", std::nullopt},
      {"bytes  0-99/250", std::nullopt},
      {"bytes 0x0-99/250", std::nullopt},
      {"bytes 0-99/250 ", std::nullopt},
      {"bytes 0-99/*", std::nullopt},
      {"bytes 0-99/99999999999999999999", std::nullopt},
      {"bytes 0-99/9223372036854775808", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = UploadManager::parseContentRange(c.text);
    // Must be an ASSERT: the checks below dereference the expected value whenever something was
    // parsed.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->start, c.expected->start);
      EXPECT_EQ(parsed->end, c.expected->end);
      EXPECT_EQ(parsed->total, c.expected->total);
    }
  }
}

TEST_F(UploadManagerTest, BuildsTheUploadPath) {
  EXPECT_EQ(UploadManager::buildUploadUrl(u"/pryden/v1/", Identifier{12}), u"/pryden/v1/uploads/12");
}

TEST_F(UploadManagerTest, IdsAreRandomAndNeverReserved) {
  UploadManager uploads;
  std::set<std::uint64_t> ids;
  std::uint64_t previous = 0;
  int ascending = 0;
  for (int i = 0; i < 64; ++i) {
    const Identifier id = uploads.createUpload(handler(), 8);
    ASSERT_TRUE(id.isAssigned());
    ids.insert(id.value);
    // Counts ids that are exactly one above their predecessor. As previous starts at 0, a first id
    // of 1 counts as well.
    ascending += id.value == previous + 1 ? 1 : 0;
    previous = id.value;
  }
  // The set drops duplicates, so 64 entries mean that no id came twice.
  EXPECT_EQ(ids.size(), 64u);
  EXPECT_EQ(ascending, 0) << "ids must not be handed out in sequence";
}

TEST_F(UploadManagerTest, ChecksSizesAndBudgetsBeforeAllocating) {
  UploadLimits limits;
  limits.maxUploadBytes = 1000;
  limits.maxOpenUploadBytes = 1500;
  UploadManager uploads(limits);

  EXPECT_EQ(uploads.admits(0), UploadAdmission::BadSize);
  // 100 bytes are 8 elements of 12 with 4 left over, while 96 bytes are exactly 8.
  EXPECT_EQ(uploads.admits(100, 12), UploadAdmission::BadSize);
  EXPECT_EQ(uploads.admits(96, 12), UploadAdmission::Admitted);
  EXPECT_EQ(uploads.admits(1001), UploadAdmission::TooLarge);
  // Wraps to the largest 64-bit value. Adding that to the open bytes could overflow, yet the
  // answer must still be TooLarge.
  EXPECT_EQ(uploads.admits(std::uint64_t{0} - 1), UploadAdmission::TooLarge);

  EXPECT_EQ(uploads.createUpload(handler(), 100, 12).value, 0u);
  EXPECT_TRUE(log.contains(Level::Warning, "not a whole number of elements"));
  EXPECT_EQ(uploads.createUpload(handler(), 1001).value, 0u);
  EXPECT_EQ(uploads.createUpload(nullptr, 10).value, 0u);

  EXPECT_TRUE(uploads.createUpload(handler(), 1000).isAssigned());
  // 1000 bytes are open, so 501 more would make 1501 and pass the budget of 1500, while 500 more
  // fill it exactly.
  EXPECT_EQ(uploads.admits(501), UploadAdmission::OverBudget);
  EXPECT_EQ(uploads.createUpload(handler(), 501).value, 0u);
  EXPECT_TRUE(log.contains(Level::Warning, "open uploads would exceed their budget"));
  const Identifier fits = uploads.createUpload(handler(), 500);
  EXPECT_TRUE(fits.isAssigned());
  EXPECT_EQ(uploads.openBytes(), 1500u);
  EXPECT_TRUE(uploads.removeUpload(fits));
  // A second removal reports false and must not subtract the bytes again: 1500 - 500 leaves 1000.
  EXPECT_FALSE(uploads.removeUpload(fits));
  EXPECT_EQ(uploads.openBytes(), 1000u);
}

TEST_F(UploadManagerTest, RefusesAHandlerWithoutBuffer) {
  UploadManager uploads;
  EXPECT_EQ(uploads.createUpload(handler(false), 64).value, 0u);
  EXPECT_TRUE(log.contains(Level::Warning, "[Upload] handler could not provide a buffer of 64 bytes"));
  // The failed attempt must not leave its 64 bytes counted against the budget.
  EXPECT_EQ(uploads.openBytes(), 0u);
}

TEST_F(UploadManagerTest, ReportsSizeAndProgress) {
  UploadManager uploads;
  // Starts at 7 so that the reset to 0 for an unknown id can be seen.
  std::uint64_t size = 7;
  std::uint64_t received = 7;
  EXPECT_FALSE(uploads.getUploadInfo(Identifier{5}, size, received));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(received, 0u);
  const Identifier id = uploads.createUpload(handler(), 250);
  EXPECT_TRUE(uploads.hasUpload(id));
  ASSERT_TRUE(uploads.getUploadInfo(id, size, received));
  EXPECT_EQ(size, 250u);
  EXPECT_EQ(received, 0u);
}

TEST_F(UploadManagerTest, IdleUploadsExpire) {
  UploadManager::Clock::time_point now{};
  UploadLimits limits;
  limits.idleExpiry = std::chrono::minutes(10);
  // The manager reads this variable as its clock, so the test moves time forward without sleeping.
  UploadManager uploads(limits, [&now] { return now; });
  const Identifier old = uploads.createUpload(handler(), 100);
  now += std::chrono::minutes(6);
  const Identifier young = uploads.createUpload(handler(), 100);
  now += std::chrono::minutes(5);

  // Now at minute 11: the old upload has been idle for 11 minutes, over the limit of 10, and the
  // young one for 5.
  EXPECT_EQ(uploads.expireIdleUploads(), 1u);
  EXPECT_FALSE(uploads.hasUpload(old));
  EXPECT_TRUE(uploads.hasUpload(young));
  EXPECT_EQ(uploads.openBytes(), 100u);
  EXPECT_TRUE(log.contains(Level::Warning, "[Upload] dropped upload idle for too long. ID=" + old.toString()));

  // Opening an upload sweeps too.
  now += std::chrono::minutes(6);
  (void)uploads.createUpload(handler(), 100);
  EXPECT_FALSE(uploads.hasUpload(young));
  EXPECT_EQ(uploads.uploadCount(), 1u);
}

TEST_F(UploadManagerTest, HandOverForgetsTheUploadEitherWay) {
  UploadManager uploads;
  EXPECT_FALSE(uploads.handOver(Identifier{3}));
  EXPECT_TRUE(log.messages().empty());

  const Identifier accepted = uploads.createUpload(handler(), 4);
  // Succeeds although no byte was received, so handOver itself does not check completeness.
  EXPECT_TRUE(uploads.handOver(accepted));
  EXPECT_FALSE(uploads.hasUpload(accepted));
  EXPECT_EQ(sink->delivered.size(), 1u);

  sink->accept = false;
  const Identifier refused = uploads.createUpload(handler(), 4);
  EXPECT_FALSE(uploads.handOver(refused));
  EXPECT_TRUE(log.contains(Level::Warning, "[Upload] Could not hand over upload! ID:" + refused.toString()));
  EXPECT_FALSE(uploads.hasUpload(refused));
  // A refused upload gives its bytes back too.
  EXPECT_EQ(uploads.openBytes(), 0u);
}

}  // namespace
}  // namespace pryden::shared
