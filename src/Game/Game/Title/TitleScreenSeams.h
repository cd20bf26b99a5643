// Where the title reaches screens of other subsystems: the load screen, the
// settings dialog, the extra pages and the right-click menu. The screens not
// yet part of the program tell the player so, and the title goes on as after
// a cancelled screen.
#pragma once
#include "LibApp/Types.h"

class GameTask;

// The text shown for a screen the program does not have yet.
extern const char* const kScreenNotAvailableText;

// Opens the load screen filling *loadResult (non-zero: a game was loaded);
// false when it cannot be opened.
bool OpenTitleLoad(u32* loadResult);
// The settings dialog over the title.
void OpenTitleSettings();
// Extra pages 0 to 4.
void OpenTitleExtraPage(u32 page);
void OpenTitlePopupMenu(GameTask* task);

// Starts the story from its beginning (the scenario mode's new game).
bool StartNewStory(GameTask* task);
