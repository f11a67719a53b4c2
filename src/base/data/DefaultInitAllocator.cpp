#include "base/data/DefaultInitAllocator.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quillo::data::detail {

namespace {

constexpr std::size_t hugePageBytes = std::size_t{2} << 20;

std::size_t roundedToHugePages(std::size_t bytes) { return (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes; }

}  // namespace

#if defined(__linux__)

// Mapped whole rather than taken from the C library's heap, whose reuse of freed blocks (and,
// with mapping turned off, its growth) would decide page by page what a first touch costs.
void* allocateLargeArray(std::size_t bytes) {
  const std::size_t rounded = roundedToHugePages(bytes);
  const std::size_t mapped = rounded + hugePageBytes;
  void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    throw std::bad_alloc();
  }
  // Keep the huge-page-aligned part, give the rest back.
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t aligned = (start + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
  if (aligned > start) {
    (void)::munmap(memory, aligned - start);
  }
  const std::uintptr_t end = start + mapped;
  if (end > aligned + rounded) {
    (void)::munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
  }
  // Only advice: where huge pages are off, the memory is ordinary.
  (void)::madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void freeLargeArray(void* memory, std::size_t bytes) noexcept {
  if (memory != nullptr) {
    (void)::munmap(memory, roundedToHugePages(bytes));
  }
}

#else

void* allocateLargeArray(std::size_t bytes) {
  void* memory = std::aligned_alloc(hugePageBytes, roundedToHugePages(bytes));
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

void freeLargeArray(void* memory, std::size_t) noexcept { std::free(memory); }

#endif

}  // namespace quillo::data::detail
