#include "base/data/qRuntimeLogger.h"

#include <atomic>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "detail/qRuntimeLoggerFixture.h"

namespace pryden::shared {
namespace {

using qRuntimeLoggerConcurrencyTest = test::qRuntimeLoggerFixture;

TEST_F(qRuntimeLoggerConcurrencyTest, CancelEndsARequestOrARecordingOfItsKind) {
  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  EXPECT_FALSE(m_logger.cancelTrace(qRuntimeLogger::frameTrace));
  EXPECT_TRUE(m_logger.cancelTrace(qRuntimeLogger::renderTrace));
  EXPECT_FALSE(m_logger.isRequested());
  m_logger.startFrame(true);
  EXPECT_FALSE(m_logger.isTracing());

  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  runFrame("recorded");
  ASSERT_TRUE(m_logger.isTracing());
  // From a REST thread: the main thread ends the recording at its next frame start.
  bool cancelled = false;
  std::thread([&] { cancelled = m_logger.cancelTrace(qRuntimeLogger::renderTrace); }).join();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(m_logger.isTracing());
  m_logger.startFrame(true);
  EXPECT_FALSE(m_logger.isTracing());
  EXPECT_TRUE(recordedNames().empty());
  EXPECT_FALSE(m_logger.cancelTrace(qRuntimeLogger::renderTrace));

  // A cancel that came too late (the collector ran first) does not end the next recording.
  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  runFrame("collected anyway");
  EXPECT_TRUE(m_logger.cancelTrace(qRuntimeLogger::renderTrace));
  std::ostringstream out;
  EXPECT_TRUE(m_logger.collectTraceStatistics(qRuntimeLogger::renderTrace, out));
  m_logger.requestTrace(qRuntimeLogger::renderTrace);
  runFrame("next 1");
  runFrame("next 2");
  EXPECT_TRUE(m_logger.isTracing());
}

TEST_F(qRuntimeLoggerConcurrencyTest, RequestFromAnotherThreadIsPickedUpAtTheNextFrame) {
  std::thread([&] { m_logger.requestTrace(qRuntimeLogger::renderTrace); }).join();
  m_logger.startFrame(true);
  EXPECT_TRUE(m_logger.isTracing());
  EXPECT_EQ(m_logger.getRequestedKind(), qRuntimeLogger::renderTrace);
}

// A REST thread requests and cancels render traces while the main thread runs frames and collects:
// whatever the interleaving, a collected trace is whole and a last cancel ends every recording.
TEST_F(qRuntimeLoggerConcurrencyTest, RequestsAndCancelsRaceTheFrames) {
  constexpr int requests = 2000;
  std::atomic<bool> restDone{false};
  std::thread rest([&] {
    for (int i = 0; i < requests; ++i) {
      m_logger.requestTrace(qRuntimeLogger::renderTrace);
      (void)m_logger.isRequested();
      if (i % 2 == 1) {
        (void)m_logger.cancelTrace(qRuntimeLogger::renderTrace);
      }
    }
    restDone = true;
  });
  int brokenTraces = 0;
  for (int frame = 0; !restDone.load() || frame < 10; ++frame) {
    m_logger.startFrame(true);
    m_logger.endTrace(m_logger.beginTrace("Render"));
    if (m_logger.isTracing() && frame % 3 == 0) {
      std::ostringstream out;
      if (m_logger.collectTraceStatistics(qRuntimeLogger::renderTrace, out)) {
        brokenTraces += out.str().starts_with(R"({"traceEvents":[)") ? 0 : 1;
      }
    }
  }
  rest.join();
  EXPECT_EQ(brokenTraces, 0);
  (void)m_logger.cancelTrace(qRuntimeLogger::renderTrace);
  m_logger.startFrame(true);
  EXPECT_FALSE(m_logger.isTracing());
  EXPECT_FALSE(m_logger.isRequested());
}

}  // namespace
}  // namespace pryden::shared
