// Sound output without a sound card: the mixer runs as the virtual clock
// moves, 44.1 frames per millisecond, in steps of 10 ms. After each step the
// events it signalled are given (real) time to be handled, so a stream's
// refill lands before virtual time moves past it and a run is repeatable.
// What is mixed can be kept in memory (tests) and written to a WAV file.
#include <cstdio>
#include <mutex>
#include <vector>

#include "Platform/AudioMixer.h"
#include "Platform/Headless/HeadlessDrivers.h"

namespace plat::headless {
namespace {

constexpr uint32_t kStepFrames = 441;
constexpr uint32_t kHandleWaitMs = 2000;

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

class WavDump {
 public:
  bool Open(const std::string& path) {
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) return false;
    m_bytes = 0;
    WriteHeader();
    return true;
  }
  void Append(const int16_t* samples, size_t count) {
    if (!m_file) return;
    for (size_t i = 0; i < count; ++i) {
      const uint16_t v = static_cast<uint16_t>(samples[i]);
      const uint8_t le[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
      std::fwrite(le, 1, 2, m_file);
    }
    m_bytes += static_cast<uint32_t>(count * 2);
    // Keep the header right every second, so a run cut short leaves a readable file.
    if ((m_bytes / 4) % kMixRate < count / 2) WriteHeader();
  }
  void Close() {
    if (!m_file) return;
    WriteHeader();
    std::fclose(m_file);
    m_file = nullptr;
  }
  ~WavDump() { Close(); }

 private:
  void WriteHeader() {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0};
    PutU32(h + 4, 36 + m_bytes);
    PutU32(h + 24, kMixRate);
    PutU32(h + 28, kMixRate * 4);
    h[32] = 4;
    h[34] = 16;
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    PutU32(h + 40, m_bytes);
    const long at = std::ftell(m_file);
    std::fseek(m_file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, m_file);
    std::fseek(m_file, at < 44 ? 44 : at, SEEK_SET);
    std::fflush(m_file);
  }

  FILE* m_file = nullptr;
  uint32_t m_bytes = 0;
};

class ClockedAudio final : public HeadlessAudio {
 public:
  ClockedAudio(bool device, std::string dump) : m_device(device), m_dumpPath(std::move(dump)) {}
  ~ClockedAudio() override { Close(); }

  bool Open(std::shared_ptr<AudioMixer> mixer, std::string* reason) override {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_device) {
      if (reason) *reason = "no sound device";
      return false;
    }
    m_mixer = std::move(mixer);
    m_elapsedMs = 0;
    m_frames = 0;
    if (!m_dumpPath.empty() && !m_dump.Open(m_dumpPath))
      std::fprintf(stderr, "kelmar: audio dump %s cannot be written\n", m_dumpPath.c_str());
    return true;
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_dump.Close();
    m_mixer.reset();
  }
  uint32_t DeviceCount() const override { return m_device ? 1 : 0; }
  bool IsOpen() const override {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mixer != nullptr;
  }
  void Advance(uint32_t ms) override {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_mixer) return;
    m_elapsedMs += ms;
    const uint64_t target = m_elapsedMs * kMixRate / 1000;
    std::vector<std::shared_ptr<AudioEvent>> signalled;
    int16_t out[kStepFrames * 2];
    while (m_frames < target) {
      const uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(kStepFrames, target - m_frames));
      signalled.clear();
      m_mixer->Render(out, step, &signalled);
      m_frames += step;
      m_dump.Append(out, step * 2u);
      if (m_capturing) m_capture.insert(m_capture.end(), out, out + step * 2u);
      for (auto& e : signalled) e->WaitHandled(kHandleWaitMs);
    }
  }
  void StartCapture() override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_capturing = true;
    m_capture.clear();
  }
  std::vector<int16_t> Capture() const override {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_capture;
  }

 private:
  mutable std::mutex m_lock;
  bool m_device;
  std::string m_dumpPath;
  std::shared_ptr<AudioMixer> m_mixer;
  uint64_t m_elapsedMs = 0;
  uint64_t m_frames = 0;
  WavDump m_dump;
  bool m_capturing = false;
  std::vector<int16_t> m_capture;
};

}  // namespace

std::unique_ptr<HeadlessAudio> MakeClockedAudio(bool device, std::string dumpPath) {
  return std::make_unique<ClockedAudio>(device, std::move(dumpPath));
}

}  // namespace plat::headless
