/*
 * Wraps one decoder of the loaded module and owns both it and the picture buffer it writes into.
 * Open gets the function table, opens the file and sizes the buffer; the other calls forward to
 * the table while a decoder is held.
 */
#include "Platform/Movie/MovieStream.h"

namespace plat {

MovieStream::MovieStream() = default;
MovieStream::~MovieStream() { Close(); }

bool MovieStream::Open(const char* hostPath, int32_t outWidth, int32_t outHeight) {
  // Closing first means that a failed Open leaves the stream closed, not on the previous movie.
  Close();
  if (!hostPath || outWidth <= 0 || outHeight <= 0 || outWidth > 8192 || outHeight > 8192) return false;
  const MovieDecoderApi* api = MovieDecoders();
  if (!api) return false;
  MovieInfo info;
  MovieDecoder* decoder = api->open(hostPath, outWidth, outHeight, &info);
  if (!decoder) return false;
  m_api = api;
  m_decoder = decoder;
  m_info = info;
  m_picture.assign(static_cast<size_t>(outWidth) * outHeight, 0);
  return true;
}

void MovieStream::Close() {
  // The table is needed to close the decoder, so it is dropped only afterwards.
  if (m_decoder) m_api->close(m_decoder);
  m_decoder = nullptr;
  m_api = nullptr;
  m_info = MovieInfo{};
  m_picture.clear();
}

bool MovieStream::IsOpen() const { return m_decoder != nullptr; }
const MovieInfo& MovieStream::Info() const { return m_info; }
const std::vector<uint32_t>& MovieStream::Picture() const { return m_picture; }

bool MovieStream::AdvanceVideo(int64_t positionMs, bool* changed) {
  if (changed) *changed = false;
  return m_decoder && m_api->advanceVideo(m_decoder, positionMs, m_picture.data(), changed);
}

// A closed stream counts as ended, so a caller waiting for the end does not wait forever.
bool MovieStream::VideoEnded() const { return !m_decoder || m_api->videoEnded(m_decoder); }
bool MovieStream::AudioEnded() const { return !m_decoder || m_api->audioEnded(m_decoder); }

size_t MovieStream::ReadAudio(int16_t* out, size_t frames) {
  return m_decoder && out ? m_api->readAudio(m_decoder, out, frames) : 0;
}

bool MovieStream::Seek(int64_t positionMs) { return m_decoder && m_api->seek(m_decoder, positionMs); }

}  // namespace plat
