// Plays one movie file in the owner window: pictures shown through a frame
// sink at the placement given, sound streamed into a looping buffer of the
// sound device, both paced by the clock. The decoding is pulled from the
// main thread by the state and event queries the movie task makes each frame.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "LibApp/Types.h"
#include "Platform/Handles.h"
#include "Platform/Types.h"

namespace plat {
class AudioBuffer;
class MovieStream;
}  // namespace plat

// Where the movie's pictures are shown (the window's screen).
class MovieFrameSink {
 public:
  virtual ~MovieFrameSink() = default;
  // bgrx: width x height pixels, placed at the video window's rectangle.
  virtual void ShowMovieFrame(const u32* bgrx, i32 width, i32 height, const Rect& place) = 0;
};

class MediaPlayer {
 public:
  enum class State { Stopped, Paused, Running };
  // The event that ends a movie.
  static constexpr i32 kEventComplete = 1;

  MediaPlayer();
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  bool SetVideoWindow(plat::WindowHandle owner, const Rect& rect);
  void SetFrameSink(MovieFrameSink* sink) { m_sink = sink; }
  // hostPath is UTF-8.
  bool Open(const char* path);  // a game path (either separator)
  bool Run();
  bool Stop();
  void Close();
  void SetVolume(i32 volume);
  void Suspend();
  bool Resume();

  bool IsOpen() const { return m_open; }
  // Plays on to the clock's present, then reports the state.
  State GetState(u32 timeoutMs);
  // Plays on to the clock's present; kEventComplete once the movie has
  // ended, else 0.
  i32 NextEvent(u32 timeoutMs);
  i32 Volume() const { return m_volume; }
  // Position in milliseconds.
  i64 Current() const;
  // The last picture shown (width x height of the placement), empty before one.
  const std::vector<u32>& LastPicture() const;
  const Rect& Placement() const { return m_place; }

 private:
  bool Build();
  void Release();
  void Pump();
  void FillSound(bool start);

  plat::WindowHandle m_owner = nullptr;
  Rect m_place{0, 0, 0, 0};
  std::string m_path;
  bool m_open = false;
  MovieFrameSink* m_sink = nullptr;
  std::unique_ptr<plat::MovieStream> m_stream;
  std::unique_ptr<plat::AudioBuffer> m_sound;
  i64 m_soundStartMs = 0;   // movie position where the buffer started playing
  u64 m_soundWritten = 0;   // bytes given to the buffer since then
  bool m_soundDone = false;  // the stream's sound is all in the buffer
  i64 m_soundEndMs = 0;      // and has been played at this position
  State m_state = State::Stopped;
  i64 m_position = 0;       // while stopped
  u32 m_runStart = 0;       // clock at position 0 of this run
  i64 m_current = 0, m_stop = 0;  // kept by Suspend
  i32 m_volume = 0;
  bool m_completeSent = false;
};
