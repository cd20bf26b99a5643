// The key assignment: which keyboard keys and game-pad inputs produce which
// game-button bits. Kept with the system settings and turned into the input
// object's key map.
#pragma once
#include <string>
#include <vector>

#include "LibApp/Types.h"

namespace plat {
class File;
}
class BoundedFile;
class InputPlus;

// Key word: code in the low byte, device in the next (0 keyboard with a
// virtual-key code, 1..16 a game pad with a pad code), upper bytes 0.
constexpr u32 kKeyNotAssigned = 0xFFFFFFFF;
constexpr u32 kNoKeyAction = 0xFFFFFFFF;

struct KeyCombination {
  u32 key;
  u8 shift;
  u8 ctrl;
  u8 alt;
  u8 spare;

  u32 Device() const { return (key >> 8) & 0xFF; }
  u32 Code() const { return key & 0xFF; }
  bool IsAssigned() const { return key != kKeyNotAssigned; }
  // The same key with the same modifiers held.
  bool SameAs(const KeyCombination& other) const {
    return key == other.key && shift == other.shift && ctrl == other.ctrl && alt == other.alt;
  }
};
static_assert(sizeof(KeyCombination) == 8);

inline KeyCombination MakeKeyCombination(u32 device, u32 code, bool ctrl = false, bool shift = false,
                                         bool alt = false) {
  return KeyCombination{((device & 0xFF) << 8) | (code & 0xFF), static_cast<u8>(shift), static_cast<u8>(ctrl),
                        static_cast<u8>(alt), 0};
}
inline KeyCombination UnassignedKey() { return KeyCombination{kKeyNotAssigned, 0, 0, 0, 0}; }

struct KeyAssignRecord {
  u32 action;
  KeyCombination combination;
};
static_assert(sizeof(KeyAssignRecord) == 12);

class KeyAssignInfo {
 public:
  KeyAssignInfo() = default;
  virtual ~KeyAssignInfo() = default;
  KeyAssignInfo(const KeyAssignInfo&) = default;
  KeyAssignInfo& operator=(const KeyAssignInfo&) = default;

  // The stored record, or null when the binding is refused (traced).
  const KeyAssignRecord* Assign(u32 action, const KeyCombination* combination);
  bool RemoveCombination(const KeyCombination* combination);
  bool RemoveAction(u32 action);
  void Clear();
  // The action bound to the combination, or kNoKeyAction.
  u32 FindAction(const KeyCombination* combination) const;
  // Iteration over the records of one action (kNoKeyAction: every record).
  const KeyCombination* FindNext(u32 action);
  const KeyCombination* FindMore();
  // Position in set order of the record equal to the given one, or -1.
  i32 IndexOf(const KeyAssignRecord& record) const;
  bool CopyFrom(const KeyAssignInfo* other);

  // The "KyAI" block at the file's position.
  bool Write(plat::File& file) const;
  bool Read(BoundedFile& file);

  const std::vector<KeyAssignRecord>& Records() const { return m_records; }

  // Display text of a combination (CP932); false when a part has no name.
  static bool FormatKey(std::string* out, const KeyCombination* combination);
  // Rebuilds the input object's key map: the three mouse buttons, then every
  // assigned record (the modifiers are not passed on).
  static bool ApplyToInput(InputPlus* input, const KeyAssignInfo* info);

 private:
  void ResetIteration() {
    m_position = 0;
    m_filter = kNoKeyAction;
  }

  // Kept in set order: action, key word, then ctrl * 4 + shift * 2 + alt.
  std::vector<KeyAssignRecord> m_records;
  size_t m_position = 0;
  u32 m_filter = kNoKeyAction;
};
