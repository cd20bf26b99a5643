/*
 * Plays a movie without a thread of its own: GetState and NextEvent call Pump, which advances the
 * pictures to the clock's position, hands a changed one to the sink and tops up the looping sound
 * buffer. SetVideoWindow must come before Open, since Build sizes the decoder's pictures from that
 * rectangle. Run ties the position to the clock and Stop freezes it. Suspend drops the decoder and
 * buffer but stays open, so that Resume can build them again and seek.
 */
#include "LibDx/MediaPlayer.h"

#include <algorithm>
#include <cstring>

#include "LibDx/DS2.h"
#include "Platform/AudioMixer.h"
#include "Platform/Clock.h"
#include "Platform/File.h"
#include "Platform/Movie/MovieStream.h"

namespace {

// A second of sound, refilled up to where the device has played.
constexpr u32 kBytesPerSecond = 44100 * 4;
constexpr u32 kSoundBytes = kBytesPerSecond;

}  // namespace

// Defined here, where MovieStream and AudioBuffer are complete types, as the unique_ptr members
// need.
MediaPlayer::MediaPlayer() = default;
MediaPlayer::~MediaPlayer() { Close(); }

// While a movie is open the size must stay the same, because Pump reports this size for pictures
// decoded at the one given to Build.
bool MediaPlayer::SetVideoWindow(plat::WindowHandle owner, const Rect& rect) {
  m_owner = owner;
  m_place = rect;
  return true;
}

bool MediaPlayer::Build() {
  m_stream = std::make_unique<plat::MovieStream>();
  const i32 width = m_place.right - m_place.left, height = m_place.bottom - m_place.top;
  if (width <= 0 || height <= 0 || !m_stream->Open(m_path.c_str(), width, height)) {
    Release();
    return false;
  }
  m_soundWritten = 0;
  m_soundEndMs = 0;
  // A silent movie counts as done at once. A missing device or buffer is no failure either: the
  // movie then plays without sound.
  m_soundDone = !m_stream->Info().hasAudio;
  if (m_stream->Info().hasAudio && CDS2::Exists()) {
    WaveFormat format;
    if (CDS2::CreateSoundBuffer(&m_sound, kSoundBytes, &format, 0)) {
      m_sound->SetVolume(std::clamp(m_volume, -10000, 0));
    } else {
      m_sound.reset();
    }
  }
  return true;
}

void MediaPlayer::Release() {
  if (m_sound) m_sound->Stop();
  m_sound.reset();
  m_stream.reset();
  m_state = State::Stopped;
}

bool MediaPlayer::Open(const char* path) {
  if (m_open) {
    if (GetState(25) != State::Stopped) Stop();
    Close();
  }
  if (!path || !plat::FileExists(path)) {
    Close();
    return false;
  }
  // The decoder opens host paths: the game's folders are written with '\\'.
  m_path = plat::ResolvePath(path);
  if (!Build()) {
    Close();
    return false;
  }
  m_position = 0;
  m_completeSent = false;
  m_open = true;
  return true;
}

bool MediaPlayer::Run() {
  if (!m_open || !m_stream) return false;
  if (m_state == State::Running) return true;
  // Back-dated by the position reached: at tick 10000 and position 2500 the start is 7500, so tick
  // 10100 reads as 2600.
  m_runStart = plat::GetTickMs() - static_cast<u32>(m_position);
  m_state = State::Running;
  if (m_sound) {
    // Filled before Play, so that the device does not start on stale bytes.
    FillSound(true);
    if (!m_sound->Play(true)) m_sound.reset();
  }
  Pump();
  return true;
}

bool MediaPlayer::Stop() {
  if (!m_stream) return true;
  // Read before the state changes, because Current returns the stored position once the player is
  // not running.
  if (m_state == State::Running) m_position = Current();
  m_state = State::Stopped;
  if (m_sound) m_sound->Stop();
  return true;
}

void MediaPlayer::Close() {
  Release();
  m_open = false;
}

void MediaPlayer::SetVolume(i32 volume) {
  m_volume = volume;
  if (m_sound) m_sound->SetVolume(std::clamp(volume, -10000, 0));
}

void MediaPlayer::Suspend() {
  if (!m_open) return;
  Stop();
  m_current = m_position;
  m_stop = m_stream ? m_stream->Info().durationMs : 0;
  Release();  // the open flag stays, so Resume reopens
}

// Playback starts again even if the movie had been stopped before Suspend.
bool MediaPlayer::Resume() {
  if (!m_open) return true;
  if (!Build()) return false;
  if (m_current > 0 && !m_stream->Seek(m_current)) return false;
  m_position = m_current;
  return Run();
}

i64 MediaPlayer::Current() const {
  if (m_state != State::Running) return m_position;
  // The unsigned difference survives a wrap of the tick counter: from 4294967000 to 704 is 1000
  // ms.
  return static_cast<i64>(static_cast<u32>(plat::GetTickMs() - m_runStart));
}

const std::vector<u32>& MediaPlayer::LastPicture() const {
  static const std::vector<u32> kNone;
  return m_stream ? m_stream->Picture() : kNone;
}

// Counts bytes from the movie position where the buffer started; the count modulo the buffer size
// is the write offset. The played count is rounded down to whole 4-byte frames: 5 ms is 882 bytes,
// taken as 880.
void MediaPlayer::FillSound(bool start) {
  if (!m_sound) return;
  if (start) {
    // The buffer plays from its start at this position of the movie.
    m_soundStartMs = Current();
    m_soundWritten = 0;
    m_sound->SetPosition(0);
  }
  // What the device has played by now, by the clock it runs on.
  const u64 played = static_cast<u64>(std::max<i64>(Current() - m_soundStartMs, 0)) * kBytesPerSecond / 1000 & ~3ull;
  if (m_soundWritten < played) {
    // Starved for more than the buffer holds: drop what was missed.
    std::vector<int16_t> skipped((played - m_soundWritten) / 2);
    // ReadAudio counts stereo frames, two samples each. The missed sound is read and thrown away
    // to keep the rest in step with the pictures.
    if (!m_soundDone && m_stream->ReadAudio(skipped.data(), skipped.size() / 2) < skipped.size() / 2) {
      m_soundDone = true;
      m_soundEndMs = Current();
    }
    m_soundWritten = played;
  }
  // Fills one buffer length past the played point, so unplayed sound is not overwritten: after 100
  // ms, 17640 bytes are played and 17640 more are written at offset 0.
  const u64 target = played + kSoundBytes;
  const u32 bytes = static_cast<u32>(target - m_soundWritten);
  if (!bytes) return;
  void* p1 = nullptr;
  void* p2 = nullptr;
  u32 n1 = 0, n2 = 0;
  // A range that crosses the buffer's end comes back as two spans. On failure the written count
  // stays, so the next Pump tries again.
  if (!m_sound->Lock(static_cast<u32>(m_soundWritten % kSoundBytes), bytes, &p1, &n1, &p2, &n2)) return;
  u64 at = m_soundWritten;
  for (auto [p, n] : {std::pair<void*, u32>{p1, n1}, std::pair<void*, u32>{p2, n2}}) {
    if (!p || !n) continue;
    auto* samples = static_cast<int16_t*>(p);
    const size_t frames = n / 4;
    const size_t got = m_soundDone ? 0 : m_stream->ReadAudio(samples, frames);
    if (got < frames) {
      // Noted once, at the first short read: 194040 bytes of sound end 1100 ms after the start.
      // The silence that follows keeps the looping buffer from repeating old sound.
      if (!m_soundDone) m_soundEndMs = m_soundStartMs + static_cast<i64>((at + got * 4) * 1000 / kBytesPerSecond);
      m_soundDone = true;
      std::memset(samples + got * 2, 0, (frames - got) * 4);
    }
    at += n;
  }
  m_sound->Unlock(p1, n1, p2, n2);
  m_soundWritten = target;
}

void MediaPlayer::Pump() {
  if (!m_stream || m_state != State::Running) return;
  bool changed = false;
  m_stream->AdvanceVideo(Current(), &changed);
  if (changed && m_sink) {
    m_sink->ShowMovieFrame(m_stream->Picture().data(), m_place.right - m_place.left, m_place.bottom - m_place.top,
                           m_place);
  }
  FillSound(false);
}

MediaPlayer::State MediaPlayer::GetState(u32) {
  Pump();
  return m_stream ? m_state : State::Stopped;
}

// Gives the event once per Open, and leaves the state Running until the caller stops or closes the
// player.
i32 MediaPlayer::NextEvent(u32) {
  Pump();
  if (!m_stream || m_completeSent) return 0;
  // The end: the last picture shown and, with sound, the sound played out.
  const bool soundOut = !m_sound || (m_soundDone && Current() >= m_soundEndMs);
  if (m_state == State::Running && m_stream->VideoEnded() && soundOut) {
    m_completeSent = true;
    return kEventComplete;
  }
  return 0;
}
