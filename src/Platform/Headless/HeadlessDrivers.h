// The headless drivers built in their own files. Not for the engine.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/System.h"

namespace plat::headless {

std::unique_ptr<MessageBoxDriver> MakeMessageBoxDriver();
std::unique_ptr<WindowBackend> MakeWindowBackend();
std::unique_ptr<PadSystem> MakeScriptedPadSystem();

class HeadlessAudio : public AudioDriver {
 public:
  virtual void StartCapture() = 0;
  virtual std::vector<int16_t> Capture() const = 0;
};
// device false: Open fails as on a machine without a sound card. dumpPath:
// the WAV file written while open (empty: none).
std::unique_ptr<HeadlessAudio> MakeClockedAudio(bool device, std::string dumpPath);

}  // namespace plat::headless
