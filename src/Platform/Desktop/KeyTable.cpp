#include "Platform/Desktop/KeyTable.h"

#include "Platform/VirtualKey.h"

namespace plat::desktop {
namespace {

// X keysym values of the keys below.
constexpr uint16_t kKeycodeJpRo = 97;  // the JIS key left of right Shift ('\' '_')

constexpr KeyTableRow kKeys[] = {
    // Editing and control keys.
    {0xFF08, VK_BACK, 0, 0},        // BackSpace
    {0xFF09, VK_TAB, 0, 0},         // Tab
    {0xFE20, VK_TAB, 0, 0},         // ISO_Left_Tab (Shift+Tab)
    {0xFF0B, VK_CLEAR, 0, 0},       // Clear
    {0xFF0D, VK_RETURN, 0, 0},      // Return
    {0xFF13, VK_PAUSE, 0, 0},       // Pause
    {0xFF14, VK_SCROLL, 0, 0},      // Scroll_Lock
    {0xFF1B, VK_ESCAPE, 0, 0},      // Escape
    {0xFF6B, VK_CANCEL, 0, 0},      // Break (Ctrl+Pause)
    {0xFF61, VK_SNAPSHOT, 0, 0},    // Print
    {0xFF63, VK_INSERT, 0, 0},      // Insert
    {0xFFFF, VK_DELETE, 0, 0},      // Delete
    {0xFF6A, VK_HELP, 0, 0},        // Help
    {0xFF67, VK_APPS, 0, 0},        // Menu
    {0xFF50, VK_HOME, 0, 0},        // Home
    {0xFF51, VK_LEFT, 0, 0},        // Left
    {0xFF52, VK_UP, 0, 0},          // Up
    {0xFF53, VK_RIGHT, 0, 0},       // Right
    {0xFF54, VK_DOWN, 0, 0},        // Down
    {0xFF55, VK_PRIOR, 0, 0},       // Page_Up
    {0xFF56, VK_NEXT, 0, 0},        // Page_Down
    {0xFF57, VK_END, 0, 0},         // End
    {0xFF58, VK_CLEAR, 0, 0},       // Begin
    {0x0020, VK_SPACE, 0, 0},       // space
    // Modifiers: both keys of a pair give the one code.
    {0xFFE1, VK_SHIFT, 0, 0},       // Shift_L
    {0xFFE2, VK_SHIFT, 0, 0},       // Shift_R
    {0xFFE3, VK_CONTROL, 0, 0},     // Control_L
    {0xFFE4, VK_CONTROL, 0, 0},     // Control_R
    {0xFFE9, VK_MENU, 0, 0},        // Alt_L
    {0xFFEA, VK_MENU, 0, 0},        // Alt_R
    {0xFFE7, VK_MENU, 0, 0},        // Meta_L
    {0xFFE8, VK_MENU, 0, 0},        // Meta_R
    {0xFE03, VK_MENU, 0, 0},        // ISO_Level3_Shift (right Alt on many layouts)
    {0xFFE5, VK_CAPITAL, 0, 0},     // Caps_Lock
    {0xFFEB, VK_LWIN, 0, 0},        // Super_L
    {0xFFEC, VK_RWIN, 0, 0},        // Super_R
    {0xFF7F, VK_NUMLOCK, 0, 0},     // Num_Lock
    // Japanese input keys.
    {0xFF23, VK_CONVERT, 0, 0},     // Henkan_Mode
    {0xFF22, VK_NONCONVERT, 0, 0},  // Muhenkan
    // Numeric pad with NumLock on.
    {0xFFB0, VK_NUMPAD0 + 0, 0, 0}, {0xFFB1, VK_NUMPAD0 + 1, 0, 0}, {0xFFB2, VK_NUMPAD0 + 2, 0, 0},
    {0xFFB3, VK_NUMPAD0 + 3, 0, 0}, {0xFFB4, VK_NUMPAD0 + 4, 0, 0}, {0xFFB5, VK_NUMPAD0 + 5, 0, 0},
    {0xFFB6, VK_NUMPAD0 + 6, 0, 0}, {0xFFB7, VK_NUMPAD0 + 7, 0, 0}, {0xFFB8, VK_NUMPAD0 + 8, 0, 0},
    {0xFFB9, VK_NUMPAD0 + 9, 0, 0},
    {0xFFAE, VK_DECIMAL, 0, 0},     // KP_Decimal
    {0xFFAC, VK_SEPARATOR, 0, 0},   // KP_Separator
    // Numeric pad keys that do not follow NumLock.
    {0xFFAA, VK_MULTIPLY, 0, 0},    // KP_Multiply
    {0xFFAB, VK_ADD, 0, 0},         // KP_Add
    {0xFFAD, VK_SUBTRACT, 0, 0},    // KP_Subtract
    {0xFFAF, VK_DIVIDE, 0, 0},      // KP_Divide
    {0xFF8D, VK_RETURN, 0, 0},      // KP_Enter
    {0xFF80, VK_SPACE, 0, 0},       // KP_Space
    {0xFF89, VK_TAB, 0, 0},         // KP_Tab
    // Numeric pad with NumLock off: the editing keys' codes, as on Windows.
    {0xFF95, VK_HOME, 0, 0},        // KP_Home
    {0xFF96, VK_LEFT, 0, 0},        // KP_Left
    {0xFF97, VK_UP, 0, 0},          // KP_Up
    {0xFF98, VK_RIGHT, 0, 0},       // KP_Right
    {0xFF99, VK_DOWN, 0, 0},        // KP_Down
    {0xFF9A, VK_PRIOR, 0, 0},       // KP_Page_Up
    {0xFF9B, VK_NEXT, 0, 0},        // KP_Page_Down
    {0xFF9C, VK_END, 0, 0},         // KP_End
    {0xFF9D, VK_CLEAR, 0, 0},       // KP_Begin
    {0xFF9E, VK_INSERT, 0, 0},      // KP_Insert
    {0xFF9F, VK_DELETE, 0, 0},      // KP_Delete
    // Function keys F1..F24.
    {0xFFBE, VK_F1 + 0, 0, 0}, {0xFFBF, VK_F1 + 1, 0, 0}, {0xFFC0, VK_F1 + 2, 0, 0}, {0xFFC1, VK_F1 + 3, 0, 0},
    {0xFFC2, VK_F1 + 4, 0, 0}, {0xFFC3, VK_F1 + 5, 0, 0}, {0xFFC4, VK_F1 + 6, 0, 0}, {0xFFC5, VK_F1 + 7, 0, 0},
    {0xFFC6, VK_F1 + 8, 0, 0}, {0xFFC7, VK_F1 + 9, 0, 0}, {0xFFC8, VK_F1 + 10, 0, 0}, {0xFFC9, VK_F1 + 11, 0, 0},
    {0xFFCA, VK_F1 + 12, 0, 0}, {0xFFCB, VK_F1 + 13, 0, 0}, {0xFFCC, VK_F1 + 14, 0, 0}, {0xFFCD, VK_F1 + 15, 0, 0},
    {0xFFCE, VK_F1 + 16, 0, 0}, {0xFFCF, VK_F1 + 17, 0, 0}, {0xFFD0, VK_F1 + 18, 0, 0}, {0xFFD1, VK_F1 + 19, 0, 0},
    {0xFFD2, VK_F1 + 20, 0, 0}, {0xFFD3, VK_F1 + 21, 0, 0}, {0xFFD4, VK_F1 + 22, 0, 0}, {0xFFD5, VK_F1 + 23, 0, 0},
    // Digits and letters by their unshifted character.
    {'0', '0', 0, 0}, {'1', '1', 0, 0}, {'2', '2', 0, 0}, {'3', '3', 0, 0}, {'4', '4', 0, 0},
    {'5', '5', 0, 0}, {'6', '6', 0, 0}, {'7', '7', 0, 0}, {'8', '8', 0, 0}, {'9', '9', 0, 0},
    {'a', 'A', 0, 0}, {'b', 'B', 0, 0}, {'c', 'C', 0, 0}, {'d', 'D', 0, 0}, {'e', 'E', 0, 0}, {'f', 'F', 0, 0},
    {'g', 'G', 0, 0}, {'h', 'H', 0, 0}, {'i', 'I', 0, 0}, {'j', 'J', 0, 0}, {'k', 'K', 0, 0}, {'l', 'L', 0, 0},
    {'m', 'M', 0, 0}, {'n', 'N', 0, 0}, {'o', 'O', 0, 0}, {'p', 'P', 0, 0}, {'q', 'Q', 0, 0}, {'r', 'R', 0, 0},
    {'s', 'S', 0, 0}, {'t', 'T', 0, 0}, {'u', 'U', 0, 0}, {'v', 'V', 0, 0}, {'w', 'W', 0, 0}, {'x', 'X', 0, 0},
    {'y', 'Y', 0, 0}, {'z', 'Z', 0, 0},
    // Punctuation keys of the Japanese and the US layouts, by unshifted character.
    {':', VK_OEM_1, 0, 0},          // JP ':' '*'
    {';', VK_OEM_PLUS, '+', 0},     // JP ';' '+'
    {';', VK_OEM_1, 0, 0},          // US ';' ':'
    {'=', VK_OEM_PLUS, 0, 0},       // US '=' '+'
    {',', VK_OEM_COMMA, 0, 0},
    {'-', VK_OEM_MINUS, 0, 0},
    {'.', VK_OEM_PERIOD, 0, 0},
    {'/', VK_OEM_2, 0, 0},
    {'@', VK_OEM_3, 0, 0},          // JP '@' '`'
    {'`', VK_OEM_3, 0, 0},          // US '`' '~'
    {'[', VK_OEM_4, 0, 0},
    {'\\', VK_OEM_102, 0, kKeycodeJpRo},  // JP '\' '_'
    {'\\', VK_OEM_5, 0, 0},         // JP yen key, US '\' '|'
    {0x00A5, VK_OEM_5, 0, 0},       // yen
    {']', VK_OEM_6, 0, 0},
    {'^', VK_OEM_7, 0, 0},          // JP '^' '~'
    {'\'', VK_OEM_7, 0, 0},         // US quote
};

bool IsFunctionKeyval(uint32_t keyval) { return keyval >= 0xFD00 && keyval <= 0xFFFF; }

uint8_t Lookup(uint32_t keyval, const KeyEventDesc& key) {
  for (const KeyTableRow& row : kKeys) {
    if (row.keyval != keyval) continue;
    if (row.shiftedKeyval && row.shiftedKeyval != key.shiftedKeyval) continue;
    if (row.hardwareKeycode && row.hardwareKeycode != key.hardwareKeycode) continue;
    return row.vk;
  }
  return 0;
}

}  // namespace

std::span<const KeyTableRow> GetKeyTable() { return kKeys; }

uint8_t TranslateKey(const KeyEventDesc& key) {
  if (IsFunctionKeyval(key.keyval)) return Lookup(key.keyval, key);
  uint32_t base = key.baseKeyval ? key.baseKeyval : key.keyval;
  if (base >= 'A' && base <= 'Z') base += 'a' - 'A';
  return Lookup(base, key);
}

}  // namespace plat::desktop
