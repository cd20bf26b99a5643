// The one sound device of the program over the platform's software mixer:
// its lock, buffer creation and the names of the sound layer's error codes.
// The device is the installed platform System's, so each System (each test)
// has its own.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "LibApp/Types.h"
#include "Platform/Handles.h"

namespace plat {
class AudioBuffer;
}

using HRESULT = i32;
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000A);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001E);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064);
constexpr HRESULT DSERR_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AA);
constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032);
constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046);

constexpr u32 DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr u32 DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr u32 DSBCAPS_CTRLPAN = 0x40;
constexpr u32 DSBCAPS_CTRLVOLUME = 0x80;
constexpr u32 DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr u32 DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr u32 DSBCAPS_LOCSOFTWARE = 0x8;
constexpr u32 DSBCAPS_GLOBALFOCUS = 0x8000;

// The 18-byte PCM format block.
struct WaveFormat {
  u16 formatTag = 1;
  u16 channels = 2;
  u32 samplesPerSec = 44100;
  u32 avgBytesPerSec = 176400;
  u16 blockAlign = 4;
  u16 bitsPerSample = 16;
  u16 extraSize = 0;
};

class CDS2 {
 public:
  // true at once when the device exists; reason gets why it cannot be opened.
  static bool Create(plat::WindowHandle window, std::string* reason = nullptr);
  static void Release();
  static bool Exists();
  // A secondary buffer of bytes in format; with DSBCAPS_PRIMARYBUFFER only
  // the device is checked (the primary buffer is the mixer's output).
  static bool CreateSoundBuffer(std::unique_ptr<plat::AudioBuffer>* out, u32 bytes, const WaveFormat* format, u32 flags);
  static std::unique_ptr<plat::AudioBuffer> DuplicateSoundBuffer(const plat::AudioBuffer& source);
  // 0 silently; a known code traced by name, others by number.
  static HRESULT ResultCheck(HRESULT hr);
  static std::recursive_mutex& DeviceLock();
};

// The primary format: PCM, 2 channels, 44100 Hz, 16 bits (the mixer's output).
bool SetPrimaryBufferFormat();
// Decoders available; one (the vorbis decoder is built in).
u32 GetAcmDriverCount();
