// The speaking character's face beside the message window: one display
// object (id 131) whose state the face keeps and pushes into it, the running
// face actions, the registry of action factories by name, and the face's
// save block ("FAae" around the packed "FDat" image).
//
// A live face (the one in the live scene state) has actions, a registry and
// possibly an object; a stored face (in a rollback or history snapshot, or a
// save read from a slot) keeps only its packed bytes. CopyState moves a face
// between the two forms.
#pragma once
#include <string>
#include <vector>

#include "Game/AdvFace/FaceAction.h"
#include "LibApp/Types.h"

class BoundedFile;
class CManager;
class CObject;
namespace plat {
class File;
}

class CAdvFace {
 public:
  static constexpr u32 kObjectId = 131;
  static constexpr u32 kObjectPriority = 10090;
  static constexpr u32 kCreateFlags = 0x720;
  static constexpr u32 kFaceBank = 3;
  static constexpr u32 kMaxActions = 100;
  static constexpr u32 kMaxNameLength = 255;
  static constexpr u32 kFdatHeaderSize = 69;
  static constexpr u32 kPerActionOverhead = 18;
  // Bits.
  static constexpr u32 kLive = 0x1;
  static constexpr u32 kRunning = 0x1;
  static constexpr u32 kNodeStarted = 0x1;
  static constexpr u32 kNodeRemove = 0x2;
  // Dirty bits, in the order UpdateObject applies them.
  static constexpr u32 kDirtyImage = 0x01;
  static constexpr u32 kDirtyPicture = 0x02;
  static constexpr u32 kDirtyPosition = 0x04;
  static constexpr u32 kDirtyOffset = 0x08;
  static constexpr u32 kDirtyScale = 0x10;
  static constexpr u32 kDirtyAngle = 0x20;
  static constexpr u32 kDirtyBlend = 0x40;
  static constexpr u32 kDirtyOpacity = 0x80;
  static constexpr u32 kDirtyAll = 0xFFFFFFFFu;

  // The state the "FDat" image carries.
  struct State {
    u32 reserved[5];
    i32 x, y;              // relative position
    i32 offsetX, offsetY;  // object offset
    i32 imageId;           // <= 0: no face
    u32 pictureIndex;
    i32 scaleX, scaleY;
    i16 angle;
    i16 opacity;
    u8 blend;
  };

  // Stored form: no actions, empty registry, state zeroed, no object.
  CAdvFace() = default;
  virtual ~CAdvFace();
  CAdvFace(const CAdvFace&) = delete;
  CAdvFace& operator=(const CAdvFace&) = delete;

  // Life cycle.
  bool Initialize(bool live);
  void Release();
  // A new game: actions and packed data dropped, running flags and state zeroed.
  void Reset();
  bool IsLive() const { return (m_flags & kLive) != 0; }

  // The "FAae" block. A live face packs itself before writing and unpacks
  // after reading; a stored face writes and keeps the bytes as they are.
  bool ReadFile(BoundedFile& file);
  bool WriteFile(plat::File& file);
  bool CopyState(CAdvFace* other);
  // The packed "FDat" image: a live face packs into it, a stored face holds it.
  bool Pack(std::vector<u8>* out);
  // A live face rebuilds its actions from an image; every byte must be used.
  bool Unpack(const u8* data, u32 size);
  const std::vector<u8>& GetPackedData() const { return m_packed; }
  bool HasPackedData() const { return !m_packed.empty(); }

  // Registry.
  bool RegisterAction(const char* name, FaceActionFactory factory);
  bool ClearActionRegistry();
  CFaceAction* CreateAction(const char* name);
  u32 GetRegisteredCount() const { return static_cast<u32>(m_registry.size()); }

  // Actions.
  bool AddAction(CFaceAction* action);
  bool ControlActions(u32 mode, u32 argument);
  void MarkStartedActions();
  bool StopActions();
  u32 GetActionCount() const { return static_cast<u32>(m_actions.size()); }
  CFaceAction* GetAction(u32 index) const { return index < m_actions.size() ? m_actions[index].action : nullptr; }
  u32 GetNodeFlags(u32 index) const { return index < m_actions.size() ? m_actions[index].flags : 0; }
  bool IsRunning() const { return (m_running & kRunning) != 0; }
  u32 GetRunningFlags() const { return m_running; }

  // Object.
  CObject* CreateObject(CManager* manager);
  void DeleteObject();
  CObject* GetObject() const { return m_object; }
  void SetPosition(i32 x, i32 y);
  bool SetClipRect(const Rect* rect);
  const Rect& GetClipRect() const { return m_clip; }
  Point GetBasePosition() const { return {m_baseX, m_baseY}; }
  bool UpdateObject();
  bool SetDirty(u32 bits);
  u32 GetDirty() const { return m_dirty; }

  // State, used by the actions.
  void SetRelativePosition(i32 x, i32 y);
  void SetObjectOffset(i32 x, i32 y);
  void SetFaceScale(i32 sx, i32 sy);
  void SetFaceAngle(i16 angle);
  void SetImage(i32 imageId);
  bool SetFaceOpacity(i32 opacity);
  bool SetFaceBlend(u32 mode);
  bool GetRelativePosition(i32* x, i32* y) const;
  bool GetObjectOffset(i32* x, i32* y) const;
  bool GetFaceScale(i32* sx, i32* sy) const;
  i16 GetFaceAngle() const { return m_state.angle; }
  i16 GetFaceOpacity() const { return m_state.opacity; }
  u8 GetFaceBlend() const { return m_state.blend; }
  i32 GetImageId() const { return m_state.imageId; }
  u32 GetPictureIndex() const { return m_state.pictureIndex; }
  void SetPictureIndex(u32 index);
  // The face number the image id stands for (0 without a face).
  u32 GetFaceNumber() const;
  void ResetState();
  const State& GetState() const { return m_state; }

 private:
  struct Node {
    u32 flags;
    CFaceAction* action;
  };
  struct Registered {
    std::string name;
    FaceActionFactory factory;
  };
  static void ObjectCallback(CObject* object, u32 code, uintptr_t user);
  void ReleaseActions();
  void ClearState();
  // Releases and unlinks every node that `drop` selects.
  template <class Pred>
  void DropNodes(Pred drop);
  u32 PackedSize() const;

  u32 m_flags = 0;
  u32 m_running = 0;
  State m_state{};
  i32 m_baseX = 0, m_baseY = 0;
  Rect m_clip{0, 0, 0, 0};
  u32 m_dirty = 0;
  CObject* m_object = nullptr;
  std::vector<Node> m_actions;
  std::vector<Registered> m_registry;  // sorted by name
  std::vector<u8> m_packed;
};

// The live face of the scene state; null (traced) before it is made.
CAdvFace* GetFaceController();
bool HasFaceController();
// Makes the live face and registers the twelve actions on it; replaces one.
bool CreateFaceController();
void ReleaseFaceController();
