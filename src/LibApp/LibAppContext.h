// LibApp's process-wide state: the trace and notify sinks, the log file, the
// fatal report and the engine random generator. The program's engine context
// holds one; a context made later takes over until it goes away, so a test
// starts from a fresh one. Programs without a context (tools, benchmarks)
// share one default.
#pragma once
#include <mutex>
#include <string>

#include "LibApp/Random.h"
#include "LibApp/SrcPos.h"

// Sees every trace: the formatted message, without the position prefix.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void OnTrace(const SrcPos* pos, u32 level, const char* message) = 0;
};

// Answers TraceNotify (a data-broken notice); the answer is TraceNotify's result.
class NotifySink {
 public:
  virtual ~NotifySink() = default;
  virtual u32 OnNotify(const char* message) = 0;
};

class NoTraceSink : public TraceSink {
 public:
  void OnTrace(const SrcPos*, u32, const char*) override {}
};

class NoNotifySink : public NotifySink {
 public:
  u32 OnNotify(const char*) override { return 0; }
};

class LibAppContext {
 public:
  LibAppContext();
  ~LibAppContext();
  LibAppContext(const LibAppContext&) = delete;
  LibAppContext& operator=(const LibAppContext&) = delete;

  // Null restores the null object.
  void SetTraceSink(TraceSink* sink) { traceSink = sink ? sink : &noTrace; }
  void SetNotifySink(NotifySink* sink) { notifySink = sink ? sink : &noNotify; }
  TraceSink& GetTraceSink() { return *traceSink; }
  NotifySink& GetNotifySink() { return *notifySink; }

  // The log file: records are appended under the lock (the sound threads trace too).
  struct LogFile {
    std::mutex lock;
    std::string path;
    bool hasPath = false;
  } log;
  // The first recorded fatal error (0 = none).
  struct FatalReport {
    u32 error = 0;
    u32 type = 0;
    u32 code = 0;
  } fatal;
  u32 randomState = kEngineRandomInitialState;

 private:
  struct Detached {};
  explicit LibAppContext(Detached);
  friend LibAppContext& LibApp();

  NoTraceSink noTrace;
  NoNotifySink noNotify;
  TraceSink* traceSink = &noTrace;
  NotifySink* notifySink = &noNotify;
  LibAppContext* previous = nullptr;
  bool live = false;
};

// The live context.
LibAppContext& LibApp();
