// One thing on the stage: a picture (or none) placed by position, anchor,
// offset, scale and angle and drawn with an opacity, a blend mode and a clip,
// plus numbered modules that filter, animate or move it. In a live manager
// each object owns a display task that updates and draws it every frame.
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"
#include "LibDx/AreaList.h"
#include "LibDx/DDS.h"
#include "LibDx/TransformBlt.h"
#include "LibGame/DirtyArea.h"
#include "LibGame/Picture004.h"
#include "LibGame/RootObject.h"

class CManager;
class CModule;
class GameTask;

class CObject : public TaskWork {
 public:
  // State bits.
  static constexpr u32 kStateDirty = 0x01;
  static constexpr u32 kStateDirtyListBuilt = 0x02;
  static constexpr u32 kStateGeometry = 0x04;
  static constexpr u32 kStateReload = 0x08;
  static constexpr u32 kStateWholeDirty = 0x10;
  // Flag-word bits.
  static constexpr u32 kAnchorXCentre = 0x1;
  static constexpr u32 kAnchorXRight = 0x2;
  static constexpr u32 kAnchorYCentre = 0x4;
  static constexpr u32 kAnchorYBottom = 0x8;
  static constexpr u32 kAnchorMask = 0xF;
  static constexpr u32 kLayerMask = 0x30;
  static constexpr u32 kFlagVisible = 0x100;
  static constexpr u32 kFlagReuse = 0x200;
  static constexpr u32 kFlagNeverSaved = 0x400;
  static constexpr u32 kFlagClip = 0x800;
  // Image ids.
  static constexpr u32 kNoImage = 0xFFFFFFFFu;
  static constexpr u32 kBankSize = 10000000;
  // Owner callback codes.
  static constexpr u32 kCallbackCreated = 1;
  static constexpr u32 kCallbackDestroying = 2;
  // The "OBJC" block and the "OMod" header.
  static constexpr u32 kObjcSize = 115;
  static constexpr u32 kOmodHeaderSize = 7;
  static constexpr u32 kNameBytes = 32;
  static constexpr u32 kMaxModuleType = 125;

  using Callback = void (*)(CObject* object, u32 code, uintptr_t user);

  CObject();
  ~CObject() override;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;

  // Properties.
  bool SetPosition(const Point* p);
  void SetPosition(i32 x, i32 y) { m_position = {x, y}; }
  bool GetPosition(Point* out) const;
  bool SetOffset(const Point* p);
  void SetOffset(i32 x, i32 y) { m_offset = {x, y}; }
  bool GetOffset(Point* out) const;
  bool SetScale(const Point* p);
  void SetScale(i32 x, i32 y) { m_scale = {x, y}; }
  bool GetScale(Point* out) const;
  bool SetSize(const Size* size);
  bool SetSize(i32 width, i32 height);
  bool GetSize(Size* out) const;
  void SetAnchor(u32 bits) { m_flags = (m_flags & ~kAnchorMask) | (bits & kAnchorMask); }
  u32 GetAnchor() const { return m_flags & kAnchorMask; }
  void SetAngle(i16 angle) { m_angle = angle; }
  i16 GetAngle() const { return m_angle; }
  bool SetOpacity(i16 opacity);
  u16 GetOpacity() const { return m_opacity; }
  bool SetBlend(u32 blend);
  u8 GetBlend() const { return m_blend; }
  void SetImageId(u32 id);
  u32 GetImageId() const { return m_imageId; }
  bool SetPictureIndex(u32 index);
  u32 GetPictureIndex() const { return m_pictureIndex; }
  void SetVisible(bool on);
  bool IsVisible() const { return (m_flags & kFlagVisible) != 0; }
  void SetClipRect(const Rect* clip);
  bool IsClipped() const { return (m_flags & kFlagClip) != 0; }
  const Rect& GetClipRect() const { return m_clip; }
  void SetCallback(Callback fn, uintptr_t user) {
    m_callback = fn;
    m_callbackUser = user;
  }
  bool HasCallback() const { return m_callback != nullptr; }
  void CallCallback(u32 code) {
    if (m_callback) m_callback(this, code, m_callbackUser);
  }
  u32 GetId() const { return m_id; }
  void SetId(u32 id) { m_id = id; }
  const char* GetName() const { return m_name.c_str(); }
  void SetName(const char* name) { m_name = name ? name : "unknown"; }
  u32 GetFlags() const { return m_flags; }
  void SetFlags(u32 flags) { m_flags = flags; }
  u32 GetPriority() const { return m_priority; }
  void SetPriority(u32 priority) { m_priority = priority & 0xFFFFFF; }
  CDDS* GetPictureFrame(u32 index);
  u32 GetPictureCount() const { return m_picture.GetCount(); }
  CDDS* GetWorkSurface() { return &m_work; }

  // Motion state, written by motion modules each frame.
  void SetMotionOffset(i32 dx, i32 dy) { m_motionOffset = {dx, dy}; }
  Point GetMotionOffset() const { return m_motionOffset; }
  void SetMotionScale(i32 sx, i32 sy) { m_motionScale = {sx, sy}; }
  Point GetMotionScale() const { return m_motionScale; }
  void SetMotionAngle(i16 delta) { m_motionAngle = delta; }
  i16 GetMotionAngle() const { return m_motionAngle; }

  // Modules.
  CModule* AttachModule(u32 slot, CModule* module);
  bool DetachModule(CModule* module);
  bool DestroyModule(CModule* module);
  bool DeleteModule(u32 slot);
  void DeleteAllModules();
  CModule* FindModule(u32 slot) const;
  // Modules in slot, draw and update order.
  const std::vector<CModule*>& GetModulesBySlot() const { return m_bySlot; }
  const std::vector<CModule*>& GetModulesByDrawOrder() const { return m_byDraw; }
  const std::vector<CModule*>& GetModulesByUpdateOrder() const { return m_byUpdate; }
  u32 GetBackdropModuleCount() const { return m_backdropCount; }
  u32 GetActiveModuleCount() const { return m_activeCount; }

  void Invalidate(const Rect* rect);
  bool IsDirty() const { return (m_state & (kStateDirty | kStateWholeDirty)) != 0; }
  u32 GetState() const { return m_state; }
  void AddState(u32 bits) { m_state |= bits; }
  void ClearState(u32 bits) { m_state &= ~bits; }
  bool UpdateImage();
  bool Update(u32 ms);
  virtual bool Draw(const AreaList* areas);
  // For the task that opens a layer the compositor left uncovered: draws this
  // object's run band by band over the frame below (below), each band copied
  // up just before the pictures blend over it, and true; false when the object
  // draws otherwise (the caller then copies the frame below first).
  bool DrawRunOverBelow(CDDS* below, const AreaList* areas);
  bool UpdateBounds();
  bool Restore();
  bool IsSaved() const;
  bool EndTask();
  bool CreateTask(u32 drawPriority, u32 execPriority, const char* name);
  GameTask* GetTask() const { return m_task; }
  // Forgets the task without touching it (the manager kills it).
  void DropTask() { m_task = nullptr; }

  // The dirty-rectangle storage for a pool of `count` rectangles.
  bool InitDirtyStorage(u32 count);
  CManager* GetManager() const { return m_manager; }
  void SetManager(CManager* manager) { m_manager = manager; }
  // The copy of the dirty rectangles of the last built list (picture coordinates).
  u32 GetDirtyRectCount() const { return m_dirtyCount; }
  const Rect* GetDirtyRectArray() const { return m_dirtyRects.data(); }

  // Saved form.
  u32 GetRecordSize() const;
  bool WriteObjc(u8** cursor, u32* room) const;
  // The module count M, or -1 on failure.
  i64 ReadObjc(const u8** cursor, u32* remaining);
  bool WriteModules(u8** cursor, u32* room) const;
  bool ReadModules(const u8** cursor, u32* remaining, u32 count);

  // Placement of the picture for this frame.
  struct Placement {
    i32 x, y;          // position plus motion offset
    Point pivot;       // anchor point plus offset
    Point scale;       // effective scale, percent
    i32 angle;         // effective angle, tenths of a degree
    i32 left, top;     // top-left of the untransformed picture
    bool transformed;
  };
  Placement GetPlacement() const;
  // 16.16 numbers of a transformed draw: scale, angle and the centre.
  struct TransformNumbers {
    i32 scaleX, scaleY, angle, cx16, cy16;
  };
  TransformNumbers GetTransformNumbers(const Placement& p) const;

 protected:
  bool LoadPicture();
  bool BuildDirtyList();
  bool RebuildWork(CDDS* frame);
  // The objects drawn with this one (first) in one pass over the frame's rows.
  u32 CollectDrawRun(CDDS* target, CObject** run, u32 capacity);
  bool JoinsDrawRun(const GameTask* task, CDDS* target) const;
  static void DrawRun(CDDS* target, CObject* const* run, u32 count, const AreaList* areas, CDDS* below = nullptr,
                      CDDS* ahead = nullptr);
  void InsertSorted(std::vector<CModule*>& list, CModule* module, u32 key(const CModule*));
  static void RemoveFrom(std::vector<CModule*>& list, CModule* module);

  CManager* m_manager = nullptr;
  std::string m_name = "unknown";
  std::vector<CModule*> m_bySlot, m_byDraw, m_byUpdate;
  Picture004 m_picture;
  CDDS m_work;
  CDDS m_scratch;
  // The turned or scaled draw's samples of m_work, while m_work stays as it is.
  TransformSamples m_turnedSamples;
  CDDS* m_drawTarget = nullptr;
  // Drawn already in this pass with the object before it; its own draw only
  // clears its state.
  bool m_drawnInRun = false;
  u32 m_loadedImageId = kNoImage;
  u32 m_state = kStateReload;
  GameTask* m_task = nullptr;
  u32 m_id = 0;
  u32 m_flags = 0;
  Point m_position{0, 0};
  Point m_offset{0, 0};
  u32 m_priority = 0;
  Size m_size{0, 0};
  Rect m_clip{0, 0, 0, 0};
  u32 m_imageId = kNoImage;
  u32 m_pictureIndex = 0;
  Point m_scale{100, 100};
  i16 m_angle = 0;
  u16 m_opacity = 256;
  u8 m_blend = 0;
  u32 m_backdropCount = 0;
  u32 m_activeCount = 0;
  DirtyArea m_dirty;
  std::vector<Rect> m_dirtyRects;
  u32 m_dirtyCount = 0;
  Rect m_dirtyBounds{0, 0, 0, 0};
  Point m_motionOffset{0, 0};
  Point m_motionScale{100, 100};
  i16 m_motionAngle = 0;
  Callback m_callback = nullptr;
  uintptr_t m_callbackUser = 0;
};

// Kills the object's display task without letting its release callback
// delete the object (the caller deletes it).
void KillObjectTask(CObject* object);
