// The time-line engine of key-framed animations: a sequence of timed keys
// pointing at the caller's key data, and a player that advances a clock,
// keeps a window of four keys around the current time and hands it, with
// the 16.16 fraction to the next key, to an installed interpolation.
#pragma once
#include <memory>
#include <vector>

#include "LibApp/Types.h"

class KeyFrameSequence;

// Build input of one key. It holds a pointer, so it is sized by the
// structure, not by a fixed byte count.
struct KeyFrameTriple {
  i32 length;      // relative: time from the previous key; absolute (keys 1 and up): time from the start
  u32 attribute;
  const void* data;  // the caller's key data (not owned)
};

struct KeyFrame {
  u32 index;
  const KeyFrameSequence* sequence;
  i32 length;  // the interval that ends at this key (key 0: from the last key, for the cycle mode)
  i32 start;
  u32 attribute;
  const void* data;
};

// (output, window of previous, current, next and after-next keys, fraction, key size).
using KeyFrameInterpolator = bool (*)(void* out, const KeyFrame* window, i32 fraction, u32 keySize);

class KeyFrameSequence {
 public:
  // Build flags.
  static constexpr u32 kLoopMask = 0x3;
  static constexpr u32 kLoopOnce = 0;
  static constexpr u32 kLoopRestart = 1;
  static constexpr u32 kLoopCycle = 2;
  static constexpr u32 kAbsolute = 0x10;
  static constexpr u32 kKey1MayBeEmpty = 0x100;
  static constexpr u32 kKey0MayBeEmpty = 0x200;
  static constexpr u32 kLengthToNext = 0x400;
  static constexpr i32 kMaxInterval = 32767;

  KeyFrameSequence() = default;
  virtual ~KeyFrameSequence();
  KeyFrameSequence(const KeyFrameSequence&) = delete;
  KeyFrameSequence& operator=(const KeyFrameSequence&) = delete;

  bool Build(u32 count, const KeyFrameTriple* triples, u32 flags);
  void Clear();

  u32 GetFlags() const { return m_flags; }
  u32 GetCount() const { return m_count; }
  i32 GetTotal() const { return m_total; }
  const KeyFrame* GetFrame(u32 index) const { return index < m_count ? &m_frames[index] : nullptr; }

 private:
  u32 m_flags = 0;
  std::unique_ptr<KeyFrame[]> m_frames;
  u32 m_count = 0;
  i32 m_total = 0;
};

class KeyFramePlayer {
 public:
  static constexpr u32 kPlaying = 0x1;
  static constexpr u32 kEndReached = 0x2;
  static constexpr u32 kCurrentSequence = 0xF0000000u;  // GetSequence: the current key's sequence

  KeyFramePlayer();
  virtual ~KeyFramePlayer();
  KeyFramePlayer(const KeyFramePlayer&) = delete;
  KeyFramePlayer& operator=(const KeyFramePlayer&) = delete;

  bool Init(u32 channelCount, u32 keySize);
  bool Bind(u32 channel, const KeyFrameSequence* sequence);
  bool SetInterpolator(KeyFrameInterpolator fn);
  bool Start(u32 channel);
  bool Advance(i32 ms);
  bool GetWindow(KeyFrame* window, i32* fraction) const;
  bool Interpolate(void* out, KeyFrame* window, i32* fraction) const;
  const KeyFrameSequence* GetSequence(u32 channel, bool nonEmptyOnly) const;
  bool HasLoopingChannel() const;
  void Release();

  u32 GetFlags() const { return m_flags; }
  bool IsPlaying() const { return (m_flags & kPlaying) != 0; }
  bool IsEndReached() const { return (m_flags & kEndReached) != 0; }
  i32 GetElapsedTotal() const { return m_elapsed; }
  i32 GetCurrentTime() const { return m_current; }
  i32 GetIntervalTime() const { return m_interval; }
  u32 GetLoopCount() const { return m_loops; }

  // The nearest key: the current key's data below one half, else the next key's.
  static bool NearestKey(void* out, const KeyFrame* window, i32 fraction, u32 keySize);

 private:
  struct Slot {
    KeyFrame key;
    std::vector<u8> buffer;
  };
  void Load(u32 slot, const KeyFrameSequence* sequence, u32 index);
  void Fill(const KeyFrameSequence* sequence);
  Slot& At(u32 offset) { return m_ring[(m_position + offset) & 3]; }
  const Slot& At(u32 offset) const { return m_ring[(m_position + offset) & 3]; }
  // The interval to the next key, at least 1 so the clock always moves on.
  i32 NextLength() const;

  u32 m_flags = 0;
  std::vector<const KeyFrameSequence*> m_channels;
  u32 m_channelCount = 0;
  u32 m_keySize = 0;
  i32 m_elapsed = 0;
  i32 m_current = 0;
  i32 m_interval = 0;
  u32 m_loops = 0;
  Slot m_ring[4];
  u32 m_position = 0;
  KeyFrameInterpolator m_interpolator;
};
