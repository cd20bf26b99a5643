// A face action: a small command object that changes the face (a state
// field, a reset, or a module on the face object). Actions are made by name
// through the face's registry, started and stopped with the face and saved
// inside the face's block with their parameter blocks.
#pragma once
#include "LibApp/Types.h"

class CAdvFace;
class CObject;

// Modes of CFaceAction::Step and CAdvFace::ControlActions.
inline constexpr u32 kFaceStart = 0;
inline constexpr u32 kFaceStop = 1;
inline constexpr u32 kFaceResume = 2;

class CFaceAction {
 public:
  CFaceAction() = default;
  virtual ~CFaceAction() = default;
  CFaceAction(const CFaceAction&) = delete;
  CFaceAction& operator=(const CFaceAction&) = delete;

  virtual void Release() { delete this; }
  virtual bool Step(u32 mode, u32 instant, CObject* object) = 0;
  virtual bool IsPersistent() { return false; }
  virtual u16 GetDataSize() = 0;
  // The parameter block, read and written through a moving cursor.
  virtual bool ReadData(const u8** cursor, u32* left) = 0;
  virtual bool WriteData(u8** cursor, u32* room) = 0;
  virtual const char* GetName() = 0;
  virtual bool GetInfoString(char* text, u32 size) = 0;

  CAdvFace* GetOwner() const { return m_owner; }
  void SetOwner(CAdvFace* owner) { m_owner = owner; }

 protected:
  CAdvFace* m_owner = nullptr;
};

using FaceActionFactory = CFaceAction* (*)();

// The twelve factories, in registration order.
CFaceAction* CreateFaceActionSetDefault();
CFaceAction* CreateFaceActionSetFace();
CFaceAction* CreateFaceActionSetPosition();
CFaceAction* CreateFaceActionSetOffset();
CFaceAction* CreateFaceActionSetScale();
CFaceAction* CreateFaceActionSetAngle();
CFaceAction* CreateFaceActionSetBlend();
CFaceAction* CreateFaceActionSetOpacity();
CFaceAction* CreateFaceActionSetVibrate();
CFaceAction* CreateFaceActionSetShake();
CFaceAction* CreateFaceActionSetMove();
CFaceAction* CreateFaceActionSetFilter();

struct FaceActionEntry {
  const char* name;
  FaceActionFactory factory;
};
inline constexpr u32 kFaceActionCount = 12;
// The names and factories in registration order.
const FaceActionEntry* GetFaceActionTable();

// The filter modules the filter action attaches; they belong to the filter
// part of the stage. By default there are none, and the action fails.
class CManager;
class FaceFilterService {
 public:
  virtual ~FaceFilterService() = default;
  // Operand bytes of a filter module type; -1 for a type without filters.
  virtual i32 ParamSize(u32 moduleType) = 0;
  virtual const char* KindName(u32 kind) = 0;
  virtual bool SetFilterModule(CManager* manager, CObject* object, u32 slot, u32 drawOrder, u32 kind, u32 blend,
                               u32 opacity, const u8* operands) = 0;
};
class NoFaceFilterService : public FaceFilterService {
 public:
  i32 ParamSize(u32) override { return -1; }
  const char* KindName(u32) override { return "unknown"; }
  bool SetFilterModule(CManager*, CObject*, u32, u32, u32, u32, u32, const u8*) override { return false; }
};
