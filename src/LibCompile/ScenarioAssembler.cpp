#include "LibCompile/ScenarioAssembler.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "Platform/File.h"
#include "Platform/Text.h"

namespace scenario_data {

namespace {

struct Opcode {
  const char* name;
  u16 code;
  char form;
};

// Operand forms: 'n' none; 'i' ref imm; 'v' ref ref; 'm' imm; 'l' label id;
// 't' ref + five i16; 'j' target; 'c' ref number target; 'h' ref ref target;
// 'T' ref targets...; 'S' ref key:target...; 'w' ms [skippable].
const Opcode kOpcodes[] = {
    {"Nop", 0, 'n'},           {"SetVariable", 1, 'i'},    {"AddVariable", 2, 'i'},
    {"SubtractVariable", 3, 'v'}, {"MultiplyVariable", 4, 'i'}, {"DivideVariable", 5, 'i'},
    {"AndVariable", 6, 'i'},   {"OrVariable", 7, 'i'},     {"CopyVariable", 8, 'v'},
    {"AddVariables", 9, 'v'},  {"SubtractVariables", 10, 'v'}, {"MultiplyVariables", 11, 'v'},
    {"DivideVariables", 12, 'v'}, {"AndVariables", 13, 'v'}, {"OrVariables", 14, 'v'},
    {"Random", 15, 'm'},       {"scene", 16, 'l'},         {"label", 17, 'l'},
    {"SetVariableFromTable", 18, 't'}, {"AddVariableFromTable", 19, 't'}, {"OrVariableFromTable", 20, 't'},
    {"Jump", 21, 'j'},         {"jeqn", 22, 'c'},          {"jnen", 23, 'c'},
    {"jlsn", 24, 'c'},         {"jgrn", 25, 'c'},          {"jlen", 26, 'c'},
    {"jgen", 27, 'c'},         {"jeqh", 28, 'h'},          {"jneh", 29, 'h'},
    {"jlsh", 30, 'h'},         {"jgrh", 31, 'h'},          {"jleh", 32, 'h'},
    {"jgeh", 33, 'h'},         {"Call", 34, 'j'},          {"Return", 35, 'n'},
    {"cleqn", 36, 'c'},        {"clnen", 37, 'c'},         {"cllsn", 38, 'c'},
    {"clgrn", 39, 'c'},        {"cllen", 40, 'c'},         {"clgen", 41, 'c'},
    {"cleqh", 42, 'h'},        {"clneh", 43, 'h'},         {"cllsh", 44, 'h'},
    {"clgrh", 45, 'h'},        {"clleh", 46, 'h'},         {"clgeh", 47, 'h'},
    {"jt", 48, 'T'},           {"jsw", 49, 'S'},           {"clt", 50, 'T'},
    {"clsw", 51, 'S'},         {"Nop58", 58, 'n'},         {"Idle105", 105, 'n'},
    {"Wait", 110, 'w'},        {"Nop111", 111, 'n'},       {"Idle179", 179, 'n'},
};

struct Label {
  u32 id;
  u32 offset;
  u32 secondKey;
  u32 flag;
};

struct Fixup {  // a jump-table entry whose target is resolved at the end
  u32 file;
  std::string label;
  int line;
};

struct File {
  ScenarioImage image;
  std::map<std::string, Label> labels;
  std::vector<std::string> labelOrder;
  std::vector<Fixup> jumps;  // parallel to image.jumps
  std::map<std::string, u32> jumpIndex;
  u32 nextId = 1;
  std::vector<std::pair<std::string, int>> pending;  // labels waiting for their command
};

struct Ctx {
  std::map<u32, std::unique_ptr<File>> files;
  File* cur = nullptr;
  std::map<std::string, u16> vars;
  std::vector<VariableEntry> varOrder;
  int line = 0;
  std::string error;

  bool Fail(const std::string& what) {
    error = "line " + std::to_string(line) + ": " + what;
    return false;
  }
};

bool Tokenize(const std::string& text, std::vector<std::string>* out, std::string* err) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string s = "\"";
      ++i;
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size()) {
          const char e = text[++i];
          s += e == 'n' ? '\n' : e;
        } else {
          s += text[i];
        }
        ++i;
      }
      if (i >= text.size()) {
        *err = "unterminated string";
        return false;
      }
      ++i;
      out->push_back(s);
    } else {
      const size_t start = i;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '#') ++i;
      out->push_back(text.substr(start, i - start));
    }
  }
  return true;
}

bool IsString(const std::string& t) { return !t.empty() && t[0] == '"'; }
// Source text is UTF-8; the data holds CP932.
std::string StringOf(const std::string& t) { return plat::Utf8ToCp932(t.substr(1).c_str()); }

bool Number(const std::string& t, i64* out) {
  if (t.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 0);
  if (*end) return false;
  *out = v;
  return true;
}

bool Ref(Ctx& c, const std::string& t, u16* out) {
  auto it = c.vars.find(t);
  if (it == c.vars.end()) return c.Fail("unknown variable " + t);
  *out = it->second;
  return true;
}

// A jump-table index for "label" or "N:label".
bool Target(Ctx& c, const std::string& t, u32* out) {
  File& f = *c.cur;
  u32 file = f.image.fileNumber;
  std::string name = t;
  const size_t colon = t.find(':');
  if (colon != std::string::npos) {
    i64 n;
    if (!Number(t.substr(0, colon), &n) || n < 0) return c.Fail("bad target " + t);
    file = static_cast<u32>(n);
    name = t.substr(colon + 1);
  }
  const std::string key = std::to_string(file) + ":" + name;
  auto it = f.jumpIndex.find(key);
  if (it != f.jumpIndex.end()) {
    *out = it->second;
    return true;
  }
  *out = f.image.AddJump(file, 0, 0);
  f.jumps.push_back({file, name, c.line});
  f.jumpIndex[key] = *out;
  return true;
}

bool Num(Ctx& c, const std::string& t, i64* v) { return Number(t, v) || c.Fail("bad number " + t); }

// Items of an operand block in "opblock" lines.
bool BlockItem(Ctx& c, const std::string& t, Bytes& out) {
  const size_t colon = t.find(':');
  if (colon == std::string::npos) return c.Fail("bad block item " + t);
  const std::string kind = t.substr(0, colon), value = t.substr(colon + 1);
  i64 n = 0;
  if (kind == "text") {
    if (!IsString(value)) return c.Fail("text needs a string");
    PutTextRecord(out, StringOf(value));
  } else if (kind == "bytes") {
    if (!IsString(value)) return c.Fail("bytes needs a string");
    const std::string s = StringOf(value);
    out.insert(out.end(), s.begin(), s.end());
  } else if (kind == "ref") {
    u16 r;
    if (!Ref(c, value, &r)) return false;
    PutU32(out, r);
  } else if (kind == "target") {
    u32 idx;
    if (!Target(c, value, &idx)) return false;
    PutU32(out, idx);
  } else if (!Num(c, value, &n)) {
    return false;
  } else if (kind == "u8") {
    out.push_back(static_cast<u8>(n));
  } else if (kind == "u16" || kind == "i16") {
    PutU16(out, static_cast<u32>(n));
  } else if (kind == "u32" || kind == "i32") {
    PutU32(out, static_cast<u32>(n));
  } else {
    return c.Fail("bad block item " + t);
  }
  return true;
}

bool Emit(Ctx& c, u16 op, u16 small, u32 operand) {
  File& f = *c.cur;
  const u32 at = f.image.AddCommand(op, small, operand);
  for (auto& [name, line] : f.pending) f.labels[name].offset = at;
  f.pending.clear();
  return true;
}

bool Command(Ctx& c, const std::vector<std::string>& tok) {
  const std::string& name = tok[0];
  if (name == "op" || name == "opblock") {
    i64 op, small;
    if (tok.size() < 3 || !Num(c, tok[1], &op) || !Num(c, tok[2], &small)) return c.Fail("op needs opcode and small");
    if (name == "op") {
      i64 operand = 0;
      if (tok.size() > 3 && !Num(c, tok[3], &operand)) return false;
      return Emit(c, static_cast<u16>(op), static_cast<u16>(small), static_cast<u32>(operand));
    }
    Bytes block;
    for (size_t i = 3; i < tok.size(); ++i)
      if (!BlockItem(c, tok[i], block)) return false;
    return Emit(c, static_cast<u16>(op), static_cast<u16>(small), c.cur->image.AddData(block));
  }
  const Opcode* op = nullptr;
  for (const auto& o : kOpcodes)
    if (name == o.name) op = &o;
  if (!op) return c.Fail("unknown command " + name);
  auto need = [&](size_t n) { return tok.size() == n + 1 || c.Fail(name + " takes " + std::to_string(n) + " operands"); };
  u16 a = 0, b = 0;
  i64 n = 0;
  u32 idx = 0;
  Bytes block;
  switch (op->form) {
    case 'n':
      return need(0) && Emit(c, op->code, 0, 0);
    case 'i':
      return need(2) && Ref(c, tok[1], &a) && Num(c, tok[2], &n) && Emit(c, op->code, a, static_cast<u32>(n));
    case 'v':
      return need(2) && Ref(c, tok[1], &a) && Ref(c, tok[2], &b) && Emit(c, op->code, a, b);
    case 'm':
      return need(1) && Num(c, tok[1], &n) && Emit(c, op->code, 0, static_cast<u32>(n));
    case 'l': {
      if (!need(1)) return false;
      auto it = c.cur->labels.find(tok[1]);
      if (it == c.cur->labels.end()) return c.Fail("label point before its label " + tok[1]);
      return Emit(c, op->code, 0, it->second.id);
    }
    case 't':
      if (!need(6) || !Ref(c, tok[1], &a)) return false;
      for (int i = 2; i < 7; ++i) {
        if (!Num(c, tok[i], &n)) return false;
        PutU16(block, static_cast<u32>(n));
      }
      return Emit(c, op->code, a, c.cur->image.AddData(block));
    case 'j':
      return need(1) && Target(c, tok[1], &idx) && Emit(c, op->code, static_cast<u16>(idx), 0);
    case 'c':
      if (!need(3) || !Ref(c, tok[1], &a) || !Num(c, tok[2], &n) || !Target(c, tok[3], &idx)) return false;
      PutU32(block, a);
      PutU32(block, static_cast<u32>(n));
      return Emit(c, op->code, static_cast<u16>(idx), c.cur->image.AddData(block));
    case 'h':
      if (!need(3) || !Ref(c, tok[1], &a) || !Ref(c, tok[2], &b) || !Target(c, tok[3], &idx)) return false;
      PutU32(block, a);
      PutU32(block, b);
      return Emit(c, op->code, static_cast<u16>(idx), c.cur->image.AddData(block));
    case 'T':
    case 'S': {
      if (tok.size() < 2 || !Ref(c, tok[1], &a)) return c.Fail(name + " needs a variable");
      PutU32(block, a);
      PutU32(block, static_cast<u32>(tok.size() - 2));
      for (size_t i = 2; i < tok.size(); ++i) {
        std::string t = tok[i];
        if (op->form == 'S') {
          const size_t eq = t.find('=');
          if (eq == std::string::npos || !Num(c, t.substr(0, eq), &n)) return c.Fail("switch entries are key=target");
          PutU32(block, static_cast<u32>(n));
          t = t.substr(eq + 1);
        }
        if (!Target(c, t, &idx)) return false;
        PutU32(block, idx);
      }
      return Emit(c, op->code, 0, c.cur->image.AddData(block));
    }
    case 'w': {
      if (tok.size() < 2 || tok.size() > 3 || !Num(c, tok[1], &n)) return c.Fail("Wait takes ms [skippable]");
      const bool skippable = tok.size() == 3 && tok[2] == "skippable";
      if (tok.size() == 3 && !skippable) return c.Fail("Wait takes ms [skippable]");
      return Emit(c, op->code, 0, (static_cast<u32>(n) & 0xFFFF) | (skippable ? 0x10000u : 0));
    }
  }
  return c.Fail("unknown form");
}

bool Line(Ctx& c, const std::vector<std::string>& tok) {
  const std::string& head = tok[0];
  if (head == "var") {
    i64 index;
    if (tok.size() != 4 || (tok[2] != "global" && tok[2] != "local") || !Num(c, tok[3], &index) || index < 0 ||
        index > 0x7FFF)
      return c.Fail("var takes name global|local index");
    const u16 ref = static_cast<u16>(index | (tok[2] == "local" ? 0x8000 : 0));
    if (c.vars.count(tok[1])) return c.Fail("variable twice: " + tok[1]);
    c.vars[tok[1]] = ref;
    c.varOrder.push_back({ref, tok[1]});
    return true;
  }
  if (head == "file") {
    i64 n;
    if (tok.size() < 2 || tok.size() > 3 || !Num(c, tok[1], &n) || n < 0) return c.Fail("file takes number [\"name\"]");
    if (c.files.count(static_cast<u32>(n))) return c.Fail("file twice");
    auto f = std::make_unique<File>();
    f->image.fileNumber = static_cast<u32>(n);
    f->image.name = tok.size() == 3 ? StringOf(tok[2]) : "";
    for (int i = 0; i < 16; ++i) f->image.contentId[i] = static_cast<u8>(n * 31 + i);
    c.cur = f.get();
    c.files[static_cast<u32>(n)] = std::move(f);
    return true;
  }
  if (!c.cur) return c.Fail("commands before the first file line");
  if (head[0] == '*') {
    const std::string name = plat::Utf8ToCp932(head.substr(1).c_str());
    if (name.empty() || c.cur->labels.count(name)) return c.Fail("bad or repeated label " + name);
    Label l{c.cur->nextId, 0, 0, 0xFFFFFFFFu};
    for (size_t i = 1; i < tok.size(); ++i) {
      const size_t eq = tok[i].find('=');
      i64 v;
      if (eq == std::string::npos || !Num(c, tok[i].substr(eq + 1), &v)) return c.Fail("label options are key=N");
      const std::string k = tok[i].substr(0, eq);
      if (k == "id") l.id = static_cast<u32>(v);
      else if (k == "key") l.secondKey = static_cast<u32>(v);
      else if (k == "flag") l.flag = static_cast<u32>(v);
      else return c.Fail("unknown label option " + k);
    }
    c.cur->nextId = l.id + 1;
    c.cur->labels[name] = l;
    c.cur->labelOrder.push_back(name);
    c.cur->pending.push_back({name, c.line});
    return true;
  }
  std::vector<std::string> t = tok;
  // Target and label names in commands are CP932 like the label names.
  for (auto& s : t)
    if (!IsString(s)) s = plat::Utf8ToCp932(s.c_str());
  return Command(c, t);
}

}  // namespace

bool AssembleScenario(const std::string& source, AssembledData* out, std::string* error) {
  Ctx c;
  std::istringstream in(source);
  std::string text;
  while (std::getline(in, text)) {
    ++c.line;
    std::vector<std::string> tok;
    std::string err;
    if (!Tokenize(text, &tok, &err)) {
      *error = "line " + std::to_string(c.line) + ": " + err;
      return false;
    }
    if (!tok.empty() && !Line(c, tok)) {
      *error = c.error;
      return false;
    }
  }
  if (c.files.empty()) {
    *error = "no file";
    return false;
  }
  for (auto& [number, f] : c.files) {
    if (!f->pending.empty()) {
      c.line = f->pending.front().second;
      *error = "line " + std::to_string(c.line) + ": label without a command after it";
      return false;
    }
    if (f->image.code.empty()) {
      *error = "file " + std::to_string(number) + " has no command";
      return false;
    }
  }
  // Resolve the jump tables now that every label's offset is known.
  for (auto& [number, f] : c.files) {
    for (size_t i = 0; i < f->jumps.size(); ++i) {
      const Fixup& fx = f->jumps[i];
      auto tf = c.files.find(fx.file);
      const Label* l = nullptr;
      if (tf != c.files.end()) {
        auto it = tf->second->labels.find(fx.label);
        if (it != tf->second->labels.end()) l = &it->second;
      }
      if (!l) {
        *error = "line " + std::to_string(fx.line) + ": unknown target " + std::to_string(fx.file) + ":" + fx.label;
        return false;
      }
      f->image.jumps[i].labelId = l->id;
      f->image.jumps[i].offset = l->offset;
    }
  }
  out->files.clear();
  out->labelOffsets.clear();
  const u32 groups = c.files.rbegin()->first + 1;
  std::vector<std::vector<LabelEntry>> db(groups);
  for (auto& [number, f] : c.files) {
    char path[32];
    std::snprintf(path, sizeof path, "CDFiles/%04u.cd", number);
    out->files[path] = f->image.Build();
    for (const auto& name : f->labelOrder) {
      const Label& l = f->labels[name];
      db[number].push_back({name, l.offset, l.secondKey, l.id, l.flag});
      out->labelOffsets[std::to_string(number) + ":" + name] = l.offset;
    }
  }
  out->files["CDFiles/0.cd"] = BuildLabelDatabase(db);
  out->files["CDFiles/1.cd"] = BuildVariableInfo(c.varOrder);
  return true;
}

bool WriteAssembled(const AssembledData& data, const std::string& folder) {
  for (const auto& [path, bytes] : data.files) {
    const std::string full = folder + path;
    // Every missing folder on the way; MakeFolder fails harmlessly on one that exists.
    for (size_t slash = full.find('/', 1); slash != std::string::npos; slash = full.find('/', slash + 1))
      plat::MakeFolder(full.substr(0, slash).c_str());
    if (!plat::ReplaceFileAtomic(full.c_str(), bytes.data(), bytes.size())) return false;
  }
  return true;
}

}  // namespace scenario_data
