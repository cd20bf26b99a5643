// The shake action: a temporary shake module on the face object.
#include <cstdio>
#include <new>

#include "Game/AdvFace/AdvFace.h"
#include "Game/AdvFace/Afa_Module.h"
#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/Module/Aom_TempMotion.h"
#include "LibApp/BufferIo.h"
#include "LibApp/TraceFail.h"

namespace {

constexpr const char kTracePath[] = "Game/AdvFace/Afa_Shake";

class SetShake : public CFaceAction {
 public:
  bool Step(u32 mode, u32 instant, CObject* object) override {
    const bool endless = m_cycles == CModule_TempMotion_Shake::kInfinity;
    if (mode == kFaceStop) {
      // An endless shake outlives the stop, in step with IsPersistent. The return comes before the
      // object test, so a null object is no error here.
      if (endless) return true;
      if (!object) FAIL_FALSE();
      // A finite shake may have run out and left the slot by itself, so the slot is checked before
      // DeleteModule, which reports an error for an empty one.
      if (object->FindModule(kFaceMotionSlot)) object->DeleteModule(kFaceMotionSlot);
      return true;
    }
    // Passing true makes an instant start skip the shake and still succeed.
    if (!FaceModulesAllowed(object, true, instant)) return true;
    ShakeParam p{};
    // A finite shake asks for its module to be removed once it has run; an endless one stays until
    // something else takes it off.
    p.option = endless ? 0 : kTempMotionRemoveModule;
    p.mode = 1;
    p.interval = 1;
    p.rangeX = m_x;
    p.rangeY = m_y;
    p.time = m_time;
    p.cycles = m_cycles;
    p.half = m_half;
    if (!AttachFaceModule(object, kFaceMotionSlot, CModule_TempMotion_Shake::kType, &p, sizeof p)) FAIL_FALSE();
    return true;
  }
  bool IsPersistent() override { return m_cycles == CModule_TempMotion_Shake::kInfinity; }
  u16 GetDataSize() override { return 17; }
  bool ReadData(const u8** cursor, u32* left) override {
    // Four 4-byte values and one byte make 17, the size GetDataSize gives. The item list must
    // match the one in WriteData in order and widths, or saved data shifts on reading.
    if (!cursor || !left || *left < 17) FAIL_FALSE();
    const BufferItem items[] = {{&m_x, 4}, {&m_y, 4}, {&m_time, 4}, {&m_cycles, 4}, {&m_half, 1}};
    return BufferReadList(items, 5, cursor, left, nullptr);
  }
  bool WriteData(u8** cursor, u32* room) override {
    const BufferItem items[] = {{&m_x, 4}, {&m_y, 4}, {&m_time, 4}, {&m_cycles, 4}, {&m_half, 1}};
    return BufferWriteList(items, 5, cursor, room, nullptr);
  }
  const char* GetName() override { return "SetShake"; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    // The word is replaced by the number for a finite count. A u32 has at most ten digits, so 16
    // bytes hold it with the terminator.
    char cycle[16] = "infinity";
    if (m_cycles != CModule_TempMotion_Shake::kInfinity) std::snprintf(cycle, sizeof cycle, "%u", m_cycles);
    std::snprintf(text, size, "x-range=%d, y-range=%d, time=%u, cycle=%s, +half=%s", m_x, m_y, m_time, cycle,
                  m_half ? "yes" : "no");
    return true;
  }

 private:
  i32 m_x = 0, m_y = 0;
  u32 m_time = 0, m_cycles = 0;
  u8 m_half = 0;
};

}  // namespace

CFaceAction* CreateFaceActionSetShake() { return new (std::nothrow) SetShake; }
