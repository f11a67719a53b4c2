/*
 * Puts GPU timer queries around a small clear and checks the results by their relations, since
 * real durations vary from run to run. A GpuDurationQuery owns a begin and an end query:
 * initialize creates them, begin and end enclose the work, and the times can then be read on
 * several clocks. GpuLatencyQuery also follows a flag that belongs to its owner.
 */
#include "gl/GpuDurationQuery.h"

#include "support/GlTestContext.h"
#include "support/LogCapture.h"

namespace quillo::gl {
namespace {

using GpuDurationQueryGLTest = kalvo::test::GlTestContext;
using quillo::logging::Level;

// Gives the GPU real work that needs neither a framebuffer nor a shader. The texture can be
// deleted at once, because GL finishes the commands already issued on it.
void clearSomething() {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, 8, 8);
  const float zero[4] = {};
  glClearTexImage(texture, 0, GL_RGBA, GL_FLOAT, zero);
  glDeleteTextures(1, &texture);
}

TEST_F(GpuDurationQueryGLTest, SecondInitializeWarnsOnceAndKeepsQueries) {
  kalvo::test::LogCapture capture;
  GpuDurationQuery query;
  query.initialize();
  const GLuint begin = query.getBeginQuery();
  const GLuint end = query.getEndQuery();
  EXPECT_NE(begin, 0u);
  EXPECT_NE(end, 0u);
  EXPECT_NE(begin, end);
  EXPECT_FALSE(capture.contains("already initialized"));
  // Creating new queries here would lose the names of the first pair, so the call has to warn and
  // change nothing.
  query.initialize();
  EXPECT_EQ(query.getBeginQuery(), begin);
  EXPECT_EQ(query.getEndQuery(), end);
  EXPECT_TRUE(capture.contains(Level::Warning, "GPU duration query was already initialized"));
}

TEST_F(GpuDurationQueryGLTest, MeasurementIsOrderedOnEveryClock) {
  GpuDurationQuery query;
  query.initialize();
  query.begin();
  clearSomething();
  const std::int64_t duration = query.end();
  EXPECT_GE(duration, 0);
  EXPECT_EQ(duration, query.getDuration());
  for (std::int32_t kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    // The end comes first in the returned pair. Moving to another clock shifts both times by the
    // same amount, so their difference stays equal to the duration.
    const auto [endTime, beginTime] = query.getTimeRange(kind);
    EXPECT_GE(endTime, beginTime);
    EXPECT_EQ(endTime - beginTime, static_cast<std::uint64_t>(duration));
    EXPECT_EQ(endTime, query.getEndTime(kind));
    EXPECT_EQ(beginTime, query.getBeginTime(kind));
  }
  // On the CPU clock the end of the GPU work is placed at the moment its result arrived.
  EXPECT_LE(query.getEndTime(2), static_cast<std::uint64_t>(cpuTimeNanoseconds()));
}

TEST_F(GpuDurationQueryGLTest, DeleteQueriesTwiceAndMoveLeaveNothingBehind) {
  GpuDurationQuery query;
  query.initialize();
  const GLuint begin = query.getBeginQuery();
  GpuDurationQuery moved(std::move(query));
  EXPECT_EQ(query.getBeginQuery(), 0u);
  EXPECT_EQ(moved.getBeginQuery(), begin);
  EXPECT_TRUE(glIsQuery(begin));
  moved.deleteQueries();
  EXPECT_FALSE(glIsQuery(begin));
  // The first call set both names to 0, which makes a second one harmless.
  moved.deleteQueries();
  EXPECT_EQ(moved.getBeginQuery(), 0u);
  EXPECT_EQ(moved.getEndQuery(), 0u);
}

TEST_F(GpuDurationQueryGLTest, UninitializedQueryIssuesNoGlCall) {
  GpuDurationQuery query;
  query.begin();
  EXPECT_EQ(query.end(), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GpuDurationQueryGLTest, LatencyQueryHonoursItsOwnerFlag) {
  kalvo::test::LogCapture capture;
  // Passed by address and read at each use, so switching it later needs no further call. It is
  // declared before the query and therefore outlives it.
  bool measuring = false;
  GpuLatencyQuery query;
  query.initialize(&measuring);
  query.initialize(&measuring);
  EXPECT_TRUE(capture.contains(Level::Warning, "GPU latency query was already initialized"));
  // With the flag off this issues nothing, which is why read() still gives 0 after the flag is
  // switched on.
  query.issue();
  EXPECT_EQ(query.read(), 0u);
  measuring = true;
  EXPECT_EQ(query.read(), 0u);  // nothing issued yet
  query.issue();
  clearSomething();
  // The value depends on timing and is not checked; what matters is that reading and releasing
  // raise no GL error.
  query.read();
  query.release();
  EXPECT_FALSE(query.isInitialized());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace quillo::gl
