// The registry store: named values in small text files under
// $XDG_CONFIG_HOME/VORN_CORP/Kelmar/ (then each $XDG_CONFIG_DIRS entry).
// The machine-wide root ("machine.reg") and the user root ("user.reg") are
// kept in separate files; each file holds "[key]" sections of "name=type:value"
// lines. Reads look in the user's config folder first, then in each system
// folder; every write goes to the user's config folder (there is no
// machine-wide write without privileges).
#pragma once
#include <cstdint>

namespace plat {

enum class RegRoot { LocalMachine, CurrentUser };

// Result codes as the Windows calls report them (the fatal report shows them).
constexpr uint32_t kRegSuccess = 0;
constexpr uint32_t kRegFileNotFound = 2;
constexpr uint32_t kRegAccessDenied = 5;
constexpr uint32_t kRegInvalidData = 13;
constexpr uint32_t kRegMoreData = 234;

constexpr uint32_t kKeyRead = 0x20019;
constexpr uint32_t kKeyAllAccess = 0xF003F;

class RegKey {
 public:
  RegKey() = default;
  ~RegKey();
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // subKey uses '\' between components, e.g. "Software\VORN_CORP\Kelmar".
  uint32_t Open(RegRoot root, const char* subKey, uint32_t access);
  uint32_t Create(RegRoot root, const char* subKey);
  void Close();
  bool IsOpen() const;

  // Reads a string value into buffer (size bytes, terminator included);
  // kRegMoreData when it does not fit, kRegFileNotFound when missing.
  uint32_t QueryString(const char* name, char* buffer, uint32_t size) const;
  uint32_t QueryDword(const char* name, uint32_t* value) const;
  // length counts the terminator, as REG_SZ writers pass it; the name "" is
  // the key's default value.
  uint32_t SetString(const char* name, const char* value, uint32_t length);
  uint32_t SetDword(const char* name, uint32_t value);

 private:
  struct Impl;
  Impl* m_impl = nullptr;
};

}  // namespace plat
