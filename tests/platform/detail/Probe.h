#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

namespace kalvo::test {

// The platform tests' child program (probes/PlatformProbe.cpp lists its modes).
inline std::filesystem::path platformProbe() {
  return KALVO_PLATFORM_PROBE;
}

// Children write their files complete (renamed into place); waits up to `limit` for one.
inline bool waitForFile(const std::filesystem::path& file,
                        std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kalvo::test
