// The program's task controller over a real 800x600 frame stack, the real
// widget and GUI feeds, scripted input through the input object, and the
// window archive's art in a temporary data folder: what the modal screens and
// the tray bar need to run headless frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/FrameClock.h"
#include "Game/FrameStack.h"
#include "Game/InputFeed.h"
#include "Game/TaskStartup.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibDx/DD.h"
#include "LibDx/DDS.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/DataCache.h"
#include "LibGame/InputPlus.h"
#include "LibGame/PictureLoad.h"
#include "LibGame/PictureTypeCheck.h"
#include "Platform/Clock.h"
#include "Platform/Headless/InputScript.h"
#include "Platform/System.h"
#include "support/TaskTestKit.h"
#include "support/TempDir.h"
#include "support/WindowArtWriter.h"

// Game buttons of the screens' key map.
constexpr u32 kKeyDecide = 0x80, kKeyCancel = 0x100, kKeySkip = 0x400, kKeyAuto = 0x800, kKeyHistory = 0x1000,
              kKeyMenu = 0x2000, kKeyHide = 0x4000, kKeySettings = 0x20000, kKeySave = 0x40000,
              kKeyLoad = 0x80000, kKeyQuickSave = 0x100000, kKeyQuickLoad = 0x200000, kKeyOption = 0x80000000u;
constexpr int kVkEnter = 13, kVkEsc = 27, kVkUpArrow = 38, kVkDownArrow = 40, kVkHome = 36, kVkEnd = 35;

// What the root action runs in the next frame.
inline std::function<void()>& ScreenRootWork() {
  static std::function<void()> work;
  return work;
}
inline i32 ScreenRootIdle(GameTask*) {
  if (auto work = std::move(ScreenRootWork())) {
    ScreenRootWork() = nullptr;
    work();
  }
  return 0;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    DisplayFormat() = {};
    ASSERT_TRUE(CDD::Init(nullptr));
    ASSERT_TRUE(screen.CreatePrimarySurface(0));
    ASSERT_TRUE(CDDS::SetupDisplayFormat());
    stack = std::make_unique<FrameStack>();
    ASSERT_EQ(stack->Create(800, 600, 6, 40), 0u);
    GetTaskSystemState().frameStack = stack.get();
    ASSERT_TRUE(InitImageCodecs(&cache));
    SetPictureKeyName(gaf::kPictureKeyName);
    std::snprintf(savedFolder, sizeof savedFolder, "%s", DataFolder());
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s/", dir.Path().c_str());
    WriteArt(fixture::ScreenArtArchive());
    plat::SetVirtualTime(now);
    InputPlus& in = g_InputPlus();
    in.SetScreenSize(800, 600);
    in.ClearKeyAssigns();
    in.AssignKeyCode(0x01, {0, 1});
    in.AssignKeyCode(0x02, {0, 2});
    in.AssignKeyCode(0x04, {0, 4});
    in.AssignKey(kKeyDecide, 0, kVkEnter);
    in.AssignKey(kKeyCancel, 0, kVkEsc);
    in.AssignKey(0x08, 0, kVkUpArrow);
    in.AssignKey(0x10, 0, kVkDownArrow);
    in.AssignKey(kKeySkip, 0, 'S');
    in.AssignKey(kKeyAuto, 0, 'A');
    in.AssignKey(kKeyHistory, 0, 'L');
    in.AssignKey(kKeyMenu, 0, 'M');
    in.AssignKey(kKeyHide, 0, 'H');
    in.AssignKey(kKeySettings, 0, 'O');
    in.AssignKey(kKeySave, 0, 'V');
    in.AssignKey(kKeyLoad, 0, 'D');
    in.AssignKey(kKeyQuickSave, 0, 'Q');
    in.AssignKey(kKeyQuickLoad, 0, 'W');
    in.AssignKey(kKeyOption, 0, 'C');
    MainWindowActive() = 1;
    ASSERT_TRUE(GetUIFControl().Init());
    ASSERT_EQ(StartTaskSystem(stack.get(), GetGuiControlFeed(), GetWidgetFeed()), 0u);
    GetTaskControler()->SetDrawEnabled(true);
    GetRootTask()->SetAction(ScreenRootIdle, 0);
  }
  void TearDown() override {
    ScreenRootWork() = nullptr;
    StopTaskSystem();
    GetUIFControl().Release();
    GetTaskSystemState().frameStack = nullptr;
    stack.reset();
    ReleaseImageCodecs();
    cache.Clear();
    screen.Release();
    CDD::ReleaseDevice();
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s", savedFolder);
  }

  void WriteArt(const std::vector<u8>& archive) {
    std::ofstream out(dir / "wnd.arc", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  }

  // Plays the script (times relative to now) over the given number of 16 ms
  // frames; before each frame `each` runs with the frame's index.
  bool Play(const std::string& script, int frames, const std::function<void(int)>& each = nullptr) {
    plat::headless::InputScript s;
    std::string error;
    if (!s.Parse(script, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    s.Start(now);
    for (int i = 0; i < frames; ++i) {
      now += 16;
      plat::SetVirtualTime(now);
      if (now - lastIdleTimer >= 100) {
        lastIdleTimer = now;
        g_InputPlus().UpdateIdleTime();
      }
      s.DeliverDue(now, GetInputEventFeed());
      InputFrameBegin(true, 0);
      GetFrameClock().SetFrameTime(16);
      if (each) each(i);
      if (!GetTaskControler()->RunFrame()) {
        ADD_FAILURE() << "frame failed";
        return false;
      }
      InputFrameEnd(16);
    }
    return true;
  }
  bool Frames(int n) { return Play("", n); }
  // One frame in which fn runs from the root task's action.
  bool FrameWith(std::function<void()> fn) {
    ScreenRootWork() = std::move(fn);
    return Frames(1);
  }

  // The story page under a screen: one task at priority 5 that runs step and
  // paints the whole screen with draw, made inside a frame.
  GameTask* AddStoryPage(TaskProc step, TaskProc draw) {
    GameTask* story = nullptr;
    const bool ran = FrameWith([&] {
      story = CreateTask(nullptr, "story");
      story->SetAction(step, 0);
      story->SetDrawAction(draw, 0);
      story->SetPriority(5);
      const Rect all{0, 0, 800, 600};
      story->SetRect(&all);
      story->AddFlags(GameTask::kAlive | GameTask::kVisible);
      AddTask(0, story, true);
      InvalidateTask(story, nullptr);
    });
    return ran ? story : nullptr;
  }

  // 0x00RRGGBB of the composed frame.
  u32 Pixel(i32 x, i32 y) {
    CDDS* s = stack->GetCurrentFrameSurface();
    u8* bits;
    i32 pitch;
    Rect r{x, y, x + 1, y + 1};
    if (!s || !s->Lock(&bits, &pitch, &r)) return 0xFFFFFFFFu;
    u32 v = 0;
    for (u32 i = 0; i < 3; ++i) v |= static_cast<u32>(bits[i]) << (8 * i);
    s->Unlock(&r);
    return v;
  }
  // Each channel within tolerance.
  static bool Near(u32 a, u32 b, int tolerance = 3) {
    for (int s = 0; s < 24; s += 8) {
      const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
      if (d > tolerance || d < -tolerance) return false;
    }
    return true;
  }

  testsupport::TempDir dir;
  DataCache cache;
  CDDS screen;
  std::unique_ptr<FrameStack> stack;
  char savedFolder[kFolderBufferSize] = {};
  u32 now = 1000;
  u32 lastIdleTimer = 1000;
};
