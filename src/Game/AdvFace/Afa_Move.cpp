// The move action: a key-frame motion on the face object; a move that does
// not repeat leaves the face where its last key put it when it stops.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Game/AdvFace/AdvFace.h"
#include "Game/AdvFace/Afa_Module.h"
#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/AdvObjectModule.h"
#include "Game/AdvObject/AdvObjectScript.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/Module/Aom_KeyFrameMotion.h"
#include "LibApp/BufferIo.h"
#include "LibApp/TraceFail.h"

namespace {

constexpr const char kTracePath[] = "Game/AdvFace/Afa_Move";
// The fixed part: id at 0, option bits at 4 and the key count at 8, two bytes long. The key frames
// follow from byte 10.
constexpr u32 kHeader = 10;
constexpr u32 kMaxBlock = 1024;
using Motion = CModule_Animation_KeyFrameMotion;

class SetMove : public CFaceAction {
 public:
  bool Step(u32 mode, u32 instant, CObject* object) override {
    // Without a full header neither the slot nor the repeat bits can be read, so every mode, the
    // stop included, fails on an action that was not filled.
    if (m_block.size() < kHeader) FAIL_FALSE();
    const u32 slot = Id() + kMotionSlotBase;
    if (mode == kFaceStop) {
      // The last key is stored before the object is tested, so the face state ends up at the
      // move's final place even when there is no object to take the module from.
      if (!Repeating() && m_owner) Bake();
      if (!object) FAIL_FALSE();
      // The slot is looked up first because DeleteModule reports an error for an empty one, and
      // the motion may be gone already.
      if (object->FindModule(slot)) object->DeleteModule(slot);
      if (m_owner) m_owner->SetDirty(0xBE);
      return true;
    }
    if (!FaceModulesAllowed(object, false, instant) || !HasObjectManager()) return true;
    if (m_owner) m_owner->UpdateObject();
    // The data is passed from byte 4, so the motion gets option, count and keys; the id travels as
    // its own argument. Bake reads from the same offset.
    if (!SetObjectMotion(GetObjectManager(), object, Id(), Option(), m_block.data() + 4,
                         static_cast<u32>(m_block.size()) - 4, true))
      FAIL_FALSE();
    // An instant start finishes the motion at once instead of letting it play. The lookup allows
    // for the slot being empty.
    if (instant)
      if (CModule* m = object->FindModule(slot)) m->Finish();
    return true;
  }
  // The size test comes first because Repeating and Option read the block without checking it.
  bool IsPersistent() override { return m_block.size() >= kHeader && Repeating() && !(Option() & 1); }
  u16 GetDataSize() override { return static_cast<u16>(m_block.size()); }
  bool ReadData(const u8** cursor, u32* left) override {
    if (!cursor || !*cursor || !left || *left < kHeader) FAIL_FALSE();
    u32 id, option;
    u16 count;
    std::memcpy(&id, *cursor, 4);
    std::memcpy(&option, *cursor + 4, 4);
    std::memcpy(&count, *cursor + 8, 2);
    // The product is taken in 64 bits so that a large count cannot wrap to a small size and pass
    // the limit. Five keys of 12 bytes give 10 + 5 * 12 = 70.
    const u64 size = kHeader + static_cast<u64>(Motion::GetFrameSize(option, nullptr)) * count;
    if (id < 1 || id > 9 || count == 0 || size > kMaxBlock || size > *left) FAIL_FALSE();
    m_block.assign(*cursor, *cursor + size);
    *cursor += size;
    *left -= static_cast<u32>(size);
    return true;
  }
  bool WriteData(u8** cursor, u32* room) override {
    return BufferWrite(cursor, room, m_block.data(), static_cast<u32>(m_block.size()), nullptr);
  }
  const char* GetName() override { return "SetMove"; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    u16 count = 0;
    if (m_block.size() >= kHeader) std::memcpy(&count, m_block.data() + 8, 2);
    std::snprintf(text, size, "id=%u, repeat=%s, num=%u, data=%u bytes", m_block.size() >= kHeader ? Id() : 0,
                  m_block.size() >= kHeader && Repeating() ? "yes" : "no", count,
                  static_cast<u32>(m_block.size()));
    return true;
  }

 private:
  u32 Word(u32 at) const {
    u32 v;
    std::memcpy(&v, m_block.data() + at, 4);
    return v;
  }
  u32 Id() const { return Word(0); }
  u32 Option() const { return Word(4); }
  bool Repeating() const { return (Option() & Motion::kRepeatMask) != 0; }

  // The last key's fields, each where its option bit is set.
  void Bake() {
    const u8* cursor = m_block.data() + 4;
    u32 left = static_cast<u32>(m_block.size()) - 4;
    u32 option = 0;
    std::vector<MotionKeyFrame> keys;
    // A block that cannot be parsed, or has no keys, is traced and leaves the face state
    // unchanged.
    if (!Motion::ReadKeyFrames(&cursor, &left, nullptr, &option, &keys) || keys.empty()) {
      TRACE_FAIL();
      return;
    }
    const MotionKeyFrame& k = keys.back();
    // A relative motion's key is added to the face's present value, an absolute one replaces it.
    // With x at 100 and a key of 20, the face goes to 120 or to 20.
    const bool add = (option & Motion::kRelative) != 0;
    CAdvFace& f = *m_owner;
    const CAdvFace::State& s = f.GetState();
    if (option & Motion::kPosition)
      f.SetRelativePosition(add ? s.x + k.positionX : k.positionX, add ? s.y + k.positionY : k.positionY);
    if (option & Motion::kOffset)
      f.SetObjectOffset(add ? s.offsetX + k.offsetX : k.offsetX, add ? s.offsetY + k.offsetY : k.offsetY);
    if (option & Motion::kScale)
      f.SetFaceScale(add ? s.scaleX + k.scaleX : k.scaleX, add ? s.scaleY + k.scaleY : k.scaleY);
    // A relative sum is wrapped into one turn of 3600: 3500 + 200 becomes 100. The remainder keeps
    // its sign, so -3650 becomes -50.
    if (option & Motion::kAngle) f.SetFaceAngle(static_cast<i16>(add ? (s.angle + k.angle) % 3600 : k.angle));
    if (option & Motion::kOpacity) {
      // The sum is held in a signed 32-bit value so that it can be clamped: 200 + 100 is stored as
      // 256, and 100 - 250 as 0.
      i32 o = add ? s.opacity + k.opacity : k.opacity;
      f.SetFaceOpacity(o < 0 ? 0 : o > 256 ? 256 : o);
    }
  }

  std::vector<u8> m_block;
};

}  // namespace

CFaceAction* CreateFaceActionSetMove() { return new (std::nothrow) SetMove; }
