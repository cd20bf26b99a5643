#include "Game/AdvFace/AdvFace.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "Game/AdvObject/AdvObject.h"
#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/EngineContext.h"
#include "Game/FaceDisplay.h"
#include "Game/SystemOption/SystemInf.h"
#include "Game/WindowControl/FaceWindow.h"
#include "LibApp/BoundedFile.h"
#include "LibApp/BufferIo.h"
#include "LibApp/Crc16.h"
#include "LibApp/TraceFail.h"
#include "Platform/File.h"

namespace {

constexpr const char kTracePath[] = "Game/AdvFace/AdvFace";
constexpr char kBlockTag[4] = {'F', 'A', 'a', 'e'};
constexpr char kDataTag[4] = {'F', 'D', 'a', 't'};
constexpr char kActionTag[4] = {'F', 'A', 'c', 't'};
constexpr char kArgTag[4] = {'F', 'A', 'A', 'g'};

void Warn(u32 line, const char* text) {
  const SrcPos pos{kTracePath, line};
  Trace(&pos, 0, "%s", text);
}

bool WriteCrcBytes(u8** cursor, u32* room, u16 crc) {
  const u8 bytes[2] = {static_cast<u8>(crc >> 8), static_cast<u8>(crc & 0xFF)};
  return BufferWrite(cursor, room, bytes, 2, nullptr);
}
// Runs the CRC over the two stored bytes; the block checks out when it reaches 0.
bool CheckCrcBytes(const u8** cursor, u32* left, u16* crc) {
  if (*left < 2) return false;
  Crc16(*cursor, 2, crc);
  *cursor += 2;
  *left -= 2;
  return *crc == 0;
}

}  // namespace

CAdvFace::~CAdvFace() {
  ReleaseActions();
  // The object outlives the face in the manager: it must not call back.
  if (m_object) m_object->SetCallback(nullptr, 0);
  m_object = nullptr;
}

// ---- life cycle ----

// A zeroed state would draw a live face at scale 0 and opacity 0 until an
// action reset it: a live face starts from the defaults.
void CAdvFace::ClearState() {
  m_state = State{};
  if (IsLive()) {
    m_state.scaleX = m_state.scaleY = 100;
    m_state.opacity = 256;
  }
}

bool CAdvFace::Initialize(bool live) {
  Release();
  if (live) m_flags |= kLive;
  ClearState();
  return true;
}

void CAdvFace::ReleaseActions() {
  for (Node& n : m_actions)
    if (n.action) n.action->Release();
  m_actions.clear();
}

void CAdvFace::Release() {
  if (IsLive()) ReleaseActions();
  m_registry.clear();
  m_packed.clear();
  m_flags &= ~kLive;
  m_state = State{};
}

void CAdvFace::Reset() {
  if (IsLive()) ReleaseActions();
  m_packed.clear();
  m_running = 0;
  ClearState();
}

// ---- registry ----

bool CAdvFace::RegisterAction(const char* name, FaceActionFactory factory) {
  if (!IsLive() || !name || !factory) FAIL_FALSE();
  const size_t length = std::strlen(name);
  if (length > kMaxNameLength) FAIL_FALSE();
  auto at = std::lower_bound(m_registry.begin(), m_registry.end(), name,
                             [](const Registered& r, const char* n) { return std::strcmp(r.name.c_str(), n) < 0; });
  if (at != m_registry.end() && at->name == name) FAIL_FALSE();
  m_registry.insert(at, Registered{name, factory});
  return true;
}

bool CAdvFace::ClearActionRegistry() {
  m_registry.clear();
  return true;
}

CFaceAction* CAdvFace::CreateAction(const char* name) {
  if (name) {
    auto at = std::lower_bound(m_registry.begin(), m_registry.end(), name,
                               [](const Registered& r, const char* n) { return std::strcmp(r.name.c_str(), n) < 0; });
    if (at != m_registry.end() && at->name == name) return at->factory();
  }
  return FAIL(nullptr);
}

// ---- actions ----

bool CAdvFace::AddAction(CFaceAction* action) {
  if (!action || !IsLive()) FAIL_FALSE();
  action->SetOwner(this);
  m_actions.push_back(Node{0, action});
  return true;
}

void CAdvFace::MarkStartedActions() {
  for (Node& n : m_actions)
    if (n.flags & kNodeStarted) n.flags |= kNodeRemove;
}

bool CAdvFace::StopActions() {
  if (!IsLive()) FAIL_FALSE();
  ReleaseActions();
  return true;
}

template <class Pred>
void CAdvFace::DropNodes(Pred drop) {
  std::vector<Node> kept;
  kept.reserve(m_actions.size());
  for (Node& n : m_actions) {
    if (drop(n)) {
      if (n.action) n.action->Release();
    } else {
      kept.push_back(n);
    }
  }
  m_actions.swap(kept);
}

bool CAdvFace::ControlActions(u32 mode, u32 argument) {
  if (!IsLive()) FAIL_FALSE();
  if (mode == kFaceStart && IsRunning()) Warn(__LINE__, "フェイスは既に動作状態です。");
  if (mode == kFaceResume) {
    const bool visible = m_object ? m_object->IsVisible() : true;
    if (m_state.imageId > 0) {
      if (!CreateObject(HasObjectManager() ? GetObjectManager() : nullptr)) FAIL_FALSE();
      m_dirty |= kDirtyImage;
    }
    if (m_object) m_object->SetVisible(visible);
  }
  // Actions may add or remove nothing here, but SetDefault marks nodes: walk by index.
  for (size_t i = 0; i < m_actions.size(); ++i) {
    if (mode == kFaceStart && (m_actions[i].flags & kNodeStarted)) {
      Warn(__LINE__, "フェイスアクションは既に動作状態です。");
      continue;
    }
    m_actions[i].action->Step(mode, argument, m_object);
    if (mode == kFaceStart) m_actions[i].flags |= kNodeStarted;
    if (mode == kFaceStop) m_actions[i].flags &= ~kNodeStarted;
  }
  if (m_state.imageId <= 0) {
    ResetState();
    StopActions();
  } else if (mode == kFaceStart) {
    m_running |= kRunning;
    DropNodes([](const Node& n) { return (n.flags & kNodeRemove) != 0; });
  } else if (mode == kFaceStop) {
    m_running &= ~kRunning;
    DropNodes([](const Node& n) { return (n.flags & kNodeRemove) || !n.action->IsPersistent(); });
  }
  if (!UpdateObject()) FAIL_FALSE();
  return true;
}

// ---- object ----

void CAdvFace::ObjectCallback(CObject*, u32 code, uintptr_t user) {
  if (code == CObject::kCallbackCreated || code == CObject::kCallbackDestroying)
    reinterpret_cast<CAdvFace*>(user)->m_object = nullptr;
}

CObject* CAdvFace::CreateObject(CManager* manager) {
  if (!manager) return FAIL(nullptr);
  if (m_state.imageId <= 0) {
    Warn(__LINE__, "フェイスの画像番号が指定されていません。");
    return nullptr;
  }
  CObject* object = manager->CreateObject(kObjectId, kObjectPriority, kCreateFlags, "");
  if (!object) return FAIL(nullptr);
  object->SetCallback(ObjectCallback, reinterpret_cast<uintptr_t>(this));
  m_object = object;
  object->SetAnchor(5);
  object->SetClipRect(&m_clip);
  m_dirty = kDirtyAll;
  UpdateObject();
  return m_object;
}

void CAdvFace::DeleteObject() {
  if (m_object && HasObjectManager()) {
    CObject* object = m_object;
    object->SetCallback(nullptr, 0);
    m_object = nullptr;
    GetObjectManager()->DeleteObjectById(kObjectId);
  }
  m_object = nullptr;
}

void CAdvFace::SetPosition(i32 x, i32 y) {
  m_baseX = x;
  m_baseY = y;
  m_dirty |= kDirtyPosition;
}

bool CAdvFace::SetClipRect(const Rect* rect) {
  if (!rect) FAIL_FALSE();
  m_clip = *rect;
  if (m_object) m_object->SetClipRect(&m_clip);
  m_dirty |= kDirtyPosition;
  return true;
}

bool CAdvFace::SetDirty(u32 bits) {
  m_dirty |= bits;
  return UpdateObject();
}

bool CAdvFace::UpdateObject() {
  if (!m_object || !m_dirty) {
    m_dirty = 0;
    return true;
  }
  Point pos{m_baseX, m_baseY}, offset{0, 0}, scale{100, 100};
  i16 angle = 0, opacity = 256;
  u32 blend = 0;
  if (GetSystemInf().GetFaceEffectFlags() & 1) {
    pos = {m_baseX + m_state.x, m_baseY + m_state.y};
    offset = {m_state.offsetX, m_state.offsetY};
    scale = {m_state.scaleX, m_state.scaleY};
    angle = m_state.angle;
    opacity = m_state.opacity;
    blend = m_state.blend;
  }
  CObject* o = m_object;
  if (m_dirty & kDirtyImage) o->SetImageId(static_cast<u32>(m_state.imageId));
  if (m_dirty & kDirtyPicture) o->SetPictureIndex(m_state.pictureIndex);
  if (m_dirty & kDirtyPosition) {
    o->SetPosition(&pos);
    o->SetClipRect(&m_clip);
  }
  if (m_dirty & kDirtyOffset) o->SetOffset(&offset);
  if (m_dirty & kDirtyScale) o->SetScale(&scale);
  if (m_dirty & kDirtyAngle) o->SetAngle(angle);
  if (m_dirty & kDirtyBlend) o->SetBlend(blend);
  if (m_dirty & kDirtyOpacity) o->SetOpacity(opacity);
  if (!o->Restore()) FAIL_FALSE();
  o->Invalidate(nullptr);
  m_dirty = 0;
  return true;
}

// ---- state ----

void CAdvFace::SetRelativePosition(i32 x, i32 y) {
  m_state.x = x;
  m_state.y = y;
  m_dirty |= kDirtyPosition;
}
void CAdvFace::SetObjectOffset(i32 x, i32 y) {
  m_state.offsetX = x;
  m_state.offsetY = y;
  m_dirty |= kDirtyOffset;
}
void CAdvFace::SetFaceScale(i32 sx, i32 sy) {
  m_state.scaleX = sx;
  m_state.scaleY = sy;
  m_dirty |= kDirtyScale;
}
void CAdvFace::SetFaceAngle(i16 angle) {
  m_state.angle = angle;
  m_dirty |= kDirtyAngle;
}
void CAdvFace::SetImage(i32 imageId) {
  m_state.imageId = imageId;
  m_dirty |= kDirtyImage;
}
void CAdvFace::SetPictureIndex(u32 index) {
  m_state.pictureIndex = index;
  m_dirty |= kDirtyPicture;
}
bool CAdvFace::SetFaceOpacity(i32 opacity) {
  if (opacity < 0 || opacity > 256) FAIL_FALSE();
  m_state.opacity = static_cast<i16>(opacity);
  m_dirty |= kDirtyOpacity;
  return true;
}
bool CAdvFace::SetFaceBlend(u32 mode) {
  if (mode >= 21) FAIL_FALSE();
  m_state.blend = static_cast<u8>(mode);
  m_dirty |= kDirtyBlend;
  return true;
}
bool CAdvFace::GetRelativePosition(i32* x, i32* y) const {
  if (!x || !y) FAIL_FALSE();
  *x = m_state.x;
  *y = m_state.y;
  return true;
}
bool CAdvFace::GetObjectOffset(i32* x, i32* y) const {
  if (!x || !y) FAIL_FALSE();
  *x = m_state.offsetX;
  *y = m_state.offsetY;
  return true;
}
bool CAdvFace::GetFaceScale(i32* sx, i32* sy) const {
  if (!sx || !sy) FAIL_FALSE();
  *sx = m_state.scaleX;
  *sy = m_state.scaleY;
  return true;
}

u32 CAdvFace::GetFaceNumber() const {
  const i64 base = static_cast<i64>(kFaceBank) * CObject::kBankSize;
  if (m_state.imageId <= 0 || m_state.imageId < base) return 0;
  return static_cast<u32>(m_state.imageId - base + 1);
}

void CAdvFace::ResetState() {
  const u32 reserved[5] = {m_state.reserved[0], m_state.reserved[1], m_state.reserved[2], m_state.reserved[3],
                           m_state.reserved[4]};
  const i32 image = m_state.imageId;
  const u32 picture = m_state.pictureIndex;
  m_state = State{};
  std::memcpy(m_state.reserved, reserved, sizeof reserved);
  m_state.imageId = image;
  m_state.pictureIndex = picture;
  m_state.scaleX = m_state.scaleY = 100;
  m_state.opacity = 256;
  m_dirty = kDirtyAll;
}

// ---- packed image ----

u32 CAdvFace::PackedSize() const {
  u32 size = kFdatHeaderSize;
  for (const Node& n : m_actions)
    size += kPerActionOverhead + static_cast<u32>(std::strlen(n.action->GetName())) + n.action->GetDataSize();
  return size;
}

bool CAdvFace::Pack(std::vector<u8>* out) {
  if (!out) FAIL_FALSE();
  if (!IsLive()) {
    *out = m_packed;
    return true;
  }
  if (m_actions.size() > kMaxActions) FAIL_FALSE();
  const u32 size = PackedSize();
  std::vector<u8> image(size);
  u8* cursor = image.data();
  u32 room = size;
  u16 crc = 0;
  u16 count = static_cast<u16>(m_actions.size());
  State& s = m_state;
  const BufferItem head[] = {{const_cast<char*>(kDataTag), 4}, {&s.reserved[0], 4}, {&s.reserved[1], 4},
                             {&s.x, 4},          {&s.y, 4},           {&s.offsetX, 4},     {&s.offsetY, 4},
                             {&s.reserved[2], 4}, {&s.reserved[3], 4}, {&s.reserved[4], 4}, {&s.imageId, 4},
                             {&s.pictureIndex, 4}, {&s.scaleX, 4},   {&s.scaleY, 4},      {&s.angle, 2},
                             {&s.opacity, 2},    {&s.blend, 1},       {&m_running, 4},     {&count, 2}};
  if (!BufferWriteList(head, std::size(head), &cursor, &room, &crc) || !WriteCrcBytes(&cursor, &room, crc))
    FAIL_FALSE();
  for (Node& n : m_actions) {
    const char* name = n.action->GetName();
    const u16 length = static_cast<u16>(std::strlen(name));
    if (length > kMaxNameLength) FAIL_FALSE();
    u8 scrambled[kMaxNameLength];
    std::memcpy(scrambled, name, length);
    XorBuffer(scrambled, length);
    crc = 0;
    const u16 dataSize = n.action->GetDataSize();
    if (!BufferWrite(&cursor, &room, kActionTag, 4, &crc) || !BufferWrite(&cursor, &room, &length, 2, &crc) ||
        !BufferWrite(&cursor, &room, scrambled, length, &crc) || !BufferWrite(&cursor, &room, &n.flags, 4, &crc) ||
        !WriteCrcBytes(&cursor, &room, crc) || !BufferWrite(&cursor, &room, kArgTag, 4, nullptr) ||
        !BufferWrite(&cursor, &room, &dataSize, 2, nullptr))
      FAIL_FALSE();
    u32 before = room;
    if (!n.action->WriteData(&cursor, &room) || before - room != dataSize) FAIL_FALSE();
  }
  if (room != 0) FAIL_FALSE();
  out->swap(image);
  return true;
}

bool CAdvFace::Unpack(const u8* data, u32 size) {
  if (!IsLive() || (!data && size)) FAIL_FALSE();
  ReleaseActions();
  const u8* cursor = data;
  u32 left = size;
  u16 crc = 0;
  char tag[4];
  State s{};
  u32 running = 0;
  u16 count = 0;
  const BufferItem head[] = {{tag, 4},           {&s.reserved[0], 4}, {&s.reserved[1], 4}, {&s.x, 4},
                             {&s.y, 4},          {&s.offsetX, 4},     {&s.offsetY, 4},     {&s.reserved[2], 4},
                             {&s.reserved[3], 4}, {&s.reserved[4], 4}, {&s.imageId, 4},    {&s.pictureIndex, 4},
                             {&s.scaleX, 4},     {&s.scaleY, 4},      {&s.angle, 2},       {&s.opacity, 2},
                             {&s.blend, 1},      {&running, 4},       {&count, 2}};
  if (!BufferReadList(head, std::size(head), &cursor, &left, &crc) || std::memcmp(tag, kDataTag, 4) != 0 ||
      !CheckCrcBytes(&cursor, &left, &crc) || count > kMaxActions)
    FAIL_FALSE();
  m_state = s;
  m_running = running;
  m_dirty = kDirtyAll;
  for (u32 i = 0; i < count; ++i) {
    u16 length = 0;
    u32 flags = 0;
    crc = 0;
    char name[kMaxNameLength + 1];
    if (!BufferRead(&cursor, &left, tag, 4, &crc) || std::memcmp(tag, kActionTag, 4) != 0 ||
        !BufferRead(&cursor, &left, &length, 2, &crc) || length > kMaxNameLength ||
        !BufferRead(&cursor, &left, name, length, &crc) || !BufferRead(&cursor, &left, &flags, 4, &crc) ||
        !CheckCrcBytes(&cursor, &left, &crc))
      FAIL_FALSE();
    XorBuffer(name, length);
    name[length] = '\0';
    u16 dataSize = 0;
    if (!BufferRead(&cursor, &left, tag, 4, nullptr) || std::memcmp(tag, kArgTag, 4) != 0 ||
        !BufferRead(&cursor, &left, &dataSize, 2, nullptr) || dataSize > left)
      FAIL_FALSE();
    CFaceAction* action = nullptr;
    {
      auto at = std::lower_bound(m_registry.begin(), m_registry.end(), static_cast<const char*>(name),
                                 [](const Registered& r, const char* n) { return std::strcmp(r.name.c_str(), n) < 0; });
      if (at != m_registry.end() && at->name == name) action = at->factory();
    }
    if (!action) {
      const SrcPos pos{kTracePath, __LINE__};
      Trace(&pos, 0, "フェイスアクション \"%s\" は無効なアクション名です。", name);
      return false;
    }
    const u8* block = cursor;
    u32 blockLeft = dataSize;
    if (!action->ReadData(&block, &blockLeft) || blockLeft != 0) {
      action->Release();
      FAIL_FALSE();
    }
    cursor += dataSize;
    left -= dataSize;
    action->SetOwner(this);
    m_actions.push_back(Node{flags, action});
  }
  if (left != 0) FAIL_FALSE();
  return true;
}

bool CAdvFace::WriteFile(plat::File& file) {
  if (IsLive() && !Pack(&m_packed)) FAIL_FALSE();
  const u32 size = static_cast<u32>(m_packed.size());
  u16 crc = 0;
  if (!WriteFileCrc(file, kBlockTag, 4, &crc) || !WriteFileCrc(file, &size, 4, &crc) || !WriteFileCrcTail(file, crc))
    FAIL_FALSE();
  crc = 0;
  if (!WriteFileCrc(file, m_packed.data(), size, &crc) || !WriteFileCrcTail(file, crc)) FAIL_FALSE();
  return true;
}

bool CAdvFace::ReadFile(BoundedFile& file) {
  u16 crc = 0;
  u32 size = 0;
  if (!ReadFileTag(file, kBlockTag, &crc) || !ReadFileCrc(file, &size, 4, &crc) || !ReadFileCrcTail(file, &crc))
    FAIL_FALSE();
  // The data and its CRC must be in what is left of the file.
  const i64 left = file.Size() - file.Tell();
  if (left < 2 || static_cast<i64>(size) > left - 2) FAIL_FALSE();
  std::vector<u8> data(size);
  crc = 0;
  if (!ReadFileCrc(file, data.data(), size, &crc) || !ReadFileCrcTail(file, &crc)) FAIL_FALSE();
  m_packed.swap(data);
  if (!IsLive()) return true;
  if (m_packed.empty()) {
    Reset();
    return true;
  }
  const bool ok = Unpack(m_packed.data(), static_cast<u32>(m_packed.size()));
  if (!ok) TRACE_FAIL();
  return ok;
}

bool CAdvFace::CopyState(CAdvFace* other) {
  if (!other || other == this) FAIL_FALSE();
  if (IsLive() && other->IsLive()) FAIL_FALSE();
  if (IsLive()) {
    if (other->m_packed.empty()) {
      m_packed.clear();
      Reset();
      return true;
    }
    if (!Unpack(other->m_packed.data(), static_cast<u32>(other->m_packed.size()))) FAIL_FALSE();
    return true;
  }
  if (other->IsLive()) {
    if (!other->Pack(&m_packed)) FAIL_FALSE();
    return true;
  }
  m_packed = other->m_packed;
  return true;
}

// ---- the live face ----

CAdvFace* GetFaceController() {
  CAdvFace* face = GetFaceDisplayState().controller.get();
  return face ? face : FAIL(nullptr);
}

bool HasFaceController() { return GetFaceDisplayState().controller != nullptr; }

bool CreateFaceController() {
  auto face = std::unique_ptr<CAdvFace>(new (std::nothrow) CAdvFace);
  if (!face || !face->Initialize(true) || !FaceRegisterActions(face.get())) FAIL_FALSE();
  GetFaceDisplayState().controller = std::move(face);
  return true;
}

void ReleaseFaceController() { GetFaceDisplayState().controller.reset(); }
