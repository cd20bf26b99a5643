// The format library's process-wide state: the live label database. The
// program's engine context holds one; a context made later takes over until it
// goes away, so a test starts from a fresh one. Programs without a context
// (tools, benchmarks) share one default.
#pragma once
#include "LibCompile/LabelDatabase.h"

class FormatContext {
 public:
  FormatContext();
  // The database is freed; the context made before this one is live again.
  ~FormatContext();
  FormatContext(const FormatContext&) = delete;
  FormatContext& operator=(const FormatContext&) = delete;

  LabelDatabase labels;

 private:
  struct Detached {};
  explicit FormatContext(Detached);
  friend FormatContext& FormatLib();

  FormatContext* previous = nullptr;
  bool live = false;
};

// The live context.
FormatContext& FormatLib();
