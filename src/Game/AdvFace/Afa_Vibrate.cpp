// The vibration action: a temporary vibrate module on the face object.
#include <cstdio>
#include <new>

#include "Game/AdvFace/AdvFace.h"
#include "Game/AdvFace/Afa_Module.h"
#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/AdvObjectModuleAttach.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/Module/Aom_TempMotion.h"
#include "Game/SystemOption/SystemInf.h"
#include "LibApp/BufferIo.h"
#include "LibApp/TraceFail.h"

namespace {

constexpr const char kTracePath[] = "Game/AdvFace/Afa_Vibrate";

class SetVibrate : public CFaceAction {
 public:
  bool Step(u32 mode, u32 instant, CObject* object) override {
    if (mode == kFaceStop) {
      // A time of 0 means endless, and such a vibration stays on the object after a stop, so no
      // object is needed here.
      if (m_v[0] == 0) return true;
      if (!object) FAIL_FALSE();
      // A timed vibration may have removed itself already; the lookup keeps DeleteModule from
      // reporting an empty slot.
      if (object->FindModule(kFaceMotionSlot)) object->DeleteModule(kFaceMotionSlot);
      return true;
    }
    if (!FaceModulesAllowed(object, true, instant)) return true;
    VibrateParam p{};
    // A timed run asks for its module to be removed at the end; an endless one leaves that bit
    // out.
    p.option = CModule_TempMotion_Vibrate::kUniformScale | (m_v[0] ? kTempMotionRemoveModule : 0);
    // An endless vibration is given a time of 1 and relies on the missing remove bit to stay
    // attached. A speed of 0 is raised to 1 in the same manner.
    p.time = m_v[0] ? m_v[0] : 1;
    p.interval = 1;
    p.speed = m_v[1] ? m_v[1] : 1;
    // Copies x, y, sx, sy and angle, held in m_v[2] to m_v[6], into the five starting amounts.
    for (u32 i = 0; i < 5; ++i) p.begin[i] = m_v[2 + i];
    p.end[0] = 0;
    p.end[1] = m_v[3];
    p.end[2] = 0;
    p.end[3] = m_v[5];
    p.end[4] = m_v[6];
    if (!AttachFaceModule(object, kFaceMotionSlot, CModule_TempMotion_Vibrate::kType, &p, sizeof p)) FAIL_FALSE();
    return true;
  }
  bool IsPersistent() override { return m_v[0] == 0; }
  u16 GetDataSize() override { return 14; }
  bool ReadData(const u8** cursor, u32* left) override {
    // Seven values of 2 bytes make 14. They are read in array order, which WriteData repeats, so
    // the order of m_v is part of the saved form.
    if (!cursor || !left || *left < 14) FAIL_FALSE();
    for (u16& v : m_v)
      if (!BufferRead(cursor, left, &v, 2, nullptr)) FAIL_FALSE();
    return true;
  }
  bool WriteData(u8** cursor, u32* room) override {
    for (u16& v : m_v)
      if (!BufferWrite(cursor, room, &v, 2, nullptr)) FAIL_FALSE();
    return true;
  }
  const char* GetName() override { return "SetVibrate"; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    char time[16] = "infinity";
    if (m_v[0]) std::snprintf(time, sizeof time, "%u", m_v[0]);
    std::snprintf(text, size, "time=%s, speed=%u, x=%u, y=%u, sx=%u, sy=%u, angle=%u", time, m_v[1], m_v[2], m_v[3],
                  m_v[4], m_v[5], m_v[6]);
    return true;
  }

 private:
  u16 m_v[7] = {};  // time, speed, x, y, sx, sy, angle
};

}  // namespace

// The low flag bit is the face-effects setting. An instant value of 1 gives false when
// needsNoInstant is set and true otherwise. The actions take false as nothing to do and report
// success.
bool FaceModulesAllowed(CObject* object, bool needsNoInstant, u32 instant) {
  if (!object || !(GetSystemInf().GetFaceEffectFlags() & 1)) return false;
  return !needsNoInstant || instant == 0;
}

// Shared by the shake and vibrate actions. The parameter block is set before Restore, so the
// module is restored with its new values. A failure at any step returns false, and the caller
// passes it on.
bool AttachFaceModule(CObject* object, u32 slot, u32 type, const void* block, u32 size) {
  if (!object || !HasObjectManager()) FAIL_FALSE();
  CModule* module = AttachModuleOfType(GetObjectManager(), object, slot, type, 0);
  if (!module) FAIL_FALSE();
  if (!module->SetParam(block, size) || !module->Restore()) FAIL_FALSE();
  return true;
}

CFaceAction* CreateFaceActionSetVibrate() { return new (std::nothrow) SetVibrate; }
