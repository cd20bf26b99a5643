// LibCompile's process-wide state: the external-font placeholder database.
// The program's engine context holds one; a context made later takes over
// until it goes away, so a test starts from a fresh one. Programs without a
// context (tools, benchmarks) share one default.
#pragma once
#include "LibCompile/EudcDatabase.h"

class LibCompileContext {
 public:
  LibCompileContext();
  // The database is cleared; the context made before this one is live again.
  ~LibCompileContext();
  LibCompileContext(const LibCompileContext&) = delete;
  LibCompileContext& operator=(const LibCompileContext&) = delete;

  EudcDatabase eudc;

 private:
  struct Detached {};
  explicit LibCompileContext(Detached);
  friend LibCompileContext& LibCompile();

  LibCompileContext* previous = nullptr;
  bool live = false;
};

// The live context.
LibCompileContext& LibCompile();
