/*
 * Mixes the playing buffers into one stereo stream and signals the events whose offsets were
 * passed. Buffers register with their mixer on construction, and Render advances their cursors
 * while it holds the mixing lock that the state calls also take. Volume and pan are turned into
 * two gains when they are set, so that mixing only multiplies. Events are collected under the lock
 * and set once it is released.
 */
#include "Platform/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {
namespace {

// The inner loop, one instance per channel count: no call per sample.
template <int Channels>
void MixSpan(const uint8_t* bytes, int32_t* acc, uint32_t frames, int32_t gainLeft, int32_t gainRight) {
  for (uint32_t i = 0; i < frames; ++i) {
    const uint8_t* p = bytes + static_cast<size_t>(i) * Channels * 2;
    const int32_t left = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    int32_t right = left;
    if constexpr (Channels == 2) right = static_cast<int16_t>(static_cast<uint16_t>(p[2] | (p[3] << 8)));
    // Gains have 16 fractional bits, so 65536 leaves a sample unchanged. The sums are not limited
    // here but at the end of Render, after all buffers have been added.
    acc[2 * i] += static_cast<int32_t>((static_cast<int64_t>(left) * gainLeft) >> 16);
    acc[2 * i + 1] += static_cast<int32_t>((static_cast<int64_t>(right) * gainRight) >> 16);
  }
}

// Whether a notification offset lies in the bytes [from, to) just played.
bool Crossed(uint32_t offset, uint32_t from, uint32_t to) { return offset != kNotifyAtStop && offset >= from && offset < to; }

void Collect(const std::vector<AudioNotify>& notes, uint32_t from, uint32_t to, bool stopped,
             std::vector<std::shared_ptr<AudioEvent>>& out) {
  for (const AudioNotify& n : notes) {
    if (!n.event) continue;
    if ((stopped && n.offset == kNotifyAtStop) || Crossed(n.offset, from, to)) out.push_back(n.event);
  }
}

}  // namespace

// ---------------------------------------------------------------- buffer

AudioBuffer::AudioBuffer(std::shared_ptr<AudioMixer> mixer, std::shared_ptr<std::vector<uint8_t>> data, uint16_t channels)
    : m_mixer(std::move(mixer)), m_data(std::move(data)), m_channels(channels) {
  m_mixer->Attach(this);
}

// The mixer holds a plain pointer to this buffer. Detach waits for the mixing lock, so a Render in
// progress is done with the buffer before its members go.
AudioBuffer::~AudioBuffer() { m_mixer->Detach(this); }

bool AudioBuffer::Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2) {
  *p1 = nullptr;
  *n1 = 0;
  if (p2) *p2 = nullptr;
  if (n2) *n2 = 0;
  const uint32_t size = Bytes();
  if (offset >= size || bytes > size) return false;
  if (bytes == 0) return true;
  // On a wrap the request is split: 300 bytes at offset 800 of a 1000-byte buffer give 200 bytes
  // there and 100 at the start.
  const uint32_t first = std::min(bytes, size - offset);
  *p1 = m_data->data() + offset;
  *n1 = first;
  if (first < bytes) {
    if (!p2 || !n2) return false;
    *p2 = m_data->data();
    *n2 = bytes - first;
  }
  return true;
}

void AudioBuffer::Unlock(void*, uint32_t, void*, uint32_t) {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  ++m_unlocks;
}

bool AudioBuffer::Play(bool looping) {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  if (m_mixer->m_playFails) return false;
  // The cursor is left alone, so playing after Stop resumes where it stopped. On a buffer already
  // playing only the looping changes.
  m_playing = true;
  m_looping = looping;
  return true;
}

void AudioBuffer::Stop() {
  std::vector<std::shared_ptr<AudioEvent>> events;
  {
    std::lock_guard<std::mutex> lock(m_mixer->m_mix);
    // Only a playing buffer signals its stop, so a second Stop raises nothing. The empty range 0
    // to 0 leaves the position notifications out.
    if (m_playing) Collect(m_notes, 0, 0, true, events);
    m_playing = false;
  }
  for (auto& e : events) e->Set();
}

bool AudioBuffer::IsPlaying() const {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  return m_playing;
}

bool AudioBuffer::IsLooping() const {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  return m_playing && m_looping;
}

uint32_t AudioBuffer::Position() const {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  return m_cursor;
}

bool AudioBuffer::SetPosition(uint32_t offset) {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  if (offset >= Bytes()) return false;
  // Rounded down to a whole frame, 1003 to 1000 in stereo. Render relies on this to reach the end
  // of the buffer exactly.
  m_cursor = offset - offset % (2u * m_channels);
  return true;
}

bool AudioBuffer::SetVolume(int32_t attenuation) {
  if (attenuation < -10000 || attenuation > 0) return false;
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  m_volume = attenuation;
  UpdateGains();
  return true;
}

int32_t AudioBuffer::Volume() const {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  return m_volume;
}

bool AudioBuffer::SetPan(int32_t pan) {
  if (pan < -10000 || pan > 10000) return false;
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  m_pan = pan;
  UpdateGains();
  return true;
}

int32_t AudioBuffer::Pan() const {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  return m_pan;
}

bool AudioBuffer::SetNotifications(const AudioNotify* notes, size_t count) {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  if (m_playing) return false;
  // All offsets are checked before anything is replaced, so a refused call keeps the old
  // notifications.
  for (size_t i = 0; i < count; ++i)
    if (notes[i].offset != kNotifyAtStop && notes[i].offset >= Bytes()) return false;
  m_notes.assign(notes, notes + count);
  return true;
}

uint32_t AudioBuffer::UnlockCount() const {
  std::lock_guard<std::mutex> lock(m_mixer->m_mix);
  return m_unlocks;
}

// Called with the mixing lock held. Pan attenuates the far side only.
void AudioBuffer::UpdateGains() {
  // With volume 0 and pan -600 the left gain stays 65536 and the right becomes 32846, about half.
  // At pan 10000 the left side is fully silent.
  const int32_t gain = AudioMixer::GainOf(m_volume);
  const int32_t left = m_pan > 0 ? AudioMixer::GainOf(-m_pan) : 1 << 16;
  const int32_t right = m_pan < 0 ? AudioMixer::GainOf(m_pan) : 1 << 16;
  m_gainLeft = static_cast<int32_t>((static_cast<int64_t>(gain) * left) >> 16);
  m_gainRight = static_cast<int32_t>((static_cast<int64_t>(gain) * right) >> 16);
}

// ---------------------------------------------------------------- mixer

int32_t AudioMixer::GainOf(int32_t attenuation) {
  // The lowest setting is made true silence; the formula would round it to a gain of 1.
  if (attenuation <= -10000) return 0;
  if (attenuation >= 0) return 1 << 16;
  return static_cast<int32_t>(std::lround(std::pow(10.0, attenuation / 2000.0) * 65536.0));
}

std::unique_ptr<AudioBuffer> AudioMixer::CreateBuffer(uint32_t bytes, uint16_t channels) {
  // The size must be a whole number of frames, 2 bytes each in mono and 4 in stereo, or the cursor
  // could never land on the end.
  if (channels < 1 || channels > 2 || bytes == 0 || bytes % (2u * channels) != 0) return nullptr;
  auto data = std::make_shared<std::vector<uint8_t>>(bytes, 0);
  return std::make_unique<AudioBuffer>(shared_from_this(), std::move(data), channels);
}

std::unique_ptr<AudioBuffer> AudioMixer::Duplicate(const AudioBuffer& source) {
  // Built before the lock is taken, because the constructor calls Attach, which locks the same
  // non-recursive mutex. The notifications are not copied.
  auto copy = std::make_unique<AudioBuffer>(shared_from_this(), source.m_data, source.m_channels);
  std::lock_guard<std::mutex> lock(m_mix);
  copy->m_volume = source.m_volume;
  copy->m_pan = source.m_pan;
  copy->UpdateGains();
  return copy;
}

void AudioMixer::Attach(AudioBuffer* buffer) {
  std::lock_guard<std::mutex> lock(m_mix);
  m_buffers.push_back(buffer);
}

void AudioMixer::Detach(AudioBuffer* buffer) {
  std::lock_guard<std::mutex> lock(m_mix);
  m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
}

void AudioMixer::SetStage(OutputStage stage, const StageLevel& level) {
  std::lock_guard<std::mutex> lock(m_mix);
  // The modulo keeps the index inside the array whatever value the enum holds.
  StageLevel& s = m_stages[static_cast<uint32_t>(stage) % kOutputStageCount];
  s.left = std::min<uint32_t>(level.left, 65535);
  s.right = std::min<uint32_t>(level.right, 65535);
  s.mute = level.mute;
}

StageLevel AudioMixer::Stage(OutputStage stage) const {
  std::lock_guard<std::mutex> lock(m_mix);
  return m_stages[static_cast<uint32_t>(stage) % kOutputStageCount];
}

void AudioMixer::SetPlayFailure(bool fail) {
  std::lock_guard<std::mutex> lock(m_mix);
  m_playFails = fail;
}

size_t AudioMixer::BufferCount() const {
  std::lock_guard<std::mutex> lock(m_mix);
  return m_buffers.size();
}

void AudioMixer::Render(int16_t* out, uint32_t frames, std::vector<std::shared_ptr<AudioEvent>>* signalled) {
  std::vector<std::shared_ptr<AudioEvent>> events;
  {
    std::lock_guard<std::mutex> lock(m_mix);
    m_accumulator.assign(static_cast<size_t>(frames) * 2, 0);
    for (AudioBuffer* b : m_buffers) {
      if (!b->m_playing) continue;
      const uint32_t block = 2u * b->m_channels;
      const uint32_t size = b->Bytes();
      const uint8_t* data = b->m_data->data();
      uint32_t done = 0;
      // One call may pass the end of a buffer several times, one span per pass. A looping stereo
      // buffer of 400 bytes with its cursor at 360 fills 50 frames with 10 up to the end and 40
      // from the start, leaving the cursor at 160.
      while (done < frames && b->m_playing) {
        const uint32_t from = b->m_cursor;
        const uint32_t span = std::min(frames - done, (size - from) / block);
        // A silent buffer skips only the arithmetic; its cursor still moves and its notifications
        // still fire.
        const bool silent = b->m_gainLeft == 0 && b->m_gainRight == 0;
        if (!silent) {
          if (b->m_channels == 2)
            MixSpan<2>(data + from, m_accumulator.data() + 2 * done, span, b->m_gainLeft, b->m_gainRight);
          else
            MixSpan<1>(data + from, m_accumulator.data() + 2 * done, span, b->m_gainLeft, b->m_gainRight);
        }
        done += span;
        const uint32_t to = from + span * block;
        const bool atEnd = to >= size;
        Collect(b->m_notes, from, to, false, events);
        b->m_cursor = atEnd ? 0 : to;
        if (atEnd && !b->m_looping) {
          // A one-shot buffer ends with its cursor back at the start.
          b->m_playing = false;
          Collect(b->m_notes, 0, 0, true, events);
        }
      }
    }
    // The output stages scale the sum (full scale 65535 passes it unchanged).
    int64_t stage[2] = {65535LL * 65535LL, 65535LL * 65535LL};
    // The stages multiply and a mute in either silences both sides. With one stage at 13107, a
    // fifth of full scale, and the other full, a sum of 10000 comes out as 2000.
    for (const StageLevel& s : m_stages) {
      stage[0] = s.mute ? 0 : stage[0] * s.left / 65535;
      stage[1] = s.mute ? 0 : stage[1] * s.right / 65535;
    }
    const bool full = stage[0] == 65535LL * 65535LL && stage[1] == 65535LL * 65535LL;
    for (size_t i = 0; i < m_accumulator.size(); ++i) {
      // Even entries are left and odd ones right, so the low bit of the index picks the stage
      // value. The product needs 64 bits.
      const int64_t v = full ? m_accumulator[i] : m_accumulator[i] * stage[i & 1] / (65535LL * 65535LL);
      // Sums beyond 16 bits are held at the limit, 40000 at 32767, since a plain cast would wrap
      // to the opposite sign.
      out[i] = static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
    }
  }
  // Set without the mixing lock, so a woken thread can call its buffer at once. The list shares
  // ownership, which keeps an event alive even if its buffer has gone by now.
  for (auto& e : events) e->Set();
  if (signalled) signalled->insert(signalled->end(), events.begin(), events.end());
}

}  // namespace plat
