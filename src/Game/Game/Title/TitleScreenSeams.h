// Where the title reaches screens of other subsystems: the load screen, the
// settings dialog, the extra pages and the right-click menu.
#pragma once
#include "LibApp/Types.h"

class GameTask;
class TaskAction;

// The text shown for a screen the program does not have yet.
extern const char* const kScreenNotAvailableText;

// Opens the load screen filling *loadResult (non-zero: a game was loaded);
// false when it cannot be opened.
bool OpenTitleLoad(u32* loadResult);
// The settings dialog over the title.
void OpenTitleSettings();
// Extra pages 0 to 4: the extra menu takes the title's task over on that
// page; a page the program does not have is only told to the player.
void OpenTitleExtraPage(TaskAction* title, u32 page);
// Tells the player that a screen is not available (screen names it in the trace).
void TellScreenNotAvailable(const char* screen);
// The popup menu over the title, after which the screen runs on.
void OpenTitlePopupMenu(TaskAction* screen);

// Starts the story from its beginning (the scenario mode's new game).
bool StartNewStory(GameTask* task);
