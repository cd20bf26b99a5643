/*
 * Checks and stores timed keys as a sequence, then plays a sequence through a ring of four slots
 * that hold the previous, current, next and after-next key. A player needs Init, Bind and Start in
 * that order; Advance then spends milliseconds, turning the ring by one slot for each key passed
 * and loading a new after-next key. GetWindow and Interpolate only read the ring. Key data is
 * copied into the slots, but further keys come from the sequence through a plain pointer, so it
 * must outlive its playback.
 */
#include "LibGame/KeyFrameControl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "Platform/Debug.h"

namespace {

void ReportBuildError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf and snprintf cut text that does not fit and still terminate it, so a long message
// loses its tail instead of overrunning the buffers.
void ReportBuildError(const char* format, ...) {
  char message[100];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  char line[100];
  std::snprintf(line, sizeof line, "KeyFrameControl : Error : %s\n", message);
  plat::DebugOutput(line);
}

}  // namespace

// ---- sequence ----

KeyFrameSequence::~KeyFrameSequence() { Clear(); }

void KeyFrameSequence::Clear() {
  m_frames.reset();
  m_count = 0;
  m_total = 0;
  m_flags = 0;
}

// Keys 0 and 1 are checked apart from the rest because each has its own flag that lets it be
// empty. In absolute mode the lengths from key 1 on are times from the start and must rise.
bool KeyFrameSequence::Build(u32 count, const KeyFrameTriple* t, u32 flags) {
  if (count == 0 || !t || count > 0x0FFFFFFF) return false;
  if (t[0].length < 1 && !(flags & kKey0MayBeEmpty)) {
    ReportBuildError("フレーム 0 の長さが 0 以下です。");
    return false;
  }
  if (t[0].length > kMaxInterval) {
    ReportBuildError("フレーム 0 の長さが上限を超えています。");
    return false;
  }
  if (count > 1) {
    if (t[1].length < 1 && !(flags & kKey1MayBeEmpty)) {
      ReportBuildError("フレーム 1 の長さが 0 以下です。");
      return false;
    }
    if (t[1].length > kMaxInterval) {
      ReportBuildError("フレーム 1 の長さが上限を超えています。");
      return false;
    }
  }
  const bool absolute = (flags & kAbsolute) != 0;
  for (u32 i = 2; i < count; ++i) {
    if (absolute) {
      if (t[i].length <= t[i - 1].length) {
        ReportBuildError("フレーム %u の長さが前のフレーム以下です。", i);
        return false;
      }
      // The subtraction is done in 64 bits because two distant i32 times could overflow it.
      if (static_cast<i64>(t[i].length) - t[i - 1].length > kMaxInterval) {
        ReportBuildError("フレーム %u の長さが上限を超えています。", i);
        return false;
      }
    } else {
      if (t[i].length < 1) {
        ReportBuildError("フレーム %u の長さが 0 以下です。", i);
        return false;
      }
      if (t[i].length > kMaxInterval) {
        ReportBuildError("フレーム %u の長さが上限を超えています。", i);
        return false;
      }
    }
  }
  // The old keys go only after the whole input has passed, so rejected input leaves the sequence
  // as it was; a failed allocation leaves it empty.
  Clear();
  std::unique_ptr<KeyFrame[]> frames(new (std::nothrow) KeyFrame[count]);
  if (!frames) {
    ReportBuildError("必要なメモリを確保できませんでした。");
    return false;
  }
  // Key 0 starts at 0 whatever its length, which counts only when cycle mode runs from the last
  // key back to it.
  frames[0] = KeyFrame{0, this, t[0].length, 0, t[0].attribute, t[0].data};
  for (u32 i = 1; i < count; ++i) {
    KeyFrame& k = frames[i];
    k.index = i;
    k.sequence = this;
    k.attribute = t[i].attribute;
    k.data = t[i].data;
    // Absolute times 100 and 250 for keys 1 and 2 give starts 100 and 250 and lengths 100 and 150.
    if (absolute) {
      k.start = t[i].length;
      k.length = k.start - frames[i - 1].start;
    } else {
      // With kLengthToNext a triple holds the time to the following key, so key i takes its length
      // from triple i - 1: triples 100, 150, 50 put key 1 at 100 and key 2 at 250.
      k.length = (flags & kLengthToNext) ? t[i - 1].length : t[i].length;
      k.start = frames[i - 1].start + k.length;
    }
  }
  m_frames = std::move(frames);
  m_count = count;
  m_total = m_frames[count - 1].start;
  // Keeps the loop bits, kKey1MayBeEmpty and kLengthToNext; the other flags matter only during the
  // build.
  m_flags = flags & 0x503;
  return true;
}

// ---- player ----

KeyFramePlayer::KeyFramePlayer() : m_interpolator(NearestKey) {}

KeyFramePlayer::~KeyFramePlayer() { Release(); }

bool KeyFramePlayer::NearestKey(void* out, const KeyFrame* window, i32 fraction, u32 keySize) {
  const KeyFrame& k = fraction < 0x8000 ? window[1] : window[2];
  if (keySize > 0 && out && k.data) std::memcpy(out, k.data, keySize);
  return true;
}

void KeyFramePlayer::Release() {
  for (Slot& s : m_ring) {
    s.buffer.clear();
    s.buffer.shrink_to_fit();
    s.key = KeyFrame{};
  }
  m_channels.clear();
  m_channels.shrink_to_fit();
  m_channelCount = 0;
  m_keySize = 0;
  m_flags = 0;
}

bool KeyFramePlayer::Init(u32 channelCount, u32 keySize) {
  // The limit keeps channel numbers clear of the four top bits that GetSequence tests for
  // kCurrentSequence.
  if (channelCount == 0 || channelCount > 0x0FFFFFFF) return false;
  Release();
  m_channels.assign(channelCount, nullptr);
  for (Slot& s : m_ring) s.buffer.assign(keySize, 0);
  m_channelCount = channelCount;
  m_keySize = keySize;
  m_position = 0;
  m_elapsed = m_current = m_interval = 0;
  return true;
}

bool KeyFramePlayer::Bind(u32 channel, const KeyFrameSequence* sequence) {
  if (channel >= m_channelCount) return false;
  if (sequence && (sequence->GetCount() == 0 || (sequence->GetFlags() & 0x700))) return false;
  // Rebinding the channel whose sequence is being played stops the player, so Advance does not go
  // on loading keys from the replaced one.
  if (m_channels[channel] && At(0).key.sequence == m_channels[channel]) m_flags &= ~kPlaying;
  m_channels[channel] = sequence;
  return true;
}

bool KeyFramePlayer::SetInterpolator(KeyFrameInterpolator fn) {
  // Null brings back NearestKey, so Interpolate can call the pointer untested.
  m_interpolator = fn ? fn : NearestKey;
  return true;
}

void KeyFramePlayer::Load(u32 slot, const KeyFrameSequence* sequence, u32 index) {
  Slot& s = m_ring[slot & 3];
  const KeyFrame* k = sequence->GetFrame(index);
  s.key = *k;
  s.key.attribute &= 0xFFFF;
  s.key.data = s.buffer.empty() ? nullptr : s.buffer.data();
  if (!s.buffer.empty() && k->data) std::memcpy(s.buffer.data(), k->data, m_keySize);
}

void KeyFramePlayer::Fill(const KeyFrameSequence* sequence) {
  const u32 n = sequence->GetCount();
  const bool cycle = (sequence->GetFlags() & KeyFrameSequence::kLoopMask) == KeyFrameSequence::kLoopCycle;
  Load(0, sequence, 0);
  // Slot 0 repeats key 0 as its own previous key, and slots 1 to 3 take keys 0, 1 and 2. A short
  // sequence wraps in cycle mode and otherwise repeats its last key: two keys give 0, 1, 0 or 0,
  // 1, 1.
  for (u32 i = 0; i < 3; ++i) {
    const u32 k = cycle ? i % n : (i < n ? i : n - 1);
    Load(i + 1, sequence, k);
  }
  m_position = 1;
}

bool KeyFramePlayer::Start(u32 channel) {
  if (channel >= m_channelCount) return false;
  const KeyFrameSequence* sequence = m_channels[channel];
  // Bind refuses empty sequences, but one may have been cleared since.
  if (!sequence || sequence->GetCount() == 0) return false;
  Fill(sequence);
  m_flags = (m_flags & ~kEndReached) | kPlaying;
  m_elapsed = m_current = m_interval = 0;
  m_loops = 0;
  return true;
}

i32 KeyFramePlayer::NextLength() const {
  const i32 length = At(1).key.length;
  return length < 1 ? 1 : length;
}

bool KeyFramePlayer::Advance(i32 ms) {
  if (!(m_flags & kPlaying)) return false;
  if (ms < 1) return true;
  m_interval += ms;
  m_elapsed += ms;
  i32 length = NextLength();
  // One long step can pass several keys: with intervals of 100 and 150, advancing 270 passes both
  // and leaves 20 for the third.
  while (m_interval >= length) {
    m_interval -= length;
    m_flags &= ~kEndReached;
    const u32 oldIndex = At(0).key.index;
    m_position = (m_position + 1) & 3;
    const KeyFrame& now = At(0).key;
    // The index falls only when cycle mode wraps from the last key to the first.
    if (oldIndex > now.index) ++m_loops;
    const KeyFrame& next = At(1).key;
    const KeyFrameSequence* sequence = next.sequence;
    const u32 n = sequence->GetCount();
    const u32 mode = sequence->GetFlags() & KeyFrameSequence::kLoopMask;
    if (mode == KeyFrameSequence::kLoopCycle) {
      // After the turn the slot at offset 2 holds the oldest key, so it is the one to overwrite.
      Load(m_position + 2, sequence, (next.index + 1) % n);
    } else if (mode == KeyFrameSequence::kLoopRestart && next.index == now.index && next.sequence == now.sequence &&
               next.index + 1 >= n) {
      // The last key is now both current and next, so playback restarts at key 0 and keeps the
      // time left over.
      Fill(sequence);
      ++m_loops;
      length = NextLength();
      continue;
    } else {
      u32 k = next.index + 1;
      bool extra = false;
      if (k >= n) {
        k = n - 1;
        // The last key has just become current. All four slots are filled with it, and the end
        // flag stays up until another interval has passed.
        if (oldIndex != now.index && now.index == n - 1) extra = true;
      }
      if (extra) Load(m_position + 3, sequence, n - 1);
      Load(m_position + 2, sequence, k);
      length = NextLength();
      if (extra) {
        m_position = (m_position + 1) & 3;
        m_flags |= kEndReached;
      }
      continue;
    }
    length = NextLength();
  }
  m_current = At(0).key.start + m_interval;
  return true;
}

bool KeyFramePlayer::GetWindow(KeyFrame* window, i32* fraction) const {
  if (!(m_flags & kPlaying)) return false;
  // Offset 3 is the previous key, and i + 3 then wraps to the current one. The copied data
  // pointers lead into the slot buffers, so they hold only until a slot is loaded again.
  if (window)
    for (u32 i = 0; i < 4; ++i) window[i] = At(i + 3).key;
  if (fraction) {
    // Advance leaves m_interval below this length, so the fraction stays under 65536; 25 of 100 ms
    // gives 16384.
    const i32 length = NextLength();
    *fraction = static_cast<i32>((static_cast<i64>(m_interval) * 65536) / length);
  }
  return window || fraction;
}

bool KeyFramePlayer::Interpolate(void* out, KeyFrame* window, i32* fraction) const {
  if (!(m_flags & kPlaying) || !out) return false;
  KeyFrame own[4];
  i32 ownFraction = 0;
  KeyFrame* w = window ? window : own;
  i32* f = fraction ? fraction : &ownFraction;
  GetWindow(w, f);
  return m_interpolator(out, w, *f, m_keySize);
}

const KeyFrameSequence* KeyFramePlayer::GetSequence(u32 channel, bool nonEmptyOnly) const {
  const KeyFrameSequence* s = nullptr;
  if (channel & kCurrentSequence)
    s = At(0).key.sequence;
  else if (channel < m_channelCount)
    s = m_channels[channel];
  if (s && nonEmptyOnly && s->GetCount() == 0) return nullptr;
  return s;
}

bool KeyFramePlayer::HasLoopingChannel() const {
  for (const KeyFrameSequence* s : m_channels)
    if (s && (s->GetFlags() & KeyFrameSequence::kLoopMask) != 0) return true;
  return false;
}
