/*
 * Plays one sound buffer of the device layer and keeps the events and thread handle that a derived
 * stream player uses. Playback calls hold the object's lock while they reach the buffer; creating
 * or duplicating one takes the device lock before it. With no buffer, PlayOnce and Rewind fail,
 * while Stop, SetVolume and SetPan still report success.
 */
#include "LibDx/Wave2.h"

#include "LibApp/Trace.h"
#include "Platform/AudioEvent.h"
#include "Platform/AudioMixer.h"
#include "Platform/System.h"

CWave2::CWave2() : m_serial(plat::Sys().Mixer().NextSerial()) { m_lockValid = 1; }

CWave2::~CWave2() {
  Stop();
  // Joined before m_lock is taken below, because a stream thread waiting for that lock could never
  // end. The events and the buffer go only after the join.
  JoinThread();
  m_lockValid = 0;
  CloseEvents();
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_buffer.reset();
}

void CWave2::Release() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_notify = false;
  m_buffer.reset();
}

bool CWave2::CreateBuffer(const WaveFormat& format) {
  if (!CDS2::Exists()) return false;
  // The device lock first, as everywhere else: the object lock inside it.
  std::lock_guard<std::recursive_mutex> device(CDS2::DeviceLock());
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  const u32 flags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY |
                    DSBCAPS_GETCURRENTPOSITION2;
  // The old buffer goes first, so a failed creation leaves the object without one.
  m_buffer.reset();
  if (!CDS2::CreateSoundBuffer(&m_buffer, m_bufferBytes, &format, flags)) return false;
  m_notify = true;
  return true;
}

bool CWave2::DuplicateFrom(SoundBuffer& source) {
  auto* src = dynamic_cast<CWave2*>(&source);
  if (!src || !src->m_buffer) return false;
  std::lock_guard<std::recursive_mutex> device(CDS2::DeviceLock());
  // Two objects duplicating from each other would take these two locks in opposite orders; the
  // device lock held around them prevents that deadlock.
  std::lock_guard<std::recursive_mutex> from(src->m_lock);
  std::lock_guard<std::recursive_mutex> to(m_lock);
  m_buffer = CDS2::DuplicateSoundBuffer(*src->m_buffer);
  if (!m_buffer) {
    CDS2::ResultCheck(DSERR_OUTOFMEMORY);
    return false;
  }
  m_bufferBytes = src->m_bufferBytes;
  return true;
}

bool CWave2::PlayOnce() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_buffer) {
    CDS2::ResultCheck(DSERR_INVALIDCALL);
    return false;
  }
  if (!m_buffer->Play(false)) {
    CDS2::ResultCheck(DSERR_BUFFERLOST);
    return false;
  }
  return true;
}

bool CWave2::Stop() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_buffer) m_buffer->Stop();
  return true;
}

bool CWave2::SetVolume(i32 attenuation) {
  // Hundredths of a decibel, 0 being full volume. Values outside the range are refused, not
  // clamped, and a value set while there is no buffer is not remembered.
  if (attenuation < -10000 || attenuation > 0) return false;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_buffer) m_buffer->SetVolume(attenuation);
  return true;
}

bool CWave2::SetPan(i32 pan) {
  if (pan < -10000 || pan > 10000) return false;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (m_buffer) m_buffer->SetPan(pan);
  return true;
}

bool CWave2::IsPlaying() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_buffer && m_buffer->IsPlaying();
}

bool CWave2::Rewind() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_buffer) return false;
  m_buffer->Stop();
  m_buffer->SetPosition(0);
  return true;
}

void CWave2::CreateEventA() {
  if (!m_eventA) m_eventA = plat::AudioEvent::Create();
}
void CWave2::CreateEventB() {
  if (!m_eventB) m_eventB = plat::AudioEvent::Create();
}
void CWave2::CloseEventA() {
  // The event is shared, so dropping this pointer alone might leave it open for another holder.
  if (m_eventA) m_eventA->Close();
  m_eventA.reset();
}
void CWave2::CloseEventB() {
  if (m_eventB) m_eventB->Close();
  m_eventB.reset();
}
void CWave2::CloseEvents() {
  CloseEventA();
  CloseEventB();
}

// A finished thread stays joinable until it is joined, so joinable() alone would still report it
// as running.
bool CWave2::ThreadRunning() const { return m_thread.joinable() && !m_threadEnded.load(); }

void CWave2::JoinThread() {
  // A std::thread that joins itself raises an error, so a call from the stream thread leaves it
  // joinable for a later call.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}
