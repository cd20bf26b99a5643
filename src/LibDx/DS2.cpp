/*
 * Forwards sound-device calls to the audio output and software mixer of the installed platform
 * System, and keeps no state of its own. Create opens the output on the shared mixer; until it has
 * succeeded, CreateSoundBuffer refuses to make buffers. A failure is traced as an error code and
 * returned as false, so the caller sees the code in the trace alone.
 */
#include "LibDx/DS2.h"

#include "LibApp/Trace.h"
#include "Platform/AudioMixer.h"
#include "Platform/System.h"

namespace {

struct ErrorName {
  HRESULT code;
  const char* name;
};

constexpr ErrorName kErrorNames[] = {
    {DSERR_ALLOCATED, "DSERR_ALLOCATED"},         {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
    {DSERR_BADFORMAT, "DSERR_BADFORMAT"},         {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION"},
    {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},     {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"},
    {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED"},     {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
    {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},     {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"},
    {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED"},
};

}  // namespace

bool CDS2::Create(plat::WindowHandle, std::string* reason) {
  plat::System& sys = plat::Sys();
  if (sys.Audio().IsOpen()) return true;
  std::string why;
  if (!sys.Audio().Open(sys.SharedMixer(), &why)) {
    ResultCheck(DSERR_ALLOCATED);
    if (reason) *reason = why;
    return false;
  }
  return true;
}

// HasSystem is asked first so that a release with no System installed does nothing.
void CDS2::Release() {
  if (plat::HasSystem()) plat::Sys().Audio().Close();
}

bool CDS2::Exists() { return plat::HasSystem() && plat::Sys().Audio().IsOpen(); }

bool CDS2::CreateSoundBuffer(std::unique_ptr<plat::AudioBuffer>* out, u32 bytes, const WaveFormat* format, u32 flags) {
  if (!Exists()) {
    ResultCheck(DSERR_UNINITIALIZED);
    return false;
  }
  // Tested before out and format, so a primary request may pass null for both and leaves *out
  // untouched.
  if (flags & DSBCAPS_PRIMARYBUFFER) return true;
  // No conversion is done here, so the format must match the mixer's rate and 16-bit samples: a
  // stereo frame is 2 * 2 = 4 bytes, a mono frame 2.
  if (!out || !format || format->formatTag != 1 || format->bitsPerSample != 16 || format->samplesPerSec != plat::kMixRate ||
      format->channels < 1 || format->channels > 2 || format->blockAlign != format->channels * 2) {
    ResultCheck(DSERR_BADFORMAT);
    return false;
  }
  std::lock_guard<std::recursive_mutex> lock(DeviceLock());
  *out = plat::Sys().Mixer().CreateBuffer(bytes, format->channels);
  if (!*out) {
    ResultCheck(DSERR_INVALIDPARAM);
    return false;
  }
  return true;
}

std::unique_ptr<plat::AudioBuffer> CDS2::DuplicateSoundBuffer(const plat::AudioBuffer& source) {
  return plat::Sys().Mixer().Duplicate(source);
}

// Returns hr unchanged, so tracing is the sole effect and the caller still decides what to do.
HRESULT CDS2::ResultCheck(HRESULT hr) {
  if (hr == DS_OK) return hr;
  const SrcPos pos = SRCPOS;
  for (const ErrorName& e : kErrorNames) {
    if (e.code == hr) {
      Trace(&pos, 0, "%s\n", e.name);
      return hr;
    }
  }
  Trace(&pos, 0, "CDS2::ResultCheck( 0x%08X )\n", static_cast<u32>(hr));
  return hr;
}

std::recursive_mutex& CDS2::DeviceLock() { return plat::Sys().Mixer().DeviceLock(); }

bool SetPrimaryBufferFormat() {
  if (!CDS2::Exists()) {
    CDS2::ResultCheck(DSERR_UNINITIALIZED);
    return false;
  }
  return true;
}

u32 GetAcmDriverCount() { return 1; }
