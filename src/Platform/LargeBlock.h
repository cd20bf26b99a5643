// Zeroed memory for frames and other large working buffers. Blocks from
// about a frame up are mapped on a huge-page boundary with huge pages asked
// for: passes that walk a frame down its columns, or several frames at once,
// then miss the address translation cache far less. Smaller blocks come from
// calloc. Every block starts on a 64-byte line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace plat {

// Null when the memory cannot be had; free with the same size.
void* AllocateLargeBlock(size_t bytes) noexcept;
void FreeLargeBlock(void* block, size_t bytes) noexcept;

// The allocator of a std::vector of trivial elements in such blocks.
template <class T>
struct LargeBlockAllocator {
  static_assert(std::is_trivially_copyable_v<T>);
  using value_type = T;
  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = AllocateLargeBlock(n * sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept { FreeLargeBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace plat
