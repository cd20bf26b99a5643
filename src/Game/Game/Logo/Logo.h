// The logo sequence, the root task's first action: the logo fades in, the
// title call is spoken, three seconds pass (or the player cuts them short),
// a fade to white, then the title screen.
#pragma once
#include <memory>

#include "LibDx/SoundOutput.h"
#include "LibGame/GameTask.h"
#include "LibGame/RootObject.h"

// The task's work while the sequence runs.
class LogoWork : public TaskWork {
 public:
  ~LogoWork() override;
  // Stops the call and waits for its stream to end.
  void StopCall();
  i32 m_countdown = 0;
  std::unique_ptr<StreamPlayer> m_player;
};

i32 Logo(GameTask* task);
// The steps after it, one action each.
i32 LogoShowPicture(GameTask* task);
i32 LogoStartCall(GameTask* task);
i32 LogoWait(GameTask* task);
i32 LogoFadeOut(GameTask* task);
i32 LogoShowWhite(GameTask* task);
i32 LogoEnd(GameTask* task);
// Waits for the running transition; skip input ends it at once.
i32 LogoWaitTransition(GameTask* task);
