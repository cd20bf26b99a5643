/*
 * Runs the game's tasks frame by frame and keeps a stack of root tasks. Each task can sit in two
 * rings, one for execution around the root and one for drawing through its draw node. A frame
 * executes, draws, deletes the tasks that are no longer alive, and only then changes roots and
 * takes in the tasks waiting in addedList. Deletion waits until both passes are over, so the rings
 * can be walked while actions end tasks. A push stores the current tasks in parked, and the
 * matching pop brings them back.
 */
#include "Game/TaskControler.h"

#include <new>

#include "Game/AppMode.h"
#include "Game/EngineContext.h"
#include "Game/FrameStack.h"
#include "Game/FrameClock.h"
#include "Game/SaveControl/LiveSceneState.h"
#include "Game/Scenario/StoryCursor.h"
#include "LibApp/ErrorReport.h"
#include "LibApp/Trace.h"

namespace {

// The root's and the added list's release: forgets the work, which they do not own.
i32 ForgetWorkRelease(GameTask* task) {
  // With the pointer cleared, InrTaskRelease finds no work left after the callback and shows no
  // warning.
  task->SetWork(nullptr);
  return 0;
}

// Records the fatal report (error 1, type 0, code 0).
void FatalTaskError() {
  SrcPos pos = SRCPOS;
  ExitErrorReprot(&pos, 1, 0, 0);
}

}  // namespace

// The source line is -1 without a scene state, shown unsigned.
ScenarioErrorInfo LiveScenarioErrorInfo::Get() {
  return ScenarioErrorInfo{static_cast<u32>(GetScriptSourceLine()), GetStoryCursor().GetCurrentOffset()};
}

TaskSystemState::TaskSystemState() = default;
TaskSystemState::~TaskSystemState() = default;

TaskSystemState& GetTaskSystemState() { return *Engine().tasks; }
CTaskControler* GetTaskControler() { return GetTaskSystemState().controler; }

CTaskControler::~CTaskControler() {
  ReleaseAll();
  parked.clear();
  parked.shrink_to_fit();
}

bool CTaskControler::Init(FrameCompositor* c, TaskGuiControls* gui, TaskWidgetRoot* widgets) {
  if (!c || !gui || !widgets) {
    TRACE_ERROR();
    return false;
  }
  // Makes a repeated Init start from an empty controller. It also nulls the three peers and clears
  // the flags, so it has to run before they are set.
  ReleaseAll();
  root = new (std::nothrow) GameTask;
  if (!root) {
    TRACE_ERROR();
    return false;
  }
  root->SetName("DefaultRootTask");
  addedList.SetName("AddLinkRoot");
  root->AddFlags(GameTask::kAlive);
  root->CallAliveCallback(1);
  root->SetPriority(0);
  root->SetReleaseCallback(ForgetWorkRelease);
  addedList.SetReleaseCallback(ForgetWorkRelease);
  compositor = c;
  guiControls = gui;
  widgetRoot = widgets;
  return true;
}

// The root is released after its ring because the loop uses it as the end mark. Parked roots are
// released with the parked tasks, and the null separators are skipped. A root still waiting to be
// pushed is released here too.
void CTaskControler::ReleaseAll() {
  if (root) {
    for (GameTask* t = root->NextGameTask(); t != root;) {
      GameTask* next = t->NextGameTask();
      InrTaskRelease(t);
      t = next;
    }
  }
  for (GameTask* t = addedList.NextGameTask(); t != &addedList;) {
    GameTask* next = t->NextGameTask();
    InrTaskRelease(t);
    t = next;
  }
  for (GameTask* t : parked)
    if (t) InrTaskRelease(t);
  parked.clear();
  // The list head is a member and is not deleted, so it only loses its name.
  addedList.SetName(nullptr);
  if (root) InrTaskRelease(root);
  if (pendingPush) InrTaskRelease(pendingPush);
  root = nullptr;
  depth = 0;
  pendingPush = nullptr;
  compositor = nullptr;
  guiControls = nullptr;
  widgetRoot = nullptr;
  executedCount = drawVisitedCount = drawnCount = 0;
  flags = 0;
  frameFlag = 0;
}

void CTaskControler::Invalidate(u32 layer, const Rect* rect, u32 subLevel, const char* name) {
  if (compositor) compositor->Invalidate(layer, rect, subLevel, name);
}

void CTaskControler::UnlinkWithDrawNode(GameTask* task) {
  task->GetDrawNode()->Unlink();
  task->Unlink();
}

// The task waits in addedList and first executes in a later pass, but with withDraw its draw node
// is linked at once and it can already be drawn this frame. Without withDraw, MoveListToRoot links
// the node at the end of the frame.
bool CTaskControler::AddTask(GameTask* task, bool withDraw) {
  if (!task) {
    TRACE_ERROR();
    return false;
  }
  UnlinkWithDrawNode(task);
  task->AddFlags(GameTask::kAlive);
  task->CallAliveCallback(1);
  addedList.InsertByPriority(task);
  if (withDraw && root && task->HasDrawAction()) {
    root->GetDrawNode()->InsertByPriority(task->GetDrawNode());
    Invalidate(task->GetDrawLayer(), task->GetRect(), 3, task->GetName());
    task->ClearRectChanged();
  }
  return true;
}

// Only one push can wait. A second call replaces the first, and the returned task is then no
// longer held here, so the caller has to deal with it. Passing null cancels a waiting push.
GameTask* CTaskControler::PushRoot(GameTask* task) {
  GameTask* previous = pendingPush;
  pendingPush = task;
  return previous;
}

void CTaskControler::SetDrawEnabled(bool on) {
  if (on)
    flags |= kDrawEnabled;
  else
    flags &= ~kDrawEnabled;
}

bool CTaskControler::HasUpdates() const { return compositor ? compositor->HasUpdates() : false; }

bool CTaskControler::ChangeDrawPriority(GameTask* task, u32 priority) {
  if (!task || !root || !task->IsAlive() || !task->GetDrawNode()->IsLinked()) return false;
  // The old layer is read and marked while the task still has its old priority; the new layer is
  // marked as well, since the task disappears from one and appears in the other.
  u32 oldLayer = task->GetDrawLayer();
  Invalidate(oldLayer, task->GetRect(), 8, task->GetName());
  if (task->IsRectChanged()) Invalidate(oldLayer, task->GetPrevRect(), 9, task->GetName());
  Invalidate(GameTask::DrawLayerOf(priority), task->GetRect(), 7, task->GetName());
  task->SetDrawPriority(priority);
  root->GetDrawNode()->InsertByPriority(task->GetDrawNode());
  return true;
}

// The release callback is expected to free or forget the work and clear the pointer. Work that is
// still set only brings up the warning; the task is deleted either way, so the caller must have
// read its next link beforehand.
bool CTaskControler::InrTaskRelease(GameTask* task) {
  if (!task) return false;
  UnlinkWithDrawNode(task);
  task->CallReleaseCallback();
  if (task->GetWork()) {
    SrcPos pos = SRCPOS;
    // Addresses are shown by their low 32 bits, as the text has room for.
    TraceMessageBox(&pos, nullptr, plat::MB_ICONWARNING, "CTaskControler::InrTaskRelease()",
                    "タスクワークが開放されていないようです。 : Addr=%08x Name=\"%s\" Work=%08x\n",
                    static_cast<u32>(reinterpret_cast<uintptr_t>(task)), task->GetName(),
                    static_cast<u32>(reinterpret_cast<uintptr_t>(task->GetWork())));
  }
  delete task;
  return true;
}

bool CTaskControler::RunFrame() {
  if (!root) {
    TRACE_ERROR();
    return false;
  }
  frameFlag = 0;
  compositor->Reset();
  // Input is updated before the execute pass, so the actions see this frame's state.
  guiControls->UpdateFrameInput();
  widgetRoot->UpdateFrameInput(GetFrameElapsed());
  if (!ExecutePass()) {
    TRACE_ERROR();
    return false;
  }
  // Pop sets this flag at the end of a frame, so the full redraw for the returning root happens in
  // the next one.
  if (flags & kRecomposeAll) {
    Invalidate(0, nullptr, 10, "");
    flags &= ~kRecomposeAll;
  }
  if (!DrawPass()) {
    TRACE_ERROR();
    return false;
  }
  // The order matters. Sweep removes dead tasks before they could be parked, and Pop comes before
  // Push so that a root ending in the same frame is not parked. Push also parks addedList, so
  // tasks added this frame stay with the old root; what is left then joins the current ring.
  Sweep();
  if (!Pop()) {
    TRACE_ERROR();
    return false;
  }
  Push();
  MoveListToRoot(&addedList);
  return true;
}

bool CTaskControler::ExecutePass() {
  u32 count = 0;
  GameTask* t = root;
  // The root runs first and also marks the end of the ring, so it executes once even when it is
  // alone.
  do {
    // The root's next is read after its action, which may have added tasks
    // to its ring; every other task's before, as the action may end it.
    GameTask* next = t == root ? nullptr : t->NextGameTask();
    compositor->BeginTaskExecute();
    if (!t->IsSuspended() && t->IsAlive()) {
      u32 repeat = 0;
      for (;;) {
        // An action returns 0 when done for this frame and 2 to be called again at once. Result 1
        // stops the frame without a fatal report, any other value with one. An action that keeps
        // returning 2 is stopped after its 3000th call.
        i32 result = t->Execute();
        // DrawPass skips suspended tasks, so the layer is marked to be drawn again without this
        // one.
        if (t->IsAlive() && t->IsSuspended()) Invalidate(t->GetDrawLayer(), nullptr, 0, t->GetName());
        if (result == 0) break;
        if (result == 2) {
          ++repeat;
          if (repeat >= kRepeatLimit) {
            SrcPos pos = SRCPOS;
            Trace(&pos, 0, "過剰な繰り返し実行が発生しました。\nCount=%u\nName=\"%s\"\nContinue=%u\n", count,
                  t->GetName(), repeat);
            if (GetAppMode() == kAppModeScenario) {
              ScenarioErrorInfo info = GetTaskSystemState().scenarioInfo->Get();
              Trace(&pos, 0, "シナリオモードでエラーが発生。ゲーム終了情報を参照\npek src=%u, line=%u", info.sourceLine,
                    info.commandOffset);
            }
            FatalTaskError();
            TRACE_ERROR();
            compositor->EndTaskExecute();
            return false;
          }
          // A task that killed or suspended itself gets no further call, even though it asked for
          // one.
          if (!t->IsAlive() || t->IsSuspended()) break;
          continue;
        }
        if (result != 1) FatalTaskError();
        TRACE_ERROR();
        compositor->EndTaskExecute();
        return false;
      }
    }
    // The draw node goes now so that DrawPass cannot reach a dead task, and its area is marked for
    // redraw. The object stays in the execution ring until Sweep. A dead root is left to Pop.
    if (t != root && !t->IsAlive()) {
      BasicTask* drawNode = t->GetDrawNode();
      if (drawNode->IsLinked()) {
        Invalidate(t->GetDrawLayer(), t->GetRect(), 5, t->GetName());
        drawNode->Unlink();
      }
      t->ClearSlot();
    }
    ++count;
    compositor->EndTaskExecute();
    if (t == root) next = root->NextGameTask();
    t = next;
  } while (t != root);
  executedCount = count;
  return true;
}

// Invalidates the visible tasks of a layer group whose layers must be redrawn
// and builds the update list from the group's layers. The group is one layer,
// or every layer from an opaque backdrop on.
void CTaskControler::PrepareLayerGroup(GameTask* first) {
  BasicTask* head = root->GetDrawNode();
  u32 firstLayer = first->GetDrawLayer();
  u32 lastLayer = firstLayer;
  bool backdrop = false;
  for (LinkNode* node = first->GetDrawNode(); node != head; node = node->GetNext()) {
    GameTask* t = GameTask::FromDrawNode(node);
    u32 layer = t->GetDrawLayer();
    // For tasks on layers 3, 3 and 5 the group ends at 3. If the second task is an opaque
    // backdrop, the walk continues and the group covers 3 to 5.
    if (layer != firstLayer && !backdrop) break;
    if (t->GetFlags() & GameTask::kOpaqueBackdrop) backdrop = true;
    lastLayer = layer;
    if (t->IsVisible() && !t->IsSuspended() && !(t->GetFlags() & GameTask::kNoAutoInvalidate) &&
        compositor->LayerNeedsRedraw(layer))
      Invalidate(layer, t->GetRect(), 4, t->GetName());
  }
  compositor->CollectDirtyRects(firstLayer, lastLayer);
  compositor->BuildUpdateList();
  groupReachesEnd = backdrop;
}

bool CTaskControler::DrawPass() {
  // Init leaves the flags at 0, so nothing is drawn until SetDrawEnabled(true). A skipped pass
  // counts as success and keeps the previous draw counts.
  if (!IsDrawEnabled()) return true;
  u32 visited = 0;
  u32 drawn = 0;
  BasicTask* head = root->GetDrawNode();
  LinkNode* node = head->GetNext();
  u32 layer = node == head ? root->GetDrawLayer() : GameTask::FromDrawNode(node)->GetDrawLayer();
  compositor->BeginDrawPass(layer);
  groupReachesEnd = false;
  if (node != head) PrepareLayerGroup(GameTask::FromDrawNode(node));
  bool backdropSet = false;
  while (node != head) {
    GameTask* t = GameTask::FromDrawNode(node);
    compositor->BeginTaskDraw();
    ++visited;
    const FrameUpdateList* updates = compositor->GetUpdateList();
    // Only an existing, empty list means there is nothing to draw; with a null list the tasks are
    // still drawn.
    bool nothingToDraw = updates && updates->count == 0;
    if (!nothingToDraw && t->IsVisible() && !t->IsSuspended()) {
      ++drawn;
      if (t->Draw() != 0) {
        FatalTaskError();
        TRACE_ERROR();
        compositor->EndTaskDraw();
        return false;
      }
    }
    compositor->EndTaskDraw();
    node = node->GetNext();
    if (node == head) break;
    GameTask* n = GameTask::FromDrawNode(node);
    if ((n->GetFlags() & GameTask::kOpaqueBackdrop) && !backdropSet) {
      compositor->SetBackdropLayer(n->GetDrawLayer());
      backdropSet = true;
    }
    if (n->GetDrawLayer() != layer) {
      // A group that started at a backdrop already covers every later layer.
      if (!groupReachesEnd) PrepareLayerGroup(n);
      layer = n->GetDrawLayer();
      // A hidden or suspended task draws nothing and so covers nothing, whatever its flag says.
      const bool covers = (n->GetFlags() & GameTask::kCoversLayer) && n->IsVisible() && !n->IsSuspended();
      if ((covers ? compositor->ChangeLayerCovered(layer) : compositor->ChangeLayer(layer)) != 0) {
        TRACE_ERROR();
        return false;
      }
    }
  }
  compositor->EndDrawPass();
  drawVisitedCount = visited;
  drawnCount = drawn;
  return true;
}

void CTaskControler::Sweep() {
  for (GameTask* t = root->NextGameTask(); t != root;) {
    GameTask* next = t->NextGameTask();
    if (!t->IsAlive()) InrTaskRelease(t);
    t = next;
  }
}

// Draw nodes are put straight into the root's draw ring, as tasks can wait in the list without a
// linked node. Tasks without a draw action stay out of it.
void CTaskControler::MoveListToRoot(GameTask* list) {
  for (GameTask* t = list->NextGameTask(); t != list;) {
    GameTask* next = t->NextGameTask();
    t->Unlink();
    root->InsertByPriority(t);
    if (t->HasDrawAction()) root->GetDrawNode()->InsertByPriority(t->GetDrawNode());
    t = next;
  }
}

bool CTaskControler::Pop() {
  if (root->IsAlive()) return true;
  if (depth == 0) return false;  // the base root ended: the game is over
  // The layer uses depth - 1 because depth itself is lowered only at the end: leaving depth 2
  // selects layer 1.
  guiControls->SetLayer(static_cast<i32>(depth - 1), true);
  widgetRoot->SetLayer(static_cast<i32>(depth - 1));
  // Tasks marked kSurvivePush outlive the ended root and move to the one that returns. They have
  // to leave this local list before the method ends.
  GameTask survivors;
  for (GameTask* list : {&addedList, root}) {
    for (GameTask* t = list->NextGameTask(); t != list;) {
      GameTask* next = t->NextGameTask();
      UnlinkWithDrawNode(t);
      if (t->GetFlags() & GameTask::kSurvivePush)
        survivors.InsertByPriority(t);
      else
        InrTaskRelease(t);
      t = next;
    }
  }
  InrTaskRelease(root);
  // Push stores a null, the tasks and then their root. From [null, a, R0, null, b, R1] this takes
  // R1, the scan stops at index 4, b is handed back and the resize to 3 leaves [null, a, R0] for
  // the next pop.
  root = parked.back();
  parked.pop_back();
  size_t separator = parked.size();
  while (separator > 0 && parked[separator - 1]) --separator;
  for (size_t i = separator; i < parked.size(); ++i) {
    GameTask* t = parked[i];
    // A task may have been killed while parked; it is released instead of being revived by
    // AddTask.
    if (t->IsAlive())
      AddTask(t, false);
    else
      InrTaskRelease(t);
  }
  // Drop the handed-back tasks and their null separator.
  parked.resize(separator > 0 ? separator - 1 : 0);
  MoveListToRoot(&survivors);
  flags |= kRecomposeAll;
  --depth;
  return true;
}

void CTaskControler::Push() {
  if (!pendingPush) return;
  GameTask* next = pendingPush;
  next->SetPriority(0);
  next->SetDrawPriority(0);
  // The separator goes in before the tasks and the root after them, the layout Pop depends on to
  // find where this level begins.
  parked.push_back(nullptr);
  GameTask survivors;
  for (GameTask* list : {&addedList, root}) {
    for (GameTask* t = list->NextGameTask(); t != list;) {
      GameTask* after = t->NextGameTask();
      UnlinkWithDrawNode(t);
      if (t->GetFlags() & GameTask::kSurvivePush)
        survivors.InsertByPriority(t);
      else
        parked.push_back(t);
      t = after;
    }
  }
  parked.push_back(root);
  UnlinkWithDrawNode(root);
  pendingPush = nullptr;
  // The root has to change before the survivors are moved, since MoveListToRoot inserts into
  // whichever root is current.
  root = next;
  UnlinkWithDrawNode(root);
  root->AddFlags(GameTask::kAlive);
  root->CallAliveCallback(1);
  MoveListToRoot(&survivors);
  ++depth;
  guiControls->SetLayer(static_cast<i32>(depth), false);
  widgetRoot->SetLayer(static_cast<i32>(depth));
}
