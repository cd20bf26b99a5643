// The headless backend: no display and no toolkit. The clock is virtual,
// message boxes and popup menus answer from scripts, the window plays its
// event scripts, pads are scripted, and every presented screen image is kept
// (GetLastFrame) and, with KELMAR_FRAME_DUMP naming a folder, handed to the
// frame dump as frame-000001.png, ... The program supplies the dump (this
// layer writes no image files itself).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Platform/System.h"

namespace plat {

class FrameDumpSink {
 public:
  virtual ~FrameDumpSink() = default;
  // Writes the frame (0x00RRGGBB rows) to path; false with a reason.
  virtual bool WriteFrame(const std::string& path, const CapturedFrame& frame, std::string* error) = 0;
};

struct HeadlessOptions {
  DisplayOptions display;
  uint32_t startTime = 0;  // the virtual clock's first reading
  std::shared_ptr<FrameDumpSink> frameDump;  // null: frames are not written
  bool audioDevice = true;  // KELMAR_AUDIO_DEVICE=none: opening sound fails
  std::string audioDump;    // KELMAR_AUDIO_DUMP: the WAV file of what is mixed
  // The display from KELMAR_DISPLAY_BITS and KELMAR_PITCH_PAD, no dump; the
  // audio controls above.
  static HeadlessOptions FromEnvironment();
};

std::unique_ptr<System> CreateHeadlessSystem(const HeadlessOptions& options = HeadlessOptions::FromEnvironment());

// A fresh headless System, installed (tests call this before each test and
// ReleaseSystem after it).
System& InstallHeadlessSystem(const HeadlessOptions& options = HeadlessOptions::FromEnvironment());

namespace headless {
// The frame dump of the installed System when it is headless.
void SetFrameDumpSink(std::shared_ptr<FrameDumpSink> sink);
// From now on every mixed sample (16-bit stereo, interleaved) is kept.
void StartAudioCapture();
std::vector<int16_t> AudioCapture();
}  // namespace headless

}  // namespace plat
