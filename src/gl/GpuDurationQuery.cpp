/*
 * Measures GPU time with pairs of timestamp queries. The duration query brackets work between
 * begin and end, and also samples the CPU clock at both points so that GPU times can be shifted
 * onto the CPU timeline. The latency query compares the moment a timestamp is issued with the
 * moment the GPU reaches it, alternating between two query objects. Both need initialize first,
 * and both wait for the GPU when they fetch results.
 */
#include "gl/GpuDurationQuery.h"

#include "logging/Log.h"
#include "platform/Clock.h"

namespace quillo::gl {

namespace {

// Reads the GPU clock directly, without waiting for earlier commands to finish, unlike a query,
// which records its time once they have.
std::uint64_t gpuTimestamp() {
  GLint64 time = 0;
  glGetInteger64v(GL_TIMESTAMP, &time);
  return static_cast<std::uint64_t>(time);
}

void deleteQuery(GLuint& query) {
  if (query != 0) {
    glDeleteQueries(1, &query);
    query = 0;
  }
}

GLuint createTimestampQuery(const char* label) {
  GLuint query = 0;
  glCreateQueries(GL_TIMESTAMP, 1, &query);
  if (query != 0) {
    glObjectLabel(GL_QUERY, query, -1, label);
  }
  return query;
}

}  // namespace

std::int64_t cpuTimeNanoseconds() {
  const std::int64_t counter = platform::performanceCounter();
  const std::int64_t frequency = platform::performanceFrequency();
  // Whole seconds and the remainder are scaled separately, because counter * 1'000'000'000 would
  // overflow 64 bits after about 15 minutes at 10 MHz. At that frequency 25'000'003 ticks give
  // 2'000'000'000 + 500'000'300 ns.
  return (counter / frequency) * 1'000'000'000 + ((counter % frequency) * 1'000'000'000) / frequency;
}

GpuDurationQuery::~GpuDurationQuery() { deleteQueries(); }

GpuDurationQuery::GpuDurationQuery(GpuDurationQuery&& other) noexcept { *this = std::move(other); }

GpuDurationQuery& GpuDurationQuery::operator=(GpuDurationQuery&& other) noexcept {
  if (this != &other) {
    deleteQueries();
    m_beginOffset = std::exchange(other.m_beginOffset, 0);
    m_endOffset = std::exchange(other.m_endOffset, 0);
    m_beginQuery = std::exchange(other.m_beginQuery, 0);
    m_endQuery = std::exchange(other.m_endQuery, 0);
    m_beginTime = std::exchange(other.m_beginTime, 0);
    m_endTime = std::exchange(other.m_endTime, 0);
  }
  return *this;
}

void GpuDurationQuery::initialize() {
  // Creating again would overwrite the names and leak the existing queries.
  if (m_beginQuery != 0 || m_endQuery != 0) {
    LOG(WARNING) << "[GpuDurationQuery] GPU duration query was already initialized";
    return;
  }
  m_beginQuery = createTimestampQuery("gpu-duration-begin");
  m_endQuery = createTimestampQuery("gpu-duration-end");
}

void GpuDurationQuery::begin() {
  if (!isInitialized()) {
    return;
  }
  const std::uint64_t gpu = gpuTimestamp();
  const std::int64_t cpu = cpuTimeNanoseconds();
  // Adding this offset to a GPU time gives CPU time: with the CPU at 5000 and the GPU at 3000 it
  // is 2000. Both clocks are read back to back to keep the gap between them small.
  m_beginOffset = cpu - static_cast<std::int64_t>(gpu);
  glQueryCounter(m_beginQuery, GL_TIMESTAMP);
}

std::int64_t GpuDurationQuery::end() {
  if (!isInitialized()) {
    return 0;
  }
  glQueryCounter(m_endQuery, GL_TIMESTAMP);
  GLuint64 beginTime = 0;
  GLuint64 endTime = 0;
  // Asking for GL_QUERY_RESULT blocks until the GPU has passed the timestamp, so end stalls the
  // render thread until the measured work is done.
  glGetQueryObjectui64v(m_beginQuery, GL_QUERY_RESULT, &beginTime);
  glGetQueryObjectui64v(m_endQuery, GL_QUERY_RESULT, &endTime);
  m_beginTime = beginTime;
  m_endTime = endTime;
  m_endOffset = cpuTimeNanoseconds() - static_cast<std::int64_t>(m_endTime);
  return getDuration();
}

std::uint64_t GpuDurationQuery::shifted(std::uint64_t time, std::int32_t kind) const {
  if (kind == Gpu) {
    return time;
  }
  // Any kind other than Gpu and CpuAtEnd uses the offset taken in begin.
  const std::int64_t offset = kind == CpuAtEnd ? m_endOffset : m_beginOffset;
  return time + static_cast<std::uint64_t>(offset);  // wraps like the signed sum, without overflow UB
}

std::uint64_t GpuDurationQuery::getBeginTime(const std::int32_t& kind) const { return shifted(m_beginTime, kind); }

std::uint64_t GpuDurationQuery::getEndTime(const std::int32_t& kind) const { return shifted(m_endTime, kind); }

std::pair<std::uint64_t, std::uint64_t> GpuDurationQuery::getTimeRange(const std::int32_t& kind) const {
  return {getEndTime(kind), getBeginTime(kind)};
}

void GpuDurationQuery::deleteQueries() {
  deleteQuery(m_beginQuery);
  deleteQuery(m_endQuery);
}

GpuLatencyQuery::~GpuLatencyQuery() { release(); }

GpuLatencyQuery::GpuLatencyQuery(GpuLatencyQuery&& other) noexcept { *this = std::move(other); }

GpuLatencyQuery& GpuLatencyQuery::operator=(GpuLatencyQuery&& other) noexcept {
  if (this != &other) {
    release();
    m_ownerFlag = std::exchange(other.m_ownerFlag, nullptr);
    m_currentSlot = std::exchange(other.m_currentSlot, false);
    m_isIssued = std::exchange(other.m_isIssued, false);
    m_queryA = std::exchange(other.m_queryA, 0);
    m_queryB = std::exchange(other.m_queryB, 0);
    m_issueTime = std::exchange(other.m_issueTime, 0);
    m_resultTime = std::exchange(other.m_resultTime, 0);
  }
  return *this;
}

// Stores only the pointer to the flag, so the flag has to outlive its use here.
void GpuLatencyQuery::initialize(const bool* ownerFlag) {
  if (m_queryA != 0 || m_queryB != 0) {
    LOG(WARNING) << "[GpuLatencyQuery] GPU latency query was already initialized";
    return;
  }
  m_ownerFlag = ownerFlag;
  m_queryA = createTimestampQuery("gpu-latency-a");
  m_queryB = createTimestampQuery("gpu-latency-b");
}

void GpuLatencyQuery::release() {
  // Clearing this makes a later read return 0 instead of asking for a deleted query.
  m_isIssued = false;
  deleteQuery(m_queryA);
  deleteQuery(m_queryB);
}

void GpuLatencyQuery::issue() {
  if (isSwitchedOff() || !isInitialized()) {
    return;
  }
  glQueryCounter(m_currentSlot ? m_queryA : m_queryB, GL_TIMESTAMP);
  // Taken right after queueing the query: the further the GPU lags behind, the later the query's
  // own time and the larger the latency.
  m_issueTime = gpuTimestamp();
  m_isIssued = true;
}

std::uint64_t GpuLatencyQuery::read() {
  if (isSwitchedOff() || !m_isIssued) {
    return 0;
  }
  m_isIssued = false;
  GLuint64 result = 0;
  glGetQueryObjectui64v(m_currentSlot ? m_queryA : m_queryB, GL_QUERY_RESULT, &result);
  m_resultTime = result;
  // Switched only after the result is fetched, because issue and read must pick the same query.
  // The next issue then uses the other one.
  m_currentSlot = !m_currentSlot;
  return m_resultTime - m_issueTime;
}

}  // namespace quillo::gl
