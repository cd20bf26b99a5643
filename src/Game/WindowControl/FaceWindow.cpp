/*
 * Runs the face window: a task that draws the frame beside text window 0 and keeps the face
 * controller's object placed, clipped and shown to match. Face creates or updates the task from
 * the text window's position and skin, so the text window has to exist first. FaceAction then
 * follows changes of placement, window opacity and the face option, and FaceDraw blends the
 * prepared frame. The script handlers at the end pass their operand bytes through FaceApplyAction
 * to the controller as named actions, and step to the next command only on success.
 */
#include "Game/WindowControl/FaceWindow.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Game/AdvFace/AdvFace.h"
#include "Game/AdvObject/AdvObjectScriptFilter.h"
#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/Module/Aom_KeyFrameMotion.h"
#include "Game/AppMode.h"
#include "Game/FaceDisplay.h"
#include "Game/FrameSurfaces.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/TaskUtility.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "Game/WindowControl/DDSWindowB.h"
#include "Game/WindowControl/TextWindow.h"
#include "Game/WindowControl/WindowState.h"
#include "LibApp/TraceFail.h"
#include "LibGame/InputPlus.h"

namespace {

constexpr const char kTracePath[] = "Game/WindowControl/FaceWindow";

// Returned by reference, so that Face can fill the shared slot and KillTaskAndSlot can take it.
GameTask*& Slot() { return GetFaceDisplayState().window; }

// Gives null for a missing task and also for a task whose work is of another type; callers test
// for both at once.
FaceWork* WorkOf(GameTask* task) { return task ? dynamic_cast<FaceWork*>(task->GetWork()) : nullptr; }

// Window 0's place and its skin; false (traced) when the skin is not defined.
bool WindowPlace(AdvTextInfoPack** pack, const SkinRecord** skin) {
  TextWindowScene& scene = TextScene();
  // A negative index means there is no text window to stand beside, which counts as a failure.
  const i32 index = scene.GetTextWindowIndex();
  *pack = index < 0 ? nullptr : scene.GetTextPack(0);
  if (!*pack) FAIL_FALSE();
  *skin = GetWindowState().skins.GetSkin((*pack)->skin);
  if (!*skin) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "スキン %u はスキン情報に定義されていません。", (*pack)->skin);
    FAIL_FALSE();
  }
  return true;
}

// Undoes a failed Face. A task that was linked before goes through the normal kill; a new one is
// in no list yet, so its release callback, slot and memory are handled here, with the callback
// first while the task still exists.
void DeleteHalfMade(GameTask* task, bool wasLinked) {
  if (!task) return;
  if (wasLinked) {
    KillTaskAndSlot(task);
    return;
  }
  task->CallReleaseCallback();
  task->ClearSlot();
  delete task;
}

}  // namespace

bool FaceRegisterActions(CAdvFace* face) {
  if (!face || !face->IsLive()) FAIL_FALSE();
  // Clearing first lets the function be called again for the same face. A failure midway leaves
  // the entries registered so far.
  face->ClearActionRegistry();
  const FaceActionEntry* table = GetFaceActionTable();
  for (u32 i = 0; i < kFaceActionCount; ++i)
    if (!face->RegisterAction(table[i].name, table[i].factory)) FAIL_FALSE();
  return true;
}

// Index 0 is the only face accepted.
bool FacePlaceObject(CAdvFace* face, u32 index) {
  if (!face || index != 0) FAIL_FALSE();
  AdvTextInfoPack* pack = nullptr;
  const SkinRecord* skin = nullptr;
  if (!WindowPlace(&pack, &skin)) FAIL_FALSE();
  // With the text window at x 100, a face offset of 20 and an image origin of 64, the object goes
  // to 184. The clip area is measured from that point, so an area left of -64 starts the clip at
  // 120, the window's own left edge.
  const i32 ox = pack->x + skin->faceOffsetX + skin->faceImageOriginX;
  const i32 oy = pack->y + skin->faceOffsetY + skin->faceImageOriginY;
  const Rect clip{ox + skin->faceImageArea.left, oy + skin->faceImageArea.top, ox + skin->faceImageArea.right,
                  oy + skin->faceImageArea.bottom};
  face->SetPosition(ox, oy);
  return face->SetClipRect(&clip);
}

bool FaceRefreshPlacement() {
  if (!HasFaceController()) FAIL_FALSE();
  return FacePlaceObject(GetFaceController(), 0);
}

// With force false, a frame that is already composed only gets its size set again. FaceAction
// passes true when the opacity has changed.
bool FaceSetupFrame(FaceWork* work, bool force) {
  if (!work) FAIL_FALSE();
  DDSWindowB* frame = nullptr;
  const WindowPieceSet* pieces = nullptr;
  GetFaceFrame(&frame, &pieces);
  work->frame = frame;
  // A frame without art is no error: the window then works without a drawn frame.
  if (!frame || !pieces || pieces->count == 0 || !pieces->pieces[0].frame) return true;
  const i32 w = pieces->pieces[0].frame->GetWidth(), h = pieces->pieces[0].frame->GetHeight();
  if (frame->IsRendered() && !force) {
    frame->SetSize(w, h);
    return true;
  }
  // With zero margins and the size of the first piece, the whole picture is used as one part.
  const i32 margins[4] = {0, 0, 0, 0};
  const u16 opacity = GetSystemInf().GetWindowOpacity();
  // Pieces with secondOpacity set follow the player's window opacity; the others are composed at
  // 256. A failure is only traced, and the opacity is recorded all the same, so FaceAction does
  // not try again on every call.
  if (!frame->SetPieces(pieces->pieces, pieces->count, w, h, 0) || !frame->SetRect(margins) || !frame->SetMode(0) ||
      !frame->Render(256, opacity))
    TRACE_FAIL();
  work->opacityUsed = opacity;
  frame->SetSize(w, h);
  return true;
}

// Works for an empty slot and for a living task alike; the latter is updated in place. Returns
// null on failure, after undoing the task.
GameTask* Face(GameTask** slot, u32 index) {
  if (!slot || index != 0) return FAIL(nullptr);
  AdvTextInfoPack* pack = nullptr;
  const SkinRecord* skin = nullptr;
  // The text window is made first and fails for an undefined skin; the face
  // window checks the skin as well rather than read past the table.
  if (!WindowPlace(&pack, &skin)) return FAIL(nullptr);
  // Both states are read before CreateTask gets the slot: wasLinked decides how a failure is
  // undone, wasAlive whether the end redraws or links the task.
  const bool wasAlive = *slot && (*slot)->IsAlive();
  const bool wasLinked = *slot && (*slot)->IsLinked();
  const bool shown = IsFaceEnabledForCurrent();
  char name[32];
  std::snprintf(name, sizeof name, "Face-%u", index);
  GameTask* task = CreateTask(slot, name);
  if (!task) return FAIL(nullptr);
  FaceWork* work = WorkOf(task);
  if (!work) {
    // Work of another type is released before it is replaced; an existing FaceWork is kept and its
    // fields are overwritten below.
    ReleaseTaskWork(task);
    work = new (std::nothrow) FaceWork;
    if (!work) {
      DeleteHalfMade(task, wasLinked);
      return FAIL(nullptr);
    }
    task->SetWork(work);
  }
  // Set before the steps that can fail, so DeleteHalfMade also frees the work and the face object
  // through FaceRelease.
  task->SetReleaseCallback(FaceRelease);
  CAdvFace* face = HasFaceController() ? GetFaceController() : nullptr;
  bool ok = face && FacePlaceObject(face, index);
  if (ok && face->GetObject()) face->GetObject()->SetVisible(shown);
  ok = ok && face->UpdateObject();
  if (!ok) {
    TRACE_FAIL();
    DeleteHalfMade(task, wasLinked);
    return nullptr;
  }
  // The frame's corner leaves out the image origin, which applies to the face object alone.
  work->x = pack->x + skin->faceOffsetX;
  work->y = pack->y + skin->faceOffsetY;
  // Must come before the rectangle is built, since it sets the frame and the size read there.
  FaceSetupFrame(work, false);
  work->shown = shown;
  const i32 w = work->frame ? work->frame->GetWidth() : 0, h = work->frame ? work->frame->GetHeight() : 0;
  const Rect rect{work->x, work->y, work->x + w, work->y + h};
  task->SetRect(&rect);
  task->AddFlags(GameTask::kAlive | GameTask::kVisible | GameTask::kNoAutoInvalidate);
  task->CallAliveCallback(1);
  task->SetPriority(kFaceWindowPriority);
  task->SetDrawPriority(kFaceWindowDraw);
  task->SetAction(FaceAction, 0);
  task->SetDrawAction(FaceDraw, 0);
  task->SetVisibleCallback(FaceOnVisible);
  // A task that was already alive only needs a redraw; linking is for one that is in no list yet.
  if (wasAlive)
    InvalidateTask(task, nullptr);
  else if (!task->IsLinked())
    AddTask(0, task, true);
  return task;
}

GameTask* GetFaceWindowTask() { return Slot(); }

bool FaceOpen() {
  if (!Face(&Slot(), 0)) FAIL_FALSE();
  // When the player is skipping, the face's actions get an immediate control call at once. Its
  // result does not affect the opening.
  if (IsSkipMode() || (g_dwButtonHeld() & kButtonFastForward)) FaceSetHidden(0, 1);
  return true;
}

void FaceClose() {
  if (Slot()) KillTaskAndSlot(Slot());
}

// A face number of 1 or more makes or updates the window; anything lower closes it and still
// counts as success. The placement result is ignored here, as Face checks the placement again.
bool FaceUpdateWindow() {
  if (!HasFaceController()) FAIL_FALSE();
  FaceRefreshPlacement();
  if (GetFaceController()->GetFaceNumber() >= 1) return Face(&Slot(), 0) != nullptr;
  FaceClose();
  return true;
}

bool FaceSetHidden(u32 mode, u32 immediate) {
  if (!HasFaceController()) FAIL_FALSE();
  CAdvFace* face = GetFaceController();
  // Starting actions that already run is a success and leaves them undisturbed; other modes are
  // passed on even then.
  if (mode == kFaceStart && face->IsRunning()) return true;
  return face->ControlActions(mode, immediate);
}

// Only sets a mark, so several requests before the next FaceAction cost one placement. Without a
// window the request is dropped.
void FaceRequestRefresh() {
  if (FaceWork* w = WorkOf(Slot())) w->refresh = true;
}

bool FaceSetObjectVisible(bool shown) {
  if (!HasFaceController()) FAIL_FALSE();
  CObject* object = GetFaceController()->GetObject();
  if (!object) return false;
  // The face option wins: a request to show has no effect while faces are disabled for the current
  // speaker or state.
  object->SetVisible(shown && IsFaceEnabledForCurrent());
  return true;
}

i32 FaceAction(GameTask* task) {
  FaceWork* w = WorkOf(task);
  if (!w) return 0;
  bool changed = false;
  if (w->refresh) {
    // The mark is cleared only after success.
    if (!FaceRefreshPlacement()) return TaskActionFailed(SRCPOS);
    w->refresh = false;
    changed = true;
  }
  if (GetSystemInf().GetWindowOpacity() != w->opacityUsed) {
    FaceSetupFrame(w, true);
    changed = true;
  }
  const bool shown = IsFaceEnabledForCurrent();
  // The new state is stored before the controller is looked up, so a missing controller is traced
  // once per change and not on every call.
  if (shown != w->shown) {
    w->shown = shown;
    if (!HasFaceController()) {
      TRACE_FAIL();
      return 0;
    }
    if (CObject* object = GetFaceController()->GetObject()) {
      object->SetVisible(shown);
      InvalidateTask(task, nullptr);
    }
    return 0;
  }
  if (changed) InvalidateTask(task, nullptr);
  return 0;
}

i32 FaceDraw(GameTask* task) {
  FaceWork* w = WorkOf(task);
  // Opacity is 256 because the window opacity is already in the composed surface. Drawing is
  // limited to the frame's update areas.
  if (w && w->shown && w->frame && w->frame->IsRendered())
    w->frame->Draw(GetDrawTarget(), w->x, w->y, 256, 0, GetFrameUpdateList());
  return 0;
}

i32 FaceRelease(GameTask* task) {
  if (HasFaceController()) GetFaceController()->DeleteObject();
  ReleaseTaskWork(task);
  return 0;
}

void FaceOnVisible(GameTask* task, u32 visible) {
  FaceWork* w = WorkOf(task);
  // The object shows only when the task is visible and the face option recorded in the work allows
  // it.
  FaceSetObjectVisible(visible && w && w->shown);
}

// True can also mean that the action was ignored, so a script goes on in that case. Null data is
// accepted only with a size of 0.
bool FaceApplyAction(const char* name, const u8* data, u32 size) {
  if (!name || (!data && size)) FAIL_FALSE();
  if (!HasFaceController()) FAIL_FALSE();
  CAdvFace* face = GetFaceController();
  if (face->IsRunning()) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0,
          "フェイスは既にアクション中なので、アクションを追加することはできません。\n要求されたアクション \"%s\" は無視します。",
          name);
    return true;
  }
  CFaceAction* action = face->CreateAction(name);
  if (!action) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "フェイスアクション \"%s\" を作成できませんでした。", name);
    return false;
  }
  const u8* cursor = data;
  u32 left = size;
  // ReadData moves the cursor and lowers the remaining count, which must end at exactly 0: an
  // action that uses 6 of 8 bytes is refused. Until AddAction succeeds the action belongs to this
  // function, which therefore releases it on any failure.
  if (!action->ReadData(&cursor, &left) || left != 0 || !face->AddAction(action)) {
    action->Release();
    FAIL_FALSE();
  }
  return true;
}

// ---- script commands ----

namespace {

// The action with the operand block at the command's data offset, size
// bytes of it (which must all be there).
i32 ApplyData(GameTask* task, const char* name, u32 size) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  u32 available = 0;
  const u8* data = in.Rest(&available);
  // More bytes than size may follow in the block; only the first size bytes are handed on.
  if (!data || available < size || !FaceApplyAction(name, data, size)) return TaskActionFailed(SRCPOS);
  ScriptNextCommand(task);
  return 2;
}

}  // namespace

i32 FaceSetFace(GameTask* task) {
  ScriptCommand command;
  if (!GetCurrentScriptCommand(&command)) return TaskActionFailed(SRCPOS);
  u8 data[4];
  // The operand itself is the action's four bytes of data here, so no operand block is opened.
  std::memcpy(data, &command.operand, 4);
  if (!FaceApplyAction("SetFace", data, 4)) return TaskActionFailed(SRCPOS);
  ScriptNextCommand(task);
  return 2;
}

i32 FaceSetDefault(GameTask* task) {
  if (!FaceApplyAction("SetDefault", nullptr, 0)) return TaskActionFailed(SRCPOS);
  ScriptNextCommand(task);
  return 2;
}

// Each size in this group must equal what the named action reads, because FaceApplyAction refuses
// leftover bytes.
i32 FaceSetPosition(GameTask* task) { return ApplyData(task, "SetPosition", 8); }
i32 FaceSetOffset(GameTask* task) { return ApplyData(task, "SetOffset", 8); }
i32 FaceSetScale(GameTask* task) { return ApplyData(task, "SetScale", 8); }
i32 FaceSetAngle(GameTask* task) { return ApplyData(task, "SetAngle", 4); }
i32 FaceSetOpacity(GameTask* task) { return ApplyData(task, "SetOpacity", 2); }
i32 FaceSetBlend(GameTask* task) { return ApplyData(task, "SetBlend", 1); }
i32 FaceSetVibrate(GameTask* task) { return ApplyData(task, "SetVibrate", 14); }
i32 FaceSetShake(GameTask* task) { return ApplyData(task, "SetShake", 17); }

i32 FaceSetMove(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  in.U32();
  const u32 option = in.U32();
  // The cast through u16 keeps large counts positive: a stored -1 reads as 65535 instead of making
  // the size wrap.
  const u32 count = static_cast<u16>(in.I16());
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  // The fixed part is 4 + 4 + 2 bytes, followed by the key frames, whose size depends on the
  // option. Three frames of 12 bytes give 46. ApplyData opens the block anew, so the size counts
  // from its start.
  return ApplyData(task, "SetMove", 10 + count * CModule_Animation_KeyFrameMotion::GetFrameSize(option, nullptr));
}

i32 FaceSetFilter(GameTask* task) {
  ScriptCommand command;
  OperandReader in;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return TaskActionFailed(SRCPOS);
  // The first two values are skipped to reach the kind at byte 8; the action reads them itself
  // later.
  in.U32();
  in.U32();
  const u32 kind = in.U32();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  const i32 params = GetFilterParamSize(kind + 99);
  // A negative size means the kind has no known parameter block, and is caught before the
  // conversion to unsigned. A kind with 8 parameter bytes gives 24 in all.
  if (params < 0) return TaskActionFailed(SRCPOS);
  return ApplyData(task, "SetFilter", 16 + static_cast<u32>(params));
}
