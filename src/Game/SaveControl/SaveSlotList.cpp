// The save/load screen's slot list: each slot's header and thumbnails read
// from its file, its four-line text, and the drawing of the screen and its
// panel.
#include <cstdio>
#include <string>

#include "Game/FrameSurfaces.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/SaveMode.h"
#include "Game/SaveControl/SaveState.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendParams.h"
#include "Platform/File.h"

namespace {

// The frame count both pictures are checked against. The drawing below uses frames 0 to 3 and 9 to
// 11 by fixed index, so those indices must keep their places in the art.
constexpr u32 kFrameCount = 12;
// The first row's top and the distance between rows in pixels, so row 2 starts at 82 + 2 * 92 =
// 266.
constexpr i32 kRowY = 82, kRowStep = 92;

struct CivilTime {
  u32 year, month, day, hour, minute, second;
};

// A FILETIME (100 ns since 1601-01-01) as calendar date and time.
CivilTime FromFileTime(u64 fileTime) {
  // The sub-second part is dropped, and no time zone is applied: the stored time is shown as it
  // is.
  const u64 seconds = fileTime / 10000000u;
  const u64 secondOfDay = seconds % 86400u;
  // Days since 1601-01-01 moved to days since 0000-03-01 for the civil calendar.
  const i64 days = static_cast<i64>(seconds / 86400u) + 584694;
  // An era is 400 years or 146097 days, after which the Gregorian leap pattern repeats. Years are
  // counted from 1 March, which puts the leap day last and keeps the month lengths regular. For
  // file time 0, days is 584694, so era is 4 and dayOfEra is 306.
  const i64 era = days / 146097;
  const i64 dayOfEra = days - era * 146097;
  const i64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const i64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0. With dayOfYear 306, mp is 1532 / 153 = 10, the day is 306 - 306
  // + 1 = 1 and the month is 10 - 9 = 1. January and February belong to the next calendar year,
  // hence the added 1 below: 0 + 1600 + 1 = 1601.
  const i64 mp = (5 * dayOfYear + 2) / 153;
  const i64 day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const i64 month = mp < 10 ? mp + 3 : mp - 9;
  const i64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<u32>(year), static_cast<u32>(month), static_cast<u32>(day), static_cast<u32>(secondOfDay / 3600),
          static_cast<u32>(secondOfDay / 60 % 60), static_cast<u32>(secondOfDay % 60)};
}

// A text field of the header, which need not be terminated.
std::string HeaderText(const char* text, size_t size) {
  // The size test comes first, so a field filled to its last byte is not read past its end.
  size_t n = 0;
  while (n < size && text[n]) ++n;
  return std::string(text, n);
}

}  // namespace

// Number and date share the first line; title, comment and play time take one line each. Without a
// header, slot 7 gives "No.07 - no data" and one more line.
std::string FormatSlotText(u32 n, const LocalSaveHeader* header) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "No.%02u - ", n);
  std::string text = buffer;
  if (!header) return text + "no data\nはじめから";
  const CivilTime t = FromFileTime(header->saveTime);
  std::snprintf(buffer, sizeof buffer, "%4u/%02u/%02u %02u:%02u:%02u %s\n", t.year, t.month, t.day, t.hour, t.minute,
                t.second, "");
  text += buffer;
  text += HeaderText(header->title, sizeof header->title) + "\n" + HeaderText(header->comment, sizeof header->comment);
  // Play time is kept in milliseconds: 3725000 becomes 3725 seconds and prints as 01:02:05. Hours
  // are not wrapped at 24, and from 100 on they simply take more digits.
  const u32 seconds = header->playTime / 1000;
  std::snprintf(buffer, sizeof buffer, "\nプレイ時間　%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text + buffer;
}

bool SaveMode::LoadPictures(const char* dataFolder) {
  SaveState& s = GetSaveState();
  // The checks stop at the first failure, so Load.4ag is not looked at when Save.4ag fails.
  if (!CheckWindowArt(&s.savePicturePending, dataFolder, "wnd.arc", "Save.4ag", kFrameCount) ||
      !CheckWindowArt(&s.loadPicturePending, dataFolder, "wnd.arc", "Load.4ag", kFrameCount)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "error.");
    return false;
  }
  return true;
}

void SaveMode::ReleasePictures() {
  SaveState& s = GetSaveState();
  // The pending art is reset along with the pictures, so LoadPictures has to run again before the
  // screen can decode them anew.
  s.savePicturePending = DeferredArt{};
  s.loadPicturePending = DeferredArt{};
  s.savePicture.Release();
  s.loadPicture.Release();
}

// Fills one row of the current page from its slot file, at most once until the entry is marked
// outOfDate again. A row past the page counts as done, so a caller stepping through the rows needs
// no bound of its own.
bool SaveMode::BuildSlotText(u32 row) {
  if (row >= kRows) return true;
  // Entries count from 0 over all pages while slot files count from 1: page 3, row 2 is entry 17
  // and slot 18.
  const u32 index = m_page * kRows + row;
  SlotEntry& e = m_slots[index];
  if (!e.outOfDate) return true;
  const u32 n = index + 1;
  e.hasData = false;
  e.protect = false;
  // A broken slot's file is not opened again; the entry goes through as one without data.
  if (!e.broken) {
    const i32 attributes = GetSlotAttributes(n);
    // The sign is tested first because a negative result such as -1 also has bit 0 set and would
    // pass for read-only.
    e.protect = attributes > 0 && (attributes & 1);
    std::string path;
    BoundedFile file;
    // The large thumbnail is requested only while the preview setting is on; otherwise the reader
    // gets null for it.
    if (MakeSlotPath(&path, n) && !plat::IsFolder(path.c_str()) && plat::FileExists(path.c_str()) &&
        file.Open(path.c_str(), plat::OpenMode::Read))
      e.hasData = ReadSaveHeaderBlock(file, &e.header, true, &e.small,
                                      GetSystemInf().IsSavePreview() ? &e.large : nullptr);
  }
  // The header may still hold values from an earlier read, and this field picks the text colour
  // below, so an empty slot has to clear it.
  if (!e.hasData) e.header.reserved = 0;
  const std::string text = FormatSlotText(n, e.hasData ? &e.header : nullptr);
  GlyphStyle style;
  style.colour = e.header.reserved != 0 ? 0x00FFFF : 0xFFFFFF;
  style.quality = GetSystemInf().GetAntialias();
  TextRun run;
  run.text = text.c_str();
  run.faceId = 0;
  run.height = 14;
  run.style = style;
  e.field.SetPosition(124, kRowStep * static_cast<i32>(row) + 86);
  if (!e.field.SetText(&run)) TRACE_ERROR();
  // Set even when the text failed, so the row is not read again on each call.
  e.outOfDate = false;
  InvalidateRow(row);
  return true;
}

i32 SaveMode::DrawScreen() {
  CDDS* target = GetDrawTarget();
  if (!target) return 0;
  bool ok = true;
  for (const ItemRecord& item : m_items) {
    // An item without a widget is skipped, so the screen can be drawn with part of the items
    // unset.
    if (!item.widget) continue;
    const u32 look = item.widget->IsDisabled() ? 3 : item.look;
    const i32 h = item.source.bottom - item.source.top;
    // An item's looks lie below each other in the art, one item height apart. With top 10, bottom
    // 30 and look 2, the source becomes 50 to 70.
    const Rect src{item.source.left, item.source.top + h * static_cast<i32>(look), item.source.right,
                   item.source.bottom + h * static_cast<i32>(look)};
    // Results are gathered with &=, so one failed blit does not stop the rest of the screen from
    // being drawn; the failure is reported at the end.
    ok &= BlitArt(Frame(item.frame), src, item.widget->GetAbsX(), item.widget->GetAbsY(), 256, item.blend);
  }
  ok &= BlitArtFrame(Frame(1), m_markerRect.left, m_markerRect.top, 256);
  if (m_highlight != kNone) ok &= BlitArtFrame(Frame(0), 0, kRowY + kRowStep * m_highlight, 256);
  // The row under the pointer takes precedence over the highlighted one for the preview. An empty
  // slot draws no preview, and a slot with data but no usable large thumbnail gets frame 11.
  const i32 shown = m_hover != kNone ? m_hover : m_highlight;
  if (shown != kNone) {
    SlotEntry& e = m_slots[m_page * kRows + static_cast<u32>(shown)];
    if (e.hasData) {
      if (GetSystemInf().IsSavePreview() && e.large.GetWidth() > 0) {
        const Rect src{0, 0, e.large.GetWidth(), e.large.GetHeight()};
        ok &= BlitArt(&e.large, src, 388, 136, 256, kBlendCopy);
      } else {
        ok &= BlitArtFrame(Frame(11), 388, 136, 256);
      }
    }
  }
  const SystemInf& settings = GetSystemInf();
  for (u32 row = 0; row < kRows; ++row) {
    SlotEntry& e = m_slots[m_page * kRows + row];
    const i32 y = kRowY + kRowStep * static_cast<i32>(row);
    const i32 tx = 16, ty = y + 6, tw = 100, th = 75;
    if (e.hasData && e.small.GetWidth() > 0) {
      const Rect src{0, 0, e.small.GetWidth(), e.small.GetHeight()};
      ok &= BlitArt(&e.small, src, tx, ty, 256, kBlendCopy);
    }
    // The text field is valid only after BuildSlotText has run for the row, so a row still waiting
    // shows no text or marks.
    if (e.outOfDate) continue;
    if (e.hasData) {
      const u32 n = m_page * kRows + row + 1;
      // The newest slot is stored counting from 0: a value of 6 marks slot 7, and -1 matches no
      // slot.
      if (settings.GetNewestSlot() + 1 == static_cast<i32>(n))
        if (CDDS* mark = Frame(9)) ok &= BlitArtFrame(mark, tx + tw - mark->GetWidth(), ty + th - mark->GetHeight(), 256);
      if (e.protect)
        if (CDDS* mark = Frame(10)) ok &= BlitArtFrame(mark, tx, ty + th - mark->GetHeight(), 256);
    }
    // Target alpha is passed along with the colour surface, so the text is drawn into both.
    ok &= e.field.Draw(target, target->GetAlpha(), static_cast<i32>(target->GetAlphaPitch()), 256, 0,
                       GetFrameUpdateList());
  }
  if (!ok) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  return 0;
}

i32 SaveMode::DrawPanel() {
  // Frame 2 follows the window opacity setting while frame 3 keeps a fixed 255. If frame 2 fails,
  // frame 3 is not tried.
  const bool ok = BlitArtFrame(Frame(2), 0, 0, GetSystemInf().GetWindowOpacity()) && BlitArtFrame(Frame(3), 0, 0, 255);
  if (!ok) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  return 0;
}
