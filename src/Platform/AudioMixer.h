// The software sound mixer: secondary buffers of 16-bit PCM at 44100 Hz (one
// or two channels) mixed into 16-bit stereo output. A backend pulls output
// with Render: the desktop from its audio callback, the headless one as the
// virtual clock moves.
//
// Buffers behave as the game expects of its sound interface: lock and unlock
// with two regions on a wrap, play once or looping, stop, position, volume in
// hundredths of a decibel, pan, duplicates sharing their data and position
// notifications with auto-reset events. Every buffer call takes the mixer's
// one leaf lock briefly; events are signalled after it is released.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/AudioEvent.h"

namespace plat {

constexpr uint32_t kMixRate = 44100;
// A notification offset meaning "when the buffer stops".
constexpr uint32_t kNotifyAtStop = 0xFFFFFFFFu;

struct AudioNotify {
  uint32_t offset = 0;
  std::shared_ptr<AudioEvent> event;
};

class AudioMixer;

// The program's own output gain stages, in place of the system mixer's lines:
// the master (speakers) stage and the wave stage every buffer plays through.
enum class OutputStage : uint32_t { Master = 0, Wave = 1 };
constexpr uint32_t kOutputStageCount = 2;
struct StageLevel {
  uint32_t left = 65535;  // 0..65535
  uint32_t right = 65535;
  bool mute = false;
};

class AudioBuffer {
 public:
  AudioBuffer(std::shared_ptr<AudioMixer> mixer, std::shared_ptr<std::vector<uint8_t>> data, uint16_t channels);
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  uint32_t Bytes() const { return static_cast<uint32_t>(m_data->size()); }
  uint16_t Channels() const { return m_channels; }
  // Regions for bytes at offset: the first up to the end, the second from the
  // start on a wrap. A 0-byte lock gives no regions. false when offset or
  // bytes lie outside the buffer.
  bool Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2);
  void Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2);
  // false while the mixer is told to fail plays (fault injection).
  bool Play(bool looping);
  // Stops at the current position; the stop notifications are signalled.
  void Stop();
  bool IsPlaying() const;
  bool IsLooping() const;
  uint32_t Position() const;
  bool SetPosition(uint32_t offset);
  // -10000..0 hundredths of a decibel; false outside.
  bool SetVolume(int32_t attenuation);
  int32_t Volume() const;
  // -10000 (left only) .. 10000 (right only); false outside.
  bool SetPan(int32_t pan);
  int32_t Pan() const;
  // Replaces the notifications; refused while playing or for an offset
  // outside the buffer.
  bool SetNotifications(const AudioNotify* notes, size_t count);
  // Unlocks and relocks seen (tests count them).
  uint32_t UnlockCount() const;

 private:
  friend class AudioMixer;
  void UpdateGains();

  std::shared_ptr<AudioMixer> m_mixer;
  std::shared_ptr<std::vector<uint8_t>> m_data;
  uint16_t m_channels;
  uint32_t m_cursor = 0;
  bool m_playing = false;
  bool m_looping = false;
  int32_t m_volume = 0;
  int32_t m_pan = 0;
  int32_t m_gainLeft = 1 << 16;   // Q16
  int32_t m_gainRight = 1 << 16;
  uint32_t m_unlocks = 0;
  std::vector<AudioNotify> m_notes;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
 public:
  static std::shared_ptr<AudioMixer> Create() { return std::shared_ptr<AudioMixer>(new AudioMixer()); }

  // 16-bit PCM of one or two channels; null for 0 bytes or an odd size.
  std::unique_ptr<AudioBuffer> CreateBuffer(uint32_t bytes, uint16_t channels);
  // Shares the source's data; its own cursor, stopped at 0, same volume and pan.
  std::unique_ptr<AudioBuffer> Duplicate(const AudioBuffer& source);
  // Mixes frames of 16-bit stereo into out. Signalled events are appended to
  // signalled when given (they are set either way).
  void Render(int16_t* out, uint32_t frames, std::vector<std::shared_ptr<AudioEvent>>* signalled = nullptr);

  // The device lock of the game's sound layer (taken before any buffer's).
  std::recursive_mutex& DeviceLock() { return m_deviceLock; }
  // Numbers the game's buffer objects.
  uint32_t NextSerial() { return m_serial++; }
  size_t BufferCount() const;
  void SetStage(OutputStage stage, const StageLevel& level);
  StageLevel Stage(OutputStage stage) const;
  // Fault injection: every Play fails while set.
  void SetPlayFailure(bool fail);

  // Linear Q16 gain of an attenuation in hundredths of a decibel: 10^(att/2000).
  static int32_t GainOf(int32_t attenuation);

 private:
  friend class AudioBuffer;
  AudioMixer() = default;
  void Attach(AudioBuffer* buffer);
  void Detach(AudioBuffer* buffer);

  mutable std::mutex m_mix;  // leaf lock: buffers' state and the list
  std::vector<AudioBuffer*> m_buffers;
  std::vector<int32_t> m_accumulator;
  std::recursive_mutex m_deviceLock;
  uint32_t m_serial = 0;
  bool m_playFails = false;
  StageLevel m_stages[kOutputStageCount];
};

}  // namespace plat
