/*
 * Carries out the script commands that create, delete, show, place and blend display objects or
 * give them images and motions. A command reads its address and operands from the current script
 * command, gets the object manager and, in most cases, hands a small function to ForEachObject,
 * which applies it to one object or, for local id 0, to a whole type. The order of the reads is
 * the operand layout, so it must not change. A missing object does not stop the script, while bad
 * operands end in TaskActionFailed.
 */
#include "Game/AdvObject/AdvObjectScript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Game/AdvObject/AdvObjectManager.h"
#include "Game/AdvObject/LiveObjectManager.h"
#include "Game/Scenario/ScriptCommand.h"
#include "Game/AdvObject/AdvObjectModuleAttach.h"
#include "LibApp/Trace.h"
#include "Game/TaskUtility.h"

namespace {

struct Address {
  u32 type = 0;
  u32 localId = 0;
  u32 id = kInvalidObjectId;
};

// Opens the operand block and reads the object address.
bool OpenAddress(OperandReader& in, Address& a) {
  ScriptCommand command;
  if (!GetCurrentScriptCommand(&command) || !in.Open(command)) return false;
  a.type = in.U8();
  a.localId = in.U32();
  // With local id 0, which stands for the whole type, this id is no real address: bustup 0 gives
  // 10, the last bg object. Commands therefore test localId before using id. An unknown type gives
  // kInvalidObjectId.
  a.id = MakeObjectId(a.type, a.localId);
  return in.Ok();
}

// Applies fn to the addressed object, or with local id 0 to every object of
// the type; a missing single object is reported and passed over.
template <class Fn>
i32 ForEachObject(GameTask* task, CManager* manager, const Address& a, Fn fn) {
  if (a.localId != 0) {
    CObject* o = manager->FindObject(a.id);
    if (!o) {
      ReportMissingObject(a.id, a.type, a.localId);
      return ScriptCommandNext(task);
    }
    if (!fn(o)) return TaskActionFailed(SRCPOS);
    o->AddState(CObject::kStateGeometry);
    return ScriptCommandNext(task);
  }
  u32 first = 0, end = 0;
  // For native the range takes in the ids of the other types, so native with local id 0 also
  // changes bg, bustup and the rest.
  if (!GetObjectIdRange(a.type, &first, &end)) return TaskActionFailed(SRCPOS);
  // The list is copied in case fn changes it. A false from fn fails the command at once and leaves
  // earlier objects changed, while a type without objects succeeds.
  const std::vector<CObject*> objects = manager->GetObjects();
  for (CObject* o : objects) {
    if (o->GetId() < first || o->GetId() >= end) continue;
    if (!fn(o)) return TaskActionFailed(SRCPOS);
    o->AddState(CObject::kStateGeometry);
  }
  return ScriptCommandNext(task);
}

// The three commands of the form {i32 x, i32 y, u8 relative}.
template <class Get, class Set>
i32 PointCommand(GameTask* task, Get get, Set set) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  // Initialisers in one declaration run left to right, which keeps x before y; as two arguments of
  // one call the reads would have no fixed order.
  const i32 x = in.I32(), y = in.I32();
  const bool relative = in.U8() != 0;
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  return ForEachObject(task, manager, a, [&](CObject* o) {
    // Each object starts from a fresh copy of the operands, so a relative change builds on that
    // object's own value: 100,50 changed by 10,-5 ends at 110,45.
    Point p{x, y};
    if (relative) {
      Point cur{};
      get(o, &cur);
      p.x += cur.x;
      p.y += cur.y;
    }
    set(o, p);
    return true;
  });
}

void TraceNotSupported() {
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "id=0 は現在未サポートです。\n");
}

}  // namespace

void ReportMissingObject(u32 objectId, u32 type, u32 localId) {
  SrcPos pos = SRCPOS;
  Trace(&pos, 0, "AdvObject %u ( type=%s, id=%u ) は存在していません。", objectId, GetObjectTypeName(type), localId);
}

i32 ObjectCreate(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  const u32 layer = in.U8(), priority = in.U32();
  const i32 x = in.I16(), y = in.I16();
  // Read as signed and cast back to u16, so the stored bits 0x9C40 mean 40000 and not -25536.
  const u32 width = static_cast<u16>(in.I16()), height = static_cast<u16>(in.I16());
  const u32 blend = in.U8();
  const i16 opacity = in.I16();
  const bool visible = in.U8() != 0;
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  if (a.localId == 0) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "id=0 を指定してオブジェクトを作成することはできません。\n");
    return TaskActionFailed(SRCPOS);
  }
  char name[64];
  std::snprintf(name, sizeof name, "%s-%u", GetObjectTypeName(a.type), a.localId);
  // Layer byte 0 picks layer 2, giving flags 0x10 and a top draw priority byte of 0x04. With
  // kFlagReuse an object that already has this id comes back with its old modules and settings,
  // hence the resets below.
  CObject* o = manager->CreateObject(a.id, priority, LayerFlags(layer, 2) | CObject::kFlagReuse, name);
  if (!o) return TaskActionFailed(SRCPOS);
  o->DeleteAllModules();
  o->SetImageId(CObject::kNoImage);
  o->SetBlend(0);
  o->SetOpacity(256);
  o->SetSize(static_cast<i32>(width), static_cast<i32>(height));
  o->SetPosition(x, y);
  o->SetBlend(blend);      // refused (with a trace) from 21: 0 stays
  o->SetOpacity(opacity);  // refused outside 0..256: 256 stays
  // CreateObject has already shown the object, so the script's choice is applied after it.
  o->SetVisible(visible);
  if (!o->UpdateImage()) return TaskActionFailed(SRCPOS);
  o->AddState(CObject::kStateGeometry);
  return ScriptCommandNext(task);
}

i32 ObjectDelete(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  auto report = [&](u32 id, u32 local) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "オブジェクト %u( %u, %u ) の削除に失敗しました。", id, a.type, local);
  };
  if (a.localId != 0) {
    // A missing object is passed over without a trace; only a failed delete is reported.
    if (manager->FindObject(a.id) && !manager->DeleteObjectById(a.id)) report(a.id, a.localId);
    return ScriptCommandNext(task);
  }
  u32 first = 0, end = 0;
  if (!GetObjectIdRange(a.type, &first, &end)) return TaskActionFailed(SRCPOS);
  // Deleting changes the manager's list, so the ids are gathered first and each is looked up
  // afresh.
  std::vector<u32> ids;
  for (CObject* o : manager->GetObjects())
    if (o->GetId() >= first && o->GetId() < end) ids.push_back(o->GetId());
  for (u32 id : ids)
    if (!manager->DeleteObjectById(id)) report(id, id - first);
  return ScriptCommandNext(task);
}

i32 ObjectShow(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  const bool visible = in.U8() != 0;
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  return ForEachObject(task, manager, a, [&](CObject* o) {
    o->SetVisible(visible);
    return true;
  });
}

i32 ObjectAnchor(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  const u32 ax = in.U8(), ay = in.U8();
  // The bounds are tested before the values index kX and kY. A 0 sets no bit; 1 and 2 together
  // give centre horizontally and bottom vertically.
  if (!in.Ok() || ax >= 3 || ay >= 3) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  static constexpr u32 kX[] = {0, CObject::kAnchorXCentre, CObject::kAnchorXRight};
  static constexpr u32 kY[] = {0, CObject::kAnchorYCentre, CObject::kAnchorYBottom};
  return ForEachObject(task, manager, a, [&](CObject* o) {
    o->SetAnchor(kX[ax] | kY[ay]);
    return true;
  });
}

i32 ObjectOffset(GameTask* task) {
  return PointCommand(
      task, [](CObject* o, Point* p) { o->GetOffset(p); }, [](CObject* o, Point p) { o->SetOffset(p.x, p.y); });
}

i32 ObjectPosition(GameTask* task) {
  return PointCommand(
      task, [](CObject* o, Point* p) { o->GetPosition(p); }, [](CObject* o, Point p) { o->SetPosition(p.x, p.y); });
}

i32 ObjectScale(GameTask* task) {
  return PointCommand(
      task, [](CObject* o, Point* p) { o->GetScale(p); }, [](CObject* o, Point p) { o->SetScale(p.x, p.y); });
}

i32 ObjectAngle(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  const i32 angle = in.I32();
  const bool relative = in.U8() != 0;
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  return ForEachObject(task, manager, a, [&](CObject* o) {
    // The sum is 64 bits wide, so a large operand cannot overflow it. The remainder keeps its sign
    // and lies within -3599 to 3599, which fits i16: 3500 changed by 200 gives 100, and 100
    // changed by -300 gives -200.
    const i64 v = static_cast<i64>(angle) + (relative ? o->GetAngle() : 0);
    o->SetAngle(static_cast<i16>(v % 3600));
    return true;
  });
}

i32 ObjectOpacity(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  const i32 value = in.I16();
  const bool relative = in.U8() != 0;
  if (!in.Ok() || value > 256 || (!relative && value < 0)) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  return ForEachObject(task, manager, a, [&](CObject* o) {
    // Only a relative value may be negative, and its sum is clamped: 200 raised by 100 stops at
    // 256, and 100 lowered by 150 stops at 0.
    const i32 v = relative ? std::clamp<i32>(o->GetOpacity() + value, 0, 256) : value;
    return o->SetOpacity(static_cast<i16>(v));
  });
}

i32 ObjectBlend(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  const u32 blend = in.U8();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  // A blend that SetBlend refuses fails the command here, whereas ObjectCreate keeps 0 and goes
  // on.
  return ForEachObject(task, manager, a, [&](CObject* o) { return o->SetBlend(blend); });
}

i32 ObjectImage(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  const u32 bank = in.U8();
  u32 number = in.U32();
  const u32 index = in.U8();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  if (number == 0) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "画像番号にゼロは指定できません。");
    number = 1;
  }
  // Numbers count from 1 within a bank, so bank 0, number 5 is image 4. A zero was raised to 1
  // above because it would wrap to 0xFFFFFFFF in bank 0 or fall into the bank before.
  const u32 id = static_cast<u32>(static_cast<u64>(bank) * CObject::kBankSize + number - 1);
  return ForEachObject(task, manager, a, [&](CObject* o) {
    o->SetImageId(id);
    o->SetPictureIndex(index);
    return o->UpdateImage();
  });
}

i32 ObjectPicture(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  const u32 index = in.U8();
  if (!in.Ok()) return TaskActionFailed(SRCPOS);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  return ForEachObject(task, manager, a, [&](CObject* o) {
    o->SetPictureIndex(index);
    return true;
  });
}

i32 ObjectMotionAdd(GameTask* task) {
  OperandReader in;
  Address a;
  if (!OpenAddress(in, a)) return TaskActionFailed(SRCPOS);
  const u32 n = in.U32();
  u32 available = 0;
  const u8* block = in.Rest(&available);
  if (!in.Ok() || available < 4) return TaskActionFailed(SRCPOS);
  u32 option;
  // The option is the first four bytes of the block and is copied, not consumed, so the module's
  // reader is offered it again. The copy also works when the block is not aligned.
  std::memcpy(&option, block, 4);
  CManager* manager = GetObjectManager();
  if (!manager) return TaskActionFailed(SRCPOS);
  if (a.localId == 0) {
    TraceNotSupported();
    return ScriptCommandNext(task);
  }
  CObject* o = manager->FindObject(a.id);
  if (!o) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "id=%u (type=%u, local-id=%u) の AdvObject は存在していません。\nスクリプトを無視します。\n", a.id,
          a.type, a.localId);
    return ScriptCommandNext(task);
  }
  if (!SetObjectMotion(manager, o, n, option, block, available, false)) {
    SrcPos pos = SRCPOS;
    Trace(&pos, 0, "モーション追加/停止失敗。: id=%u (type=%u, local-id=%u)\n", a.id, a.type, a.localId);
    return TaskActionFailed(SRCPOS);
  }
  return ScriptCommandNext(task);
}

// Number 0 clears the motion slots, 1 to 9 address slot kMotionSlotBase + n, and larger numbers
// fail. With exact set, the reader has to use up precisely size bytes; ObjectMotionAdd passes
// false, so bytes after the parameters do not matter there.
bool SetObjectMotion(CManager* manager, CObject* object, u32 n, u32 option, const u8* block, u32 size, bool exact) {
  SrcPos pos = SRCPOS;
  if (!manager || !object) {
    TRACE_ERROR();
    return false;
  }
  if (n == 0) {
    for (u32 slot = kMotionSlotBase + 1; slot <= kMotionSlotBase + 10; ++slot)
      if (object->FindModule(slot)) object->DeleteModule(slot);
    return true;
  }
  if (n >= 10) {
    TRACE_ERROR();
    return false;
  }
  // With the top bit set the option is an order instead of the start of a motion: 0x80000001
  // removes motion n, 0x80000002 fails as unsupported, and other values succeed without changing
  // anything.
  if (option & 0x80000000u) {
    switch (option & 0x7FFFFFFF) {
      case 1:
        if (object->FindModule(n + kMotionSlotBase)) object->DeleteModule(n + kMotionSlotBase);
        return true;
      case 2:
        Trace(&pos, 0, "priset オプションは現在未サポートです。\n");
        return false;
      default:
        return true;
    }
  }
  // A module of type 119 already in the slot is kept with its state, and the new parameters are
  // read into it.
  CModule* module = AttachModuleOfType(manager, object, n + kMotionSlotBase, 119, 0);
  if (!module) {
    Trace(&pos, 0, "モジュールの作成に失敗しました。\n");
    return false;
  }
  // The reader is offered the bytes really there, at most 1024.
  u32 remaining = std::min(size, CModule::kMaxOperandBytes);
  const u8* cursor = block;
  if (!block || !module->ReadData(&cursor, &remaining, nullptr)) Trace(&pos, 0, "データロードに失敗しました。\n");
  // A failed read was only traced, as a failed Restore is below. A length mismatch does return
  // false, before Restore and with the module still in its slot: 36 bytes used out of 40, for
  // example.
  if (exact && static_cast<u32>(cursor - block) != size) return false;
  if (!module->Restore()) Trace(&pos, 0, "モジュール初期化に失敗しました。\n");
  return true;
}
