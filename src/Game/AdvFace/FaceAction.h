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
