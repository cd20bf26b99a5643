// What the transition and fade commands need of the game's windows and
// bust-ups.
#pragma once
#include "LibApp/Types.h"

class TransitionCommandHooks {
 public:
  virtual ~TransitionCommandHooks() = default;
  virtual void CloseWindows() = 0;
  virtual void BustupHideAll() = 0;
  virtual void HideWindows() = 0;
  virtual void CloseWindowsByFlags(u32 flags) = 0;
};
class NoTransitionCommandHooks : public TransitionCommandHooks {
 public:
  void CloseWindows() override {}
  void BustupHideAll() override {}
  void HideWindows() override {}
  void CloseWindowsByFlags(u32) override {}
};
// The story's windows and the bust-ups (Game/Scenario/StoryTransitionLink.cpp).
class LiveTransitionHooks : public TransitionCommandHooks {
 public:
  void CloseWindows() override;
  void BustupHideAll() override;
  void HideWindows() override;
  void CloseWindowsByFlags(u32 flags) override;
};
