// The demo game's characters' scene (file 26) walked headless over the demo's
// own data: bust-ups with their blinking parts, the kept bust-up, the face
// actions for the face window, and the four screen effects in turn.
#include <gtest/gtest.h>

#include "CharacterFixture.h"
#include "Game/AdvObject/Module/Aom_AnimationParts.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/EngineContext.h"
#include "Game/WindowControl/FaceWindow.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WindowState.h"

namespace {

class DemoFacesTest : public CharacterStage {
 protected:
  void SetUp() override {
    CharacterStage::SetUp();
    hd = std::string(KELMAR_DEMO_DATA) + "/HD/";
    std::snprintf(DataFolder(), kFolderBufferSize, "%s", hd.c_str());
    SetScenarioDataFolder(hd.c_str());
    GetSystemInf().SetAnimationEnabled(2, true);
  }
  void TearDown() override {
    FaceClose();
    controler.ReleaseAll();
    TextWindowReleaseSkin();
    GetWindowState().skins.Reset();
    CharacterStage::TearDown();
  }
  CObject* Bustup(u32 id) { return live->FindObject(id + 10); }
  std::string hd;
};

TEST_F(DemoFacesTest, TheScenePlaysItsBustupsFaceAndEffects) {
  ASSERT_TRUE(LoadVariableInformation());
  // Only some scenario numbers have files in the demo: no name table.
  GetLabelDatabase().SetNotify(nullptr, 0);
  ASSERT_EQ(GetLabelDatabase().LoadFile(LabelDatabasePath().c_str()), 0u);
  const LabelRecord* label = GetLabelDatabase().FindByName(26, "demo_faces");
  ASSERT_NE(label, nullptr);
  GameTask* story = nullptr;
  ASSERT_NE(StartScenarioTask(label->file, label->offset, &story), nullptr);
  bool crossFade = false, blinking = false, smiled = false, flash = false, shake = false, surprise = false,
       vibrate = false, soleft = false, allGone = false;
  StageState& s = *Engine().stage;
  for (int frame = 0; frame < 400 && !allGone; ++frame) {
    if (!Step(50)) break;  // the scene's Return has no caller here
    crossFade |= IsTransitionRunning();
    if (CObject* haru = Bustup(1)) {
      CModule* parts = haru->FindModule(21);
      blinking |= parts && parts->GetType() == CModule_Animation_Parts::kType &&
                  static_cast<CModule_Animation_Parts*>(parts)->GetCell() >= 1;
      smiled |= haru->GetImageId() == 20000001u && haru->FindModule(21) != nullptr;
    }
    flash |= s.flashTask != nullptr;
    shake |= s.shakeTask != nullptr;
    surprise |= s.surpriseTask != nullptr;
    vibrate |= s.vibrateTask != nullptr;
    soleft |= vibrate && Bustup(1) && !Bustup(2);
    allGone = soleft && !Bustup(1);
  }
  // The scene ends in a Return without a caller: the story task goes here.
  allGone |= soleft && !Bustup(1);
  if (story) KillTaskAndSlot(story);
  ClearFatalReport();
  EXPECT_TRUE(crossFade);
  EXPECT_TRUE(blinking);
  EXPECT_TRUE(smiled);
  EXPECT_TRUE(flash);
  EXPECT_TRUE(shake);
  EXPECT_TRUE(surprise);
  EXPECT_TRUE(vibrate);
  EXPECT_TRUE(soleft);
  EXPECT_TRUE(allGone);
  // The face waits for the next message: its window shows face 2.
  ASSERT_EQ(face->GetActionCount(), 4u);
  ASSERT_TRUE(GetWindowState().skins.Load(DataFolder()));
  ASSERT_TRUE(TextWindowLoadSkin(DataFolder()));
  TextScene().GetTextPack(0)->y = 430;
  ASSERT_TRUE(FrameWith([] {
    ASSERT_TRUE(FaceOpen());
    ASSERT_TRUE(FaceSetHidden(0, 0));
  }));
  ASSERT_TRUE(Step(0));
  ASSERT_NE(face->GetObject(), nullptr);
  EXPECT_EQ(face->GetObject()->GetImageId(), 30000001u);
  EXPECT_TRUE(face->GetObject()->IsVisible());
  ASSERT_NE(face->GetObject()->FindModule(11), nullptr) << "the shake runs on the face";
}

}  // namespace
