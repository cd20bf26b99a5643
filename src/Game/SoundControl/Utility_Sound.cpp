/*
 * Turns setting volumes into attenuations, words and shows sound errors, and starts one pack entry
 * on a player the caller owns. The system-sound calls check the number and pass it on to the sound
 * context's StaticSe. Without sound the playing calls report success.
 */
#include "Game/SoundControl/Utility_Sound.h"

#include <cmath>
#include <cstdio>

#include "Game/AppGlobals.h"
#include "Game/ProgramStrings.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/StaticSe.h"
#include "LibApp/Trace.h"
#include "LibDx/DD.h"
#include "LibDx/SoundOutput.h"
#include "Platform/DialogWindow.h"

i32 VolumeToAttenuation(i32 v) {
  if (v <= 0) return -10000;
  if (v >= 255) return 0;
  // The factor 4000 makes the amplitude follow the square of v / 255. 128 gives about -1197, or
  // -12 dB, and 1 gives about -9626, so only 0 and below reach -10000.
  return static_cast<i32>(4000.0 * std::log10(static_cast<double>(v) / 255.0));
}

void FormatSoundError(char* out, u32 size, u32 action, const char* label, i32 number, const char* channel,
                      bool muted) {
  static const char* const kWords[] = {"--", "開く事が", "再生することが"};
  const char* word = action < 3 ? kWords[action] : "unknown";
  if (muted)
    std::snprintf(out, size, "\"%s\" (%d) を%sできません。\n「%s」をミュートにします。", label ? label : "", number,
                  word, channel ? channel : "");
  else
    std::snprintf(out, size, "\"%s\" (%d) を%sできません。", label ? label : "", number, word);
}

void ShowSoundError(u32 action, const char* label, i32 number, const char* channel, bool muted) {
  char text[1024];
  FormatSoundError(text, sizeof text, action, label, number, channel, muted);
  // The text goes in through "%s", so a percent sign in a label is not read as a format.
  CDD::MsgBox(MainWindow(), plat::MB_ICONINFORMATION, ProgramStrings[PS_GameTitle], "%s", text);
}

i32 PlayPackEntry(StreamPlayer* player, const char* packPath, u32 entry, i32 volume, u32 loop) {
  if (!IsSoundAvailable()) return 0;
  if (!player) {
    TRACE_ERROR();
    return 1;
  }
  // A running stream has to stop and end before Open gives the player another entry.
  if (player->IsStreamRunning()) {
    player->Buffer().Stop();
    player->WaitStreamEnd();
  }
  player->SetLoop(loop);
  if (player->Open(packPath, entry) < 0) {
    TRACE_ERROR();
    return 1;
  }
  // Set before Play, so the sound does not start at an old level.
  player->Buffer().SetVolume(VolumeToAttenuation(volume));
  if (player->Play() < 0) {
    player->Close();
    TRACE_ERROR();
    return 2;
  }
  return 0;
}

bool RequestSystemSe(i32 n) {
  // Checked before the context, so a wrong number is an error on a machine without sound too.
  if (n < 0 || n > 5) {
    TRACE_ERROR();
    return false;
  }
  SoundContext* context = GetSoundContext();
  return context ? context->SystemSe().Request(n) : true;
}

bool FlushSystemSe() {
  SoundContext* context = GetSoundContext();
  return context ? context->SystemSe().Flush() : true;
}

void InitVolumeTrackbar(plat::WindowHandle window) {
  // The range equals that of the setting volumes, so positions need no scaling; five pages of 51
  // cross it exactly.
  plat::SetTrackbarRange(window, 0, 255);
  plat::SetTrackbarPageSize(window, 51);
  plat::SetTrackbarTickFrequency(window, 43);
}
