/*
 * Drives the built program through one scripted session and turns what it leaves on disk into
 * values a test can compare. SetUp builds an install, an Assemble call may then replace its
 * scenario, and Run writes the scripts, starts the program and waits for it to end. The accessors
 * after it read the frames, audio, log and boxes of that last run, all found under the shared
 * temporary folder. The free functions either build lines of the input script or measure pixels
 * and samples. The pixel helpers do no bounds checks, so a frame must be loaded and the region
 * must lie inside it.
 */
#include "DemoWalk.h"

#include <png.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/Process.h"

namespace fs = std::filesystem;

namespace {

// Milliseconds on the monotonic clock (<chrono> does not build under the engine's character set).
double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Steps from chunk to chunk, starting after the 12-byte RIFF header, and returns the offset of the
// data chunk's samples. With a 16-byte format chunk first, 12 + 8 + 16 gives 36, where "data"
// stands, and the result is 44. The length runs to the end of the file rather than coming from the
// chunk's size field. Without a data chunk the offset ends past the file and the length is 0.
size_t WavData(const std::vector<uint8_t>& wav, size_t* length) {
  size_t data = 12;
  while (data + 8 <= wav.size() && std::string(wav.begin() + data, wav.begin() + data + 4) != "data")
    data += 8 + (wav[data + 4] | (wav[data + 5] << 8) | (wav[data + 6] << 16) | (size_t{wav[data + 7]} << 24));
  data += 8;
  *length = data <= wav.size() ? wav.size() - data : 0;
  return data;
}

}  // namespace

Frame ReadFrame(const std::string& path) {
  Frame f;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return f;
  // The format has to be set before PNG_IMAGE_SIZE, which works out the buffer size from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return f;
  // The size is filled in only once the pixels are decoded, so a failure in either step leaves
  // width 0 and Loaded() false.
  f.width = static_cast<int>(image.width);
  f.height = static_cast<int>(image.height);
  f.rgb.resize(static_cast<size_t>(f.width) * f.height);
  // A row stride of 0 gave tightly packed rows, so pixel i starts at byte 3 * i. Bytes E8, DC, C8
  // become 0xE8DCC8.
  for (size_t i = 0; i < f.rgb.size(); ++i)
    f.rgb[i] = (uint32_t{bytes[3 * i]} << 16) | (uint32_t{bytes[3 * i + 1]} << 8) | bytes[3 * i + 2];
  return f;
}

int CountColour(const Frame& f, int x0, int y0, int x1, int y1, uint32_t rgb) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += f.At(x, y) == rgb;
  return n;
}

int CountTraces(const std::vector<std::string>& traces, const std::string& start) {
  int n = 0;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  for (const std::string& t : traces) n += t.rfind(start, 0) == 0;
  return n;
}

std::string MoveTo(int atMs, int x, int y) {
  return std::to_string(atMs) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

int Brightness(uint32_t rgb) { return static_cast<int>(((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255)); }

int CountBright(const Frame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  // The limit is 624, a channel average above 208: white (765) counts, 0xD0D0D0 itself does not.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Brightness(f.At(x, y)) > 3 * 0xD0;
  return n;
}

bool Near(uint32_t rgb, uint32_t want, int tol) {
  // The tolerance is inclusive and each channel must pass by itself. For 0xFFE080 with 24, blue
  // may run from 104 to 152.
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((rgb >> shift) & 255) - static_cast<int>((want >> shift) & 255)) > tol) return false;
  return true;
}

int CountNear(const Frame& f, int x0, int y0, int x1, int y1, uint32_t rgb, int tol) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Near(f.At(x, y), rgb, tol);
  return n;
}

int CountDiffering(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

bool WindowStandsAt(const Frame& f, const WindowPlace& place) {
  // The edge colours of the "Standard" and "Night" skins (tools/demodata/WindowArt.cpp), as drawn.
  const auto edge = [](uint32_t rgb) { return Near(rgb, 0xC8D8F0, 10) || Near(rgb, 0xF0C8E0, 10); };
  // Two points on the top edge and one on the left, each a pixel inside the corner's row or
  // column. For kStoryWindow they are (107, 51), (407, 51) and (68, 125).
  return edge(f.At(place.left + 40, place.top + 1)) && edge(f.At(place.left + 340, place.top + 1)) &&
         edge(f.At(place.left + 1, place.top + 75));
}

int TextBelowWindow(const Frame& f, const WindowPlace& place) {
  constexpr uint32_t kText = 0xFEFEFE;  // white glyphs drawn at 255/256
  int n = 0;
  // The test below looks two pixels up-left and two down-right, so the scan keeps two pixels away
  // from the left, right and bottom borders. At the top it relies on textBottom being at least 2.
  for (int y = place.textBottom; y < f.height - 2; ++y)
    for (int x = std::max(place.left, 2); x < std::min(place.left + 700, f.width - 2); ++x) {
      if (x >= 430 && x < 790 && y >= 550 && y < 582) continue;  // the tray bar
      n += f.At(x, y) == kText && Brightness(f.At(x + 2, y + 2)) < 3 * 0x40 && f.At(x - 2, y - 2) != kText;
    }
  return n;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(in);
  return bytes;
}

int WavPeak(const std::vector<uint8_t>& wav, double from, double to) {
  size_t length = 0;
  const size_t data = WavData(wav, &length);
  // The cast drops the fraction before the multiplication by 4 bytes per stereo frame, so the
  // start stays on a whole frame. One second is 176400 bytes.
  const size_t begin = data + static_cast<size_t>(std::max(from, 0.0) * 44100) * 4;
  // A range reaching past the capture is cut to what exists, and one wholly past it gives a peak
  // of 0.
  const size_t end = data + std::min(length, static_cast<size_t>(std::max(to, 0.0) * 44100) * 4);
  int peak = 0;
  for (size_t at = begin; at + 1 < end; at += 2)
    peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(wav[at] | (wav[at + 1] << 8)))));
  return peak;
}

double WavSeconds(const std::vector<uint8_t>& wav) {
  size_t length = 0;
  WavData(wav, &length);
  return static_cast<double>(length) / (44100.0 * 4);
}

void DemoWalk::SetUp() {
  for (const char* sub : {"cfg", "data", "run", "home", "frames"}) testsupport::MakeDirs(dir / sub);
  // The install folder is made as the play command makes it.
  const int made = testsupport::RunProgram({"/bin/bash", KELMAR_MAKE_DEMO, KELMAR_BUILD_DIR, install}, {},
                                           dir / "make-demo.txt", 120000);
  ASSERT_EQ(made, 0) << testsupport::ReadText(dir / "make-demo.txt");
}

int DemoWalk::Run(const std::string& input, const std::string& window, const std::string& answers,
                  const std::vector<std::string>& extraEnv) {
  std::error_code ec;
  // An old first frame would end the wait for frame(1) below at once and falsify the start-up
  // time.
  fs::remove_all(dir / "frames", ec);
  testsupport::MakeDirs(dir / "frames");
  fs::remove(dir / "audio.wav", ec);
  fs::remove(dir / "boxes.txt", ec);
  fs::remove(output(), ec);
  fs::remove(install + "/Kelmar.log", ec);
  testsupport::WriteText(dir / "input.txt", input);
  testsupport::WriteText(dir / "window.txt", window);
  std::vector<std::string> env = {
      "KELMAR_PLATFORM=headless", "KELMAR_INPUT_SCRIPT=" + (dir / "input.txt"),
      "KELMAR_WINDOW_SCRIPT=" + (dir / "window.txt"), "KELMAR_MSGBOX_ANSWERS=" + answers,
      "KELMAR_MSGBOX_LOG=" + (dir / "boxes.txt"), "KELMAR_FRAME_DUMP=" + (dir / "frames"),
      "KELMAR_AUDIO_DUMP=" + (dir / "audio.wav"), "XDG_CONFIG_HOME=" + (dir / "cfg"),
      "XDG_CONFIG_DIRS=" + (dir / "nosys"), "XDG_DATA_HOME=" + (dir / "data"), "XDG_RUNTIME_DIR=" + (dir / "run"),
      "HOME=" + (dir / "home")};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  testsupport::Process p;
  if (!p.Start({install + "/kelmar", "/regist"}, env, output())) return -1;
  // The figure of the note: wall-clock time from the start to the first presented frame.
  const double t0 = NowMs();
  while (p.Running() && !fs::exists(frame(1))) ::usleep(2000);
  // The wait also ends when the program exits without a frame, so the figure is recorded only if
  // the frame exists. Polling every 2 ms limits its precision.
  const double ms = NowMs() - t0;
  if (fs::exists(frame(1))) {
    RecordProperty("startup_to_first_frame_ms", static_cast<int>(ms));
    std::printf("start-up to the first frame: %.0f ms\n", ms);
  }
  return p.Wait(400000);
}

std::string DemoWalk::frame(int serial) const {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", serial);
  return dir / ("frames/" + std::string(name));
}

int DemoWalk::FrameCount() const {
  int n = 0;
  // The extension is checked because frame-times.txt lies in the same folder.
  for (const auto& e : fs::directory_iterator(dir / "frames")) n += e.path().extension() == ".png";
  return n;
}

std::vector<std::pair<int, uint32_t>> DemoWalk::FrameTimes() const {
  std::vector<std::pair<int, uint32_t>> times;
  FILE* in = std::fopen((dir / "frames/frame-times.txt").c_str(), "r");
  if (!in) return times;
  int serial = 0;
  unsigned ms = 0;
  while (std::fscanf(in, "%d %u", &serial, &ms) == 2) times.emplace_back(serial, ms);
  std::fclose(in);
  return times;
}

int DemoWalk::FrameAt(uint32_t ms) const {
  int found = 0;
  for (const auto& [serial, time] : FrameTimes()) {
    // Stopping at the first later frame relies on the times being in ascending order. With frames
    // 1, 2 and 3 at 0, 100 and 250 ms, asking for 200 gives 2.
    if (time > ms) break;
    found = serial;
  }
  return found;
}

testsupport::LogContents DemoWalk::Log() const {
  testsupport::LogContents log;
  std::string error;
  // EXPECT rather than ASSERT, since a GoogleTest ASSERT cannot be used in a function that returns
  // a value. The test goes on with whatever was read.
  EXPECT_TRUE(testsupport::ReadLogFile(install + "/Kelmar.log", log, &error)) << error;
  return log;
}

std::vector<uint8_t> DemoWalk::SettingsFile() const {
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
    if (e.path().filename() == "KelmarSys.bin") return ReadBytes(e.path().string());
  return {};
}

std::vector<std::string> DemoWalk::Traces() const {
  std::vector<std::string> traces;
  for (const auto& r : Log().records)
    if (!r.isDump) traces.push_back(r.message);
  return traces;
}

std::string Click(int atMs) { return std::to_string(atMs) + " button down left\n+50 button up left\n"; }

// The key code is written in decimal, so 0x13 appears as 19.
std::string KeyPress(int atMs, int vk) {
  return std::to_string(atMs) + " key down " + std::to_string(vk) + "\n+50 key up " + std::to_string(vk) + "\n";
}

// The "+0" puts the press at the same moment as the move, and the release follows 50 ms after it.
std::string ClickAt(int atMs, int x, int y) {
  return std::to_string(atMs) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n+0 button down left\n+50 button up left\n";
}

std::string RightClickAt(int atMs, int x, int y) {
  return std::to_string(atMs) + " move " + std::to_string(x) + " " + std::to_string(y) +
         "\n+0 button down right\n+50 button up right\n";
}

void SceneWalk::SetUp() {
  DemoWalk::SetUp();
  // A failed ASSERT in the base SetUp returns only from that function, so without this check the
  // assembler would run on an install that was not made.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(AssembleSceneStory(m_sceneFile, m_call, m_then));
}

::testing::AssertionResult DemoWalk::AssembleSceneStory(const std::string& sceneFile, const std::string& call,
                                                        const std::string& then) {
  const std::string commands = then.empty() ? std::string() : "    " + then + "\n";
  // The generated story has only the call, the optional command and the return to the title, so
  // the scene starts right after a new game.
  testsupport::WriteText(dir / "story.txt", "file 0 \"scenario\\\\story.txt\"\n*start\n    Call " + call + "\n" + commands +
                                                "    ReturnToTitle\n");
  const std::string demo = KELMAR_DEMO_SOURCE;
  const int assembled = testsupport::RunProgram(
      {KELMAR_SCENASM, demo + "/scenario/00-vars.txt", dir / "story.txt", demo + "/scenario/" + sceneFile,
       install + "/HD"},
      {}, dir / "scenasm.txt", 60000);
  if (assembled == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << testsupport::ReadText(dir / "scenasm.txt");
}

::testing::AssertionResult DemoWalk::AssembleStoryWithoutScreens() {
  const fs::path source = KELMAR_DEMO_SOURCE "/scenario";
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(source)) files.push_back(e.path().string());
  // Directory iteration has no defined order; sorting by path puts 00-vars.txt ahead of
  // 01-story.txt.
  std::sort(files.begin(), files.end());
  std::string story = testsupport::ReadText(source / "01-story.txt");
  const std::string call = "    Call 11:demo_screens\n";
  const size_t at = story.find(call);
  // The line must match exactly, indent and line end included. If the story's wording changes,
  // this fails here instead of assembling a story that still has the scene.
  if (at == std::string::npos) return ::testing::AssertionFailure() << "the story does not call scene 11";
  story.erase(at, call.size());
  testsupport::WriteText(dir / "01-story.txt", story);
  std::vector<std::string> args = {KELMAR_SCENASM};
  // The edited copy takes the original's place in the argument order, and the demo's source folder
  // stays unchanged.
  for (const std::string& f : files) args.push_back(fs::path(f).filename() == "01-story.txt" ? dir / "01-story.txt" : f);
  args.push_back(install + "/HD");
  if (testsupport::RunProgram(args, {}, dir / "scenasm.txt", 60000) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << testsupport::ReadText(dir / "scenasm.txt");
}
