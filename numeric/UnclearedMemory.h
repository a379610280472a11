#pragma once
// Memory a caller writes whole before reading it. A vector with TUnclearedAllocator does not
// clear its elements when it grows, so that the pages are first touched by the passes that fill
// them, on all cores, rather than zeroed on the calling thread first. PrefetchBytes asks for a
// range to be brought into the cache ahead of a gather that reads it row by row.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace numeric {

template <class T>
struct TUnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUnclearedAllocator<U>;
  };
  TUnclearedAllocator() = default;
  template <class U>
  TUnclearedAllocator(const TUnclearedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Prefetches every cache line from first to last (both included).
inline void PrefetchBytes(const char* first, const char* last) {
  constexpr long kLine = 64;  // bytes of a cache line
  for (const char* p = first; p < last; p += kLine) __builtin_prefetch(p);
  __builtin_prefetch(last);
}

}  // namespace numeric
