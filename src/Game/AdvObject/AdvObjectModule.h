// The interface every module of a display object implements, the factory
// function that makes and deletes a module by type, and the "Modl" block a
// module is saved in.
#pragma once
#include <new>

#include "LibApp/Types.h"
#include "LibDx/AreaList.h"

class CDDS;
class CModule;
class CObject;

// Called with null: a new module of its type (null when out of memory);
// called with a module: deletes it and returns null.
using ModuleFactory = CModule* (*)(CModule* module);

class CModule {
 public:
  // State bit: the owning object deletes the module right after its Update.
  static constexpr u32 kStateFinished = 0x2;
  // GetFlags bits.
  static constexpr u32 kFlagBackdrop = 0x1;
  static constexpr u32 kFlagNeverSaved = 0x2;
  static constexpr u32 kFlagPassive = 0x4;
  // GetDirtyRect results.
  static constexpr u32 kDirtyRect = 0;
  static constexpr u32 kDirtyWhole = 1;
  static constexpr u32 kDirtyNone = 2;
  // Size of the fixed part of a "Modl" block (tag, slot, two orders, CRC).
  static constexpr u32 kModlOverhead = 18;
  // The most operand bytes a module reads from a script command.
  static constexpr u32 kMaxOperandBytes = 1024;

  CModule() = default;
  virtual ~CModule() = default;
  CModule(const CModule&) = delete;
  CModule& operator=(const CModule&) = delete;

  virtual u32 GetDataSize() = 0;
  virtual bool ReadData(const u8** cursor, u32* remaining, u16* crc) = 0;
  virtual bool WriteData(u8** cursor, u32* room, u16* crc) = 0;
  virtual bool Restore() = 0;
  virtual bool GetInfoString(char* text, u32 size) = 0;
  virtual u32 GetType() = 0;
  virtual const char* GetName() = 0;
  virtual u32 GetFlags() = 0;
  virtual u32 GetDirtyRect(Rect* out) = 0;
  virtual bool SetParam(const void* block, u32 size) = 0;
  virtual bool GetParam(void* block, u32 size) = 0;
  virtual bool Draw(CDDS* dst, u8* dstAlpha, i32 dstAlphaPitch, CDDS* scratch, u8* scratchAlpha, i32 scratchAlphaPitch,
                    const Rect* bounds, const AreaList* areas);
  virtual bool Update(u32 ms);
  virtual bool IsActive();
  virtual bool Finish();

  // Deletes the module through the factory that made it; a module without
  // a factory is left alone.
  void Destroy();
  bool WriteModl(u8** cursor, u32* room);
  bool ReadModl(const u8** cursor, u32* remaining);
  u32 GetModlSize() { return GetDataSize() + kModlOverhead; }
  // Feeds parameters from a script operand block of `available` bytes: the
  // reader is offered what is really there, never more than 1024 bytes.
  bool ReadOperands(const u8* data, u32 available);

  u32 GetState() const { return m_state; }
  void SetState(u32 state) { m_state = state; }
  bool IsFinished() const { return (m_state & kStateFinished) != 0; }
  u32 GetSlot() const { return m_slot; }
  void SetSlot(u32 slot) { m_slot = slot; }
  u32 GetDrawOrder() const { return m_drawOrder; }
  void SetDrawOrder(u32 order) { m_drawOrder = order; }
  u32 GetUpdateOrder() const { return m_updateOrder; }
  void SetUpdateOrder(u32 order) { m_updateOrder = order; }
  ModuleFactory GetFactory() const { return m_factory; }
  void SetFactory(ModuleFactory factory) { m_factory = factory; }
  CObject* GetObject() const { return m_object; }
  void SetObject(CObject* object) { m_object = object; }

 protected:
  u32 m_state = 0;
  u32 m_slot = 0;
  u32 m_drawOrder = 0;
  u32 m_updateOrder = 0;
  ModuleFactory m_factory = nullptr;
  CObject* m_object = nullptr;
};

// The factory of a module class: new T for null, delete for a module.
template <class T>
CModule* MakeModuleFactory(CModule* module) {
  if (!module) return new (std::nothrow) T();
  delete module;
  return nullptr;
}
