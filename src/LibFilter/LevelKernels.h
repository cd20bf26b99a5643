// A kernel family's entries, one per vector level (LibDx's switch): a null
// entry takes the level below's. The entry for the current level is resolved
// once and again only after the level changes.
#pragma once
#include <atomic>

#include "LibDx/CpuFeatures.h"

template <class Fn>
class LevelKernels {
 public:
  // byLevel[kSimdNone] is the scalar entry (usually null).
  explicit LevelKernels(const Fn (&byLevel)[kSimdLevelCount]) {
    for (u32 level = 0; level < kSimdLevelCount; ++level) m_own[level] = byLevel[level];
  }

  Fn Get() const {
    const u32 changes = GetSimdLevelChanges();
    if (m_changes.load(std::memory_order_acquire) != changes) {
      m_fn.store(At(GetSimdLevel()), std::memory_order_relaxed);
      m_changes.store(changes, std::memory_order_release);
    }
    return m_fn.load(std::memory_order_relaxed);
  }

  // The entry a given level resolves to.
  Fn At(u32 level) const {
    if (level >= kSimdLevelCount) level = kSimdLevelCount - 1;
    for (u32 l = level + 1; l-- > 0;)
      if (m_own[l]) return m_own[l];
    return Fn{};
  }

 private:
  Fn m_own[kSimdLevelCount];
  mutable std::atomic<Fn> m_fn{Fn{}};
  // Never a count the switch reports, so the first call resolves.
  mutable std::atomic<u32> m_changes{~0u};
};
