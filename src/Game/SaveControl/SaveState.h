// The live save state held by the engine context: the header, the scene
// history with the live node, the chapter history, the loaded-save entry,
// the rollback ring, the global save record and the thumbnails; and its
// life cycle.
#pragma once
#include <memory>

#include "Game/FaceDisplay.h"
#include "Game/SaveControl/GlobalSave.h"
#include "Game/SaveControl/LocalSaveFile.h"
#include "Game/SaveControl/LocalSaveStack.h"
#include "Game/WindowControl/ScreenArt.h"
#include "LibApp/Peer.h"
#include "LibDx/DDS.h"

class LiveSaveKind : public SaveKindProvider {
 public:
  i32 SaveKind() override;
};

struct SaveState {
  SaveState();
  ~SaveState();
  LocalSaveHeader header{};
  std::unique_ptr<LocalSaveNodeList> sceneHistory;
  std::unique_ptr<ChapterHistory> chapters;
  std::unique_ptr<LocalSaveState> loaded;
  std::unique_ptr<LocalSaveStack> ring;
  LocalSaveNode* liveNode = nullptr;
  GlobalSaveRecord global{};
  CDDS largeThumbnail;
  CDDS smallThumbnail;
  LiveSaveKind saveKind;
  Peer<SaveWriteProbe, NoSaveWriteProbe> writeProbe;
  u32 writeStep = 0;
  // The save/load screen's two pictures, checked at start and decoded when
  // the screen first opens.
  DeferredArt savePicturePending;
  DeferredArt loadPicturePending;
  Picture004 savePicture;
  Picture004 loadPicture;
  // What the last load on that screen took: slot number (0 a new game) and
  // whether it was a real save.
  u32 loadedSlot = 0;
  u32 loadedSave = 0;
};
SaveState& GetSaveState();

bool LocalSaveUtilityInit(u32 width, u32 height, CTaskControler* controller, u32 rectCount);
void LocalSaveUtilityRelease();
// The live-node pointer from the scene history's current node.
void RefreshLiveNode();
bool LocalSaveDefault(LocalSaveHeader* header, ScenarioVariable* locals, LocalSaveNodeList* history,
                      ChapterHistory* chapters);
bool ResetLiveSaveState();
bool ResetLoadedSaveState();
bool ApplyLoadedSave();
LocalSaveState* GetLoadedSaveState();
LocalSaveNodeList* GetLiveSceneHistory();
// The loaded entry's and the ring's tables take the live local table's size and names.
bool SyncSavedVariableTables();
