/*
 * Runs the title screen as a state machine: load and build, play a timed opening, fade to the
 * menu, act on a choice, fade out and leave. Execute moves between most states, while Draw
 * measures the time in states 3 and 5 and advances them itself, so both share the state, m_step
 * and m_timerStart. The opening's elements are painted into m_composed as they complete, which
 * lets a key press freeze the picture reached so far. Buttons only record their id in m_chosen;
 * Menu acts on it in state 9 and Leave reads it again after the fade.
 */
#include "Game/Game/Title/GameTitleAction.h"

#include <cstdio>
#include <string>

#include "Game/AppGlobals.h"
#include "Game/AppMode.h"
#include "Game/BgControl/BG.h"
#include "Game/EffectControl/Transition/Transition.h"
#include "Game/FrameStack.h"
#include "Game/Game/ScreenButtons.h"
#include "Game/Game/ScreenFade.h"
#include "Game/Scenario/ScenarioUtility.h"
#include "Game/Game/Title/TitleScreenSeams.h"
#include "Game/ProgramStrings.h"
#include "Game/SaveControl/ScenarioVariableStores.h"
#include "Game/Scenario/ScenarioMode.h"
#include "Game/SoundControl/Make01_Sound.h"
#include "Game/SoundControl/SoundContext.h"
#include "Game/SoundControl/Utility_Sound.h"
#include "Game/SurfaceUtility.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/UserInterface/UIFControl.h"
#include "Game/UserInterface/UIFWidgets.h"
#include "Game/UserInterface/UserInterfaceState.h"
#include "LibApp/Trace.h"
#include "LibDx/BlendBlt.h"
#include "LibDx/BlendParams.h"
#include "LibFilter/Smooth.h"
#include "LibApp/BoundedFile.h"
#include "LibGame/InputPlus.h"
#include "LibGame/PictureKey.h"
#include "LibGame/VarcArchive.h"
#include "Platform/Clock.h"

namespace {

// One button: the frame of the title picture that holds its looks, and its rectangle on the
// screen, relative to a root at the origin.
struct ButtonPlace {
  u32 frame;
  i32 x, y, width, height;
};

// The order matters: a button's index becomes its widget id and is compared with TitleChoice, so
// the third entry is the extras button.
constexpr ButtonPlace kMainSet[GameTitleAction::kMainButtons] = {
    {3, 640, 386, 140, 38}, {2, 640, 424, 140, 38}, {4, 640, 464, 140, 38},
    {5, 640, 502, 140, 38}, {6, 640, 542, 140, 38}};
// Here indices 0 to 4 are passed on as page numbers and index 5 is kBack, so the way back has to
// stay last.
constexpr ButtonPlace kExtraSet[GameTitleAction::kExtraButtons] = {
    {7, 642, 306, 136, 40}, {8, 689, 345, 90, 40},  {9, 712, 384, 64, 40},
    {10, 689, 423, 88, 40}, {11, 665, 462, 114, 40}, {12, 712, 540, 66, 40}};

// Entries 2 and 3 are equal because the blurred logo and the sharp one are blended over the same
// spot.
constexpr Rect kElementRects[4] = {{0, 0, 240, 200}, {260, 100, 800, 600}, {20, 120, 440, 280}, {20, 120, 440, 280}};
constexpr u32 kLogoFrame = 13;
constexpr u32 kRootId = 100;
constexpr u32 kRightOrMenu = 0x2002;
constexpr u32 kSettingsKey = 0x20000;

enum TitleChoice : i32 { kNewGame = 0, kLoad = 1, kExtras = 2, kSettings = 3, kQuit = 4, kBack = 5 };

u32 Now() { return plat::GetTickMs(); }

// Draws src (with its alpha plane) at the top-left corner of rect, clipped to it.
void DrawInRect(CDDS* target, CDDS* src, const Rect& rect, u32 level) {
  if (!target || !src || level == 0) return;
  // Levels run from 0 to 255 but the blend takes 256 as full, so the value is scaled: 255 gives
  // 256 and 128 stays 128.
  BlendBlt(target, nullptr, 0, &rect, rect.left, rect.top, src, 0, 0, src->GetAlpha(),
           static_cast<i32>(src->GetAlphaPitch()), nullptr, static_cast<i32>(level) * 256 / 255, kBlendNormal, nullptr);
}

bool LoadTitlePicture(Picture004* picture) {
  const std::string archive = std::string(DataFolder()) + "wnd.arc";
  const char* entry = "title.4ag";
  BoundedFile file;
  // Zero means the entry was opened. The picture key is made from the entry name alone, while the
  // cache name joins archive and entry; a key of length zero counts as a failure.
  if (VarcOpenEntry(&file, archive.c_str(), entry, nullptr, nullptr, nullptr, nullptr, nullptr) != 0) return false;
  const std::string cacheName = archive + "?" + entry;
  u8 key[320];
  const u32 keyLength = MakePictureKeyFromPath(entry, key);
  return keyLength != 0 &&
         picture->LoadFromHandle(&file, cacheName.c_str(), key, keyLength, DDSCAPS_SYSTEMMEMORY, kNoColorKey, false);
}

}  // namespace

GameTitleAction::GameTitleAction() { SetName("GameTitleAction"); }

GameTitleAction::~GameTitleAction() {
  StopCall();
  DestroyRoot();
}

i32 GameTitleAction::Release(GameTask* t) {
  StopCall();
  DestroyRoot();
  return TaskAction::Release(t);
}

// Stops the buffer before waiting for the stream to end, and closes the player only after that.
// Release and the destructor both come here, and the second call finds no player and does nothing.
void GameTitleAction::StopCall() {
  if (!m_call) return;
  m_call->Buffer().Stop();
  if (m_call->IsStreamRunning()) m_call->WaitStreamEnd();
  m_call->Close();
  m_call.reset();
}

void GameTitleAction::DestroyRoot() {
  if (!m_root) return;
  GetUIFControl().DestroyItem(m_root);
  m_root = nullptr;
  // The buttons were children of the root, so their records are emptied with it and no stale
  // widget pointer stays behind for Draw or BuildButtons.
  for (Button& b : m_buttons) b = Button{};
}

void GameTitleAction::Invalidate() {
  if (drawTask) InvalidateTask(drawTask, nullptr);
}

i32 GameTitleAction::Start() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "title : start (%u ms)", Now());
  BgmCommand(0, 0, false, 0, 0);
  SetAppMode(kAppModeTitle);
  u32* cleared = FindGlobalVariable("flgCleared");
  if (!cleared) {
    TRACE_ERROR();
    return -1;
  }
  m_cleared = *cleared != 0;
  // Sixteen frames are the least that will do: 0 and 1 are backgrounds, 2 to 12 buttons, 13 the
  // logo, and DrawElement reaches 14 and 15.
  if (!LoadTitlePicture(&m_picture) || m_picture.GetCount() < 16) {
    pos = SRCPOS;
    Trace(&pos, 0, "error.");
    Trace(&pos, 0, "ETA_FAILED\n");
    return -1;
  }
  if (GameTask* d = CreateDrawTask()) {
    const Rect screen{0, 0, 800, 600};
    d->SetRect(&screen);
    d->SetDrawPriority(GameTask::MakeDrawPriority(1, 10));
    AddTask(0, d, true);
  }
  m_root = CreateScreenRoot(this, kRootId, &m_rootBehaviour);
  if (!m_root) return -1;
  SetDrawEnabled(true);
  CDDS* logo = m_picture.GetFrame(kLogoFrame);
  if (!m_composed.CreateSurface(800, 600, DDSCAPS_SYSTEMMEMORY, kNoColorKey) || !logo ||
      !m_blurredLogo.CreateSurface(logo->GetWidth(), logo->GetHeight(), DDSCAPS_SYSTEMMEMORY, kNoColorKey) ||
      !m_blurredLogo.CreateAlpha(8) || !CopySurface(&m_blurredLogo, logo)) {
    TRACE_ERROR();
    return -1;
  }
  // Only the copy is smoothed, in place; the sharp logo in the picture is still needed for the
  // second half of its reveal.
  FilterSmooth(&m_blurredLogo, nullptr, &m_blurredLogo, nullptr, 2, 1);
  CopySurface(&m_composed, m_picture.GetFrame(0));
  SetState(1);
  return 0;
}

// Replaces the buttons with the set m_extrasOpen selects. It leaves the root disabled, which also
// keeps Draw from showing the buttons until a later state enables it. On a failure Execute stays
// in state 1 and tries again on its next call.
bool GameTitleAction::BuildButtons() {
  m_chosen = -1;
  // Clears the whole array, since the sets differ in size: going from six extras to five main
  // buttons would otherwise leave the sixth behind.
  for (u32 i = 0; i < kButtonSlots; ++i) {
    if (m_buttons[i].widget) GetUIFControl().DestroyItem(m_buttons[i].widget);
    m_buttons[i] = Button{};
  }
  m_root->Enable(false);
  const ButtonPlace* set = m_extrasOpen ? kExtraSet : kMainSet;
  const u32 count = m_extrasOpen ? kExtraButtons : kMainButtons;
  for (u32 i = 0; i < count; ++i) {
    UIFItemDesc desc;
    desc.id = i;
    desc.flags = kUIFCanFocus | kUIFTabStop;
    desc.x = set[i].x;
    desc.y = set[i].y;
    desc.width = set[i].width;
    desc.height = set[i].height;
    // Extras opens only once flgCleared is set. Picture state 3 marks the closed button, which
    // makes OnButton refuse its codes and Draw pass over it.
    const bool disabled = !m_extrasOpen && i == kExtras && !m_cleared;
    if (disabled) desc.flags |= kUIFDisabled;
    UIFItem* widget = GetUIFControl().CreateItem(m_root, "Button", &desc, nullptr);
    if (!widget) {
      TRACE_ERROR();
      return false;
    }
    m_buttons[i] = Button{m_picture.GetFrame(set[i].frame), disabled ? 3u : 0u, widget};
  }
  return true;
}

bool GameTitleAction::OnButton(UIFItem* button, u32 code) {
  Invalidate();
  Button* record = FindButtonRecord(m_buttons, button);
  if (!record) return true;
  if (record->pictureState == 3) return false;
  if (ApplyButtonCode(&record->pictureState, code)) m_chosen = static_cast<i32>(button->GetId());
  return true;
}

// Elements 0 and 1 are frames 14 and 15, 2 is the blurred logo and 3 the sharp one. The target is
// either the screen or m_composed, where the element stays for later frames.
void GameTitleAction::DrawElement(CDDS* target, u32 element, u32 level) {
  CDDS* src = element == 2 ? &m_blurredLogo : m_picture.GetFrame(element == 3 ? kLogoFrame : 14 + element);
  DrawInRect(target, src, kElementRects[element], level);
}

// Cuts state 5 short without a jump, by painting the element being revealed at its present
// strength. After 200 ms the level is 200 * 255 / 500 = 102. The result becomes the background
// from which the fade to the menu starts.
void GameTitleAction::FinishOpening() {
  // What the opening had revealed becomes the background.
  const u32 t = Now() - m_timerStart;
  const u32 level = (t > 500 ? 500 : t) * 255 / 500;
  if (m_step == 0) DrawElement(&m_composed, 0, level);
  if (m_step == 1) DrawElement(&m_composed, 1, level);
  if (m_step == 3) DrawElement(&m_composed, 3, level);
  BgSetSurface(&m_composed);
  SetState(6);
}

i32 GameTitleAction::Execute(GameTask*) {
  switch (state) {
    case 0:
      return Start();
    case 1:
      if (!BuildButtons()) return 0;
      m_menuOpacity = 0;
      Invalidate();
      // The opening plays only on a first showing, with no command input and with screen effects
      // on. Otherwise state 6 leads directly to the menu.
      if (!m_skipOpening && !IsAnyCommandInput() && GetSystemInf().GetScreenEffect(false) != 0) {
        m_step = 0;
        SetState(2);
      } else {
        SetState(6);
      }
      return 0;
    case 2:
      if (m_step == 0) {
        CrossFade(100, 0xFFFFFFFFu);
        m_step = 1;
      } else if (m_step == 1) {
        BgSetPicture(1);
        m_step = 2;
      } else if (!IsTransitionRunning()) {
        m_timerStart = Now();
        m_step = 0;
        SetState(3);
        return 0;
      }
      if (FadeKilledByInput()) SetState(6);
      return 0;
    case 3:
      // Draw keeps the clock of this state, so a redraw has to be requested on each pass or the
      // slide would never reach its end.
      Invalidate();
      if (IsAnyCommandInput()) SetState(6);
      return 0;
    case 4:
      if (m_step == 0) {
        CrossFade(500, 0xFFFFFFFFu);
        if (IsSoundAvailable() && GetSystemInf().IsVoiceOn()) {
          if (SoundContext* context = GetSoundContext()) m_call = context->CreatePlayer();
          char path[kFolderBufferSize + 32];
          std::snprintf(path, sizeof path, ProgramStrings[18], DataFolder());
          // The voice is optional: with no sound, no context or a file that fails to open, the
          // opening carries on silently.
          if (m_call && m_call->Open(path, 0) == 0) m_call->Play();
        }
        m_step = 1;
      } else if (m_step == 1) {
        BgSetPicture(5);
        m_step = 2;
      } else if (!IsTransitionRunning()) {
        m_step = 0;
        m_timerStart = Now();
        SetState(5);
        return 0;
      }
      if (FadeKilledByInput()) SetState(6);
      return 0;
    case 5:
      // Steps 2 and 4 are left out because they only hand over from Draw to the code below, with
      // no element half revealed.
      if ((m_step == 0 || m_step == 1 || m_step == 3) && IsAnyCommandInput()) {
        FinishOpening();
        Invalidate();
        return 0;
      }
      if (m_step == 2) {
        // The buttons come up unseen, as m_menuOpacity is still 0 from state 1; Draw raises it
        // together with the logo in step 3.
        m_root->Enable(true);
        m_step = 3;
      } else if (m_step == 4) {
        m_root->Enable(true);
        SetState(8);
      }
      Invalidate();
      return 0;
    case 6:
      // Skips arrive here from several states with m_step at different values, so the menu fade
      // has to start from a known one.
      m_step = 0;
      SetState(7);
      return 0;
    case 7:
      if (m_step == 0) {
        CrossFade(300, 0xFFFFFFFFu);
        m_step = 1;
      } else if (m_step == 1) {
        BgSetPicture(3);
        m_root->Enable(true);
        // A skipped opening may have left the opacity anywhere from 0 up, so it is set to full
        // here.
        m_menuOpacity = 255;
        m_step = 2;
      } else {
        Invalidate();
        if (!IsTransitionRunning()) {
          SetState(8);
          return 0;
        }
      }
      // The result is not needed: input can cut the fade short, but the steps above still run
      // through to state 8.
      FadeKilledByInput();
      return 0;
    case 8: {
      SrcPos pos = SRCPOS;
      Trace(&pos, 1, "title : menu (%u ms)", Now());
      BgmCommand(1, 7, true, 0, 256);
      m_chosen = -1;
      m_menuOpacity = 255;
      BgSetPicture(3);
      m_root->Enable(true);
      Invalidate();
      g_InputPlus().SetMousePos(0);
      // Switching between main and extra buttons goes back through state 1, which would replay the
      // opening without this.
      m_skipOpening = true;
      SetState(9);
      return 0;
    }
    case 9:
      Menu();
      return 0;
    case 10:
      m_step = 0;
      m_root->Enable(false);
      SetState(11);
      return 0;
    case 11:
      if (m_step == 0) {
        CrossFade(500, 0xFFFFFFFFu);
        m_step = 1;
      } else if (m_step == 1) {
        if (m_chosen == kLoad) BgUnfreezeScreen();
        BgSetPicture(0);
        m_step = 2;
      } else if (!IsTransitionRunning()) {
        SetState(12);
        return 0;
      }
      FadeKilledByInput();
      return 0;
    case 12:
      Leave();
      return 0;
    default: {
      TRACE_ERROR();
      return -1;
    }
  }
}

// Handles one pass of the menu. Keys come before a clicked button, and a click is consumed by
// setting m_chosen to -1, except for new game, load and quit, whose choice must survive the fade
// until Leave.
void GameTitleAction::Menu() {
  const u32 pressed = g_dwButtonPressed();
  if (pressed & kRightOrMenu) {
    if (m_extrasOpen) {
      RequestSystemSe(2);
      m_chosen = -1;
      m_extrasOpen = false;
      SetState(1);
    } else {
      OpenTitlePopupMenu(this);
    }
    return;
  }
  if (pressed & kSettingsKey) {
    RequestSystemSe(3);
    OpenTitleSettings();
    return;
  }
  if (m_chosen < 0) return;
  const i32 chosen = m_chosen;
  if (!m_extrasOpen) {
    switch (chosen) {
      case kNewGame:
      case kQuit:
        RequestSystemSe(1);
        break;
      case kLoad:
        RequestSystemSe(3);
        // Failing to open the load screen keeps the menu as it is. When it opens, the outcome
        // stays in m_loadResult and is judged in Leave, after the fade.
        if (!OpenTitleLoad(&m_loadResult)) {
          m_loadResult = 0;
          m_chosen = -1;
          TRACE_ERROR();
          return;
        }
        break;
      case kExtras:
        RequestSystemSe(1);
        m_chosen = -1;
        m_extrasOpen = true;
        SetState(1);
        return;
      case kSettings:
        RequestSystemSe(3);
        OpenTitleSettings();
        m_chosen = -1;
        return;
      default:
        m_chosen = -1;
        return;
    }
    m_root->Enable(false);
    SetState(10);
    return;
  }
  if (chosen == kBack) {
    RequestSystemSe(2);
    m_chosen = -1;
    m_extrasOpen = false;
    SetState(1);
    return;
  }
  RequestSystemSe(1);
  // The choice is cleared before the page opens, so the same click is not acted on again in the
  // next pass; the local copy still carries the page number.
  m_chosen = -1;
  OpenTitleExtraPage(this, static_cast<u32>(chosen));
}

void GameTitleAction::Leave() {
  switch (m_chosen) {
    case kNewGame:
      DestroyRoot();
      SetDrawEnabled(true);
      SetNextAction(StartNewGameAction, 0);
      return;
    case kLoad:
      // Nothing was loaded, so the menu is put back. It returns to state 9 and not 8, which avoids
      // issuing the music command and moving the mouse again.
      if (m_loadResult == 0) {
        m_root->Enable(true);
        Invalidate();
        m_chosen = -1;
        SetState(9);
        BgSetPicture(3);
        return;
      }
      // A loaded game (or a new one chosen from an empty slot): the story
      // starts over the loaded state after a fade.
      DestroyRoot();
      SetDrawEnabled(true);
      SetNextAction(LoadGameAction, 0);
      return;
    case kQuit:
      DestroyRoot();
      task->SetFlags(0);
      task->CallAliveCallback(0);
      return;
    default:
      m_chosen = -1;
      SetState(9);
      return;
  }
}

i32 GameTitleAction::Draw(GameTask*) {
  CDDS* target = GetFrameStack() ? GetFrameStack()->GetDrawTarget() : nullptr;
  if (!target) return 0;
  if (state == 3) {
    const u32 t = Now() - m_timerStart > 1000 ? 1000 : Now() - m_timerStart;
    const i32 d = static_cast<i32>(t * 300 / 1000);
    const Rect source{0, 300 - d, 800, 900 - d};
    CDDS* frame = m_picture.GetFrame(1);
    if (frame)
      BlendBlt(target, nullptr, 0, nullptr, 0, 0, frame, 0, 0, frame->GetAlpha(),
               static_cast<i32>(frame->GetAlphaPitch()), &source, static_cast<i32>(t * 255 / 1000) * 256 / 255,
               kBlendNormal, nullptr);
    if (t == 1000) {
      m_step = 0;
      SetState(4);
    }
  } else if (state == 5) {
    const u32 elapsed = Now() - m_timerStart;
    const u32 t = elapsed > 500 ? 500 : elapsed;
    const u32 level = t * 255 / 500;
    if (m_step == 0) {
      DrawElement(target, 0, level);
      if (t == 500) {
        // Painted once more at full strength into m_composed, so the next step can use it as its
        // base; the timer restarts for that step.
        DrawElement(&m_composed, 0, 255);
        m_step = 1;
        m_timerStart = Now();
      }
    } else if (m_step == 1) {
      target->Blt(nullptr, &m_composed, nullptr, 0);
      DrawElement(target, 1, level);
      if (t == 500) {
        DrawElement(&m_composed, 1, 255);
        m_timerStart = Now();
        m_step = 2;
      }
    } else if (m_step == 3) {
      m_menuOpacity = level;
      CopySurface(target, &m_composed);
      // The blurred logo rises to about half, then gives way to the sharp one. At 250 ms the level
      // is 127, so the sharp logo enters at 127 while the blurred one starts down from 128.
      if (t < 250) {
        DrawElement(target, 2, level);
      } else {
        DrawElement(target, 3, level);
        DrawElement(target, 2, 255 - level);
      }
      if (t == 500) {
        DrawElement(&m_composed, 3, 255);
        m_step = 4;
      }
    }
  }
  if (m_root && !m_root->IsDisabled())
    for (const Button& b : m_buttons) {
      if (!b.widget || !b.frame || b.pictureState == 3) continue;
      const i32 w = b.widget->GetDesc().width, h = b.widget->GetDesc().height;
      const Rect source{0, static_cast<i32>(b.pictureState) * h, w, static_cast<i32>(b.pictureState) * h + h};
      BlendBlt(target, nullptr, 0, nullptr, b.widget->GetAbsX(), b.widget->GetAbsY(), b.frame, 0, 0, b.frame->GetAlpha(),
               static_cast<i32>(b.frame->GetAlphaPitch()), &source, static_cast<i32>(m_menuOpacity) * 256 / 255,
               kBlendNormal, nullptr);
    }
  return 0;
}

namespace {
i32 AttachTitle(GameTask* task, bool skipOpening) {
  auto* title = new GameTitleAction;
  title->SetSkipOpening(skipOpening);
  title->Attach(task);
  return 0;
}
}  // namespace

i32 StartTitleFromLogo(GameTask* task) { return AttachTitle(task, false); }
i32 StartTitleSkipIntro(GameTask* task) { return AttachTitle(task, true); }

i32 StartNewGameAction(GameTask* task) {
  SrcPos pos = SRCPOS;
  Trace(&pos, 1, "title : new game");
  if (!StartNewStory(task)) {
    TRACE_ERROR();
    return -1;
  }
  return 2;
}
