// One movie file decoded by the movie decoder module (Movie/MovieModule.h):
// its pictures scaled to the size they are shown at (32-bit B, G, R, X), its
// sound as 16-bit stereo at 44100 Hz. The player above pulls both by time;
// nothing here runs a thread.
#pragma once
#include <cstdint>
#include <vector>

#include "Platform/Movie/MovieModule.h"

namespace plat {

class MovieStream {
 public:
  static constexpr int kAudioRate = 44100;
  MovieStream();
  ~MovieStream();
  MovieStream(const MovieStream&) = delete;
  MovieStream& operator=(const MovieStream&) = delete;

  // hostPath is UTF-8. The pictures come out at outWidth x outHeight. False
  // too when the decoder module cannot be loaded.
  bool Open(const char* hostPath, int32_t outWidth, int32_t outHeight);
  void Close();
  bool IsOpen() const;
  const MovieInfo& Info() const;

  // Decodes pictures up to positionMs; *changed tells whether Picture() holds
  // a newer one. False on a decoding error.
  bool AdvanceVideo(int64_t positionMs, bool* changed);
  // The video stream has given its last picture.
  bool VideoEnded() const;
  const std::vector<uint32_t>& Picture() const;

  // Up to `frames` stereo frames of sound; fewer (0) only at the end.
  size_t ReadAudio(int16_t* out, size_t frames);
  bool AudioEnded() const;

  // Restarts both streams at positionMs (pictures and sound before it are skipped).
  bool Seek(int64_t positionMs);

 private:
  const MovieDecoderApi* m_api = nullptr;
  MovieDecoder* m_decoder = nullptr;
  MovieInfo m_info;
  std::vector<uint32_t> m_picture;
};

}  // namespace plat
