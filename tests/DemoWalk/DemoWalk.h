// The demo walk's shared fixture: the built program, headless, on the built
// demo game laid out by scripts/make-demo.sh in temporary XDG folders, with
// scripted input and a virtual clock, and helpers that read back what it
// left: dumped frames, the audio capture and the log.
//
// A walk test of its own goes in its own file in tests/DemoWalk/ (every .cpp
// there is built into test_DemoWalk):
//   #include "DemoWalk.h"
//   TEST_F(DemoWalk, MyCheckpoint) { ASSERT_EQ(Run(input, window, "ok,yes"), 0); ... }
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/LogReader.h"
#include "support/TempDir.h"

// One dumped frame as 0xRRGGBB pixels.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  bool Loaded() const { return width > 0; }
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

// An empty frame when the file cannot be read as a PNG.
Frame ReadFrame(const std::string& path);

// How many pixels of the region [x0, x1) x [y0, y1) have exactly the colour.
int CountColour(const Frame& f, int x0, int y0, int x1, int y1, uint32_t rgb);

// How many trace messages begin with start.
int CountTraces(const std::vector<std::string>& traces, const std::string& start);

// A line of the input script: the cursor moved to (x, y) at a moment of the
// virtual clock.
std::string MoveTo(int atMs, int x, int y);

// The brightness (sum of the channels) of a pixel.
int Brightness(uint32_t rgb);

// How many pixels of a region are light (text on the dark message window).
int CountBright(const Frame& f, int x0, int y0, int x1, int y1);

// Whether a pixel is within tol of a colour in each channel.
bool Near(uint32_t rgb, uint32_t want, int tol = 24);
// How many pixels of a region are near a colour.
int CountNear(const Frame& f, int x0, int y0, int x1, int y1, uint32_t rgb, int tol = 24);

// How many pixels of a region differ between two frames of the same size.
int CountDiffering(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1);

// A place of the demo's message window: its frame's top-left corner and the
// first row below the last line of text the frame holds there.
struct WindowPlace {
  int left, top, textBottom;
};
// The window's own place (the text pack's 67, 50), where the story shows it:
// its frame holds three lines.
constexpr WindowPlace kStoryWindow{67, 50, 182};
// Scene 10's place at the bottom of the screen: its frame holds two lines above the tray bar.
constexpr WindowPlace kBottomWindow{60, 430, 520};

// Whether the window's frame stands at the place: its top and left edges in
// the edge colour of either skin.
bool WindowStandsAt(const Frame& f, const WindowPlace& place);
// The pixels of message text below the last line the window at the place
// holds, outside the tray bar. Text is white over a dark drop shadow two
// pixels down and right; the bust-ups' eyes have the same white but broad,
// so a stroke counts only where the pixel two up and left is not white.
int TextBelowWindow(const Frame& f, const WindowPlace& place);
// More text pixels than the bust-ups' eye highlights give (up to 20), fewer
// than two glyphs: a line run on below the window's edge.
constexpr int kStrayText = 60;

// A whole file's bytes (empty when it cannot be read).
std::vector<uint8_t> ReadBytes(const std::string& path);

// The peak of |sample| over [from, to) seconds of a 44100 Hz 16-bit stereo WAV.
int WavPeak(const std::vector<uint8_t>& wav, double from, double to);
// The length in seconds of the WAV's data chunk.
double WavSeconds(const std::vector<uint8_t>& wav);

// The walk's install, folders and run.
class DemoWalk : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs the program in the install folder with "/regist" (so the log is on),
  // the input script, a window script and the message boxes' answers; extra
  // environment entries ("NAME=value") are added. Returns the exit status.
  // The frames, capture and log of an earlier run are removed first, so a
  // test may run the program several times over the same install (its save
  // folder and read-text flags stay).
  int Run(const std::string& input, const std::string& window, const std::string& answers,
          const std::vector<std::string>& extraEnv = {});

  std::string output() const { return dir / "out.txt"; }
  std::string frame(int serial) const;
  int FrameCount() const;
  // The dumped frames' serials and virtual times (frame-times.txt), in order.
  std::vector<std::pair<int, uint32_t>> FrameTimes() const;
  // The serial of the frame on the screen at virtual time ms (the last one
  // dumped at or before it), 0 before the first.
  int FrameAt(uint32_t ms) const;
  // That frame read back (empty before the first frame).
  Frame FrameOn(uint32_t ms) const { const int s = FrameAt(ms); return s ? ReadFrame(frame(s)) : Frame{}; }
  // The log of the last run; fails the test when it does not read.
  testsupport::LogContents Log() const;
  // The trace messages of the last run's log in order.
  std::vector<std::string> Traces() const;
  // The audio capture of the last run.
  std::vector<uint8_t> Audio() const { return ReadBytes(dir / "audio.wav"); }
  // Replaces the install's scenario with a story that calls one demo scene
  // (demo/scenario/<sceneFile>, "Call <call>") and returns to the title, so a
  // walk's times do not move with the rest of the story. then: a story
  // command run after the call.
  ::testing::AssertionResult AssembleSceneStory(const std::string& sceneFile, const std::string& call,
                                                const std::string& then = "");
  // Replaces the install's scenario with the demo's story without scene 11,
  // which waits for the save question's answer and has a walk of its own.
  ::testing::AssertionResult AssembleStoryWithoutScreens();
  // The settings file (KelmarSys.bin) the runs left, empty when there is none.
  std::vector<uint8_t> SettingsFile() const;

  testsupport::TempDir dir;
  const std::string install = dir / "inst";
};

// A walk whose install plays one demo scene only (AssembleSceneStory with
// the given scene file, call and following command), set up before each test.
class SceneWalk : public DemoWalk {
 protected:
  SceneWalk(std::string sceneFile, std::string call, std::string then = "")
      : m_sceneFile(std::move(sceneFile)), m_call(std::move(call)), m_then(std::move(then)) {}
  void SetUp() override;

 private:
  std::string m_sceneFile, m_call, m_then;
};

// An input script's click at the cursor's place: "T button down left" and the release 50 ms later.
std::string Click(int atMs);
// A key's press (virtual-key code vk) and its release 50 ms later.
std::string KeyPress(int atMs, int vk);
// A click after moving the cursor to (x, y).
std::string ClickAt(int atMs, int x, int y);
// A right click after moving the cursor to (x, y).
std::string RightClickAt(int atMs, int x, int y);
