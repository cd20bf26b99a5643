// The headless backend's frame dump, written with the program's PNG writer.
#pragma once
#include "Platform/Headless/HeadlessSystem.h"

class PngFrameDump final : public plat::FrameDumpSink {
 public:
  bool WriteFrame(const std::string& path, const plat::CapturedFrame& frame, std::string* error) override;
};
