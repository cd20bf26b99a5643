/*
 * Keeps the table of which key or pad button triggers which action, stores it, shows its keys as
 * text and hands it to the input. Records stay sorted by action, key and modifiers, and Assign
 * keeps the rules: a combination belongs to one action at most, and an action without a key may
 * hold one unassigned record. CopyFrom and Read add their records through Assign, so they obey the
 * same rules. FindNext and FindMore share one stored search position, which every change to the
 * table resets.
 */
#include "Game/SaveControl/KeyAssignInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "LibApp/BoundedFile.h"
#include "LibApp/Crc16.h"
#include "LibApp/Trace.h"
#include "LibGame/InputPlus.h"
#include "Platform/File.h"

namespace {

struct KeyName {
  i32 code;
  const char* name;
};

// Searched by virtual-key code; digits and letters are shown as themselves.
const KeyName kKeyNames[] = {
    {-1, "<未設定>"},   {8, "BackSpace"},   {9, "Tab"},         {12, "Clear"},      {13, "Enter"},
    {16, "Shift"},     {17, "Ctrl"},       {18, "Alt"},        {19, "Pause"},      {27, "Esc"},
    {28, "Convert"},   {29, "NonConvert"}, {32, "Space"},      {33, "PageUp"},     {34, "PageDown"},
    {35, "End"},       {36, "Home"},       {37, "Left"},       {38, "Up"},         {39, "Right"},
    {40, "Down"},      {45, "Insert"},     {46, "Delete"},     {47, "Help"},       {93, "Apps"},
    {96, "NumPad 0"},  {97, "NumPad 1"},   {98, "NumPad 2"},   {99, "NumPad 3"},   {100, "NumPad 4"},
    {101, "NumPad 5"}, {102, "NumPad 6"},  {103, "NumPad 7"},  {104, "NumPad 8"},  {105, "NumPad 9"},
    {106, "NumPad *"}, {107, "NumPad +"},  {109, "NumPad -"},  {110, "NumPad ."},  {111, "NumPad /"},
    {112, "F1"},       {113, "F2"},        {114, "F3"},        {115, "F4"},        {116, "F5"},
    {117, "F6"},       {118, "F7"},        {119, "F8"},        {120, "F9"},        {121, "F10"},
    {122, "F11"},      {123, "F12"},       {124, "F13"},       {125, "F14"},       {126, "F15"},
    {127, "F16"},      {128, "F17"},       {129, "F18"},       {130, "F19"},       {131, "F20"},
    {132, "F21"},      {133, "F22"},       {134, "F23"},       {135, "F24"},       {144, "NumLock"},
    {145, "ScrollLock"}, {186, ":"},       {187, ";"},         {188, ","},         {189, "-"},
    {190, "."},        {191, "/"},         {192, "@"},         {219, "["},         {220, "\\"},
    {221, "]"},        {222, "^"},         {226, "BackSlash"},
};
// Stops the build when a row is added or lost; change the number together with the table.
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 78);

// Codes 0 to 3 are directions. Row 4 serves all buttons, and FormatKey adds the number.
const KeyName kPadNames[] = {{0, "Up"}, {1, "Down"}, {2, "Left"}, {3, "Right"}, {4, "Button"}};

// Returns the first match, or null when the code has no name.
const char* FindName(const KeyName* table, size_t count, i32 code) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].code == code) return table[i].name;
  return nullptr;
}
const char* KeyNameOf(i32 code) { return FindName(kKeyNames, sizeof kKeyNames / sizeof kKeyNames[0], code); }
const char* PadNameOf(i32 code) { return FindName(kPadNames, sizeof kPadNames / sizeof kPadNames[0], code); }

// Gives every set of modifiers its own number as long as each flag is 0 or 1: Ctrl+Alt is 5,
// Shift+Alt is 3. Read refuses other values for the flags.
u32 ModifierRank(const KeyCombination& c) { return c.ctrl * 4u + c.shift * 2u + c.alt; }

// The order of the table, which lower_bound in Assign relies on: action first, then key, then
// modifiers.
bool Before(const KeyAssignRecord& a, const KeyAssignRecord& b) {
  if (a.action != b.action) return a.action < b.action;
  if (a.combination.key != b.combination.key) return a.combination.key < b.combination.key;
  return ModifierRank(a.combination) < ModifierRank(b.combination);
}

// Equal means that neither comes first, so this agrees with the sorted order and ignores the spare
// byte.
bool SameRecord(const KeyAssignRecord& a, const KeyAssignRecord& b) { return !Before(a, b) && !Before(b, a); }

// The format must take exactly one unsigned value; text beyond 31 characters is cut off.
void AppendFormat(std::string* out, const char* format, u32 value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  *out += text;
}

const char kHeadTag[4] = {'K', 'y', 'A', 'I'};
const char kRecordTag[4] = {'A', 's', '@', ':'};

// Bytes are joined lowest first, so the file does not depend on the machine's byte order. The
// running check sum is carried on through crc.
bool ReadU32(BoundedFile& file, u32* value, u16* crc) {
  u8 bytes[4];
  if (!ReadFileCrc(file, bytes, 4, crc)) return false;
  *value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<u32>(bytes[3]) << 24);
  return true;
}

bool WriteU32(plat::File& file, u32 value, u16* crc) {
  const u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
                       static_cast<u8>(value >> 24)};
  return WriteFileCrc(file, bytes, 4, crc);
}

}  // namespace

// Returns the stored record, or null when refused. The pointer lasts only until the table next
// changes, because inserting or erasing moves records.
const KeyAssignRecord* KeyAssignInfo::Assign(u32 action, const KeyCombination* combination) {
  if (action == kNoKeyAction || !combination) {
    TRACE_ERROR();
    return nullptr;
  }
  auto ofAction = [action](const KeyAssignRecord& r) { return r.action == action; };
  // Several actions may be unassigned at once, so this case looks only at the action's own
  // records. It is refused when the action already has one of any kind.
  if (!combination->IsAssigned()) {
    if (std::any_of(m_records.begin(), m_records.end(), ofAction)) {
      TRACE_ERROR();
      return nullptr;
    }
  } else if (FindAction(combination) != kNoKeyAction) {
    TRACE_ERROR();
    return nullptr;
  }
  KeyAssignRecord record{action, *combination};
  record.combination.spare = 0;
  auto at = std::lower_bound(m_records.begin(), m_records.end(), record, Before);
  if (at != m_records.end() && SameRecord(*at, record)) {
    TRACE_ERROR();
    return nullptr;
  }
  at = m_records.insert(at, record);
  // An index is kept because the erase below makes the iterator invalid.
  size_t index = static_cast<size_t>(at - m_records.begin());
  // The "not assigned" stand-in of an action gives way to its first real binding.
  if (combination->IsAssigned()) {
    for (size_t i = 0; i < m_records.size(); ++i) {
      if (m_records[i].action == action && !m_records[i].combination.IsAssigned()) {
        m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < index) --index;
        break;
      }
    }
  }
  ResetIteration();
  return &m_records[index];
}

// The unassigned combination is refused because it may stand for several actions. For a real one
// the first match is enough, since Assign lets it occur once. Finding none returns false without a
// trace.
bool KeyAssignInfo::RemoveCombination(const KeyCombination* combination) {
  if (!combination || !combination->IsAssigned()) {
    TRACE_ERROR();
    return false;
  }
  for (auto it = m_records.begin(); it != m_records.end(); ++it) {
    if (it->combination.SameAs(*combination)) {
      m_records.erase(it);
      ResetIteration();
      return true;
    }
  }
  return false;
}

bool KeyAssignInfo::RemoveAction(u32 action) {
  const size_t before = m_records.size();
  std::erase_if(m_records, [action](const KeyAssignRecord& r) { return r.action == action; });
  if (m_records.size() == before) return false;
  ResetIteration();
  return true;
}

void KeyAssignInfo::Clear() {
  m_records.clear();
  ResetIteration();
}

u32 KeyAssignInfo::FindAction(const KeyCombination* combination) const {
  if (!combination) return kNoKeyAction;
  for (const KeyAssignRecord& r : m_records)
    if (r.combination.SameAs(*combination)) return r.action;
  return kNoKeyAction;
}

// Starts a search and returns its first hit; FindMore gives the next ones until null. Passing
// kNoKeyAction walks through all records. Starting another search gives up the current one.
const KeyCombination* KeyAssignInfo::FindNext(u32 action) {
  m_filter = action;
  m_position = 0;
  return FindMore();
}

const KeyCombination* KeyAssignInfo::FindMore() {
  while (m_position < m_records.size()) {
    // The position moves on before the test, so the next call starts behind the record returned
    // here.
    const KeyAssignRecord& r = m_records[m_position++];
    if (m_filter == kNoKeyAction || r.action == m_filter) return &r.combination;
  }
  return nullptr;
}

i32 KeyAssignInfo::IndexOf(const KeyAssignRecord& record) const {
  for (size_t i = 0; i < m_records.size(); ++i) {
    const KeyAssignRecord& r = m_records[i];
    if (r.action == record.action && r.combination.SameAs(record.combination)) return static_cast<i32>(i);
  }
  return -1;
}

bool KeyAssignInfo::CopyFrom(const KeyAssignInfo* other) {
  if (!other) {
    TRACE_ERROR();
    return false;
  }
  // Must come before Clear, which would empty the source when a table is copied onto itself.
  if (other == this) return true;
  Clear();
  for (const KeyAssignRecord& r : other->m_records) {
    // A refused record ends the copy and leaves those already added in place.
    if (!Assign(r.action, &r.combination)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

// A head with the tag and the record count comes first, then the records in sorted order. Head and
// records each close with their own check sum.
bool KeyAssignInfo::Write(plat::File& file) const {
  if (!file.IsOpen()) {
    TRACE_ERROR();
    return false;
  }
  u16 crc = 0;
  if (!WriteFileCrc(file, kHeadTag, 4, &crc) || !WriteU32(file, static_cast<u32>(m_records.size()), &crc) ||
      !WriteFileCrcTail(file, crc)) {
    TRACE_ERROR();
    return false;
  }
  for (const KeyAssignRecord& r : m_records) {
    // The sum starts anew for each record, as Read expects. It covers 15 bytes: tag, action and
    // key of 4 each and 3 modifiers.
    crc = 0;
    const u8 modifiers[3] = {r.combination.ctrl, r.combination.shift, r.combination.alt};
    if (!WriteFileCrc(file, kRecordTag, 4, &crc) || !WriteU32(file, r.action, &crc) ||
        !WriteU32(file, r.combination.key, &crc) || !WriteFileCrc(file, modifiers, 3, &crc) ||
        !WriteFileCrcTail(file, crc)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

// Replaces the table. A failure part way leaves the records read so far, so the caller must not
// take false to mean unchanged.
bool KeyAssignInfo::Read(BoundedFile& file) {
  if (!file.IsOpen()) {
    TRACE_ERROR();
    return false;
  }
  Clear();
  u16 crc = 0;
  u32 count = 0;
  if (!ReadFileTag(file, kHeadTag, &crc) || !ReadU32(file, &count, &crc) || !ReadFileCrcTail(file, &crc)) {
    TRACE_ERROR();
    return false;
  }
  // No room is set aside for the count: a false count runs into the file's end.
  for (u32 i = 0; i < count; ++i) {
    crc = 0;
    u32 action = 0;
    KeyCombination c = UnassignedKey();
    u8 modifiers[3];
    if (!ReadFileTag(file, kRecordTag, &crc) || !ReadU32(file, &action, &crc) || !ReadU32(file, &c.key, &crc) ||
        !ReadFileCrc(file, modifiers, 3, &crc) || !ReadFileCrcTail(file, &crc)) {
      TRACE_ERROR();
      return false;
    }
    // Flags above 1 would break the ranking that sorts the records.
    if (modifiers[0] > 1 || modifiers[1] > 1 || modifiers[2] > 1) {
      TRACE_ERROR();
      return false;
    }
    c.ctrl = modifiers[0];
    c.shift = modifiers[1];
    c.alt = modifiers[2];
    // Refuses a file that binds a combination twice or uses kNoKeyAction, and puts records in
    // order whatever their order in the file.
    if (!Assign(action, &c)) {
      TRACE_ERROR();
      return false;
    }
  }
  return true;
}

// Device 0 is the keyboard and 1 to 16 are game pads. False does not mean empty: a code without a
// name still leaves its number in out as two hex digits.
bool KeyAssignInfo::FormatKey(std::string* out, const KeyCombination* combination) {
  if (!out || !combination) {
    TRACE_ERROR();
    return false;
  }
  out->clear();
  if (!combination->IsAssigned()) {
    *out = KeyNameOf(-1);
    return true;
  }
  const u32 device = combination->Device();
  const u32 code = combination->Code();
  if (device >= 1 && device <= 16) {
    AppendFormat(out, "GamePad %u - ", device);
    // Codes 4 to 35 are buttons 1 to 32: device 1 with code 4 reads "GamePad 1 - Button 1".
    if (code >= 4 && code <= 35) {
      *out += PadNameOf(4);
      AppendFormat(out, " %u", code - 3);
      return true;
    }
    if (const char* name = PadNameOf(static_cast<i32>(code))) {
      *out += name;
      return true;
    }
    AppendFormat(out, "[@%02x]", code);
    return false;
  }
  if (device != 0) {
    *out = "no device";
    return true;
  }
  // A modifier key bound by itself gets no prefix, otherwise Ctrl could read "Ctrl+Ctrl". For
  // other keys the order is fixed: Ctrl, Shift, Alt.
  if (code != 16 && code != 17 && code != 18) {
    const struct {
      u8 set;
      i32 code;
    } modifiers[] = {{combination->ctrl, 17}, {combination->shift, 16}, {combination->alt, 18}};
    for (const auto& m : modifiers) {
      if (!m.set) continue;
      const char* name = KeyNameOf(m.code);
      if (!name) return false;
      *out += name;
      *out += "+";
    }
  }
  // Virtual-key codes of digits and letters equal their ASCII codes, so 83 with Ctrl and Shift
  // gives "Ctrl+Shift+S".
  if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
    *out += static_cast<char>(code);
    return true;
  }
  if (const char* name = KeyNameOf(static_cast<i32>(code))) {
    *out += name;
    return true;
  }
  AppendFormat(out, "[@%02x]", code);
  return false;
}

bool KeyAssignInfo::ApplyToInput(InputPlus* input, const KeyAssignInfo* info) {
  if (!input || !info) {
    TRACE_ERROR();
    return false;
  }
  // Old bindings go first, so none outlives its removal from the table. The three mouse clicks are
  // then put back, since they do not come from the records; 1, 2 and 4 are the virtual keys of the
  // left, right and middle button.
  input->ClearKeyAssigns();
  input->AssignKeyCode(kButtonLeftClick, InputKeyCode{0, 1});
  input->AssignKeyCode(kButtonRightClick, InputKeyCode{0, 2});
  input->AssignKeyCode(kButtonMiddleClick, InputKeyCode{0, 4});
  for (const KeyAssignRecord& r : info->m_records)
    if (r.combination.IsAssigned()) input->AssignKey(r.action, r.combination.Device(), r.combination.Code());
  return true;
}
