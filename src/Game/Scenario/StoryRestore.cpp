// A loaded game's message window: the pages of the scene state's text
// history, each followed by an empty line, then the page that was on screen,
// all complete.
#include "Game/Scenario/StoryRestore.h"

#include <memory>

#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/StoryMessage.h"
#include "Game/TextControl/AdvText.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/TextControl/TextField.h"
#include "Game/TextControl/TextRuby.h"
#include "Game/WindowControl/AdvWindowSkinData.h"
#include "Game/WindowControl/TextWindow.h"
#include "LibApp/Trace.h"

namespace {

// The page's ruby: what the messages added merged with the standing table.
bool BuildRuby(const AdvTextInfoPack* pack, TextRuby* ruby, bool shiftForName) {
  if (!ruby->Copy(&pack->accumulatedRuby) || !ruby->Merge(&pack->standingRuby, 0, 0)) return false;
  if (shiftForName && (pack->recordFlags & 1)) ruby->Offset(1, 0);
  return true;
}

bool ShowComplete(AdvTextInfoPack* pack, bool shiftForName) {
  auto ruby = std::make_unique<TextRuby>();
  if (!BuildRuby(pack, ruby.get(), shiftForName)) return false;
  // The whole page from its first record: a history entry is one page.
  if (!ShowTextPack(pack, 0, 0, (pack->recordFlags & 1) != 0, ruby.get(), true)) return false;
  pack->ReadHeader();
  TextWindowFinishTyping(GetTextWindowTask());
  return true;
}

}  // namespace

i32 RestoreTextWindowFromHistory() {
  AdvTextInfoPack* current = GetCurrentTextPack();
  if (!current) return 0;
  auto kept = std::make_unique<AdvTextInfoPack>();
  if (!kept->Copy(current)) {
    TRACE_ERROR();
    return -1;
  }
  const u32 count = GetTextHistoryCount();
  for (u32 i = 0; i < count && i < kTextHistorySlotsShown; ++i) {
    AdvTextInfoPack* entry = GetTextHistoryEntry(i);
    if (!entry) break;
    if (!GetTextWindowTask() && !TextWindowCreateCurrent(GetTextWindowSlot())) return -1;
    if (!ShowComplete(entry, true)) {
      TRACE_ERROR();
      return -1;
    }
    if (!SkinDataGetSkin(current->skin)) {
      TRACE_ERROR();
      return -1;
    }
    if (TextWindow* w = GetTextWindowWork(GetTextWindowTask())) {
      TextField& field = w->GetText().GetTextField();
      TextRun run;
      run.text = "\n\n";
      field.AddText(&run);
      field.Update();
    }
    current->Reset();
  }
  if (!current->Copy(kept.get())) {
    TRACE_ERROR();
    return -1;
  }
  if (current->text.GetCount() == 0) return 0;
  if (!TextWindowCreateCurrent(GetTextWindowSlot())) return -1;
  current->recordIndex = 0;
  current->recordDisplayLength = 0;
  current->recordByteLength = 0;
  if (!ShowComplete(current, false)) {
    TRACE_ERROR();
    return -1;
  }
  return 1;
}
