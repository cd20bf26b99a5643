// LibFilter's process-wide state: the lens-flare picture whose frames are the
// flare's elements. The program's engine context holds one; a context made
// later takes over until it goes away, so a test starts from a fresh one.
// Programs without a context (tools, benchmarks) share one default.
#pragma once
#include "LibGame/Picture004.h"

class LibFilterContext {
 public:
  LibFilterContext();
  // The picture is released; the context made before this one is live again.
  ~LibFilterContext();
  LibFilterContext(const LibFilterContext&) = delete;
  LibFilterContext& operator=(const LibFilterContext&) = delete;

  Picture004 lensFlare;

 private:
  struct Detached {};
  explicit LibFilterContext(Detached);
  friend LibFilterContext& LibFilter();

  LibFilterContext* previous = nullptr;
  bool live = false;
};

// The live context.
LibFilterContext& LibFilter();
