// One secondary sound buffer with its notifications, two events, a stream
// thread and the counters the stream player builds on. Every use of the
// buffer is made under the object's own (recursive) lock.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "LibApp/Types.h"
#include "LibDx/DS2.h"
#include "LibDx/SoundOutput.h"

namespace plat {
class AudioBuffer;
class AudioEvent;
}  // namespace plat

class CWave2 : public SoundBuffer {
 public:
  CWave2();
  ~CWave2() override;
  CWave2(const CWave2&) = delete;
  CWave2& operator=(const CWave2&) = delete;

  // Releases the buffer and its notifications.
  void Release() override;
  // A buffer of m_bufferBytes in format, with position notifications.
  bool CreateBuffer(const WaveFormat& format);
  bool DuplicateFrom(SoundBuffer& source) override;
  bool PlayOnce() override;
  bool Stop() override;
  bool SetVolume(i32 attenuation) override;
  bool SetPan(i32 pan) override;
  bool IsPlaying() override;
  bool Rewind() override;

  u32 Serial() const { return m_serial; }
  plat::AudioBuffer* Native() { return m_buffer.get(); }

 protected:
  void CreateEventA();
  void CreateEventB();
  void CloseEventA();
  void CloseEventB();
  void CloseEvents();
  // Whether the thread exists and has not ended (a zero wait on its handle).
  bool ThreadRunning() const;
  // Joins the stream thread unless called from it.
  void JoinThread();

  u32 m_serial;
  std::thread m_thread;
  std::atomic<bool> m_threadEnded{true};
  std::unique_ptr<plat::AudioBuffer> m_buffer;
  bool m_notify = false;  // the buffer takes position notifications
  std::shared_ptr<plat::AudioEvent> m_eventA;
  std::shared_ptr<plat::AudioEvent> m_eventB;
  u32 m_lockValid = 0;
  std::recursive_mutex m_lock;
  u32 m_segments = 0;
  u32 m_loop = 0;
  u32 m_loopCopy = 0;
  u32 m_bufferBytes = 0;
  u32 m_segmentBytes = 0;
  u32 m_played = 0;
  u32 m_decoded = 0;
  u32 m_writeCursor = 0;
  u8 m_silence = 0;
};
