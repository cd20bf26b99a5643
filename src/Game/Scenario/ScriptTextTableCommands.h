// The commands that add to the current text pack's tables: 68 adds a ruby
// entry, 69 deletes ruby by id, 79 adds an indent. Rows and columns count
// from the end of the pack's current text.
#pragma once
#include "LibGame/GameTask.h"

i32 ScriptTMvPekRuby(GameTask* task);
i32 ScriptTMvPekRubyDel(GameTask* task);
i32 ScriptTMvPekIndent(GameTask* task);
