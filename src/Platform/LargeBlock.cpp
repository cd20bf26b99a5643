#include "Platform/LargeBlock.h"

#include <sys/mman.h>

#include <cstdlib>

namespace plat {

namespace {

constexpr size_t kLine = 64;
constexpr size_t kSmallPage = size_t{4} << 10;
constexpr size_t kHugePage = size_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__)
#define KELMAR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELMAR_ADDRESS_SANITIZER 1
#endif
#endif

// The mapped length of a block of n bytes, or 0 for one that calloc gives.
// The last huge page is taken whole when that wastes at most an eighth of
// the block (an 800x600 frame of 32 bits takes one); any other tail stays in
// small pages. Below 8/9 of a huge page no block would hold a whole one.
size_t MappedLength(size_t n) {
#if defined(KELMAR_ADDRESS_SANITIZER)
  // The sanitizer guards the bounds of calloc's blocks only.
  (void)n;
  return 0;
#else
  if (n < kHugePage / 9 * 8) return 0;
  const size_t whole = (n + kHugePage - 1) / kHugePage * kHugePage;
  if (whole - n <= n / 8) return whole;
  return (n + kSmallPage - 1) / kSmallPage * kSmallPage;
#endif
}

}  // namespace

void* AllocateLargeBlock(size_t bytes) noexcept {
  if (const size_t length = MappedLength(bytes)) {
    // Room to start on a huge page; the ends before and after are given back.
    if (length > SIZE_MAX - kHugePage) return nullptr;
    void* m = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(m);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(m, aligned - start);
    const uintptr_t end = start + length + kHugePage;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // A hint only: without huge pages the block works the same.
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
  }
  // The byte before the block keeps the distance back to calloc's start.
  if (bytes > SIZE_MAX - kLine) return nullptr;
  auto* raw = static_cast<uint8_t*>(std::calloc(bytes + kLine, 1));
  if (!raw) return nullptr;
  const size_t shift = kLine - reinterpret_cast<uintptr_t>(raw) % kLine;  // 1..64
  uint8_t* p = raw + shift;
  p[-1] = static_cast<uint8_t>(shift);
  return p;
}

void FreeLargeBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (const size_t length = MappedLength(bytes)) {
    munmap(block, length);
    return;
  }
  auto* p = static_cast<uint8_t*>(block);
  std::free(p - p[-1]);
}

}  // namespace plat
