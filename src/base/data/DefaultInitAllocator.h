#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace quillo::data {

namespace detail {

// Arrays at least this large are placed on memory the system may back with huge pages.
inline constexpr std::size_t largeArrayBytes = std::size_t{8} << 20;

// Memory for a large array: aligned to the system's huge-page size and marked for huge pages, so
// its first touch costs a few faults instead of one per 4 KiB page (on a virtual machine those
// took longer than receiving the array's bytes from the network). Throws std::bad_alloc.
void* allocateLargeArray(std::size_t bytes);
// `bytes` as given to allocateLargeArray.
void freeLargeArray(void* memory, std::size_t bytes) noexcept;

}  // namespace detail

// std::allocator, except that an element made without a value is default-initialised: a vector's
// resize(n) or vector(n) of a trivial type leaves the new elements unset instead of zeroing them,
// so an array about to be overwritten whole (a received mesh array) is not written twice. Pass a
// value (resize(n, T{}), vector(n, T{})) where zeros are wanted. Arrays of at least
// detail::largeArrayBytes go on huge-page memory.
template <typename T>
class DefaultInitAllocator : public std::allocator<T> {
public:
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };

  DefaultInitAllocator() noexcept = default;
  template <typename U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::size_t(-1) / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    if (count * sizeof(T) >= detail::largeArrayBytes && alignof(T) <= alignof(std::max_align_t)) {
      return static_cast<T*>(detail::allocateLargeArray(count * sizeof(T)));
    }
    return std::allocator<T>::allocate(count);
  }
  void deallocate(T* p, std::size_t count) noexcept {
    if (count * sizeof(T) >= detail::largeArrayBytes && alignof(T) <= alignof(std::max_align_t)) {
      detail::freeLargeArray(p, count * sizeof(T));
      return;
    }
    std::allocator<T>::deallocate(p, count);
  }

  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this), p,
                                                        std::forward<Args>(args)...);
  }
};

}  // namespace quillo::data
