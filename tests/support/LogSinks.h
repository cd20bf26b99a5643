// Trace and notify sinks over a plain function, installed in the live
// LibAppContext for their lifetime.
#pragma once
#include "LibApp/LibAppContext.h"

namespace testsupport {

// Forwards each trace call to a plain function pointer, which is called without a null check.
class ScopedTraceSink : public TraceSink {
 public:
  using Fn = void (*)(const SrcPos* pos, u32 level, const char* message);
  explicit ScopedTraceSink(Fn fn) : fn_(fn) { LibApp().SetTraceSink(this); }
  // Uninstalls itself only if it is still the current sink, so a sink installed later stays in
  // place. The sink that was active before is not restored.
  ~ScopedTraceSink() override {
    if (&LibApp().GetTraceSink() == this) LibApp().SetTraceSink(nullptr);
  }
  void OnTrace(const SrcPos* pos, u32 level, const char* message) override { fn_(pos, level, message); }

 private:
  Fn fn_;
};

// Same lifetime rules as ScopedTraceSink, but the function's result is passed back to the
// notifier.
class ScopedNotifySink : public NotifySink {
 public:
  using Fn = u32 (*)(const char* message);
  explicit ScopedNotifySink(Fn fn) : fn_(fn) { LibApp().SetNotifySink(this); }
  ~ScopedNotifySink() override {
    if (&LibApp().GetNotifySink() == this) LibApp().SetNotifySink(nullptr);
  }
  u32 OnNotify(const char* message) override { return fn_(message); }

 private:
  Fn fn_;
};

}  // namespace testsupport
