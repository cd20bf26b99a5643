// The movie decoder module: one movie file decoded with FFmpeg, its pictures
// scaled to the size they are shown at (32-bit B, G, R, X), its sound as
// 16-bit stereo at 44100 Hz. Built as kelmar-movie.so and loaded by the
// platform layer when a movie is first opened (Movie/MovieModule.h); it
// exports only its table.
#include "Platform/Movie/MovieModule.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {
// Both the resampler's output rate and the length of a converted block in ReadAudio come from
// this, so the two stay in step.
constexpr int kAudioRate = 44100;
}  // namespace

// State of one open movie. Video and audio are pulled separately, but both draw packets from the
// same file: whichever stream asks first reads ahead, and packets met for the other wait in its
// queue. AdvanceVideo keeps at most one decoded picture back in pending, ReadAudio keeps converted
// samples in sound, and Seek resets all of it together.
struct MovieDecoder {
  AVFormatContext* format = nullptr;
  int videoIndex = -1, audioIndex = -1;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* pending = nullptr;  // a decoded picture not yet due
  bool hasPending = false;
  std::deque<AVPacket*> videoPackets, audioPackets;
  bool fileEnded = false;
  // Set once the null packet has gone to the codec; from then on Decode only collects the frames
  // the codec still holds.
  bool videoDrained = false, audioDrained = false;  // flush packet sent
  bool videoEnded = false, audioEnded = false;
  // Target of the last seek in milliseconds; ReadAudio drops blocks that end at or before it.
  int64_t skipBeforeMs = 0;  // after a seek
  int32_t outWidth = 0, outHeight = 0;
  // What the resampler was set up for; a frame that differs (a stream that
  // changes its format part way) sets it up again.
  int resampleFormat = -1, resampleRate = 0, resampleChannels = 0;
  // Interleaved left and right samples; soundRead counts single samples, not stereo frames, so it
  // moves by two per frame.
  std::vector<int16_t> sound;  // converted, not yet read
  size_t soundRead = 0;
  MovieInfo info;

  // The FFmpeg free functions used here accept null, so this also cleans up a decoder that Open
  // gave up on half way.
  ~MovieDecoder() {
    for (auto* queue : {&videoPackets, &audioPackets})
      for (AVPacket* p : *queue) av_packet_free(&p);
    av_frame_free(&frame);
    av_frame_free(&pending);
    sws_freeContext(scaler);
    swr_free(&resampler);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
  }

  // Converts a frame's timestamp from its stream's time base: 180000 in units of 1/90000 s gives
  // 2000 ms. A frame without any timestamp counts as 0, so it is due at once.
  int64_t Milliseconds(const AVFrame* f, int index) const {
    const int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return 0;
    return static_cast<int64_t>(ts * av_q2d(format->streams[index]->time_base) * 1000.0);
  }

  // Reads one packet into the queue of its stream; false at the end or on an error.
  bool ReadPacket() {
    if (fileEnded) return false;
    AVPacket* packet = av_packet_alloc();
    if (!packet) return false;
    if (av_read_frame(format, packet) < 0) {
      av_packet_free(&packet);
      fileEnded = true;
      return false;
    }
    if (packet->stream_index == videoIndex) {
      videoPackets.push_back(packet);
    } else if (packet->stream_index == audioIndex) {
      audioPackets.push_back(packet);
    } else {
      // Packets of other streams are freed here. This includes a sound stream that would not open,
      // since Open sets audioIndex back to -1, and its packets would otherwise pile up unread.
      av_packet_free(&packet);
    }
    return true;
  }

  // The next decoded frame of one stream into out; false when it has none left.
  bool Decode(AVCodecContext* codec, std::deque<AVPacket*>& packets, bool& drained, AVFrame* out) {
    for (;;) {
      // Frames are taken out before more packets go in, because one packet may yield several
      // frames or none. Only EAGAIN, the codec asking for input, leads on to the code below.
      const int got = avcodec_receive_frame(codec, out);
      if (got == 0) return true;
      if (got == AVERROR_EOF) return false;
      if (got != AVERROR(EAGAIN)) return false;
      if (drained) return false;
      // Reads on until this stream gets a packet or the file ends; packets of the other stream met
      // on the way are queued for its own calls.
      while (packets.empty() && ReadPacket()) {
      }
      if (packets.empty()) {
        // A null packet starts draining: the codec hands out the frames it was holding for
        // reordering or delay, then reports AVERROR_EOF.
        avcodec_send_packet(codec, nullptr);
        drained = true;
        continue;
      }
      AVPacket* packet = packets.front();
      packets.pop_front();
      const int sent = avcodec_send_packet(codec, packet);
      av_packet_free(&packet);
      if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
    }
  }

  // Writes rows without padding, so picture must hold outWidth * outHeight pixels. The cached
  // scaler is rebuilt only when the source size or format changes.
  void Convert(const AVFrame* f, uint32_t* picture) {
    scaler = sws_getCachedContext(scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), outWidth, outHeight,
                                  AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture), nullptr, nullptr, nullptr};
    int pitches[4] = {outWidth * 4, 0, 0, 0};
    sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, pitches);
  }

  bool SetUpResampler(const AVChannelLayout& layout, int format, int rate) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    AVChannelLayout in{};
    if (layout.nb_channels <= 0 || rate <= 0 || format < 0 || av_channel_layout_copy(&in, &layout) < 0) return false;
    // A stream may give only a channel count without saying which speaker is which; the usual
    // layout for that count is assumed so the mix to stereo is defined.
    if (in.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, in.nb_channels);
    swr_free(&resampler);
    const bool ok = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &in,
                                        static_cast<AVSampleFormat>(format), rate, 0, nullptr) >= 0 &&
                    swr_init(resampler) >= 0;
    av_channel_layout_uninit(&in);
    if (!ok) {
      swr_free(&resampler);
      // No real frame has format -1, so the next frame fails the comparison in ReadAudio and setup
      // is tried again.
      resampleFormat = -1;
      return false;
    }
    resampleFormat = format;
    resampleRate = rate;
    resampleChannels = layout.nb_channels;
    return true;
  }

  static AVCodecContext* OpenCodec(AVStream* stream) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return nullptr;
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    if (!codec) return nullptr;
    if (avcodec_parameters_to_context(codec, stream->codecpar) < 0 || avcodec_open2(codec, decoder, nullptr) < 0) {
      avcodec_free_context(&codec);
      return nullptr;
    }
    return codec;
  }
};

namespace {

MovieDecoder* Open(const char* hostPath, int32_t outWidth, int32_t outHeight, MovieInfo* info) {
  if (!hostPath || !info || outWidth <= 0 || outHeight <= 0 || outWidth > 8192 || outHeight > 8192) return nullptr;
  // Until release at the end, each early return destroys the decoder and frees whatever was opened
  // so far.
  auto s = std::make_unique<MovieDecoder>();
  av_log_set_level(AV_LOG_QUIET);
  if (avformat_open_input(&s->format, hostPath, nullptr, nullptr) < 0) return nullptr;
  if (avformat_find_stream_info(s->format, nullptr) < 0) return nullptr;
  s->videoIndex = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (s->videoIndex < 0) return nullptr;
  s->video = MovieDecoder::OpenCodec(s->format->streams[s->videoIndex]);
  if (!s->video || s->video->width <= 0 || s->video->height <= 0) return nullptr;
  // Passing the video stream asks FFmpeg for sound that belongs to the same programme, where the
  // file has several.
  s->audioIndex = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, s->videoIndex, nullptr, 0);
  if (s->audioIndex >= 0) {
    s->audio = MovieDecoder::OpenCodec(s->format->streams[s->audioIndex]);
    if (!s->audio || !s->SetUpResampler(s->audio->ch_layout, s->audio->sample_fmt, s->audio->sample_rate)) {
      // A sound stream that cannot be decoded: the movie plays without sound.
      avcodec_free_context(&s->audio);
      swr_free(&s->resampler);
      s->audioIndex = -1;
    }
  }
  s->frame = av_frame_alloc();
  s->pending = av_frame_alloc();
  if (!s->frame || !s->pending) return nullptr;
  s->outWidth = outWidth;
  s->outHeight = outHeight;
  s->info.width = s->video->width;
  s->info.height = s->video->height;
  // FFmpeg gives the duration in microseconds; an unknown one is negative and is reported as 0.
  s->info.durationMs = s->format->duration > 0 ? s->format->duration / 1000 : 0;
  s->info.hasAudio = s->audioIndex >= 0;
  // Marking sound as ended from the start keeps ReadAudio from calling Decode with a null codec.
  if (!s->info.hasAudio) s->audioEnded = true;
  *info = s->info;
  // The caller owns the decoder from here and gives it back through Close.
  return s.release();
}

void Close(MovieDecoder* s) { delete s; }

bool VideoEnded(const MovieDecoder* s) { return !s || s->videoEnded; }
bool AudioEnded(const MovieDecoder* s) { return !s || s->audioEnded; }

// Brings picture up to positionMs. With pictures at 0, 40, 80 and 120 ms and a position of 100,
// the first three are converted in turn and the one at 120 stays pending for a later call. The
// result is true even at the end of the video; changed tells whether anything was drawn.
bool AdvanceVideo(MovieDecoder* s, int64_t positionMs, uint32_t* picture, bool* changed) {
  if (changed) *changed = false;
  if (!s || !picture) return false;
  while (!s->videoEnded) {
    if (!s->hasPending) {
      if (!s->Decode(s->video, s->videoPackets, s->videoDrained, s->pending)) {
        s->videoEnded = true;
        break;
      }
      s->hasPending = true;
    }
    const int64_t at = s->Milliseconds(s->pending, s->videoIndex);
    if (at > positionMs) break;
    // Every due picture replaces the last (after a seek, those from the key
    // frame up to the target too, so the target's picture is the one shown).
    s->Convert(s->pending, picture);
    if (changed) *changed = true;
    av_frame_unref(s->pending);
    s->hasPending = false;
  }
  return true;
}

// Fills out with up to frames stereo frames, decoding more whenever the buffer runs dry, and
// returns how many it wrote; fewer than asked means the sound has ended.
size_t ReadAudio(MovieDecoder* s, int16_t* out, size_t frames) {
  if (!s || !out) return 0;
  size_t done = 0;
  while (done < frames) {
    // Two samples make a frame: 1000 samples with 200 already read leave 400 frames.
    const size_t available = (s->sound.size() - s->soundRead) / 2;
    if (available) {
      const size_t n = std::min(available, frames - done);
      // A stereo frame is two 16-bit samples, hence 2 elements and 4 bytes each.
      std::memcpy(out + done * 2, s->sound.data() + s->soundRead, n * 4);
      s->soundRead += n * 2;
      done += n;
      continue;
    }
    s->sound.clear();
    s->soundRead = 0;
    if (s->audioEnded) break;
    if (!s->Decode(s->audio, s->audioPackets, s->audioDrained, s->frame)) {
      s->audioEnded = true;
      break;
    }
    // A block is kept or dropped whole by its end time. With a seek target of 1000, a block at 980
    // giving 441 frames lasts 10 ms, ends at 990 and is dropped; one at 995 ends at 1005 and is
    // kept.
    const int64_t at = s->Milliseconds(s->frame, s->audioIndex);
    const AVFrame* f = s->frame;
    const bool usable = f->nb_samples > 0 && f->extended_data && f->extended_data[0] &&
                        ((f->format == s->resampleFormat && f->sample_rate == s->resampleRate &&
                          f->ch_layout.nb_channels == s->resampleChannels) ||
                         s->SetUpResampler(f->ch_layout, f->format, f->sample_rate));
    // This is an upper bound that also counts samples the resampler still holds, so the buffer is
    // sized by it first and cut to the real count after conversion.
    const int capacity = usable ? swr_get_out_samples(s->resampler, f->nb_samples) : 0;
    if (capacity > 0) {
      s->sound.resize(static_cast<size_t>(capacity) * 2);
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(s->sound.data())};
      const int got = swr_convert(s->resampler, planes, capacity, const_cast<const uint8_t**>(s->frame->extended_data),
                                  s->frame->nb_samples);
      s->sound.resize(got > 0 ? static_cast<size_t>(got) * 2 : 0);
      // Sound before a seek's target is dropped.
      if (at + 1000LL * got / kAudioRate <= s->skipBeforeMs) s->sound.clear();
    }
    av_frame_unref(s->frame);
  }
  return done;
}

bool Seek(MovieDecoder* s, int64_t positionMs) {
  if (!s) return false;
  positionMs = std::max<int64_t>(positionMs, 0);
  // With stream -1 the target is in microseconds, and the backward flag lands at or before it so
  // decoding can start from a key frame. A failure returns before any queue or flag is touched.
  if (av_seek_frame(s->format, -1, positionMs * 1000, AVSEEK_FLAG_BACKWARD) < 0) return false;
  for (auto* queue : {&s->videoPackets, &s->audioPackets}) {
    for (AVPacket* p : *queue) av_packet_free(&p);
    queue->clear();
  }
  // Flushing drops frames from the old position and lets a codec that was already drained accept
  // packets again.
  avcodec_flush_buffers(s->video);
  if (s->audio) avcodec_flush_buffers(s->audio);
  av_frame_unref(s->pending);
  s->hasPending = false;
  s->fileEnded = s->videoDrained = s->audioDrained = false;
  s->videoEnded = false;
  // Without a sound codec the sound stays ended, as Open left it.
  s->audioEnded = s->audio == nullptr;
  s->sound.clear();
  s->soundRead = 0;
  s->skipBeforeMs = positionMs;
  return true;
}

// The entries are matched by position, so their order must follow the fields of MovieDecoderApi.
constexpr MovieDecoderApi kApi = {kMovieDecoderApiVersion, Open, Close, AdvanceVideo, VideoEnded, ReadAudio, AudioEnded, Seek};

}  // namespace

}  // namespace plat

// C linkage keeps the exported name unmangled so it can be looked up by name; a caller built for
// another table version gets null instead of a table it would misread.
extern "C" __attribute__((visibility("default"))) const plat::MovieDecoderApi* kelmar_movie_decoder_api(uint32_t version) {
  return version == plat::kMovieDecoderApiVersion ? &plat::kApi : nullptr;
}
