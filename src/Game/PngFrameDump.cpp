/*
 * Writes a captured frame to a PNG file by giving CPngWriter callbacks: it asks FramePixel for
 * pixels and sends its output through WriteBytes and FlushBytes to the open file.
 */
#include "Game/PngFrameDump.h"

#include <cstdio>

#include "LibGaf/PngWriter.h"

namespace {

// A short write returns 1, as zero means success to the writer.
int WriteBytes(const void* buffer, u32 size, void* context) {
  return std::fwrite(buffer, 1, size, static_cast<std::FILE*>(context)) == size ? 0 : 1;
}

int FlushBytes(void* context) { return std::fflush(static_cast<std::FILE*>(context)) == 0 ? 0 : 1; }

int FramePixel(PngPixelRequest* request, void* context) {
  const auto* frame = static_cast<const plat::CapturedFrame*>(context);
  // Each element holds one pixel with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
  const u32 rgb = frame->rgb[static_cast<size_t>(request->y) * static_cast<size_t>(frame->width) + request->x];
  request->samples[0] = static_cast<u8>(rgb >> 16);
  request->samples[1] = static_cast<u8>(rgb >> 8);
  request->samples[2] = static_cast<u8>(rgb);
  request->samples[3] = 255;
  return 0;
}

constexpr u32 kPngRgb = 2;

}  // namespace

bool PngFrameDump::WriteFrame(const std::string& path, const plat::CapturedFrame& frame, std::string* error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    *error = "no picture";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = "cannot create the file";
    return false;
  }
  CPngWriter writer;
  writer.SetFast(true);
  const Rect rect{0, 0, frame.width, frame.height};
  int code = writer.Open(WriteBytes, FlushBytes, file);
  if (code == 0) code = writer.Write(&rect, FramePixel, const_cast<plat::CapturedFrame*>(&frame), kPngRgb);
  // Closing can still fail while buffered bytes are written out, so its result counts. It also
  // precedes the removal of a failed file.
  const bool closed = std::fclose(file) == 0;
  if (code != 0 || !closed) {
    *error = "PNG writer error " + std::to_string(code);
    std::remove(path.c_str());
    return false;
  }
  return true;
}
