/*
 * Encodes a test movie with FFmpeg: one second of pictures for each colour and, if asked, a sine
 * tone. WriteMovie sets up the container and encoders, writes the header, then produces each
 * picture followed by the sound that reaches its end. Everything goes through Writer::Drain, which
 * moves finished packets from an encoder into the file. The encoders must be flushed before the
 * trailer is written.
 */
#include "support/MovieWriter.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace testsupport {
namespace {

// Owns the FFmpeg contexts, so each early return in WriteMovie releases them. The file handle is
// closed before the format context that points to it; the streams belong to that context.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  ~Writer() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }
  // A null frame starts the encoder's flush. One frame may yield no packet or several, so the loop
  // runs until the encoder has none ready.
  bool Drain(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    while (avcodec_receive_packet(codec, packet) == 0) {
      // The muxer may replace a stream's time base when it writes the header. For example, picture
      // 3 at 1/10 becomes 300 at 1/1000.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) {
        av_packet_free(&packet);
        return false;
      }
    }
    av_packet_free(&packet);
    return true;
  }
};

}  // namespace

bool WriteMovie(const std::string& path, const MovieShape& shape) {
  Writer w;
  if (avformat_alloc_output_context2(&w.format, nullptr, "nut", path.c_str()) < 0) return false;
  const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!videoCodec) return false;
  w.videoStream = avformat_new_stream(w.format, nullptr);
  w.video = avcodec_alloc_context3(videoCodec);
  w.video->width = shape.width;
  w.video->height = shape.height;
  w.video->time_base = AVRational{1, shape.fps};
  w.video->framerate = AVRational{shape.fps, 1};
  w.video->pix_fmt = AV_PIX_FMT_YUV420P;
  // One second of pictures, so the key-picture interval matches the colour changes.
  w.video->gop_size = shape.fps;
  w.video->bit_rate = 400000;
  // Must be set before avcodec_open2, which then puts the codec headers in extradata for the
  // container to store.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w.video, videoCodec, nullptr) < 0) return false;
  avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
  w.videoStream->time_base = w.video->time_base;
  if (shape.sound) {
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!audioCodec) return false;
    w.audioStream = avformat_new_stream(w.format, nullptr);
    w.audio = avcodec_alloc_context3(audioCodec);
    w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    w.audio->sample_rate = 44100;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&w.audio->ch_layout, &stereo);
    w.audio->bit_rate = 128000;
    w.audio->time_base = AVRational{1, 44100};
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.audio, audioCodec, nullptr) < 0) return false;
    avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
    w.audioStream->time_base = w.audio->time_base;
  }
  // The file is opened only after the encoders are ready, so a failed setup creates no file.
  if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(w.format, nullptr) < 0) return false;

  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = shape.width;
  frame->height = shape.height;
  av_frame_get_buffer(frame, 0);
  const int total = static_cast<int>(shape.colours.size()) * shape.fps;
  int64_t samples = 0;
  AVFrame* sound = nullptr;
  if (shape.sound) {
    sound = av_frame_alloc();
    sound->format = AV_SAMPLE_FMT_S16;
    sound->sample_rate = 44100;
    av_channel_layout_copy(&sound->ch_layout, &w.audio->ch_layout);
    // The encoder fixes its frame size when it is opened, so this can't be set earlier.
    sound->nb_samples = w.audio->frame_size;
    av_frame_get_buffer(sound, 0);
  }
  bool ok = true;
  for (int i = 0; i < total && ok; ++i) {
    // At 10 pictures per second, pictures 10 to 19 show colour 1.
    const uint32_t rgb = shape.colours[static_cast<size_t>(i / shape.fps)];
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Limited-range BT.601 conversion: pure red (255, 0, 0) gives y = 82, u = 90, v = 240.
    const int y = static_cast<int>(std::lround(0.257 * r + 0.504 * g + 0.098 * b + 16));
    const int u = static_cast<int>(std::lround(-0.148 * r - 0.291 * g + 0.439 * b + 128));
    const int v = static_cast<int>(std::lround(0.439 * r - 0.368 * g - 0.071 * b + 128));
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame its own copy if so.
    av_frame_make_writable(frame);
    // Rows are linesize bytes apart, which may be more than the width.
    for (int row = 0; row < shape.height; ++row)
      for (int col = 0; col < shape.width; ++col) frame->data[0][row * frame->linesize[0] + col] = static_cast<uint8_t>(y);
    // YUV420P stores both colour planes at half width and half height.
    for (int row = 0; row < shape.height / 2; ++row)
      for (int col = 0; col < shape.width / 2; ++col) {
        frame->data[1][row * frame->linesize[1] + col] = static_cast<uint8_t>(u);
        frame->data[2][row * frame->linesize[2] + col] = static_cast<uint8_t>(v);
      }
    frame->pts = i;
    ok = w.Drain(w.video, w.videoStream, frame);
    // Sound up to the end of this picture.
    const int64_t until = static_cast<int64_t>(i + 1) * 44100 / shape.fps;
    while (ok && sound && samples < until) {
      av_frame_make_writable(sound);
      auto* s = reinterpret_cast<int16_t*>(sound->data[0]);
      for (int k = 0; k < sound->nb_samples; ++k) {
        // The phase comes from the running sample count, so the tone has no jumps between frames.
        const int16_t value = static_cast<int16_t>(12000 * std::sin(2 * M_PI * shape.toneHz * (samples + k) / 44100.0));
        s[2 * k] = s[2 * k + 1] = value;
      }
      sound->pts = samples;
      samples += sound->nb_samples;
      ok = w.Drain(w.audio, w.audioStream, sound);
    }
  }
  // Encoders can hold back packets; without this flush the end of the movie would be missing.
  if (ok) ok = w.Drain(w.video, w.videoStream, nullptr);
  if (ok && sound) ok = w.Drain(w.audio, w.audioStream, nullptr);
  av_frame_free(&frame);
  av_frame_free(&sound);
  // The trailer needs the open file; the Writer destructor closes it on return.
  if (ok) ok = av_write_trailer(w.format) == 0;
  return ok;
}

}  // namespace testsupport
