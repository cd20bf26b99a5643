// One scene-state node: the position and link records, the display objects,
// the sounds, the message window's text pack, the face, the text history of
// the page and the sound stack. The one live node works on the engine's live
// display-object manager and sound manager; every other node is stored and
// keeps their serialised images.
#pragma once
#include <memory>

#include "Game/SaveControl/LiveSceneState.h"
#include "Game/SaveControl/SceneFace.h"
#include "Game/SoundControl/SoundManager.h"
#include "Game/TextControl/AdvTextInfoPack.h"
#include "LibApp/Types.h"

class BoundedFile;
class CManager;
class CTaskControler;
namespace plat {
class File;
}

inline constexpr u32 kTextHistorySlots = 30;
inline constexpr u32 kSoundStackSize = 10;

// Parts of LocalSaveNode::Copy.
enum : u32 {
  kCopyPosition = 1,
  kCopyLink = 2,
  kCopyText = 4,
  kCopyObjects = 8,
  kCopySounds = 16,
  kCopyFace = 32,
  kCopyAll = 63,
};

class LocalSaveNode {
 public:
  LocalSaveNode();
  virtual ~LocalSaveNode();
  LocalSaveNode(const LocalSaveNode&) = delete;
  LocalSaveNode& operator=(const LocalSaveNode&) = delete;

  bool Initialize(u32 width, u32 height, CTaskControler* controller, bool live, u32 rectCount);
  bool Clear();
  void Release();
  bool Copy(LocalSaveNode* source, u32 parts);
  bool CopyAll(LocalSaveNode* source) { return Copy(source, kCopyAll); }
  // All three of display objects, sounds and face are live.
  bool IsLive();
  // Made by Initialize with live set (whether or not its parts are live now).
  bool IsLiveForm() const { return m_liveForm; }
  bool ApplyLink();
  bool PushSound();
  bool PopSound(u32 mask, u32 timeMs);
  void ClearSoundStack();
  bool Write(plat::File& file);
  bool Read(BoundedFile& file);

  CManager* Objects();
  SoundManager* Sounds();
  SceneFace* Face() { return m_face.get(); }
  u32 GetSoundDepth() const { return m_soundDepth; }
  SoundManager* SoundStackAt(u32 index) { return index < kSoundStackSize ? &m_soundStack[index] : nullptr; }

  ScenePositionRecord m_position;
  SceneLinkRecord m_link;
  AdvTextInfoPack m_textPack;
  u32 m_historyCount = 0;
  AdvTextInfoPack m_history[kTextHistorySlots];
  u8 m_smoothRestore = 1;

 private:
  // Only the text pack, display objects, sound stack and records go: the
  // sounds and the face run on for a cross-fade.
  friend class LocalSaveNodeList;
  void ClearForSmoothExchange();
  void ResetStoredImages();

  bool m_liveForm = false;
  std::unique_ptr<CManager> m_ownObjects;
  std::unique_ptr<SoundManager> m_ownSounds;  // stored, or live without a sound context
  std::unique_ptr<SceneFace> m_face;
  SoundManager m_soundStack[kSoundStackSize];
  u32 m_soundDepth = 0;
};

// The live node, or null.
LocalSaveNode* GetCurrentSaveNode();
