// The text window and text-state commands: open, hide, move and re-skin
// the message window, and change the current text pack's modes, options,
// style, font changes, links, lines and clears.
#pragma once
#include "LibGame/GameTask.h"

i32 ScriptOpenTextWindow(GameTask* task);
i32 ScriptHideTextWindow(GameTask* task);
i32 ScriptTMvPekHref(GameTask* task);
i32 ScriptTMvPekFont(GameTask* task);
i32 ScriptTextStyle(GameTask* task);
i32 ScriptClearTextStateWord(GameTask* task);
i32 ScriptTextMode(GameTask* task);
i32 ScriptTextOption(GameTask* task);
i32 ScriptTypingMode(GameTask* task);
i32 ScriptSetSkin(GameTask* task);
i32 ScriptMoveTextWindow(GameTask* task);
i32 ScriptAppendText(GameTask* task);
i32 ScriptClearText(GameTask* task);
i32 ScriptSetTextTarget(GameTask* task);
i32 ScriptAddFieldText(GameTask* task);
i32 ScriptAddSkinFieldText(GameTask* task);

// The absolute line and column of a 1-based row and column counted from the
// end of the text (on rows 0 and 1 the column follows the last line's text).
void TextPositionFromEnd(u16 recordIndex, u16 displayLength, u16 row, u16 column, u16* line, u16* col);
