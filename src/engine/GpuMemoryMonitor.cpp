/*
 * Keeps the latest memory sample with a running peak for each of its two values, and turns byte
 * counts and adapter LUIDs into text. Control enters through update, which writes the sample and
 * the peaks together; the totals read what it left and stay empty until a first sample has
 * arrived. The formatting and path functions use no monitor state, so they work without a monitor.
 */
#include "engine/GpuMemoryMonitor.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/GpuMemoryCounterSource.h"
#include "platform/Thread.h"

namespace pryden {

namespace {

GpuMemoryMonitor* g_monitor = nullptr;

constexpr std::array<const char*, 9> longUnitNames = {"Byte",  "kByte", "MByte", "GByte", "TByte",
                                                      "PByte", "EByte", "ZByte", "YByte"};
constexpr std::array<const char*, 9> shortUnitNames = {"Byte", "kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};

// Locale-free fixed notation.
std::string fixed(double value, int decimals) {
  // Large enough for the longest double: 309 integer digits plus sign, point and the few decimals
  // used here.
  std::array<char, 512> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
  if (error != std::errc()) {
    return "?";
  }
  // to_chars writes no terminating null, so the end pointer sets the length.
  return std::string(buffer.data(), end);
}

std::string luidPart(std::optional<std::uint64_t> luid) {
  if (!luid) {
    return {};
  }
  std::array<char, 40> buffer{};
  // High half first, each padded to eight digits: 0x10000abcd gives "_luid_0x00000001_0x0000abcd".
  std::snprintf(buffer.data(), buffer.size(), "_luid_0x%08x_0x%08x", static_cast<unsigned>(*luid >> 32),
                static_cast<unsigned>(*luid & 0xffffffffu));
  return buffer.data();
}

}  // namespace

GpuMemoryMonitor* GpuMemoryMonitor::instance() {
  return g_monitor;
}

GpuMemoryMonitor::GpuMemoryMonitor(std::unique_ptr<quillo::platform::IGpuMemoryCounterSource> source,
                                   quillo::data::NanosecondClock clock)
    : m_source(source ? std::move(source) : quillo::platform::createDefaultGpuMemoryCounterSource()),
      m_timer(sampleIntervalMs, true, std::move(clock)) {
  g_monitor = this;
}

GpuMemoryMonitor::~GpuMemoryMonitor() {
  // A monitor created later may have taken the slot; its registration must survive this one's end.
  if (g_monitor == this) {
    g_monitor = nullptr;
  }
}

void GpuMemoryMonitor::update(bool force) {
  // Forcing short-circuits the timer call, which is why a forced sample leaves the interval
  // running.
  if (!force && !m_timer.hasElapsed(true)) {
    return;
  }
  std::vector<double> sample = m_source->sample();
  // The interval has already restarted here, so after an empty sample the next unforced try waits
  // a full interval.
  if (sample.empty()) {
    return;
  }
  // Holds the size at two, padding with zero or cutting extras; the peak loop and the totals index
  // without checks.
  sample.resize(m_lastSample.size(), 0.0);
  m_lastSample = std::move(sample);
  m_hasSample = true;
  for (std::size_t i = 0; i < m_lastSample.size(); ++i) {
    m_peaks[i] = std::max(m_peaks[i], m_lastSample[i]);
  }
}

std::optional<double> GpuMemoryMonitor::currentTotal() const {
  if (!m_hasSample) {
    return std::nullopt;
  }
  return m_lastSample[0] + m_lastSample[1];
}

std::optional<double> GpuMemoryMonitor::peakTotal() const {
  if (!m_hasSample) {
    return std::nullopt;
  }
  return m_peaks[0] + m_peaks[1];
}

std::string formatMemorySize(double bytes, bool shortUnits) {
  // Written as a negation so that NaN, which fails every comparison, lands here too.
  if (!(bytes >= 0.0) || !std::isfinite(bytes)) {
    return fixed(bytes, 6);
  }
  bytes += 0.0;  // -0 prints as 0
  std::size_t unit = 0;
  // The comparison is strict, so an exact 1024 keeps the smaller unit: 1048576 is divided once and
  // prints "1024.00 kByte".
  while (bytes > 1024.0 && unit + 1 < longUnitNames.size()) {
    bytes /= 1024.0;
    ++unit;
  }
  return fixed(bytes, 2) + " " + (shortUnits ? shortUnitNames : longUnitNames)[unit];
}

std::vector<std::string> formatMemorySizes(const std::vector<double>& bytes, bool shortUnits) {
  std::vector<std::string> texts;
  texts.reserve(bytes.size());
  for (double value : bytes) {
    texts.push_back(formatMemorySize(value, shortUnits));
  }
  return texts;
}

std::string formatMemorySize(std::optional<double> bytes, bool shortUnits) {
  return bytes ? formatMemorySize(*bytes, shortUnits) : std::string("unknown");
}

std::string allProcessesGpuMemoryCounterPath(std::string_view counterName, std::optional<std::uint64_t> luid) {
  std::string path = "\\GPU Process Memory(pid_*";
  // Without an LUID the path already ends in the pid wildcard; with one, a second wildcard covers
  // what follows the adapter part.
  if (luid) {
    path += luidPart(luid) + "*";
  }
  return path + ")\\" + std::string(counterName);
}

std::string thisProcessGpuMemoryCounterPath(std::string_view counterName, std::optional<std::uint64_t> luid) {
  return "\\GPU Process Memory(pid_" + std::to_string(quillo::platform::currentProcessId()) + luidPart(luid) + "*)\\" +
         std::string(counterName);
}

}  // namespace pryden
