// A slot saved by one engine context and loaded by a second one, made on
// its own with its own drawing device, stage, task controller and save
// state: the scene comes back field by field and draws the same frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Game/AdvFace/AdvFace.h"
#include "Game/EngineContext.h"
#include "Game/SaveControl/CreateTumb.h"
#include "LibDx/BlendBlt.h"
#include "SaveFixture.h"

namespace {

// The bytes of a surface's colour channels, row by row.
std::vector<u8> Pixels(CDDS& s) {
  u8* bits;
  i32 pitch;
  u32 bpp;
  std::vector<u8> out;
  if (!s.LockAndGetBitCount(&bits, &pitch, &bpp, nullptr)) return out;
  const u32 n = bpp / 8;
  for (i32 y = 0; y < s.GetHeight(); ++y)
    for (i32 x = 0; x < s.GetWidth(); ++x)
      for (u32 c = 0; c < (n == 4 ? 3 : n); ++c) out.push_back(bits[y * pitch + x * n + c]);
  s.Unlock(nullptr);
  return out;
}

// The second context's own world: what SaveWorld sets up, made from nothing.
class SecondWorld {
 public:
  bool Start(const std::string& saveFolder, const std::string& dataFolder) {
    std::snprintf(SaveFolder(), sizeof SaveFolder(), "%s", saveFolder.c_str());
    std::snprintf(DataFolder(), sizeof DataFolder(), "%s", dataFolder.c_str());
    DisplayFormat() = {};
    plat::Sys().SetDisplayLayout(plat::PixelLayout::Bgrx32);
    if (!CDD::Init(nullptr) || !m_screen.CreatePrimarySurface(0) || !CDDS::SetupDisplayFormat()) return false;
    m_stack = std::make_unique<FrameStack>();
    if (m_stack->Create(800, 600, 6, 40) != 0 || !m_controler.Init(m_stack.get(), &m_gui, &m_widgets)) return false;
    m_controler.SetDrawEnabled(true);
    m_controler.GetRootTask()->SetAction(RootIdle, 0);
    GetTaskSystemState().controler = &m_controler;
    GetTaskSystemState().compositor = m_stack.get();
    GetTaskSystemState().frameStack = m_stack.get();
    if (!InitImageCodecs(&m_cache)) return false;
    SetPictureKeyName(gaf::kPictureKeyName);
    ScenarioState& s = GetScenarioState();
    if (!s.localVariables.Create(kLocalVariableCount) || !s.localVariables.SetName("score", 0) ||
        !s.localVariables.SetName("route", 1) || !s.localVariables.SetName("last", 149))
      return false;
    return CreateSkipTextTables() && LocalSaveUtilityInit(800, 600, &m_controler, 10) && CreateLocalSaveStack();
  }
  void Stop() {
    PendingRootWork() = nullptr;
    ReleaseLocalSaveStack();
    LocalSaveUtilityRelease();
    m_controler.ReleaseAll();
    ReleaseObjectManager();
    ReleaseSkipTextTables();
    ReleaseImageCodecs();
    m_cache.Clear();
    GetTaskSystemState().controler = nullptr;
    GetTaskSystemState().compositor = nullptr;
    GetTaskSystemState().frameStack = nullptr;
    m_stack.reset();
    m_screen.Release();
    CDD::ReleaseDevice();
  }
  bool FrameWith(std::function<void()> fn) {
    PendingRootWork() = std::move(fn);
    return m_controler.RunFrame();
  }
  bool Frame() { return m_controler.RunFrame(); }
  CDDS* Picture() { return m_stack->GetCurrentFrameSurface(); }

 private:
  CDDS m_screen;
  std::unique_ptr<FrameStack> m_stack;
  RecordingGui m_gui;
  RecordingWidgets m_widgets;
  CTaskControler m_controler;
  DataCache m_cache;
};

class LoadGameTest : public SaveWorld {};

TEST_F(LoadGameTest, ASlotSavedInOneContextComesBackInASecondOne) {
  ASSERT_TRUE(FrameWith([&] { BuildStage(); }));
  ASSERT_TRUE(Frame());
  BuildSounds();
  AdvTextInfoPack* pack = GetCurrentTextPack();
  const PekTextRecord record{5, "hello"};
  ASSERT_TRUE(pack->text.AppendRecords(1, &record));
  pack->messageKey = 42;
  for (u32 key : {7u, 8u, 9u}) {
    AdvTextInfoPack page;
    page.messageKey = key;
    ASSERT_TRUE(page.text.AppendRecords(1, &record));
    ASSERT_TRUE(AddTextHistoryEntry(&page));
  }
  GetFaceController()->SetImage(30000000 + 4);
  Local("score") = 1234;
  Local("last") = 0xDEADBEEF;
  SetScenarioFile(2);
  SetScriptOffset(96);
  SetSaveKind(1);
  SetSceneTitle("title", 5);
  SetChapterText("chapter", 7);
  ASSERT_TRUE(StampAndStoreChapter());
  ASSERT_TRUE(GetCurrentSaveNode()->PushSound());
  CDDS large, small;
  ASSERT_TRUE(large.CreateSurface(kLargeThumbWidth, kLargeThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  ASSERT_TRUE(small.CreateSurface(kSmallThumbWidth, kSmallThumbHeight, DDSCAPS_SYSTEMMEMORY, kNoColorKey));
  large.Cls(0x00336699, nullptr);
  small.Cls(0x00996633, nullptr);
  ASSERT_TRUE(Frame());
  const std::vector<u8> frame = Pixels(*Picture());
  const std::vector<u8> stage = StageImage();
  const std::vector<u8> sounds = SoundImage();
  const ScenePositionRecord position = *GetLivePositionRecord();
  std::vector<u8> face;
  ASSERT_TRUE(GetFaceController()->Pack(&face));
  const std::vector<u8> thumbnail = Pixels(large);
  ASSERT_TRUE(SaveSaveSlot(5, &small, &large));
  const std::string saveFolder = SaveFolder(), dataFolder = DataFolder();

  {
    EngineContext second;
    SecondWorld world;
    ASSERT_TRUE(world.Start(saveFolder, dataFolder));
    ASSERT_NE(GetCurrentSaveNode(), nullptr);
    EXPECT_EQ(GetObjectManager()->GetObjects().size(), 0u);
    CDDS smallIn, largeIn;
    ASSERT_TRUE(LoadSaveSlot(5, &smallIn, &largeIn));
    ASSERT_TRUE(world.FrameWith([&] {
      ASSERT_TRUE(ApplyLoadedSave());
      ASSERT_TRUE(GetObjectManager()->RestoreAll());
    }));
    ASSERT_TRUE(world.Frame());
    EXPECT_EQ(Pixels(*world.Picture()), frame);
    EXPECT_EQ(StageImage(), stage);
    EXPECT_EQ(SoundImage(), sounds);
    EXPECT_EQ(std::memcmp(GetLivePositionRecord(), &position, sizeof position), 0);
    EXPECT_EQ(Local("score"), 1234u);
    EXPECT_EQ(Local("last"), 0xDEADBEEFu);
    EXPECT_STREQ(GetLocalSaveHeader().chapterText, "chapter");
    ASSERT_EQ(GetTextHistoryCount(), 3u);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(GetTextHistoryEntry(i)->messageKey, 7 + i);
    EXPECT_EQ(GetCurrentTextPack()->messageKey, 42u);
    EXPECT_EQ(GetCurrentTextPack()->text.GetCount(), 1u);
    std::vector<u8> faceIn;
    ASSERT_TRUE(GetFaceController()->Pack(&faceIn));
    EXPECT_EQ(faceIn, face);
    EXPECT_EQ(GetCurrentSaveNode()->GetSoundDepth(), 1u);
    EXPECT_EQ(GetLiveChapterHistory()->GetCount(), 1u);
    EXPECT_EQ(Pixels(largeIn), thumbnail);
    EXPECT_TRUE(GetCurrentSaveNode()->IsLive());
    world.Stop();
  }
  // The first context is live again, its own scene untouched.
  EXPECT_EQ(StageImage(), stage);
  EXPECT_EQ(Local("score"), 1234u);
}

}  // namespace
