// The eight state actions: reset, picture, position, offset, scale, angle,
// blend and opacity.
#include <cinttypes>
#include <cstdio>
#include <new>

#include "Game/AdvFace/AdvFace.h"
#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/FaceDisplay.h"
#include "LibApp/BufferIo.h"
#include "LibApp/TraceFail.h"
#include "LibDx/BlendBlt.h"

namespace {

constexpr const char kTracePath[] = "Game/AdvFace/Afa_Standard";

// Tests the pointers before following them and the size before anything is read, so a short block
// is refused with the cursor unmoved.
bool Fits(const u8* const* cursor, const u32* left, u32 size) { return cursor && *cursor && left && *left >= size; }

class SetDefault : public CFaceAction {
 public:
  bool Step(u32 mode, u32, CObject* object) override {
    // A start alone resets the face. On a stop or a resume the action succeeds without touching
    // state or modules.
    if (mode != kFaceStart || !m_owner) return true;
    m_owner->ResetState();
    m_owner->MarkStartedActions();
    // This takes off every module, including persistent ones such as a filter or an endless shake,
    // which their own stop would have left in place.
    if (object) object->DeleteAllModules();
    return true;
  }
  u16 GetDataSize() override { return 0; }
  // There are no parameters, so reading and writing succeed without moving the cursor, and null
  // arguments are accepted.
  bool ReadData(const u8**, u32*) override { return true; }
  bool WriteData(u8**, u32*) override { return true; }
  const char* GetName() override { return "SetDefault"; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    text[0] = '\0';
    return true;
  }
};

class SetFace : public CFaceAction {
 public:
  bool Step(u32 mode, u32, CObject*) override {
    if (mode != kFaceStart || !m_owner) return true;
    // Number 0 means no face: the image becomes -1 and the object is deleted, so later actions may
    // be handed a null object.
    if (m_number == 0) {
      m_owner->SetImage(-1);
      m_owner->DeleteObject();
      return true;
    }
    // Numbers count from 1 while the bank's pictures count from 0, so number 1 selects the first
    // picture and number 5 the one at index 4.
    m_owner->SetImage(static_cast<i32>(CAdvFace::kFaceBank * CObject::kBankSize + m_number - 1));
    // The image is set before the object is made. Without an object manager a null is passed, and
    // a null result makes the step fail.
    CObject* object = m_owner->CreateObject(HasObjectManager() ? GetObjectManager() : nullptr);
    if (!object) FAIL_FALSE();
    // The object is made even when the face is switched off for the current case; it is merely
    // hidden, so it can be shown later without being made again.
    object->SetVisible(IsFaceEnabledForCurrent());
    return true;
  }
  u16 GetDataSize() override { return 4; }
  bool ReadData(const u8** cursor, u32* left) override {
    if (!Fits(cursor, left, 4)) FAIL_FALSE();
    return BufferRead(cursor, left, &m_number, 4, nullptr);
  }
  bool WriteData(u8** cursor, u32* room) override { return BufferWrite(cursor, room, &m_number, 4, nullptr); }
  const char* GetName() override { return "SetFace"; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    std::snprintf(text, size, "image=%u", m_number);
    return true;
  }
  // Numbers past the face bank would run into the next bank.
  u32 m_number = 0;
};

// The actions that store two i32 values into the face at the start.
template <void (CAdvFace::*Set)(i32, i32), i32 DefaultA, i32 DefaultB>
class PairAction : public CFaceAction {
 public:
  // The setter is a template argument, so one class serves position, offset and scale. The strings
  // are kept as pointers and must outlive the action, and the format has to take exactly two i32
  // values.
  PairAction(const char* name, const char* format) : m_name(name), m_format(format) {}
  bool Step(u32 mode, u32, CObject*) override {
    // The setter's result is not looked at, so unlike SetBlend and SetOpacity this step cannot
    // fail.
    if (mode == kFaceStart && m_owner) (m_owner->*Set)(m_a, m_b);
    return true;
  }
  u16 GetDataSize() override { return 8; }
  bool ReadData(const u8** cursor, u32* left) override {
    // All 8 bytes are asked for up front, so a block with room for the first value alone is
    // refused before m_a changes.
    if (!Fits(cursor, left, 8)) FAIL_FALSE();
    return BufferRead(cursor, left, &m_a, 4, nullptr) && BufferRead(cursor, left, &m_b, 4, nullptr);
  }
  bool WriteData(u8** cursor, u32* room) override {
    return BufferWrite(cursor, room, &m_a, 4, nullptr) && BufferWrite(cursor, room, &m_b, 4, nullptr);
  }
  const char* GetName() override { return m_name; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    std::snprintf(text, size, m_format, m_a, m_b);
    return true;
  }

 private:
  const char* m_name;
  const char* m_format;
  // These values apply when the action is started without a ReadData: 0 and 0 for position and
  // offset, 100 and 100 (percent) for scale.
  i32 m_a = DefaultA, m_b = DefaultB;
};

class SetAngle : public CFaceAction {
 public:
  bool Step(u32 mode, u32, CObject*) override {
    // The parameter takes 4 bytes in the block, but its low 16 bits alone are used, as a signed
    // angle. 0x0000FF9C, for example, gives -100. GetInfoString converts in the same way, so the
    // text shows the angle applied.
    if (mode == kFaceStart && m_owner) m_owner->SetFaceAngle(static_cast<i16>(m_angle & 0xFFFF));
    return true;
  }
  u16 GetDataSize() override { return 4; }
  bool ReadData(const u8** cursor, u32* left) override {
    if (!Fits(cursor, left, 4)) FAIL_FALSE();
    return BufferRead(cursor, left, &m_angle, 4, nullptr);
  }
  bool WriteData(u8** cursor, u32* room) override { return BufferWrite(cursor, room, &m_angle, 4, nullptr); }
  const char* GetName() override { return "SetAngle"; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    std::snprintf(text, size, "angle=%d", static_cast<i32>(static_cast<i16>(m_angle & 0xFFFF)));
    return true;
  }
  u32 m_angle = 0;
};

class SetBlend : public CFaceAction {
 public:
  bool Step(u32 mode, u32, CObject*) override {
    // The value read from the block is not checked until now: a mode the face refuses makes the
    // start fail. With no owner the step succeeds and does nothing.
    if (mode == kFaceStart && m_owner && !m_owner->SetFaceBlend(m_blend)) FAIL_FALSE();
    return true;
  }
  u16 GetDataSize() override { return 1; }
  bool ReadData(const u8** cursor, u32* left) override {
    if (!Fits(cursor, left, 1)) FAIL_FALSE();
    return BufferRead(cursor, left, &m_blend, 1, nullptr);
  }
  bool WriteData(u8** cursor, u32* room) override { return BufferWrite(cursor, room, &m_blend, 1, nullptr); }
  const char* GetName() override { return "SetBlend"; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    std::snprintf(text, size, "blend=%u(%s)", m_blend, GetBlendModeName(m_blend));
    return true;
  }
  u8 m_blend = 0;
};

class SetOpacity : public CFaceAction {
 public:
  bool Step(u32 mode, u32, CObject*) override {
    // As with the blend, the stored number is passed on as it is, and a refusal by the face
    // becomes a failed start.
    if (mode == kFaceStart && m_owner && !m_owner->SetFaceOpacity(m_opacity)) FAIL_FALSE();
    return true;
  }
  u16 GetDataSize() override { return 2; }
  bool ReadData(const u8** cursor, u32* left) override {
    if (!Fits(cursor, left, 2)) FAIL_FALSE();
    return BufferRead(cursor, left, &m_opacity, 2, nullptr);
  }
  bool WriteData(u8** cursor, u32* room) override { return BufferWrite(cursor, room, &m_opacity, 2, nullptr); }
  const char* GetName() override { return "SetOpacity"; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    std::snprintf(text, size, "opa=%u", m_opacity);
    return true;
  }
  // The default is the top of the opacity scale, where 256 and not 255 stands for fully opaque.
  u16 m_opacity = 256;
};


}  // namespace

// The factories return null when memory runs out instead of throwing, so the caller has to test
// the result.
CFaceAction* CreateFaceActionSetDefault() { return new (std::nothrow) SetDefault; }
CFaceAction* CreateFaceActionSetFace() { return new (std::nothrow) SetFace; }
CFaceAction* CreateFaceActionSetPosition() {
  return new (std::nothrow) PairAction<&CAdvFace::SetRelativePosition, 0, 0>("SetPosition", "x=%d, y=%d");
}
CFaceAction* CreateFaceActionSetOffset() {
  return new (std::nothrow) PairAction<&CAdvFace::SetObjectOffset, 0, 0>("SetOffset", "ox=%d, oy=%d");
}
CFaceAction* CreateFaceActionSetScale() {
  return new (std::nothrow) PairAction<&CAdvFace::SetFaceScale, 100, 100>("SetScale", "sx=%d, sy=%d");
}
CFaceAction* CreateFaceActionSetAngle() { return new (std::nothrow) SetAngle; }
CFaceAction* CreateFaceActionSetBlend() { return new (std::nothrow) SetBlend; }
CFaceAction* CreateFaceActionSetOpacity() { return new (std::nothrow) SetOpacity; }

// The rows stand in registration order, and each name equals the GetName of the action its factory
// makes. A new action needs a row here and a higher kFaceActionCount: too many rows do not
// compile, while too few leave null entries at the end. The table is static, so the pointer stays
// valid.
const FaceActionEntry* GetFaceActionTable() {
  static constexpr FaceActionEntry kTable[kFaceActionCount] = {
      {"SetDefault", CreateFaceActionSetDefault}, {"SetFace", CreateFaceActionSetFace},
      {"SetPosition", CreateFaceActionSetPosition}, {"SetOffset", CreateFaceActionSetOffset},
      {"SetScale", CreateFaceActionSetScale},     {"SetAngle", CreateFaceActionSetAngle},
      {"SetBlend", CreateFaceActionSetBlend},     {"SetOpacity", CreateFaceActionSetOpacity},
      {"SetVibrate", CreateFaceActionSetVibrate}, {"SetShake", CreateFaceActionSetShake},
      {"SetMove", CreateFaceActionSetMove},       {"SetFilter", CreateFaceActionSetFilter}};
  return kTable;
}
