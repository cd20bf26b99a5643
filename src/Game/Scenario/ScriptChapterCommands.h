// The chapter commands (54-57): a chapter's begin, end and point and the
// clearing of the chapter history.
#pragma once
#include "LibApp/Types.h"
#include "LibGame/GameTask.h"

inline constexpr u32 kChapterTitleBytes = 128;

// The chapter title of a label name: after its first question mark, up to
// the first "|" or the end, at most 128 bytes (never half a double-byte
// character). out holds 129 bytes.
bool ExtractChapterTitle(char* out, const char* labelName, bool terminate);

i32 ScriptChapterBegin(GameTask* task);  // 54
i32 ChapterBeginWait(GameTask* task);
i32 ScriptChapterEnd(GameTask* task);    // 55
i32 ScriptChapterPoint(GameTask* task);  // 56
i32 ScriptChapterClear(GameTask* task);  // 57
