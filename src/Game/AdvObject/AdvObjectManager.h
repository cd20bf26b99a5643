// The display-object manager: every object of the stage, the module
// factories by type, the filter presets, a scratch surface and the pool of
// dirty rectangles its objects report through. A live manager runs its
// objects as tasks of the task controller; a stored one keeps only the
// serialised image of a live one.
#pragma once
#include <vector>

#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/AdvObjectModule.h"
#include "LibApp/Types.h"
#include "LibDx/DDS.h"
#include "LibGame/RectNodeList.h"

class BoundedFile;
class CTaskControler;
namespace plat {
class File;
}

// A numbered group of filter modules defined once by the script and used by
// preset modules; it has no task and no picture.
class PresetModuleSet : public CObject {
 public:
  static constexpr u32 kFirstFilterModuleType = 100;
  PresetModuleSet() { SetName("PresetModuleSet"); }
  // Sets hold filter modules (types 100 and above) only.
  bool HoldsOnlyFilters() const;
  // Draws the first module in draw order with these arguments, then clears
  // the pending-change marks.
  bool DrawModules(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
                   const Rect* bounds, const AreaList* areas);
  bool Draw(const AreaList*) override { return true; }
};

// Object types of the script commands.
enum : u32 {
  kObjectTypeNative = 0,
  kObjectTypeBg = 1,
  kObjectTypeBustup = 2,
  kObjectTypeFilter = 3,
  kObjectTypeEnvironment = 4,
};
inline constexpr u32 kFaceObjectId = 131;
inline constexpr u32 kInvalidObjectId = 0xFFFFFFFFu;

u32 MakeObjectId(u32 type, u32 localId);
bool GetObjectIdRange(u32 type, u32* first, u32* end);
const char* GetObjectTypeName(u32 type);
// Layer byte (low byte of the word; 0 = the default layer) to the draw
// priority's top byte and to the object flag bits; 0 for a byte of 5 or more.
u32 LayerPriority(u32 word, u32 defaultLayer);
u32 LayerFlags(u32 word, u32 defaultLayer);
u32 LayerDrawPriority(u32 flags, u32 priority);

class CManager {
 public:
  static constexpr u32 kCreateFlagMask = 0x430;
  static constexpr u32 kImageHeaderSize = 10;

  CManager() = default;
  virtual ~CManager();
  CManager(const CManager&) = delete;
  CManager& operator=(const CManager&) = delete;

  bool Initialize(u32 width, u32 height, CTaskControler* controler, bool live, u32 rectCount);
  void Release();
  bool IsLive() const { return m_controler != nullptr; }

  CObject* CreateObject(u32 id, u32 priority, u32 flags, const char* name);
  CObject* FindObject(u32 id) const;
  static bool DestroyObject(CObject* object);
  bool DeleteObject(CObject* object);
  bool DeleteObjectById(u32 id);
  bool DeleteObjectRange(u32 first, u32 end);
  void DeleteAllObjects();
  // Links a new object in: dirty storage, display task, list, controller.
  bool AddObject(CObject* object);
  const std::vector<CObject*>& GetObjects() const { return m_objects; }
  // Called by an object's destructor.
  void Unlink(CObject* object);

  bool RegisterModuleFactory(u32 type, ModuleFactory factory);
  ModuleFactory FindModuleFactory(u32 type) const;
  CModule* CreateModule(u32 type);
  u32 GetFactoryCount() const { return static_cast<u32>(m_factories.size()); }

  PresetModuleSet* AddPreset(u32 number);
  PresetModuleSet* FindPreset(u32 number) const;
  bool DeletePreset(u32 number);
  void DeleteAllPresets();
  const std::vector<PresetModuleSet*>& GetPresets() const { return m_presets; }

  CDDS* GetWorkSurface() { return &m_work; }
  RectNodeList& GetPendingRects() { return m_pending; }
  u32 GetRectCount() const { return m_rectCount; }

  bool Serialize(std::vector<u8>& out);
  bool Deserialize(const std::vector<u8>& in);
  bool CopyState(CManager* other);
  bool ResetSnapshot();
  bool ReadFile(BoundedFile& file);
  bool WriteFile(plat::File& file);
  bool RestoreAll();
  const std::vector<u8>& GetStoredImage() const { return m_stored; }

 private:
  bool DeserializeLive(const u8* data, u32 size);

  CTaskControler* m_controler = nullptr;
  std::vector<CObject*> m_objects;
  struct Factory {
    u32 type;
    ModuleFactory fn;
  };
  std::vector<Factory> m_factories;
  CDDS m_work;
  std::vector<u8> m_stored;
  std::vector<PresetModuleSet*> m_presets;
  RectNodeList m_pending;
  u32 m_rectCount = 0;
};
