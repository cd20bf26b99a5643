// The movie task over the real task controller: a movie shown on the screen
// while the compositor rests, the story continuing at its end, skipping by the
// right button only when skippable, a movie that cannot be opened (a missing
// file, no decoder module) skipped after one message,
// and the volume from the music setting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AppGlobals.h"
#include "Game/BgControl/BG.h"
#include "Game/FramePresent.h"
#include "Game/MainWindow.h"
#include "Game/MoviePlayback.h"
#include "LibDx/DS2.h"
#include "LibGame/GameTask.h"
#include "LibGame/InputPlus.h"
#include "Platform/Clock.h"
#include "Platform/Headless/HeadlessSystem.h"
#include "Platform/SystemState.h"
#include "Platform/VirtualKey.h"
#include "StageFixture.h"
#include "support/MessageBoxLog.h"
#include "support/MovieWriter.h"
#include "support/TempDir.h"

namespace {

int g_continued = 0;
i32 Idle(GameTask*) { return 0; }
i32 AfterMovie(GameTask* task) {
  ++g_continued;
  task->SetAction(Idle, 0);
  return 0;
}

class MovieTaskTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    ASSERT_TRUE(CDS2::Create(nullptr));
    std::snprintf(saved, sizeof saved, "%s", DataFolder());
    std::snprintf(DataFolder(), kFolderBufferSize, "%s/", dir.path().c_str());
    GetPresentState().primary = &screen;
    g_continued = 0;
    // Tasks made inside a frame, as the scenario makes them.
    FrameWith([this] {
      task = CreateTask(nullptr, "movie");
      if (task && !AddTask(0, task, false)) task = nullptr;
    });
    ASSERT_NE(task, nullptr);
    Frame();
  }
  void TearDown() override {
    StopMovie();
    GetPresentState().primary = nullptr;
    std::snprintf(DataFolder(), kFolderBufferSize, "%s", saved);
    StageTest::TearDown();
  }
  void WriteMovie(u32 number, const testsupport::MovieShape& shape = {}) {
    char name[32];
    std::snprintf(name, sizeof name, "mv%04u.bin", number);
    ASSERT_TRUE(testsupport::WriteMovie(dir / name, shape));
  }
  // Frames of 20 ms of the virtual clock.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      plat::Sys().Clock().Advance(20);
      g_InputPlus().Update(true, false);
      Frame();
    }
  }
  u32 ScreenCentre() { return PixelAt(screen, 400, 300) & 0xFFFFFF; }

  testsupport::TempDir dir;
  char saved[kFolderBufferSize] = {};
  GameTask* task = nullptr;
};

bool Near(u32 got, u32 want) {
  for (int shift : {0, 8, 16}) {
    const int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
    if (std::abs(a - b) > 24) return false;
  }
  return true;
}

TEST_F(MovieTaskTest, AMoviePlaysOnTheScreenAndTheTaskContinuesAtItsEnd) {
  WriteMovie(1);
  ASSERT_TRUE(StartMovie(task, AfterMovie, 1, false));
  Frames(25);
  EXPECT_TRUE(IsMoviePlaying());
  EXPECT_TRUE(GetMainWindowState().hooks->MoviePlaying()) << "the window sees the movie";
  EXPECT_TRUE(Near(ScreenCentre(), 0xFF0000)) << std::hex << ScreenCentre();
  Frames(50);
  EXPECT_TRUE(Near(ScreenCentre(), 0x00FF00)) << std::hex << ScreenCentre();
  EXPECT_EQ(g_continued, 0);
  Frames(120);
  EXPECT_EQ(g_continued, 1) << "the story goes on after three seconds";
  EXPECT_FALSE(IsMoviePlaying());
  EXPECT_EQ(GetMovieState().player, nullptr) << "the player is gone";
}

TEST_F(MovieTaskTest, TheRightButtonSkipsOnlyASkippableMovie) {
  WriteMovie(2);
  InputPlus& in = g_InputPlus();
  in.ClearKeyAssigns();
  ASSERT_TRUE(in.AssignKey(0x2, 0, plat::VK_RBUTTON));
  in.SetScreenSize(800, 600);
  in.OnMouseMove(400, 300);
  for (bool skippable : {false, true}) {
    g_continued = 0;
    ASSERT_TRUE(StartMovie(task, AfterMovie, 2, skippable));
    Frames(10);
    in.OnMouseDown(plat::VK_RBUTTON);
    Frames(1);
    in.OnMouseUp(plat::VK_RBUTTON);
    Frames(3);
    EXPECT_EQ(g_continued, skippable ? 1 : 0) << skippable;
    if (!skippable) {
      Frames(200);
      EXPECT_EQ(g_continued, 1) << "the end comes anyway";
    }
  }
}

// A missing file, and a movie that cannot be played because the decoder
// module cannot be loaded: both are skipped after the same one message.
TEST_F(MovieTaskTest, AMovieThatCannotBeOpenedShowsOneMessageAndTheStoryGoesOnAtOnce) {
  const std::string log = dir / "boxes.txt";
  testsupport::ScopedEnv env;
  env.Set("KELMAR_MSGBOX_LOG", log);
  struct Case {
    u32 number;
    bool written, decoderLoads;
  };
  for (const Case& c : {Case{9, false, true}, Case{3, true, false}}) {
    SCOPED_TRACE(c.number);
    if (c.written) WriteMovie(c.number);
    // As after a failed load of the module beside the program.
    if (!c.decoderLoads) plat::Sys().Internal().movieModule = {true, nullptr, nullptr, "not found"};
    testsupport::WriteText(log, "");
    g_continued = 0;
    ASSERT_TRUE(StartMovie(task, AfterMovie, c.number, true));
    Frames(3);
    EXPECT_EQ(g_continued, 1);
    EXPECT_FALSE(IsMoviePlaying());
    const auto boxes = testsupport::ReadMessageBoxLog(log);
    ASSERT_EQ(boxes.size(), 1u);
    char name[32];
    std::snprintf(name, sizeof name, "mv%04u.bin", c.number);
    EXPECT_NE(boxes[0].text.find(name), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("を開くことができませんでした。スキップします。"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Kelmar::ERROR");
  }
  EXPECT_FALSE(StartMovie(nullptr, AfterMovie, 1, true));
  EXPECT_FALSE(StartMovie(task, nullptr, 1, true));
}

// With the story's stage (the live object manager) a skipped movie leaves
// its last picture in background plane 1, behind what the story shows next.
class MovieCaptureTest : public MovieTaskTest {
 protected:
  void SetUp() override {
    MovieTaskTest::SetUp();
    manager.reset();
    ASSERT_TRUE(CreateObjectManager(800, 600, &controler, 10));
    external = GetObjectManager();
    InputPlus& in = g_InputPlus();
    in.ClearKeyAssigns();
    ASSERT_TRUE(in.AssignKey(0x2, 0, plat::VK_RBUTTON));
    in.SetScreenSize(800, 600);
    in.OnMouseMove(400, 300);
  }
  void TearDown() override {
    StopMovie();
    controler.ReleaseAll();
    ReleaseObjectManager();
    external = nullptr;
    MovieTaskTest::TearDown();
  }
  void RightClick() {
    g_InputPlus().OnMouseDown(plat::VK_RBUTTON);
    Frames(1);
    g_InputPlus().OnMouseUp(plat::VK_RBUTTON);
  }
};

TEST_F(MovieCaptureTest, ASkippedMovieLeavesItsLastPictureInBackgroundPlaneOne) {
  // Red for a second, then green, then blue; skipped in the green second.
  WriteMovie(3);
  ASSERT_TRUE(StartMovie(task, AfterMovie, 3, true));
  Frames(70);
  ASSERT_TRUE(Near(ScreenCentre(), 0x00FF00)) << std::hex << ScreenCentre();
  RightClick();
  Frames(3);
  ASSERT_EQ(g_continued, 1);
  CDDS* plane = BgGetPlaneSurface(1, 0);
  ASSERT_NE(plane, nullptr) << "no background plane 1 after the skip";
  EXPECT_EQ(plane->GetWidth(), 800);
  EXPECT_EQ(plane->GetHeight(), 600);
  // The picture fills the plane: its middle and its corners are the green of the last picture shown.
  for (auto [x, y] : {std::pair{400, 300}, {5, 5}, {794, 594}})
    EXPECT_TRUE(Near(PixelAt(*plane, x, y) & 0xFFFFFF, 0x00FF00)) << x << "," << y << " " << std::hex << PixelAt(*plane, x, y);
}

TEST_F(MovieCaptureTest, AMovieThatEndsByItselfKeepsNoPicture) {
  WriteMovie(4);
  ASSERT_TRUE(StartMovie(task, AfterMovie, 4, true));
  Frames(200);
  ASSERT_EQ(g_continued, 1);
  // The end leaves the plane as the movie's start made it: black, no copy of the last (blue) picture.
  CDDS* plane = BgGetPlaneSurface(1, 0);
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(PixelAt(*plane, 400, 300) & 0xFFFFFF, 0u) << std::hex << PixelAt(*plane, 400, 300);
}

TEST(MovieVolumeTest, TheMusicSettingGivesTheMovieVolume) {
  EXPECT_EQ(MovieVolume(255), 0);
  EXPECT_EQ(MovieVolume(1), -9626);
  EXPECT_EQ(MovieVolume(0), -9626) << "0 plays at the volume of 1";
  EXPECT_EQ(MovieVolume(128), static_cast<i32>(std::log10(128 / 255.0) * 4000.0));
}

}  // namespace
