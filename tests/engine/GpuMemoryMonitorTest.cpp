/*
 * Checks GpuMemoryMonitor's sampling interval, peaks and out-of-memory flag, and the functions
 * that format sizes and build counter paths. A fake source supplies queued samples and a fake
 * clock supplies the time, so no GPU or waiting is involved. Both work through members of the
 * fixture, which the tests change or read between calls to update.
 */
#include "engine/GpuMemoryMonitor.h"

#include <cmath>
#include <deque>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/GpuMemoryCounterSource.h"
#include "platform/Thread.h"

namespace pryden {
namespace {

// Hands out the queued samples, then repeats the last one; counts what it was asked.
class FakeCounterSource : public quillo::platform::IGpuMemoryCounterSource {
public:
  // The count lives outside the source because the monitor owns and destroys the source; the
  // pointer must outlive it.
  explicit FakeCounterSource(std::deque<std::vector<double>> samples, int* calls)
      : m_samples(std::move(samples)), m_calls(calls) {}
  std::vector<double> sample() override {
    ++*m_calls;
    // Stops removing at one entry, so {a, b} yields a, b, b and so on. The front is copied before
    // pop_front, which would destroy it.
    if (m_samples.size() > 1) {
      auto next = m_samples.front();
      m_samples.pop_front();
      return next;
    }
    // A queue that began empty yields an empty sample, which stands for a source that can tell
    // nothing.
    return m_samples.empty() ? std::vector<double>{} : m_samples.front();
  }

private:
  std::deque<std::vector<double>> m_samples;
  int* m_calls;
};

// One millisecond in clock units, so the clock counts nanoseconds and 1000 * ms is one second.
constexpr std::int64_t ms = 1000000;

class GpuMemoryMonitorTest : public testing::Test {
protected:
  std::unique_ptr<GpuMemoryMonitor> makeMonitor(std::deque<std::vector<double>> samples) {
    // The clock reads m_now at each call, so a test moves time by assigning to it.
    return std::make_unique<GpuMemoryMonitor>(std::make_unique<FakeCounterSource>(std::move(samples), &m_calls),
                                              [this] { return m_now; });
  }

  std::int64_t m_now = 0;
  int m_calls = 0;
};

TEST_F(GpuMemoryMonitorTest, SamplesAtMostOncePerSecondUnlessForced) {
  // Built at time 0, which starts the first interval: nothing is sampled at 999 ms, and the first
  // sample falls at 1000 ms.
  const auto monitor = makeMonitor({{100.0, 10.0}});
  m_now = 10 * ms;
  monitor->update(false);
  EXPECT_EQ(m_calls, 0);
  m_now = 999 * ms;
  monitor->update(false);
  EXPECT_EQ(m_calls, 0);
  m_now = 1000 * ms;
  monitor->update(false);
  EXPECT_EQ(m_calls, 1);
  m_now = 1010 * ms;
  monitor->update(false);
  EXPECT_EQ(m_calls, 1);
  // A forced sample is taken at once and does not push the next regular one back.
  monitor->update(true);
  EXPECT_EQ(m_calls, 2);
  // Had the forced sample at 1010 ms restarted the interval, the next would be due at 2010 ms and
  // the count would stay at 2.
  m_now = 2000 * ms;
  monitor->update(false);
  EXPECT_EQ(m_calls, 3);
}

// Each counter keeps its own maximum. The totals are 11, 9 and 4, but the peak is 10 + 4 = 14, a
// sum that no single sample reached.
TEST_F(GpuMemoryMonitorTest, PeaksOnlyGrowAndMayComeFromDifferentSamples) {
  const auto monitor = makeMonitor({{10.0, 1.0}, {5.0, 4.0}, {2.0, 2.0}});
  monitor->update(true);
  monitor->update(true);
  EXPECT_EQ(monitor->currentTotal(), 9.0);
  EXPECT_EQ(monitor->peakTotal(), 14.0);
  monitor->update(true);
  EXPECT_EQ(monitor->currentTotal(), 4.0);
  EXPECT_EQ(monitor->peakTotal(), 14.0);
  EXPECT_EQ(monitor->peaks(), (std::vector<double>{10.0, 4.0}));
}

// A source that can tell nothing (the software rasteriser) reads as unknown, never as zero; a
// failed sample after good ones keeps the last values.
TEST_F(GpuMemoryMonitorTest, NothingExposedIsUnknownNotZero) {
  auto monitor = makeMonitor({});
  monitor->update(true);
  EXPECT_FALSE(monitor->hasSample());
  EXPECT_FALSE(monitor->currentTotal());
  EXPECT_FALSE(monitor->peakTotal());
  EXPECT_EQ(formatMemorySize(monitor->currentTotal(), true), "unknown");
  EXPECT_EQ(monitor->lastSample(), (std::vector<double>{0.0, 0.0}));

  // The call count carries over from the first monitor, so one earlier sample plus two here makes
  // 3. The second is empty and leaves 3 + 4 = 7 in place.
  monitor = makeMonitor({{3.0, 4.0}, {}});
  monitor->update(true);
  monitor->update(true);
  EXPECT_EQ(m_calls, 3);
  EXPECT_EQ(monitor->currentTotal(), 7.0);
  EXPECT_EQ(formatMemorySize(monitor->currentTotal(), true), "7.00 Byte");
}

// The instance is set by the constructor and cleared by the destructor, so the first check also
// needs earlier tests to have destroyed their monitors.
TEST_F(GpuMemoryMonitorTest, OneProcessWideMonitorAndAStickyOutOfMemoryFlag) {
  EXPECT_EQ(GpuMemoryMonitor::instance(), nullptr);
  {
    const auto monitor = makeMonitor({{1.0, 1.0}});
    EXPECT_EQ(GpuMemoryMonitor::instance(), monitor.get());
    EXPECT_FALSE(monitor->isOutOfVram());
    monitor->setOutOfVram();
    // A successful sample does not clear the flag.
    monitor->update(true);
    EXPECT_TRUE(monitor->isOutOfVram());
  }
  EXPECT_EQ(GpuMemoryMonitor::instance(), nullptr);
}

// The unit moves up only above 1024, so 1024 stays in bytes while 1025 becomes 1.00 kB. Negative
// and non-finite values get no unit, and negative zero loses its sign.
TEST(FormatMemorySizeTest, UnitsOf1024WithTwoDecimals) {
  const double kiB = 1024.0;
  const struct {
    double bytes;
    const char* longText;
    const char* shortText;
  } cases[] = {
      {0.0, "0.00 Byte", "0.00 Byte"},
      {-0.0, "0.00 Byte", "0.00 Byte"},
      {1.0, "1.00 Byte", "1.00 Byte"},
      {1023.0, "1023.00 Byte", "1023.00 Byte"},
      {1024.0, "1024.00 Byte", "1024.00 Byte"},
      {1025.0, "1.00 kByte", "1.00 kB"},
      {1536.0, "1.50 kByte", "1.50 kB"},
      {1048576.0, "1024.00 kByte", "1024.00 kB"},
      {1048577.0, "1.00 MByte", "1.00 MB"},
      {7.85 * kiB * kiB * kiB, "7.85 GByte", "7.85 GB"},
      {1.5 * std::pow(kiB, 4), "1.50 TByte", "1.50 TB"},
      {2.0 * std::pow(kiB, 5), "2.00 PByte", "2.00 PB"},
      {3.0 * std::pow(kiB, 6), "3.00 EByte", "3.00 EB"},
      {std::pow(kiB, 8), "1024.00 ZByte", "1024.00 ZB"},
      {4.0 * std::pow(kiB, 8), "4.00 YByte", "4.00 YB"},
      // Beyond the last unit the number grows instead of the unit.
      {std::pow(kiB, 9), "1024.00 YByte", "1024.00 YB"},
      {1e30, "827180.61 YByte", "827180.61 YB"},
      {-1.0, "-1.000000", "-1.000000"},
      {-1536.0, "-1536.000000", "-1536.000000"},
      {std::numeric_limits<double>::infinity(), "inf", "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf", "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.longText);
    EXPECT_EQ(formatMemorySize(c.bytes, false), c.longText);
    EXPECT_EQ(formatMemorySize(c.bytes, true), c.shortText);
  }
  const std::string largest = formatMemorySize(std::numeric_limits<double>::max(), true);
  // A double this large has no fractional part even after division by 1024^8, so the decimals must
  // be zero.
  EXPECT_TRUE(largest.ends_with(".00 YB")) << largest;
  EXPECT_EQ(formatMemorySizes({0.0, 1536.0, -1.0}, true),
            (std::vector<std::string>{"0.00 Byte", "1.50 kB", "-1.000000"}));
  // An empty optional is distinct from zero, which reads "0.00 Byte".
  EXPECT_EQ(formatMemorySize(std::optional<double>(), false), "unknown");
}

// The optional 64-bit id is split into high and low halves, each padded to eight lowercase hex
// digits: 0xd2e4 gives 0x00000000 and 0x0000d2e4. Without it, the path has no luid part.
TEST(GpuMemoryCounterPathTest, AllProcessesAndThisProcess) {
  EXPECT_EQ(allProcessesGpuMemoryCounterPath("Dedicated Usage"), "\\GPU Process Memory(pid_*)\\Dedicated Usage");
  EXPECT_EQ(allProcessesGpuMemoryCounterPath("Shared Usage", 0x0000000100abcdefULL),
            "\\GPU Process Memory(pid_*_luid_0x00000001_0x00abcdef*)\\Shared Usage");
  const std::string pid = std::to_string(quillo::platform::currentProcessId());
  EXPECT_EQ(thisProcessGpuMemoryCounterPath("Dedicated Usage"),
            "\\GPU Process Memory(pid_" + pid + "*)\\Dedicated Usage");
  EXPECT_EQ(thisProcessGpuMemoryCounterPath("Shared Usage", 0xd2e4),
            "\\GPU Process Memory(pid_" + pid + "_luid_0x00000000_0x0000d2e4*)\\Shared Usage");
}

}  // namespace
}  // namespace pryden
