// The filter action: a filter module on the face object, kept when the face
// stops.
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Game/AdvFace/AdvFace.h"
#include "Game/AdvFace/Afa_Module.h"
#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/AdvObject/AdvObjectScriptFilter.h"
#include "LibApp/BufferIo.h"
#include "LibApp/TraceFail.h"
#include "LibDx/BlendBlt.h"

namespace {

constexpr const char kTracePath[] = "Game/AdvFace/Afa_Filter";
// The fixed part of the block: a word at 0, a word at 4 whose upper 24 bits are used, the filter
// kind at 8, and two halves at 12 and 14. The filter's own parameters follow from byte 16.
constexpr u32 kHeader = 16;
constexpr u32 kMaxBlock = 1024;
constexpr u32 kFirstFilterType = 99;

class SetFilter : public CFaceAction {
 public:
  bool Step(u32 mode, u32, CObject* object) override {
    // The return comes before any use of the object, so a stop leaves the module attached and
    // succeeds even with a null object.
    if (mode == kFaceStop) return true;
    if (m_block.size() < kHeader) FAIL_FALSE();
    // Being disallowed counts as success, so with the face-effects setting off the action does
    // nothing instead of failing.
    if (!FaceModulesAllowed(object, false, 0) || !HasObjectManager()) return true;
    if (!SetFilterModule(GetObjectManager(), object, Word(0), Word(4) >> 8, Word(8), Half(12), Half(14),
                         m_block.data() + kHeader, static_cast<u32>(m_block.size()) - kHeader, nullptr))
      FAIL_FALSE();
    object->Invalidate(nullptr);
    return true;
  }
  bool IsPersistent() override { return true; }
  u16 GetDataSize() override { return static_cast<u16>(m_block.size()); }
  bool ReadData(const u8** cursor, u32* left) override {
    if (!cursor || !*cursor || !left || *left < kHeader) FAIL_FALSE();
    u32 kind;
    std::memcpy(&kind, *cursor + 8, 4);
    // The range is tested before the size lookup, so GetFilterParamSize sees types 100 (1 + 99) to
    // 112 (13 + 99) and no others.
    if (kind < 1 || kind > 13) FAIL_FALSE();
    const i32 params = GetFilterParamSize(kind + kFirstFilterType);
    if (params < 0) FAIL_FALSE();
    const u32 size = kHeader + static_cast<u32>(params);
    // With 24 parameter bytes the block is 40 bytes and needs at least 40 left. The upper limit of
    // 1024 also keeps GetDataSize within its u16.
    if (size > kMaxBlock || size > *left) FAIL_FALSE();
    // The block and the cursor change after the last check, so a refused read leaves both as they
    // were.
    m_block.assign(*cursor, *cursor + size);
    *cursor += size;
    *left -= size;
    return true;
  }
  bool WriteData(u8** cursor, u32* room) override {
    return BufferWrite(cursor, room, m_block.data(), static_cast<u32>(m_block.size()), nullptr);
  }
  const char* GetName() override { return "SetFilter"; }
  bool GetInfoString(char* text, u32 size) override {
    if (!text || !size) FAIL_FALSE();
    if (m_block.size() < kHeader) {
      text[0] = '\0';
      return true;
    }
    std::snprintf(text, size, "id=%u, prio=%u, type=%u(%s), blend=%u(%s), opa=%u, data=%u bytes", Word(0),
                  Word(4) >> 8, Word(8), GetFilterKindName(Word(8)), Half(12), GetBlendModeName(Half(12)), Half(14),
                  static_cast<u32>(m_block.size()));
    return true;
  }

 private:
  // Copies the bytes out instead of casting the pointer, which avoids alignment trouble. The
  // caller must have checked that the block holds at least kHeader bytes.
  u32 Word(u32 at) const {
    u32 v;
    std::memcpy(&v, m_block.data() + at, 4);
    return v;
  }
  u32 Half(u32 at) const {
    u16 v;
    std::memcpy(&v, m_block.data() + at, 2);
    return v;
  }
  std::vector<u8> m_block;
};

}  // namespace

CFaceAction* CreateFaceActionSetFilter() { return new (std::nothrow) SetFilter; }
