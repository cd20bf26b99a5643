#include "Platform/Registry.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Env.h"
#include "Platform/File.h"

namespace plat {
namespace {

constexpr const char* kStoreFolder = "/VORN_CORP/Kelmar/";
// Bounds for the parser: anything larger is not a store this program wrote.
constexpr size_t kMaxStoreSize = 1 << 20;
constexpr size_t kMaxLine = 8192;

struct Value {
  std::string name;
  bool isDword = false;
  std::string text;
  uint32_t dword = 0;
  // A line the parser does not understand (a comment, a foreign or broken
  // line): kept word for word when the store is rewritten, never a value.
  bool raw = false;
};

struct Section {
  std::string key;
  std::vector<Value> values;
  bool preamble = false;  // the lines before the first section
};

Value RawLine(std::string line) {
  Value v;
  v.raw = true;
  v.text = std::move(line);
  return v;
}

const char* FileName(RegRoot root) { return root == RegRoot::LocalMachine ? "machine.reg" : "user.reg"; }

bool SameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }
bool IsValue(const Value& v, const std::string& name) { return !v.raw && SameName(v.name, name); }
bool IsSection(const Section& s, const std::string& key) { return !s.preamble && SameName(s.key, key); }

// The key's default (unnamed) value is written under this name; a value
// really called so is written encoded.
const std::string kDefaultName = "@";

// Values are raw bytes; control characters and '%' are written as %XX, and in
// names also what would change the line's meaning ('=', or '[' and '#').
std::string Encode(const std::string& text, bool name = false) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == '%' || c == 0x7F || (name && (c == '=' || c == '[' || c == '#' || text == kDefaultName))) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Decode(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int hi = HexDigit(text[i + 1]);
    int lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi << 4 | lo);
    i += 2;
  }
  return true;
}

// Parses a whole store; malformed lines are skipped; an oversized file or one
// that is not a regular file (a FIFO would block) is refused.
bool ParseStore(const std::string& path, std::vector<Section>& out) {
  out.clear();
  std::vector<uint8_t> data;
  if (!ReadRegularFile(path.c_str(), data, kMaxStoreSize)) return false;
  out.push_back(Section{{}, {}, true});
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = pos;
    while (end < data.size() && data[end] != '\n') ++end;
    const std::string whole(reinterpret_cast<const char*>(data.data()) + pos, end - pos);
    pos = end + 1;
    std::string line = whole;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // Whatever is not understood stays where it was, in the last section seen,
    // with its line ending: a kept line that lost a '\r' at every rewrite
    // would change the store each time the same value is written.
    auto keep = [&out, &whole] { out.back().values.push_back(RawLine(whole)); };
    if (line[0] == '#' || line.size() > kMaxLine) {
      keep();
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) {
        current = nullptr;
        keep();
        continue;
      }
      out.push_back(Section{line.substr(1, line.size() - 2), {}});
      current = &out.back();
      continue;
    }
    if (!current) {
      keep();
      continue;
    }
    size_t eq = line.find('=');
    Value v;
    if (eq != std::string::npos && line.compare(0, eq, kDefaultName) == 0) {
      v.name.clear();
    } else if (eq == std::string::npos || eq == 0 || !Decode(line.substr(0, eq), v.name)) {
      keep();
      continue;
    }
    std::string rest = line.substr(eq + 1);
    bool ok = false;
    if (rest.compare(0, 3, "sz:") == 0) {
      ok = Decode(rest.substr(3), v.text);
    } else if (rest.compare(0, 6, "dword:") == 0) {
      std::string digits = rest.substr(6);
      ok = !digits.empty() && digits.size() <= 8;
      uint32_t n = 0;
      for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) ok = false;
        n = n << 4 | static_cast<uint32_t>(d < 0 ? 0 : d);
      }
      v.isDword = true;
      v.dword = n;
    }
    if (!ok) {
      keep();
      continue;
    }
    current->values.push_back(std::move(v));
  }
  return true;
}

// Adds a value to a section: before a broken section header kept in it,
// after which the value would belong to no section on the next read.
void InsertValue(Section& section, Value value) {
  auto at = std::find_if(section.values.begin(), section.values.end(),
                         [](const Value& v) { return v.raw && !v.text.empty() && v.text[0] == '['; });
  section.values.insert(at, std::move(value));
}

// Key names ignore case, so sections of one key written in different cases are
// one key: the first keeps its place and takes the others' values (its own
// win) and lines; the others go.
void MergeDuplicates(std::vector<Section>& sections) {
  for (size_t i = 0; i < sections.size(); ++i) {
    if (sections[i].preamble) continue;
    for (size_t j = i + 1; j < sections.size();) {
      if (!IsSection(sections[j], sections[i].key)) {
        ++j;
        continue;
      }
      for (Value& v : sections[j].values) {
        bool present = false;
        if (!v.raw)
          for (const Value& mine : sections[i].values) present = present || IsValue(mine, v.name);
        if (v.raw)
          sections[i].values.push_back(std::move(v));
        else if (!present)
          InsertValue(sections[i], std::move(v));
      }
      sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
}

// Reads a store with its duplicate sections merged.
bool LoadStore(const std::string& path, std::vector<Section>& out) {
  if (!ParseStore(path, out)) return false;
  MergeDuplicates(out);
  return true;
}

std::string Serialise(const std::vector<Section>& sections) {
  std::string out;
  if (sections.empty() || !sections[0].preamble || sections[0].values.empty()) out = "# Kelmar registry store\n";
  for (const Section& s : sections) {
    if (!s.preamble) out += "[" + s.key + "]\n";
    for (const Value& v : s.values) {
      if (v.raw) {
        out += v.text + "\n";
        continue;
      }
      out += v.name.empty() ? kDefaultName : Encode(v.name, true);
      if (v.isDword) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "=dword:%08X\n", v.dword);
        out += buf;
      } else {
        out += "=sz:" + Encode(v.text) + "\n";
      }
    }
  }
  return out;
}

std::string UserStoreFolder() {
  std::string home = GetConfigHome();
  return home.empty() ? std::string() : home + kStoreFolder;
}

// Creates every missing folder of path (which ends with '/').
bool MakeFolders(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    std::string prefix = path.substr(0, i);
    if (!IsFolder(prefix.c_str()) && !MakeFolder(prefix.c_str())) return false;
  }
  return true;
}

// Keys of the store never contain control characters or brackets.
bool ValidKey(const char* subKey) {
  if (!subKey || !*subKey) return false;
  for (const char* p = subKey; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == '[' || *p == ']') return false;
  return true;
}

}  // namespace

struct RegKey::Impl {
  RegRoot root;
  std::string key;
  bool writable = false;
  std::vector<Value> values;
};

RegKey::~RegKey() { Close(); }

void RegKey::Close() {
  delete m_impl;
  m_impl = nullptr;
}

bool RegKey::IsOpen() const { return m_impl != nullptr; }

uint32_t RegKey::Open(RegRoot root, const char* subKey, uint32_t access) {
  Close();
  if (!ValidKey(subKey)) return kRegFileNotFound;
  std::vector<std::string> folders;
  if (std::string user = UserStoreFolder(); !user.empty()) folders.push_back(user);
  for (const std::string& dir : GetConfigDirs()) folders.push_back(dir + kStoreFolder);
  for (const std::string& folder : folders) {
    std::vector<Section> sections;
    if (!LoadStore(folder + FileName(root), sections)) continue;
    for (Section& s : sections) {
      if (!IsSection(s, subKey)) continue;
      std::erase_if(s.values, [](const Value& v) { return v.raw; });
      m_impl = new Impl{root, subKey, (access & ~kKeyRead) != 0, std::move(s.values)};
      return kRegSuccess;
    }
  }
  return kRegFileNotFound;
}

uint32_t RegKey::Create(RegRoot root, const char* subKey) {
  Close();
  if (!ValidKey(subKey)) return kRegFileNotFound;
  if (Open(root, subKey, kKeyAllAccess) != kRegSuccess) m_impl = new Impl{root, subKey, true, {}};
  m_impl->writable = true;
  // The key exists from now on, even before a value is written.
  std::string folder = UserStoreFolder();
  if (folder.empty() || !MakeFolders(folder)) {
    Close();
    return kRegAccessDenied;
  }
  std::vector<Section> sections;
  std::string path = folder + FileName(root);
  if (FileExists(path.c_str()) && !LoadStore(path, sections)) {
    Close();
    return kRegAccessDenied;
  }
  for (const Section& s : sections)
    if (IsSection(s, subKey)) return kRegSuccess;
  sections.push_back(Section{m_impl->key, m_impl->values});
  std::string text = Serialise(sections);
  if (text.size() > kMaxStoreSize || !ReplaceFileAtomic(path.c_str(), text.data(), text.size())) {
    Close();
    return kRegAccessDenied;
  }
  return kRegSuccess;
}

uint32_t RegKey::QueryString(const char* name, char* buffer, uint32_t size) const {
  if (!m_impl || !name) return kRegFileNotFound;
  for (const Value& v : m_impl->values) {
    if (!IsValue(v, name)) continue;
    if (v.isDword) return kRegInvalidData;
    if (!buffer || v.text.size() + 1 > size) return kRegMoreData;
    std::memcpy(buffer, v.text.data(), v.text.size());
    buffer[v.text.size()] = 0;
    return kRegSuccess;
  }
  return kRegFileNotFound;
}

uint32_t RegKey::QueryDword(const char* name, uint32_t* value) const {
  if (!m_impl || !name) return kRegFileNotFound;
  for (const Value& v : m_impl->values) {
    if (!IsValue(v, name)) continue;
    if (!v.isDword) return kRegInvalidData;
    if (value) *value = v.dword;
    return kRegSuccess;
  }
  return kRegFileNotFound;
}

namespace {

// Replaces one value of the key in the user's store, writing it atomically.
uint32_t StoreValue(RegRoot root, const std::string& key, const Value& value) {
  std::string folder = UserStoreFolder();
  if (folder.empty() || !MakeFolders(folder)) return kRegAccessDenied;
  std::string path = folder + FileName(root);
  std::vector<Section> sections;
  if (FileExists(path.c_str()) && !LoadStore(path, sections)) return kRegAccessDenied;
  // The section reads come from: the first of the key (duplicates are merged into it).
  Section* target = nullptr;
  for (Section& s : sections)
    if (!target && IsSection(s, key)) target = &s;
  if (!target) {
    sections.push_back(Section{key, {}});
    target = &sections.back();
  }
  bool replaced = false;
  for (Value& v : target->values) {
    if (!replaced && IsValue(v, value.name)) {
      v = value;
      replaced = true;
    }
  }
  if (!replaced) InsertValue(*target, value);
  std::string text = Serialise(sections);
  // A store the reader would refuse is not written.
  if (text.size() > kMaxStoreSize) return kRegAccessDenied;
  return ReplaceFileAtomic(path.c_str(), text.data(), text.size()) ? kRegSuccess : kRegAccessDenied;
}

bool ValidName(const char* name) { return name != nullptr && *name != 0; }

// Stores the value, then keeps it in the open key's values (replacing one of
// the same name) so later queries see it.
uint32_t StoreAndKeep(RegRoot root, const std::string& key, std::vector<Value>& values, const Value& v) {
  uint32_t r = StoreValue(root, key, v);
  if (r != kRegSuccess) return r;
  for (Value& old : values)
    if (IsValue(old, v.name)) {
      old = v;
      return kRegSuccess;
    }
  values.push_back(v);
  return kRegSuccess;
}

}  // namespace

uint32_t RegKey::SetString(const char* name, const char* value, uint32_t length) {
  if (!m_impl) return kRegFileNotFound;
  if (!m_impl->writable) return kRegAccessDenied;
  // An empty name is the key's default value.
  if (!name || !value) return kRegInvalidData;
  // length counts the terminator; the stored text ends at the first zero.
  size_t n = length > 0 ? length - 1 : 0;
  n = ::strnlen(value, n);
  Value v{name, false, std::string(value, n), 0};
  return StoreAndKeep(m_impl->root, m_impl->key, m_impl->values, v);
}

uint32_t RegKey::SetDword(const char* name, uint32_t value) {
  if (!m_impl) return kRegFileNotFound;
  if (!m_impl->writable) return kRegAccessDenied;
  if (!ValidName(name)) return kRegInvalidData;
  Value v{name, true, {}, value};
  return StoreAndKeep(m_impl->root, m_impl->key, m_impl->values, v);
}

}  // namespace plat
