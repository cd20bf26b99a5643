// What the game-side sound logic asks of the sound output: secondary buffers
// and stream players. The DirectSound-style backend implements these; tests
// put recording doubles in their place.
#pragma once
#include <memory>

#include "LibApp/Types.h"

// One secondary buffer (the operations of a wave buffer the game calls).
class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;
  virtual bool Stop() = 0;
  // Attenuation in hundredths of a decibel, -10000..0.
  virtual bool SetVolume(i32 attenuation) = 0;
  // -10000..10000.
  virtual bool SetPan(i32 pan) = 0;
  // Plays once from the current position.
  virtual bool PlayOnce() = 0;
  virtual bool IsPlaying() = 0;
  // Stops and moves the play position back to 0, under the buffer's lock.
  virtual bool Rewind() = 0;
  // Shares the source's sound data with a cursor and volume of its own.
  virtual bool DuplicateFrom(SoundBuffer& source) = 0;
  // Drops the buffer interfaces.
  virtual void Release() = 0;
};

// One Ogg Vorbis stream player over a buffer of its own.
class StreamPlayer {
 public:
  virtual ~StreamPlayer() = default;
  virtual SoundBuffer& Buffer() = 0;
  // The loop flag the next Open takes over.
  virtual void SetLoop(u32 loop) = 0;
  // Entry of a sound pack; 0 ok, negative failure (the player stays closed).
  virtual i32 Open(const char* packPath, u32 entry) = 0;
  // 0 ok, negative failure.
  virtual i32 Play() = 0;
  // Frees the buffer, decoder and events.
  virtual void Close() = 0;
  // The stream thread exists and has not ended.
  virtual bool IsStreamRunning() = 0;
  // Waits without limit for the stream thread to end.
  virtual void WaitStreamEnd() = 0;
};

// Makes players and buffers; one per program, handed to the sound logic.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual std::unique_ptr<StreamPlayer> CreatePlayer() = 0;
  virtual std::unique_ptr<SoundBuffer> CreateBuffer() = 0;
};
