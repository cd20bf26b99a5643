// What the sub-mode family of bonus screens shares: one object that keeps
// the common layout, the family's music, the chosen character, the
// remembered page, the next sub-mode and the skip request; the layer tasks
// of its widgets; the alternating mask wipe; the popup menu; and the
// mapping from a frame button to a sub-mode.
#pragma once
#include "LibApp/Types.h"
#include "LibDx/DDS.h"
#include "LibGame/GameTask.h"
#include "LibGame/RootObject.h"

class SubModeCommon : public TaskWork {
 public:
  static constexpr u32 kFrameCount = 16;
  static constexpr u32 kCharacterCount = 5;
  // The sub-modes by number.
  enum : i32 { kModeGallery = 0, kModeSceneReplay = 1, kModeMusicRoom = 2, kModeTitle = 5 };

  SubModeCommon() = default;
  ~SubModeCommon() override;
  SubModeCommon(const SubModeCommon&) = delete;
  SubModeCommon& operator=(const SubModeCommon&) = delete;

  bool Initialize(const char* dataFolder, i32 music);
  // Reads frame k of "SubModeCommon.4ag" once; false for k >= 16 or broken data.
  bool LoadFrame(u32 k);
  // Surface k (empty until LoadFrame(k)); null for k >= 16.
  CDDS* GetFrame(u32 k);
  void PlayMusic(i32 music, u32 fadeMs);
  void FadeOutMusic(u32 ms);
  // Sets the skip request once any command input is seen; returns it.
  u8 CheckSkipInput();
  bool SelectCharacter(const u8* table, u32 index);

  const char* GetArchivePath() const { return m_archivePath; }
  i32 GetNextMode() const { return m_nextMode; }
  void SetNextMode(i32 mode) { m_nextMode = mode; }
  i32 GetCharacter() const { return m_character; }
  void SetCharacter(i32 character) { m_character = character; }
  i32 GetRememberedPage() const { return m_rememberedPage; }
  void SetRememberedPage(i32 page) { m_rememberedPage = page; }
  i32 GetCurrentMusic() const { return m_currentMusic; }
  u8 GetReturning() const { return m_returning; }
  void SetReturning(u8 on) { m_returning = on; }
  u8 GetSkipRequest() const { return m_skipRequest; }
  void SetSkipRequest(u8 on) { m_skipRequest = on; }

 private:
  char m_archivePath[260] = {};
  CDDS m_frames[kFrameCount];
  i32 m_nextMode = 0;
  i32 m_character = 0;
  i32 m_rememberedPage = 0;
  i32 m_currentMusic = 0;
  u8 m_returning = 0;
  u8 m_skipRequest = 0;
};

// What the engine context keeps for the family.
struct SubModeState {
  GameTask* commonTask = nullptr;   // the owner slot of the shared object's task
  SubModeCommon* common = nullptr;  // the program-wide reference
  u8 wipeToggle = 0;
};
SubModeState& GetSubModeState();

// The shared object, null when none lives.
SubModeCommon* GetSubModeCommon();
// Creates the shared object and its task unless a live one exists; then,
// with a table of five availability bytes, selects the character.
bool CreateSubModeCommon(const char* dataFolder, i32 music, const u8* table, u32 character);

// A drawing task of a sub-mode component: work borrowed from the caller,
// do-nothing action and draw action (the caller sets its own), added to the
// controller (with its draw node only when shown); null on failure.
GameTask* CreateSubModeLayerTask(GameTask** slot, u32 taskPriority, u32 drawPriority, TaskWork* work,
                                 const char* name, bool shown);

struct SubModeWipe {
  u16 mask;
  i16 edgeWidth;
};
// Alternates mask 11 (edge -100) and mask 6 (edge 100), starting with 11.
SubModeWipe NextSubModeWipe();

// The task keeps its current action to resume and opens the popup menu.
void OpenSubModePopupMenu(GameTask* task);

// The sub-mode a frame button stands for: the first three the other
// sub-modes in ascending order, the fourth the title (5); -1 outside 0..3.
i32 SubModeFromButton(i32 currentMode, i32 buttonIndex);
// Whether the sub-mode switch knows the mode (0, 1, 2 or 5).
bool IsKnownSubMode(i32 mode);

// Shows a layer task (alive and visible, visible callback 1), linking its
// draw node first when it was added hidden.
void ShowSubModeLayerTask(GameTask* task);
// Sets a layer task's draw priority, re-sorting it when it is drawn already.
void SetSubModeLayerPriority(GameTask* task, u32 priority);
