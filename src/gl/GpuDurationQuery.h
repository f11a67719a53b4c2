#pragma once

#include <cstdint>
#include <utility>

#include "gl/GL.h"

namespace quillo::gl {

// CPU clock in nanoseconds on the performance counter, the clock trace events are drawn on.
std::int64_t cpuTimeNanoseconds();

// Measures the GPU time of a stretch of GL commands with two timestamp queries and maps it onto the
// CPU clock for traces. Owns its two GL query names (move-only; a move leaves the source empty).
// Render thread only. Times are nanoseconds.
class GpuDurationQuery {
public:
  // Which clock a time is expressed on.
  enum TimeKind : std::int32_t { Gpu = 0, CpuAtBegin = 1, CpuAtEnd = 2 };

  GpuDurationQuery() = default;
  ~GpuDurationQuery();
  GpuDurationQuery(GpuDurationQuery&& other) noexcept;
  GpuDurationQuery& operator=(GpuDurationQuery&& other) noexcept;
  GpuDurationQuery(const GpuDurationQuery&) = delete;
  GpuDurationQuery& operator=(const GpuDurationQuery&) = delete;

  // Creates both queries once; a second call logs a warning and changes nothing.
  void initialize();
  bool isInitialized() const { return m_beginQuery != 0; }
  // Both do nothing on an object that was never initialised.
  void begin();
  // Blocks until the GPU has executed everything issued before it; returns the GPU duration.
  std::int64_t end();

  std::int64_t getDuration() const { return static_cast<std::int64_t>(m_endTime - m_beginTime); }
  std::uint64_t getBeginTime(const std::int32_t& kind) const;
  std::uint64_t getEndTime(const std::int32_t& kind) const;
  // (end, begin), both on the clock of the kind.
  std::pair<std::uint64_t, std::uint64_t> getTimeRange(const std::int32_t& kind) const;

  void deleteQueries();
  GLuint getBeginQuery() const { return m_beginQuery; }
  GLuint getEndQuery() const { return m_endQuery; }

private:
  std::uint64_t shifted(std::uint64_t time, std::int32_t kind) const;

  std::int64_t m_beginOffset = 0;
  std::int64_t m_endOffset = 0;
  GLuint m_beginQuery = 0;
  GLuint m_endQuery = 0;
  std::uint64_t m_beginTime = 0;
  std::uint64_t m_endTime = 0;
};

// Two query objects for measuring how far the GPU runs behind the CPU. Move-only owner of both names.
class GpuLatencyQuery {
public:
  GpuLatencyQuery() = default;
  ~GpuLatencyQuery();
  GpuLatencyQuery(GpuLatencyQuery&& other) noexcept;
  GpuLatencyQuery& operator=(GpuLatencyQuery&& other) noexcept;
  GpuLatencyQuery(const GpuLatencyQuery&) = delete;
  GpuLatencyQuery& operator=(const GpuLatencyQuery&) = delete;

  // ownerFlag (may be null, must outlive this object) switches measuring on and off.
  void initialize(const bool* ownerFlag = nullptr);
  void release();
  bool isInitialized() const { return m_queryA != 0; }

  // Issues a timestamp on the current slot's query.
  void issue();
  // Waits for the issued timestamp; returns how long after issuing the GPU reached it (0 when off or
  // when nothing was issued).
  std::uint64_t read();

private:
  bool isSwitchedOff() const { return m_ownerFlag != nullptr && !*m_ownerFlag; }

  const bool* m_ownerFlag = nullptr;
  bool m_currentSlot = false;
  bool m_isIssued = false;
  GLuint m_queryA = 0;
  GLuint m_queryB = 0;
  std::uint64_t m_issueTime = 0;
  std::uint64_t m_resultTime = 0;
};

}  // namespace quillo::gl
