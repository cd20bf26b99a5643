// The movie decoder is a module of its own (kelmar-movie.so beside the
// executable, the only code that links FFmpeg), loaded when a movie is first
// opened: a start-up that plays no movie binds none of FFmpeg's libraries.
// The table below is all the module exports; plain types only, and its
// version changes whenever it does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

struct MovieInfo {
  int32_t width = 0, height = 0;  // of the stream
  int64_t durationMs = 0;         // 0 when the container does not say
  bool hasAudio = false;
};

// One open movie inside the module.
struct MovieDecoder;

struct MovieDecoderApi {
  uint32_t version;
  // Null when the file cannot be played; else *info describes it.
  MovieDecoder* (*open)(const char* hostPath, int32_t outWidth, int32_t outHeight, MovieInfo* info);
  void (*close)(MovieDecoder* decoder);
  // Decodes pictures up to positionMs; a due one is written to picture
  // (outWidth x outHeight) and *changed set. False on a decoding error.
  bool (*advanceVideo)(MovieDecoder* decoder, int64_t positionMs, uint32_t* picture, bool* changed);
  bool (*videoEnded)(const MovieDecoder* decoder);
  size_t (*readAudio)(MovieDecoder* decoder, int16_t* out, size_t frames);
  bool (*audioEnded)(const MovieDecoder* decoder);
  bool (*seek)(MovieDecoder* decoder, int64_t positionMs);
};

constexpr uint32_t kMovieDecoderApiVersion = 1;
constexpr const char* kMovieModuleFile = "kelmar-movie.so";
// extern "C" const MovieDecoderApi* kelmar_movie_decoder_api(uint32_t version):
// the table when the module was built for that version, else null.
constexpr const char* kMovieModuleEntry = "kelmar_movie_decoder_api";

// The decoder of the running program: the module beside the executable,
// loaded on the first call and kept for the System's lifetime. Null when it
// cannot be loaded (the reason is written to the debugger output once).
const MovieDecoderApi* MovieDecoders();

// Loads the module file of that folder; null with *error when it is missing,
// cannot be loaded or was built for another version. *handle is dlopen's.
const MovieDecoderApi* LoadMovieModule(const std::string& folder, void** handle, std::string* error);

}  // namespace plat
