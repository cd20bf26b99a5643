// The demo walk: the built program, headless, on the built demo game laid out
// by scripts/make-demo.sh in temporary XDG folders, with scripted input and a
// virtual clock. It is checked at named checkpoints: regions of the dumped
// frames, the log's traces and state dumps, and the files written on the way.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoWalk.h"
#include "StoryRoute.h"
#include "LibApp/LogFormat.h"
#include "support/LogReader.h"
#include "support/MessageBoxLog.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST_F(DemoWalk, LogoTitleNewGameStoryAndQuitOnTheBuiltDemo) {
  // Checkpoint "install": the play command's layout, the data folders the registry names.
  for (const char* file : {"kelmar", "HD/eudc.bin", "HD/bg0000.4ag", "HD/bg0001.4ag", "HD/gb.arc", "HD/mask.arc", "HD/lq.arc",
                           "HD/BM0000.bin", "HD/K0000.bin", "HD/k0000.bin", "HD/silent.bin", "HD/title_call.bin",
                           "HD/CDFiles/0.cd", "HD/CDFiles/1.cd", "HD/CDFiles/0000.cd", "CD/BV0000.bin", "CD/BV0001.bin"})
    EXPECT_TRUE(fs::is_regular_file(install + "/" + file)) << file;

  // The logo is watched to its end; at 8 s a click on the title skips its
  // opening, at 11 s a click on "new game" starts the story, whose pages are
  // advanced by a click every 1.5 s from 16.5 s (after its first wipe); at
  // 45 s Pause asks to quit, answered yes.
  std::string input = "8000 move 710 405\n+0 button down left\n+50 button up left\n"
                      "11000 move 710 405\n+0 button down left\n+50 button up left\n";
  for (int t = 16500; t < 40000; t += 1500) input += std::to_string(t) + " button down left\n+50 button up left\n";
  const int status = Run(input, "45000 key 0x13\n", "ok,ok,yes");
  const std::string text = testsupport::ReadText(output());
  ASSERT_EQ(status, 0) << text;

  // Checkpoint "registered": "/regist" wrote the install folders into the user's registry store.
  const std::string machine = testsupport::ReadText(dir / "cfg/VORN_CORP/Kelmar/machine.reg");
  EXPECT_NE(machine.find(install), std::string::npos) << machine;

  // The frames in order (a frame is presented when the picture changed).
  const int frames = FrameCount();
  ASSERT_GT(frames, 100);
  int logo = 0, title = 0, wipe = 0, room = 0, window = 0, message = 0, name = 0;
  for (int i = 1; i <= frames; ++i) {
    const Frame f = ReadFrame(frame(i));
    ASSERT_TRUE(f.Loaded()) << i;
    // "logo": the logo on its white page (corners and the sides around the mark).
    if (!logo && f.At(10, 10) == 0xFFFFFF && f.At(790, 590) == 0xFFFFFF && f.At(100, 300) == 0xFFFFFF) logo = i;
    // "title": after the logo, the menu's "new game" button lit under the cursor on the dark backdrop.
    if (logo && !title && Brightness(f.At(710, 405)) > 3 * 0x90 && Brightness(f.At(10, 10)) < 3 * 0x40) title = i;
    // "wipe": the diagonal mask wipe half way, the wall shown at the top left while the bottom right is still black.
    if (title && !room && !wipe && f.At(10, 10) == 0xE8DCC8 && f.At(790, 590) == 0x000000) wipe = i;
    // "room": the story's first background, the wall at the top and the floor at the bottom.
    if (title && !room && f.At(10, 10) == 0xE8DCC8 && Brightness(f.At(790, 590)) > 3 * 0x50) room = i;
    // "window": the message window opens dark over the light wall.
    if (room && !window && CountBright(f, 90, 70, 700, 110) < 50) window = i;
    // "name": a later page's speaker's name light in its box above the window (the first page has none).
    if (window && !name) {
      const int glyph = CountBright(f, 90, 12, 130, 38);
      if (glyph > 50 && glyph < 800) name = i;
    }
    // "message": the text typed into the window.
    if (window && !message && CountBright(f, 90, 70, 700, 110) > 1000) message = i;
  }
  EXPECT_GT(logo, 0) << "the logo was never shown";
  EXPECT_GT(title, logo) << "the title menu did not follow the logo";
  EXPECT_GT(wipe, title) << "the room did not come in by the mask wipe";
  EXPECT_GT(room, wipe) << "the story's first background did not follow the title";
  EXPECT_GT(window, room) << "no message window over the room";
  EXPECT_GT(name, window) << "no speaker's name in the name box";
  EXPECT_GT(message, window) << "no text was typed in the message window";

  // Checkpoint "sound": the capture holds the logo's call and the story's
  // music and voices after the new game (the title's clicks end before 12 s).
  const std::vector<uint8_t> wav = Audio();
  ASSERT_GT(wav.size(), 44100u * 4 * 40) << "the capture is shorter than the walk";
  EXPECT_GT(WavPeak(wav, 1.0, 8.0), 1000) << "the logo and the title are silent";
  EXPECT_GT(WavPeak(wav, 14.0, 40.0), 3000) << "the story is silent";

  // Checkpoint "quit": the screens' traces in order, both state dumps, the
  // loop's enter and leave, and the settings file written.
  testsupport::LogContents log;
  std::string error;
  ASSERT_TRUE(testsupport::ReadLogFile(install + "/Kelmar.log", log, &error)) << error;
  int startDumps = 0, exitDumps = 0;
  std::vector<std::string> order;
  for (const auto& r : log.records) {
    if (r.isDump) {
      startDumps += r.kind == kLogDumpStartup;
      exitDumps += r.kind == kLogDumpExit;
      continue;
    }
    for (const char* step : {"main massage loop - enter", "Logo : start", "title : new game", "main massage loop - leave"})
      if (r.message == step) order.push_back(step);
  }
  EXPECT_EQ(startDumps, 1);
  EXPECT_EQ(exitDumps, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"main massage loop - enter", "Logo : start", "title : new game",
                                             "main massage loop - leave"}));
  EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
  auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
  ASSERT_FALSE(boxes.empty()) << text;
  EXPECT_EQ(boxes.back().text, "ゲームを終了します。\nよろしいですか？");
  EXPECT_TRUE(fs::is_regular_file(install + "/SaveData/KelmarSys.bin"));
}

// The whole story, twice over one install (StoryRoute.h): the choices by
// keys in the first run and by pad in the second, the movie, the ending's
// staff roll cut short by a right click and the return to the title, in the
// first run a second reading in skip mode, and quit. The frames are read by
// their virtual times (frame-times.txt), which follow the input script's
// clock.
using namespace story_route;

struct StoryRun {
  std::string input;
  bool pad = false;
};

// The staff roll cut short; after it the title again; in the first run a
// second new game and skip mode (key S) from its first page, the notice at
// the first unread page closed by a click, and the quit.
constexpr int kRollCut = kRollStart + 3000;
constexpr int kTitleAgain = 84000, kSecondNewGame = 85000, kSkipOn = 90000, kNoticeClosed = 94000;
constexpr int kQuitFirst = 98000, kQuitSecond = 86000;

StoryRun MakeStoryRun(bool pad) {
  StoryRun run;
  run.pad = pad;
  std::string& in = run.input;
  in += ToTheStaffRoll(pad);
  in += RightClickAt(kRollCut, 300, 200);
  // The cursor on the title's "new game" button, lit when the title is back.
  in += std::to_string(kTitleAgain - 1500) + " move 710 405\n";
  if (!pad) {
    in += ClickAt(kSecondNewGame, 710, 405) + std::to_string(kSecondNewGame + 1000) + " move 20 20\n";
    in += Key(kSkipOn, kVkS);
    in += ClickAt(kNoticeClosed, 300, 200);
  }
  return run;
}

TEST_F(DemoWalk, TheWholeStoryBothWaysWithAutoModeTheMovieAndTheEnding) {
  const auto menuShown = [](const Frame& f) { return CountNear(f, 150, 150, 650, 450, 0xB0C4DE, 12) > 1500; };
  // The item under the focus has the yellow border; the items of a menu of n are 62 pixels high, centred,
  // inside x 200 to 600 (the lit windows of the street beside the box are yellow too).
  const auto focusBand = [](const Frame& f, int items) {
    int best = -1, most = 200;
    const int top = 300 - 31 * items;
    for (int band = 0; band < items; ++band) {
      const int n = CountNear(f, 200, top + 62 * band, 600, top + 62 * band + 62, 0xFFE080, 24);
      if (n > most) most = n, best = band;
    }
    return best;
  };
  // The window's text at its own place (the story's window; scene 10 puts it back there).
  const auto textIn = [](const Frame& f) { return CountBright(f, 80, 70, 720, 185); };
  // The window's text pixels that are light in one frame and not in the other.
  const auto textDiffering = [](const Frame& a, const Frame& b) {
    int n = 0;
    for (int y = 70; y < 185; ++y)
      for (int x = 80; x < 720; ++x) n += (Brightness(a.At(x, y)) > 3 * 0xD0) != (Brightness(b.At(x, y)) > 3 * 0xD0);
    return n;
  };
  // Whether a pixel of row y in [x0, x1) is light: a screen's frame edge.
  const auto litIn = [](const Frame& f, int x0, int x1, int y) {
    for (int x = x0; x < x1; ++x)
      if (Brightness(f.At(x, y)) > 3 * 0x80) return true;
    return false;
  };
  // Scene 11 waits for the save question's answer; it has a walk of its own
  // (ScreensWalk), so this walk's story is the demo's without it.
  ASSERT_TRUE(AssembleStoryWithoutScreens());
  // The first run's second reading, after the title: skip mode from the
  // first page passes the pages read in the first reading and stops at the
  // first page never read.
  // The notice: its light left and right edges around a dark inside with the light text.
  const auto noticeShown = [&](const Frame& f) {
    return Near(f.At(221, 300), 0xB7C7E7, 40) && Near(f.At(578, 300), 0xB7C7E7, 40) && Brightness(f.At(260, 260)) < 3 * 0x50 &&
           CountBright(f, 230, 280, 570, 310) > 100;
  };
  const auto secondReading = [&] {
    // The second new game's first page waits in Haru's room until the skip key.
    const Frame first = FrameOn(kSkipOn - 100);
    ASSERT_TRUE(first.Loaded());
    EXPECT_EQ(first.At(10, 10), 0xE8DCC8u) << "the second new game is not in Haru's room (frame " << FrameAt(kSkipOn - 100) << ")";
    EXPECT_GT(textIn(first), 300);
    // Scene 10 put the window back where it was: the second reading starts with it at its own place.
    EXPECT_TRUE(WindowStandsAt(first, kStoryWindow)) << "the second reading's window is not at its place";
    EXPECT_LT(textDiffering(FrameOn(kSkipOn - 1500), first), 400) << "the first page did not wait";
    // Skip mode passes the pages read before, the door scene and two
    // transitions without a wait, and stops at the street's page that only a
    // second reading shows, with the notice that unread text is not skipped.
    uint32_t stop = 0;
    for (const auto& [serial, time] : FrameTimes()) {
      if (time < static_cast<uint32_t>(kSkipOn)) continue;
      if (time >= static_cast<uint32_t>(kNoticeClosed)) break;
      if (noticeShown(ReadFrame(frame(serial)))) {
        stop = time;
        break;
      }
    }
    ASSERT_GT(stop, 0u) << "skip mode never stopped at the unread page";
    EXPECT_LT(stop, static_cast<uint32_t>(kSkipOn + 2500)) << "skipping the read pages took " << stop - kSkipOn << " ms";
    const Frame stopped = FrameOn(stop);
    EXPECT_NE(stopped.At(10, 10), 0xE8DCC8u) << "skip stopped before the street";
    // The notice closed by a click, the unread page is typed in the emptied
    // window and stays: skip mode is over.
    const Frame afterNotice = FrameOn(kNoticeClosed + 1500), later = FrameOn(kQuitFirst - 500);
    EXPECT_FALSE(noticeShown(afterNotice)) << "the notice did not close";
    EXPECT_GT(textIn(afterNotice), 300) << "no unread page where skip stopped";
    EXPECT_LT(textDiffering(afterNotice, later), 400) << "skip mode went on past the unread page";
    EXPECT_EQ(later.At(10, 10), afterNotice.At(10, 10));
  };
  Frame beforeChoice[2], afterChoice[2];
  for (const bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "second run, by pad" : "first run, by keys");
    const StoryRun run = MakeStoryRun(pad);
    const int quitAt = pad ? kQuitSecond : kQuitFirst;
    const int status = Run(run.input, std::to_string(quitAt) + " key 0x13\n", pad ? "yes" : "ok,ok,yes",
                           {"KELMAR_FRAME_DUMP_INTERVAL=100"});
    const std::string text = testsupport::ReadText(output());
    ASSERT_EQ(status, 0) << text;
    ASSERT_GT(FrameCount(), 100);

    // The story scene's menu of three, no item focused before the input.
    const Frame menu = FrameOn(kFirstKeys - 100);
    ASSERT_TRUE(menu.Loaded());
    EXPECT_TRUE(menuShown(menu)) << "no choice menu after fast-forward (frame " << FrameAt(kFirstKeys - 100) << ")";
    EXPECT_EQ(focusBand(menu, 3), -1);
    if (!pad) {
      // Each down moves the focus one item on.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(focusBand(FrameOn(kFirstKeys + 500 * i + 400), 3), i) << "after down " << i + 1;
    } else {
      EXPECT_EQ(focusBand(FrameOn(kFirstKeys + 400), 3), 0) << "the pad's down focuses the first item";
    }
    EXPECT_FALSE(menuShown(FrameOn(kSecondFastForward - 100))) << "the menu did not close after the decision";

    // The crossroads: a menu again, its focus by keys or pad.
    const Frame crossroads = FrameOn(kSecondKeys - 100);
    EXPECT_TRUE(menuShown(crossroads)) << "no crossroads menu (frame " << FrameAt(kSecondKeys - 100) << ")";
    beforeChoice[pad] = crossroads;
    EXPECT_EQ(focusBand(FrameOn(kSecondKeys + 900), 2), pad ? 1 : 0);
    // The branch's first page typed in the window.
    afterChoice[pad] = FrameOn(kBranchPage);
    EXPECT_GT(textIn(afterChoice[pad]), 300) << "no text after the crossroads (frame " << FrameAt(kBranchPage) << ")";
    if (pad) {
      // The backlog over the waiting page: its frame's left edge and the
      // lines read so far, where the story showed only its background.
      const Frame backLog = FrameOn(kBackLogOpen + 1000);
      ASSERT_TRUE(backLog.Loaded());
      EXPECT_TRUE(litIn(backLog, 15, 30, 300)) << "the backlog did not open (frame " << FrameAt(kBackLogOpen + 1000) << ")";
      EXPECT_LT(CountBright(afterChoice[pad], 60, 210, 700, 540), 500);
      EXPECT_GT(CountBright(backLog, 60, 210, 700, 540), 2000) << "no history lines in the backlog";
      EXPECT_LT(CountBright(backLog, 440, 552, 660, 578), 20) << "the tray bar is drawn over the backlog";
      // Closed by the right click: the tray bar and the page's text are back.
      const Frame closed = FrameOn(kBackLogClose + 1000);
      EXPECT_GT(CountBright(closed, 440, 552, 790, 578), 40) << "no tray bar after the backlog (frame "
                                                              << FrameAt(kBackLogClose + 1000) << ")";
      EXPECT_LT(textDiffering(afterChoice[pad], closed), 400) << "the page is not back after the backlog";
      // The background below the window and above the tray bar is the page's
      // again: no part of the backlog's frame or lines stays where nothing
      // else redraws (the window's own text is compared above).
      int leftOver = 0;
      for (int y = 205; y < 545; ++y)
        for (int x = 0; x < 800; ++x) leftOver += !Near(afterChoice[pad].At(x, y), closed.At(x, y), 24);
      EXPECT_LT(leftOver, 200) << "the backlog's picture stays on the page's background (frame "
                               << FrameAt(kBackLogClose + 1000) << ")";
      // Without auto mode the page waits: its text does not change without input.
      EXPECT_LT(textDiffering(afterChoice[pad], FrameOn(kAutoOnPad - 200)), 400) << "the page moved on by itself";
    }

    // Every page of the story fits its window: no frame with the window at
    // either of its places has text below the window's last line (the
    // backlog, the menus and the notice, which stand over the window, aside).
    const auto times = FrameTimes();
    int belowEdge = 0, firstBelow = 0;
    for (const auto& [serial, time] : times) {
      if (time < static_cast<uint32_t>(kNewGame)) continue;
      if (pad && time >= static_cast<uint32_t>(kBackLogOpen) && time < static_cast<uint32_t>(kBackLogClose + 1000)) continue;
      const Frame f = ReadFrame(frame(serial));
      ASSERT_TRUE(f.Loaded()) << serial;
      if (menuShown(f) || noticeShown(f)) continue;
      for (const WindowPlace& place : {kStoryWindow, kBottomWindow})
        if (WindowStandsAt(f, place) && TextBelowWindow(f, place) > kStrayText && belowEdge++ == 0) firstBelow = serial;
    }
    EXPECT_EQ(belowEdge, 0) << "text below the window's last line in " << belowEdge << " frames, first in frame " << firstBelow;

    // Auto mode: pages change with no input at all until the movie.
    const uint32_t autoFrom = pad ? kAutoOnPad : kAutoOn;
    // A page typed shows as the window's light text growing by more than a
    // tenth within a frame (the wait icon's blink changes it by less), at
    // least a second after the last one.
    int pages = 0, previous = 0;
    uint32_t lastPage = 0;
    uint32_t movieStart = 0, movieEnd = 0;
    int movieColour = 0;
    const uint32_t movieColours[3] = {0x203060, 0x503070, 0xC06020};
    for (const auto& [serial, time] : times) {
      if (time < autoFrom) continue;
      const Frame f = ReadFrame(frame(serial));
      ASSERT_TRUE(f.Loaded()) << serial;
      // The movie: the three colours of the whole screen in order.
      if (movieColour < 3 && Near(f.At(400, 300), movieColours[movieColour]) && Near(f.At(5, 5), movieColours[movieColour]) &&
          Near(f.At(794, 594), movieColours[movieColour])) {
        if (movieColour == 0) movieStart = time;
        if (++movieColour == 3) movieEnd = time;
      }
      if (movieStart) continue;
      const int t = textIn(f);
      if (t > previous + previous / 10 + 40 && time > lastPage + 1000) ++pages, lastPage = time;
      previous = t;
    }
    EXPECT_GE(pages, 3) << "auto mode did not carry the pages on";
    ASSERT_EQ(movieColour, 3) << "the movie's three colours were not all shown";

    // The ending after the movie: the dawn and Sou's line in the window, with the tray bar.
    const Frame ending = FrameOn(kEnding);
    ASSERT_TRUE(ending.Loaded());
    EXPECT_GT(movieEnd, 0u);
    EXPECT_TRUE(Near(ending.At(10, 10), 0xAAC8EF, 40)) << std::hex << ending.At(10, 10);
    EXPECT_GT(textIn(ending), 300) << "no ending text";
    EXPECT_GT(CountBright(ending, 440, 552, 790, 578), 40) << "no tray bar under the window";
    // Without input the ending's first page stays.
    EXPECT_LT(CountDiffering(ending, FrameOn(kLastPage - 500), 60, 45, 750, 205), 200);
    // The last page (Haru about to answer) follows the click.
    const Frame last = FrameOn(kLastPage + 2500);
    EXPECT_GT(CountDiffering(ending, last, 80, 70, 720, 185), 500) << "the click did not bring the last page";
    EXPECT_GT(textIn(last), 300);
    // Its three lines inside the window: no text below its last line.
    EXPECT_TRUE(WindowStandsAt(last, kStoryWindow));
    EXPECT_LE(TextBelowWindow(last, kStoryWindow), kStrayText) << "the last page runs on below the window";

    // Then the staff roll on black, its lines at the right, cut short by
    // the right click: the lines stay until the fade covers them, and the
    // story goes on to the title long before the roll would have ended.
    const Frame roll = FrameOn(kRollCut - 300);
    EXPECT_EQ(roll.At(10, 10), 0u) << "no staff roll after the last page (frame " << FrameAt(kRollCut - 300) << ")";
    EXPECT_GT(CountBright(roll, 705, 0, 790, 600), 100) << "no credit lines in the roll";
    EXPECT_GT(CountBright(FrameOn(kRollCut + 100), 705, 0, 790, 600), 100) << "the lines went before the fade";
    // The cut roll fades out to black (the extras' scene shows its pictures after it).
    bool black = false;
    for (int ms = kRollCut + 100; ms <= kRollCut + 2000 && !black; ms += 50) {
      const Frame cut = FrameOn(ms);
      black = cut.Loaded() && CountBright(cut, 0, 0, 800, 600) == 0;
    }
    EXPECT_TRUE(black) << "the roll is still there after the right click";

    // Sound: music from the story's start, the movie's sound while it plays,
    // and a capture as long as the walk.
    const std::vector<uint8_t> wav = Audio();
    EXPECT_GT(WavSeconds(wav), times.back().second / 1000.0 - 2.0);
    EXPECT_GT(WavPeak(wav, (kNewGame + 1500) / 1000.0, kFirstFastForward / 1000.0), 2000) << "no music in the story";
    EXPECT_GT(WavPeak(wav, movieStart / 1000.0, movieEnd / 1000.0), 1000) << "the movie is silent";

    // The screens' traces and the quit question answered.
    EXPECT_EQ(text.find("ETA_FAILED"), std::string::npos) << text;
    const auto boxes = testsupport::ReadMessageBoxLog(dir / "boxes.txt");
    ASSERT_FALSE(boxes.empty()) << text;
    EXPECT_EQ(boxes.back().text, "ゲームを終了します。\nよろしいですか？");
    for (const auto& box : boxes) EXPECT_EQ(box.text.find("ムービーファイル"), std::string::npos) << box.text;

    // The story returned to the title after the roll: its start traced a second time
    // and its menu back on the dark backdrop, "new game" under the cursor
    // lighter than the button below it.
    int titles = 0;
    for (const std::string& trace : Traces()) titles += trace.rfind("title : start", 0) == 0;
    EXPECT_EQ(titles, 2) << "the ending did not return to the title";
    const Frame title = FrameOn(kTitleAgain);
    ASSERT_TRUE(title.Loaded());
    EXPECT_GT(Brightness(title.At(770, 395)), Brightness(title.At(770, 435)) + 60)
        << "no title menu after the ending (frame " << FrameAt(kTitleAgain) << ")";
    EXPECT_LT(Brightness(title.At(10, 10)), 3 * 0x40);
    if (!pad) secondReading();
  }
  // The two runs met the same crossroads and took it two ways: the same menu, different pages after it.
  ASSERT_TRUE(beforeChoice[0].Loaded() && beforeChoice[1].Loaded() && afterChoice[0].Loaded() && afterChoice[1].Loaded());
  EXPECT_LT(CountDiffering(beforeChoice[0], beforeChoice[1], 235, 239, 567, 361), 500) << "the crossroads menus differ";
  EXPECT_GT(CountDiffering(afterChoice[0], afterChoice[1], 80, 70, 720, 185), 500) << "both runs went the same way";
}

}  // namespace
