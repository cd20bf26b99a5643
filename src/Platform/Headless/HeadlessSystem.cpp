#include "Platform/Headless/HeadlessSystem.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Platform/GamePad.h"
#include "Platform/Headless/HeadlessDrivers.h"
#include "Platform/Headless/ScriptedPads.h"
#include "Platform/ModalDialog.h"
#include "Platform/WindowInternal.h"

namespace plat {
namespace {

class VirtualClock final : public ClockDriver {
 public:
  VirtualClock(uint32_t start, AudioDriver* audio) : m_time(start), m_audio(audio) {}
  uint32_t Now() override { return m_time.load(); }
  // A yield lets a millisecond pass, as on a real clock: a loop that only
  // yields (the main frame while text is fast-forwarded) would freeze the
  // clock, and every timed event with it, for ever.
  void Sleep(uint32_t ms) override { Advance(ms ? ms : 1); }
  void Set(uint32_t ms) override {
    const uint32_t before = m_time.exchange(ms);
    // Sound follows forward moves only.
    if (static_cast<int32_t>(ms - before) > 0) m_audio->Advance(ms - before);
  }
  void Advance(uint32_t ms) override {
    m_time.fetch_add(ms);
    if (ms) m_audio->Advance(ms);
  }

 private:
  std::atomic<uint32_t> m_time;
  AudioDriver* m_audio;
};

// No desktop to open it on: the request is recorded for tests instead.
class ShellLog final : public ShellDriver {
 public:
  bool OpenFolder(const std::string& hostPath, uint32_t*) override {
    if (const char* log = GetControl("KELMAR_SHELL_LOG")) {
      if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s\n", hostPath.c_str());
        std::fclose(f);
      }
    }
    return true;
  }
};

class ControlScreen final : public ScreenDriver {
 public:
  WorkArea GetWorkArea() override { return ScreenSizeFromControl(); }
};

class PollIdle final : public IdleDriver {
 public:
  void Wait(const int* fds, int count, int timeoutMs) override { PollDescriptors(fds, count, timeoutMs); }
};

// The part of the screen image as 0xRRGGBB, one dispatch per present: the
// layout is the loop's template parameter.
template <PixelLayout L>
void CaptureRows(const ScreenImage& image, CapturedFrame& f, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  constexpr int64_t kBytes = L == PixelLayout::Bgrx32 ? 4 : L == PixelLayout::Bgr24 ? 3 : 2;
  for (int32_t y = top; y < bottom; ++y) {
    const uint8_t* row = image.bits + static_cast<int64_t>(y) * image.pitch;
    uint32_t* out = f.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
    for (int32_t x = left; x < right; ++x) {
      const uint8_t* p = row + x * kBytes;
      if constexpr (kBytes == 2)
        out[x] = PixelToRgb(L, static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8);
      else
        out[x] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    }
  }
}

// Keeps the converted image for the tests and writes it when asked to.
class CapturePresent final : public PresentDriver {
 public:
  explicit CapturePresent(std::shared_ptr<FrameDumpSink> dump) : m_dump(std::move(dump)) {}
  void Present(const ScreenImage& image, CapturedFrame& f) override {
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    // Only the changed part is converted again when the image is the one
    // captured last time (the same bits in the same form); anything else is
    // converted whole.
    int32_t left = 0, top = 0, right = image.width, bottom = image.height;
    const bool same = f.width == image.width && f.height == image.height && f.rgb.size() == pixels &&
                      m_bits == image.bits && m_layout == image.layout && m_pitch == image.pitch;
    if (same && image.changedLeft < image.changedRight && image.changedTop < image.changedBottom) {
      left = std::max(image.changedLeft, 0);
      top = std::max(image.changedTop, 0);
      right = std::min(image.changedRight, image.width);
      bottom = std::min(image.changedBottom, image.height);
    }
    f.width = image.width;
    f.height = image.height;
    f.rgb.resize(pixels);
    m_bits = image.bits;
    m_layout = image.layout;
    m_pitch = image.pitch;
    switch (image.layout) {
      case PixelLayout::Rgb565: CaptureRows<PixelLayout::Rgb565>(image, f, left, top, right, bottom); break;
      case PixelLayout::Rgb555: CaptureRows<PixelLayout::Rgb555>(image, f, left, top, right, bottom); break;
      case PixelLayout::Bgr24: CaptureRows<PixelLayout::Bgr24>(image, f, left, top, right, bottom); break;
      case PixelLayout::Bgrx32: CaptureRows<PixelLayout::Bgrx32>(image, f, left, top, right, bottom); break;
    }
    Offer(f);
  }
  void SetDump(std::shared_ptr<FrameDumpSink> dump) { m_dump = std::move(dump); }
  // Any other picture the backend is asked to write, with the same writer.
  bool WriteImage(const std::string& path, const CapturedFrame& image) {
    std::string error;
    return m_dump && m_dump->WriteFrame(path, image, &error);
  }
  ~CapturePresent() override {
    if (m_pendingValid) Dump(m_pending, m_pendingTime);
  }

 private:
  // With KELMAR_FRAME_DUMP_INTERVAL=ms a frame is written when it stayed on
  // the screen that long or when that long has passed since the last one
  // written (so a picture that is kept for a while is never lost, and fast
  // changes are sampled); without it every frame is written.
  void Offer(const CapturedFrame& f) {
    const char* folder = GetControl("KELMAR_FRAME_DUMP");
    if (!folder || !*folder || !m_dump) return;
    const uint32_t now = Sys().Clock().Now();
    const char* interval = GetControl("KELMAR_FRAME_DUMP_INTERVAL");
    const uint32_t every = interval ? static_cast<uint32_t>(std::strtoul(interval, nullptr, 10)) : 0;
    if (every == 0) {
      Dump(f, now);
      return;
    }
    if (m_pendingValid && (now - m_pendingTime >= every || now - m_lastWritten >= every)) Dump(m_pending, m_pendingTime);
    m_pending = f;
    m_pendingTime = now;
    m_pendingValid = true;
  }

  void Dump(const CapturedFrame& f, uint32_t time) {
    m_pendingValid = false;
    m_lastWritten = time;
    const char* folder = GetControl("KELMAR_FRAME_DUMP");
    if (!folder || !*folder || !m_dump) return;
    char path[4096];
    std::snprintf(path, sizeof path, "%s/frame-%06u.png", folder, ++m_serial);
    std::string error;
    if (!m_dump->WriteFrame(path, f, &error)) std::fprintf(stderr, "kelmar: frame dump %s failed: %s\n", path, error.c_str());
    // Each frame's virtual time, so a test can line the frames up with its input script and the audio capture.
    std::snprintf(path, sizeof path, "%s/frame-times.txt", folder);
    if (std::FILE* times = std::fopen(path, m_serial == 1 ? "w" : "a")) {
      std::fprintf(times, "%u %u\n", m_serial, time);
      std::fclose(times);
    }
  }

  CapturedFrame m_pending;
  uint32_t m_pendingTime = 0;
  uint32_t m_lastWritten = 0;
  bool m_pendingValid = false;
  std::shared_ptr<FrameDumpSink> m_dump;
  uint32_t m_serial = 0;
  // The image converted last.
  const uint8_t* m_bits = nullptr;
  PixelLayout m_layout = PixelLayout::Bgrx32;
  int32_t m_pitch = 0;
};

}  // namespace

HeadlessOptions HeadlessOptions::FromEnvironment() {
  HeadlessOptions options;
  options.display = DisplayOptions::FromEnvironment();
  if (const char* device = GetControl("KELMAR_AUDIO_DEVICE")) options.audioDevice = std::string(device) != "none";
  if (const char* dump = GetControl("KELMAR_AUDIO_DUMP")) options.audioDump = dump;
  return options;
}

std::unique_ptr<System> CreateHeadlessSystem(const HeadlessOptions& options) {
  Drivers d;
  auto audio = headless::MakeClockedAudio(options.audioDevice, options.audioDump);
  d.clock = std::make_unique<VirtualClock>(options.startTime, audio.get());
  d.audio = std::move(audio);
  d.messageBox = headless::MakeMessageBoxDriver();
  d.shell = std::make_unique<ShellLog>();
  d.screen = std::make_unique<ControlScreen>();
  d.idle = std::make_unique<PollIdle>();
  d.present = std::make_unique<CapturePresent>(options.frameDump);
  d.window = headless::MakeWindowBackend();
  d.pads = headless::MakeScriptedPadSystem();
  // A dialog script's "pad N B" presses button B of pad N (1..16, as in the input script).
  SetDialogPadHook(+[](int pad, int button, bool down) { headless::SetScriptedPadButton(pad - 1, button, down); });
  SetDialogDumpHook(+[] { return headless::DescribeScriptedPads(); });
  SetDialogImageHook(+[](const std::string& path, const CapturedFrame& image) {
    auto* present = dynamic_cast<CapturePresent*>(&Sys().Present());
    return present && present->WriteImage(path, image);
  });
  return std::make_unique<System>(BackendKind::Headless, std::move(d), options.display);
}

System& InstallHeadlessSystem(const HeadlessOptions& options) {
  InstallSystem(CreateHeadlessSystem(options));
  return Sys();
}

namespace headless {

void SetFrameDumpSink(std::shared_ptr<FrameDumpSink> sink) {
  if (auto* present = dynamic_cast<CapturePresent*>(&Sys().Present())) present->SetDump(std::move(sink));
}

void StartAudioCapture() {
  if (auto* audio = dynamic_cast<HeadlessAudio*>(&Sys().Audio())) audio->StartCapture();
}

std::vector<int16_t> AudioCapture() {
  if (auto* audio = dynamic_cast<HeadlessAudio*>(&Sys().Audio())) return audio->Capture();
  return {};
}

}  // namespace headless
}  // namespace plat

namespace {
std::unique_ptr<plat::System> CreateFromEnvironment() { return plat::CreateHeadlessSystem(); }
}  // namespace

// Every program that links the headless backend can select it; the build
// keeps this symbol in each of them.
extern "C" const plat::SystemFactory kelmar_headless_factory = CreateFromEnvironment;
