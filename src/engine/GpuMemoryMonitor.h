#pragma once

// Graphics memory in use, sampled at most once a second, with its peaks. Engine thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/data/Stopwatch.h"

namespace quillo::platform {
class IGpuMemoryCounterSource;
}

namespace pryden {

class GpuMemoryMonitor {
public:
  static constexpr std::int32_t sampleIntervalMs = 1000;

  // The process-wide monitor, or null while none exists.
  static GpuMemoryMonitor* instance();

  // Becomes the process-wide monitor and starts its interval. Without a source the platform's
  // default is used; `clock` (nanoseconds) is for tests.
  explicit GpuMemoryMonitor(std::unique_ptr<quillo::platform::IGpuMemoryCounterSource> source = {},
                            quillo::data::NanosecondClock clock = {});
  ~GpuMemoryMonitor();
  GpuMemoryMonitor(const GpuMemoryMonitor&) = delete;
  GpuMemoryMonitor& operator=(const GpuMemoryMonitor&) = delete;

  // Samples when forced or once the interval has passed (which restarts it; a forced sample does
  // not). A sample the source cannot give keeps the previous values.
  void update(bool force);

  // False until the source has given one sample: the totals are unknown, not zero.
  bool hasSample() const { return m_hasSample; }
  // Dedicated plus shared bytes of the last sample; empty while unknown.
  std::optional<double> currentTotal() const;
  // Peak dedicated plus peak shared bytes (the peaks may come from different samples).
  std::optional<double> peakTotal() const;
  const std::vector<double>& lastSample() const { return m_lastSample; }
  const std::vector<double>& peaks() const { return m_peaks; }

  // Raised on GL_OUT_OF_MEMORY; never lowered.
  bool isOutOfVram() const { return m_outOfVram; }
  void setOutOfVram() { m_outOfVram = true; }

private:
  bool m_outOfVram = false;
  std::unique_ptr<quillo::platform::IGpuMemoryCounterSource> m_source;
  quillo::data::IntervalTimer m_timer;
  std::vector<double> m_lastSample{0.0, 0.0};
  std::vector<double> m_peaks{0.0, 0.0};
  bool m_hasSample = false;
};

// Bytes in units of 1024 with two decimals and the unit: 1536 gives "1.50 kByte" ("1.50 kB" with
// short names); 1024 stays "1024.00 Byte"; beyond the last unit the value grows in "YByte".
// Negative and non-finite values print as "%f" would, without a unit ("-1.000000", "inf", "nan").
std::string formatMemorySize(double bytes, bool shortUnits);
std::vector<std::string> formatMemorySizes(const std::vector<double>& bytes, bool shortUnits);
// formatMemorySize of a known value, "unknown" otherwise.
std::string formatMemorySize(std::optional<double> bytes, bool shortUnits);

// The Windows "GPU Process Memory" counter paths of the counter name, for all processes or for
// this one, optionally of one adapter (its LUID); kept for the counter tables and the logs.
std::string allProcessesGpuMemoryCounterPath(std::string_view counterName, std::optional<std::uint64_t> luid = {});
std::string thisProcessGpuMemoryCounterPath(std::string_view counterName, std::optional<std::uint64_t> luid = {});

}  // namespace pryden
