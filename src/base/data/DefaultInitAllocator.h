#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace quillo::data {

// std::allocator, except that an element made without a value is default-initialised: a vector's
// resize(n) or vector(n) of a trivial type leaves the new elements unset instead of zeroing them,
// so an array about to be overwritten whole (a received mesh array) is not written twice. Pass a
// value (resize(n, T{}), vector(n, T{})) where zeros are wanted.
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
