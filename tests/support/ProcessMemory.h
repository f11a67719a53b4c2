#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace kalvo::test {

// A figure of this process's memory from /proc/self/status in bytes ("VmRSS:" resident now,
// "VmPeak:" the largest address space so far); 0 when the system does not tell.
inline std::uint64_t processMemoryBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) {
      return std::stoull(line.substr(field.size())) * 1024;
    }
  }
  return 0;
}

inline std::uint64_t residentBytes() { return processMemoryBytes("VmRSS:"); }
inline std::uint64_t addressSpacePeakBytes() { return processMemoryBytes("VmPeak:"); }

}  // namespace kalvo::test
