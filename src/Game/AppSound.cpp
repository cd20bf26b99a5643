/*
 * Finds out at start-up whether sound can be played, builds the sound context either way and takes
 * it down again at the end. InitSound tests device, decoders and buffers in turn and tells the
 * player the first cause that stands in the way. What it makes is kept in the start-up state, and
 * StopSound reads the same fields to release just what is there.
 */
#include "Game/AppSound.h"

#include <string>

#include "Game/AppGlobals.h"
#include "Game/MainWindow.h"
#include "Game/ProgramStrings.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/SoundControl/StaticSe.h"
#include "Game/StartupState.h"
#include "Game/TaskControler.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"
#include "LibDx/DS2.h"
#include "LibDx/DsSoundOutput.h"
#include "Platform/System.h"

namespace {

constexpr const char* kSilentText = "下記の理由により音の再生を行いません。\n%s";

// Why sound cannot be played, or null when it can.
const char* FindNoSoundCause() {
  SrcPos pos = SRCPOS;
  const u32 devices = plat::Sys().Audio().DeviceCount();
  Trace(&pos, 1, "Wave out devices : num=%u", devices);
  if (devices == 0) return ProgramStrings[62];
  const u32 decoders = GetAcmDriverCount();
  Trace(&pos, 1, "ACM driver : num=%u", decoders);
  if (decoders == 0) return ProgramStrings[63];
  std::string why;
  if (!CDS2::Create(MainWindow(), &why)) {
    Trace(&pos, 1, "sound device : %s", why.c_str());
    return ProgramStrings[64];
  }
  // Comes last because the buffer needs the device that Create has just made.
  if (!CDS2::CreateSoundBuffer(nullptr, 0, nullptr, DSBCAPS_PRIMARYBUFFER)) return ProgramStrings[65];
  return nullptr;
}

}  // namespace

u32 InitSound() {
  StartupState& state = GetStartupState();
  const char* cause = FindNoSoundCause();
  const u32 available = cause ? 0 : 1;
  if (cause) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, kSilentText, cause);
    ShowMessageBox(&pos, MainWindow(), plat::MB_ICONINFORMATION, ProgramStrings[PS_GameTitle],
                   "下記の理由により音の再生を行いません。\n%s。", cause);
  } else {
    SetPrimaryBufferFormat();
    state.m_soundDevice = true;
    state.m_soundOutput = std::make_unique<DsSoundOutput>();
  }
  // The sound logic runs either way; without a device no player is made.
  if (!CreateSoundContext(state.m_soundOutput.get(), &state.m_soundSettings, available) ||
      !GetSoundContext()->CreateLiveManager(GetTaskControler()))
    TRACE_ERROR();
  // A silent game stops here: the context exists, but no silent stream is opened.
  if (!available) return 1;
  if (SoundContext* context = GetSoundContext()) state.m_silent = context->CreatePlayer();
  SrcPos pos = SRCPOS;
  const std::string silent = std::string(DataFolder()) + "silent.bin";
  // The comma sets the loop before the file is opened, and only if there is a player. A missing
  // player and a failed open share one message, and Play is tried only after Open returned 0.
  if (!state.m_silent || (state.m_silent->SetLoop(1), state.m_silent->Open(silent.c_str(), 0) != 0)) {
    Trace(&pos, 1, "%s", ProgramStrings[72]);
  } else if (state.m_silent->Play() != 0) {
    Trace(&pos, 1, "%s", ProgramStrings[73]);
  }
  Trace(&pos, 1, "%s", ProgramStrings[66]);
  return 1;
}

void LoadSystemSounds() {
  if (LoadStaticSe()) return;
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "%s", ProgramStrings[47]);
}

void ReleaseSystemSounds() { ReleaseStaticSe(); }

void ReleaseLiveSound() {
  if (SoundManager* manager = GetSoundManager()) manager->DeleteAllObjects();
}

void StopSound() {
  ReleaseLiveSound();
  StartupState& state = GetStartupState();
  if (state.m_silent) {
    if (state.m_silent->IsStreamRunning()) {
      // The buffer is stopped and the stream's end awaited before Close, so no running stream is
      // left using the player that is then deleted.
      state.m_silent->Buffer().Stop();
      state.m_silent->WaitStreamEnd();
    }
    state.m_silent->Close();
    state.m_silent.reset();
  }
  // The context was given a bare pointer to the output, so it has to go before the output does;
  // the device goes last.
  ReleaseSoundContext();
  state.m_soundOutput.reset();
  if (state.m_soundDevice) {
    CDS2::Release();
    state.m_soundDevice = false;
  }
}
