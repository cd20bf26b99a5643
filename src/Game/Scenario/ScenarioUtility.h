// The helpers every story command shares: the input tests that advance the
// text or cut a wait short, the set of game window tasks, the screen reset,
// small buffers and the refusal of disabled scripts.
#pragma once
#include <vector>

#include "LibApp/Types.h"
#include "LibGame/GameTask.h"
#include "LibGame/InputPlus.h"

// The game window task slots (CreateTaskInTable indices).
enum WindowTaskSlot : u32 {
  kFaceWindowTask = 0,
  kWaitIconTask = 1,
  kSkipAutoTask = 2,
  kSystemTrayTask = 3,
  kChoiceMenuTask = 4,
  kTextWindowTask = 5,
  kWindowTaskCount = 8,
};
// The slots of the text window and the wait icon are the window code's own.
GameTask** GetWindowTaskTable();
GameTask* GetWindowTask(u32 slot);

// Game-button bits the story reads besides the fixed ones of the input object.
inline constexpr u32 kButtonLeft = 0x01, kButtonRight = 0x02, kButtonDecide = 0x80, kButtonMenu = 0x2000;

bool IsWaitSkipInput();
bool IsAnyCommandInput();
bool IsAdvanceRequested();
void EndAutoSkipByClick();
void StopAutoSkipOnInput();
bool IsSkipping();
bool PollWaitSkip();
// Fast-forward held since an earlier frame over a selected link while links stop skipping.
bool IsFastForwardHeld(GameTask* textWindow);

void HideWindows();
void RestoreWindows();
void CloseWindows();
void KillMessageWindows();
void HideMessageWindows();
void CloseWindowsByFlags(u32 flags);
void ResetScenarioScreen(u32 ignored, bool objects, bool sounds);
void ClearScenarioSounds();

// The message box for a script that is disabled; returns the box's answer.
int ReportForbiddenScript(const char* name);

// A heap copy of some bytes with a terminating zero.
class SizedBuffer {
 public:
  bool Assign(const void* bytes, i32 length);
  void Free();
  const char* Data() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }
  i32 Length() const { return m_length; }

 private:
  std::vector<char> m_bytes;
  i32 m_length = 0;
};

// Installs the scenario mode's wait hooks (input cuts a Wait short, the text
// window's wait state, the wait icon) for the control-flow commands.
void InstallStoryWaitHooks();
