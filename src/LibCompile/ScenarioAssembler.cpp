/*
 * Turns scenario source text into the bytes of a set of data files and, separately, writes them to
 * a folder. AssembleScenario splits the lines into tokens and hands them to Line, which updates
 * the shared Ctx: declarations add variables, files and labels, and other lines go to Command and
 * on to Emit, which appends one command to the current file. Jumps get a table index at once,
 * while the label id and offset behind it are filled in after the last line, so targets may lie
 * ahead or in another file. The first error ends the run.
 */
#include "LibCompile/ScenarioAssembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "Platform/File.h"
#include "Platform/Text.h"

namespace scenario_data {

namespace {

// A row of the table that Command searches once StoryCommand has declined a name. form selects the
// operand parser in Command's switch, so a new letter needs a case there.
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

// The offset stays 0 until Emit meets the next command of the same file; the id is fixed at the
// declaration, so commands can use it before the offset is known.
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

// One output file under construction, with counters of its own: label ids start at 1, message keys
// at 0. labelOrder keeps the order of declaration, which the name-sorted map loses, for the label
// database.
struct File {
  ScenarioImage image;
  std::map<std::string, Label> labels;
  std::vector<std::string> labelOrder;
  std::vector<Fixup> jumps;  // parallel to image.jumps
  std::map<std::string, u32> jumpIndex;
  u32 nextId = 1;
  u32 nextMessageKey = 0;  // message keys are numbered per file
  u32 lastMessageKey = 0;
  std::vector<std::pair<std::string, int>> pending;  // labels waiting for their command
};

// State of one assembly run. cur points to a File that files owns. Variables belong to the run and
// not to a file, so a var line may stand before the first file line and serves all files after it.
struct Ctx {
  std::map<u32, std::unique_ptr<File>> files;
  File* cur = nullptr;
  std::map<std::string, u16> vars;
  std::vector<VariableEntry> varOrder;
  int line = 0;
  std::string error;

  // Returns false so that a caller can record the error and leave in one expression, as Num does
  // with Number(t, v) || c.Fail(...).
  bool Fail(const std::string& what) {
    error = "line " + std::to_string(line) + ": " + what;
    return false;
  }
};

// Reads a quoted string from text[*i] (the opening quote) and appends its
// raw content behind a leading '"' marker; escapes stay as written and are
// decoded by StringOf. False when the closing quote is missing.
bool QuotedPart(const std::string& text, size_t* i, std::string* out) {
  *out += '"';
  size_t k = *i + 1;
  while (k < text.size() && text[k] != '"') {
    // Copies escapes in pairs, so that \" does not count as the closing quote: "a\"b" is kept as
    // "a\"b without its end quote. A backslash as the very last character leaves the string
    // unterminated.
    if (text[k] == '\\' && k + 1 < text.size()) *out += text[k++];
    *out += text[k++];
  }
  if (k >= text.size()) return false;
  *i = k + 1;  // behind the closing quote, which is not kept
  return true;
}

// Blanks separate tokens; a quoted part, alone ("...") or behind a block
// item's kind (text:"..."), may hold blanks and ends at its closing quote.
bool Tokenize(const std::string& text, std::vector<std::string>* out, std::string* err) {
  // Each pass skips one blank, stops at a # or collects one token, so no empty token is stored. A
  // # also ends a token it touches: Wait 10#x gives Wait and 10. Inside quotes it is ordinary
  // text, as are blanks.
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else {
      std::string token;
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '#') {
        if (text[i] == '"') {
          if (!QuotedPart(text, &i, &token)) {
            *err = "unterminated string";
            return false;
          }
        } else {
          token += text[i++];
        }
      }
      out->push_back(token);
    }
  }
  return true;
}

// The quote marker left by QuotedPart tells a string from a bare word: IsString wants it in front,
// HasString accepts it behind a prefix too, as in text:"a" or name="a".
bool IsString(const std::string& t) { return !t.empty() && t[0] == '"'; }
bool HasString(const std::string& t) { return t.find('"') != std::string::npos; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The content of a string token: escapes decoded (\" \\ \n \t and \xHH, a raw
// byte), the UTF-8 source text between them stored as CP932.
std::string StringOf(const std::string& t) {
  // Source text gathers in run, because a UTF-8 character of several bytes must be converted as a
  // whole. A \xHH byte flushes run first and then goes straight to result, so it keeps both its
  // value and its place.
  std::string result, run;
  auto flush = [&] {
    if (!run.empty()) result += plat::Utf8ToCp932(run.c_str());
    run.clear();
  };
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i] != '\\' || i + 1 >= t.size()) {
      run += t[i];
      continue;
    }
    const char e = t[++i];
    // Without two hex digits behind it, \x falls to the other branch and yields a plain x, just as
    // other unknown escape letters yield themselves.
    if (e == 'x' && i + 2 < t.size() && HexDigit(t[i + 1]) >= 0 && HexDigit(t[i + 2]) >= 0) {
      flush();
      result += static_cast<char>(HexDigit(t[i + 1]) * 16 + HexDigit(t[i + 2]));
      i += 2;
    } else {
      run += e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
  }
  flush();
  return result;
}

// Base 0 reads 16, 0x10 and 020 as the same number. The whole text has to be used up, so 12a is
// refused, and the empty text is refused first because strtoll would leave end at its terminator
// as after a good number.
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
  // The file number is written out again for the key, so start and 3:start used in file 3 share
  // one table entry, keyed 3:start.
  const std::string key = std::to_string(file) + ":" + name;
  auto it = f.jumpIndex.find(key);
  if (it != f.jumpIndex.end()) {
    *out = it->second;
    return true;
  }
  *out = f.image.AddJump(file, 0, 0);
  // Has to follow each AddJump, since AssembleScenario pairs jumps[i] with image.jumps[i] by
  // index. The line kept is that of the first use.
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
    // The kinds below all take a number, which the condition just above parses for them. The casts
    // keep the low bits, so u8:-1 and u8:255 both store the byte 255.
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

// Every command goes through here, because this is where waiting labels get their offset: labels
// declared in a row all take the position of the command that follows them. The result is always
// true, so the call can end a chain of checks.
bool Emit(Ctx& c, u16 op, u16 small, u32 operand) {
  File& f = *c.cur;
  const u32 at = f.image.AddCommand(op, small, operand);
  for (auto& [name, line] : f.pending) f.labels[name].offset = at;
  f.pending.clear();
  return true;
}

// The story commands: messages and their waits, the text window, choices,
// sound and the story-level commands. Operands are positional values and
// NAME=VALUE options; a bare word among the options is a switch (loop,
// wait, skippable).
struct Args {
  std::vector<std::string> values;               // positional, in order
  std::map<std::string, std::string> options;    // name=value
  std::vector<std::string> switches;
  std::string repeated;  // an option given twice
};

// Sorts the tokens behind the command name. An = counts only in front of any quote, so name="a=b"
// is an option while "a=b" and X:"a=b" are values. A bare word that starts with a letter and holds
// no colon is a switch; numbers, strings and X:"a" items are values.
bool SplitArgs(const std::vector<std::string>& tok, Args* a) {
  for (size_t i = 1; i < tok.size(); ++i) {
    const std::string& t = tok[i];
    const size_t eq = t.find('=');
    const size_t quote = t.find('"');
    if (eq != std::string::npos && (quote == std::string::npos || eq < quote) && eq > 0) {
      // A repeat is only noted here and the later value kept; OnlyKnown turns the note into an
      // error.
      if (a->options.count(t.substr(0, eq))) a->repeated = t.substr(0, eq);
      a->options[t.substr(0, eq)] = t.substr(eq + 1);
    } else if (!IsString(t) && !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0]))) &&
               t.find(':') == std::string::npos) {
      a->switches.push_back(t);
    } else {
      a->values.push_back(t);
    }
  }
  return true;
}

bool HasSwitch(const Args& a, const char* name) {
  for (const auto& s : a.switches)
    if (s == name) return true;
  return false;
}

// Every option and switch must be one the command knows.
bool OnlyKnown(Ctx& c, const std::string& cmd, const Args& a, std::initializer_list<const char*> options,
               std::initializer_list<const char*> switches) {
  if (!a.repeated.empty()) return c.Fail(cmd + ": option twice: " + a.repeated);
  for (const auto& [k, v] : a.options) {
    bool ok = false;
    for (const char* o : options) ok = ok || k == o;
    if (!ok) return c.Fail(cmd + ": unknown option " + k);
  }
  for (const auto& s : a.switches) {
    bool ok = false;
    for (const char* o : switches) ok = ok || s == o;
    if (!ok) return c.Fail(cmd + ": unknown word " + s);
  }
  return true;
}

// An absent option is no error and yields fallback; one that is present but not a number fails the
// line.
bool OptNum(Ctx& c, const Args& a, const char* name, i64 fallback, i64* out) {
  auto it = a.options.find(name);
  if (it == a.options.end()) {
    *out = fallback;
    return true;
  }
  return Num(c, it->second, out);
}

bool ValueCount(Ctx& c, const std::string& cmd, const Args& a, size_t least, size_t most) {
  if (a.values.size() < least || a.values.size() > most)
    return c.Fail(cmd + " takes " + std::to_string(least) + (least == most ? "" : "-" + std::to_string(most)) +
                  " values");
  return true;
}

bool ValueNum(Ctx& c, const Args& a, size_t i, i64 fallback, i64* out) {
  if (i >= a.values.size()) {
    *out = fallback;
    return true;
  }
  return Num(c, a.values[i], out);
}

// Opcodes of the commands with an immediate operand: name, opcode, where the
// value goes ('o' operand, 's' small), default.
struct ImmediateCommand {
  const char* name;
  u16 code;
  char slot;
  // Used only when the value may be absent: for a required row ValueCount stops the command first.
  i64 fallback;
  bool required;
};
const ImmediateCommand kImmediate[] = {
    {"SetFileMark2", 52, 's', 0, false},   {"SetFileMark1", 53, 's', 0, true},
    {"SceneStackPush", 60, 'o', 0, false}, {"SceneStackPop", 61, 'o', 0, false},
    {"SceneStackClear", 62, 'o', 0, false}, {"SetSceneValue", 63, 'o', 0, true},
    {"ReturnScene", 71, 'o', 0, false},    {"ReturnRootScene", 72, 'o', 0, false},
    {"ClearTextStateWord", 75, 'o', 0, false}, {"TextMode", 76, 'o', 0, true},
    {"TypingMode", 78, 'o', 0, true},      {"AppendText", 82, 'o', 0, false},
    {"ClearText", 86, 'o', 0, false},      {"SetTextTarget", 87, 'o', 0, true},
    {"AddFieldText", 88, 'o', 1, false},   {"AddSkinFieldText", 89, 'o', 0, false},
    {"VoicePlay", 100, 'o', 0, true},      {"VoiceStop", 101, 'o', 0, false},
    {"SoundPush", 102, 'o', 0, false},     {"SoundStackClear", 104, 'o', 0, false},
    {"WaitClick", 112, 'o', 0, false},     {"WaitSoundEffect", 113, 'o', 0, false},
    {"WaitVoice", 114, 'o', 0, false},     {"GetSystemSetting", 115, 'o', 0, true},
    {"Ending", 169, 'o', 0, false},        {"AskSave", 170, 'o', 0, false},
    {"SetSceneFlag", 171, 'o', 0, true},   {"EndReplay", 172, 'o', 0, false},
    {"IsReplay", 173, 'o', 0, false},      {"ReturnToTitle", 174, 'o', 0, false},
    {"SetClearFlag", 177, 's', 0, true},   {"ScriptTPRecovery", 178, 'o', 0, false},
    {"GetChoiceOrder", 180, 'o', 0, false},
};

// Appends one text record per value and counts them, because the caller stores the number of
// records ahead of them or in the command itself.
bool TextItems(Ctx& c, const std::string& cmd, const std::vector<std::string>& values, size_t from, Bytes* out,
               u32* count) {
  *count = 0;
  for (size_t i = from; i < values.size(); ++i) {
    if (!IsString(values[i])) return c.Fail(cmd + ": a text must be quoted: " + values[i]);
    PutTextRecord(*out, StringOf(values[i]));
    ++*count;
  }
  return true;
}

// Message [name="N"] [voice=ID] [key=K] [colour=name|voice] "LINE"...
bool MessageCommand(Ctx& c, const std::string& cmd, const Args& a) {
  if (!OnlyKnown(c, cmd, a, {"name", "voice", "key", "colour"}, {})) return false;
  if (a.values.empty() && !a.options.count("name")) return c.Fail(cmd + " needs a text");
  File& f = *c.cur;
  i64 voice, key;
  if (!OptNum(c, a, "voice", 0, &voice) || !OptNum(c, a, "key", f.nextMessageKey, &key)) return false;
  u16 flags = 0;
  Bytes records;
  u32 count = 0;
  auto name = a.options.find("name");
  if (name != a.options.end()) {
    if (!IsString(name->second)) return c.Fail(cmd + ": the name must be quoted");
    // The name goes in as the first record and counts as one: name="A" with two lines gives a
    // count of 3.
    PutTextRecord(records, StringOf(name->second));
    ++count;
    flags |= 1;
  }
  u32 lines = 0;
  if (!TextItems(c, cmd, a.values, 0, &records, &lines)) return false;
  count += lines;
  auto colour = a.options.find("colour");
  if (colour != a.options.end()) {
    // colour=name needs the name bit, so without a name it falls through to the error. A named
    // message with it ends up with flags 1 + 16 = 17.
    if (colour->second == "name" && (flags & 1)) flags |= 16;
    else if (colour->second == "voice") flags |= 32;
    else return c.Fail(cmd + ": colour=name (with a name) or colour=voice");
  }
  Bytes block;
  PutU32(block, static_cast<u32>(voice));
  PutU32(block, 0);  // no extra block
  PutU32(block, static_cast<u32>(key));
  PutU32(block, count);
  block.insert(block.end(), records.begin(), records.end());
  // br, brn and p default to this key, so it follows an explicit key too. nextMessageKey does not
  // fall: after keys 0 and 10 the next is 11, and an explicit 3 then leaves it at 11.
  f.lastMessageKey = static_cast<u32>(key);
  f.nextMessageKey = std::max<u32>(f.nextMessageKey, static_cast<u32>(key) + 1);
  return Emit(c, cmd == "Message2" ? 65 : 64, flags, c.cur->image.AddData(block));
}

// Builds the four choice commands. The block holds the hint for 107 and 109, then one variable
// reference per item for 108 and 109, then all the texts; the number of items goes into the small
// operand.
bool ChoiceCommand(Ctx& c, const std::string& cmd, u16 code, const Args& a) {
  const bool hint = code == 107 || code == 109, conditional = code == 108 || code == 109;
  if (!OnlyKnown(c, cmd, a, hint ? std::initializer_list<const char*>{"hint"} : std::initializer_list<const char*>{},
                 {}))
    return false;
  if (a.values.empty()) return c.Fail(cmd + " needs its items");
  Bytes block, texts;
  if (hint) {
    i64 id;
    // Without hint= the stored value is -1, that is 0xFFFFFFFF.
    if (!OptNum(c, a, "hint", -1, &id)) return false;
    PutU32(block, static_cast<u32>(id));
  }
  u32 count = 0;
  if (conditional) {
    // VAR:"text" items: the variable's value is the item's mode.
    for (const auto& v : a.values) {
      const size_t colon = v.find(':');
      if (colon == std::string::npos || !IsString(v.substr(colon + 1)))
        return c.Fail(cmd + " items are VAR:\"text\"");
      u16 ref;
      if (!Ref(c, v.substr(0, colon), &ref)) return false;
      PutU32(block, ref);
      PutTextRecord(texts, StringOf(v.substr(colon + 1)));
      ++count;
    }
  } else if (!TextItems(c, cmd, a.values, 0, &texts, &count)) {
    return false;
  }
  block.insert(block.end(), texts.begin(), texts.end());
  return Emit(c, code, static_cast<u16>(count), c.cur->image.AddData(block));
}

// Answers two questions at once: the result is false for an error, while handled is false for a
// name that has no branch here. handled is set first and cleared only on the way out at the end,
// so a failing story command does not reach the opcode table.
bool StoryCommand(Ctx& c, const std::vector<std::string>& tok, bool* handled) {
  *handled = true;
  const std::string& cmd = tok[0];
  i64 n = 0, m = 0, t = 0;
  Bytes block;
  // Taken before SplitArgs, which would file the bare variable and target names under switches.
  if (cmd == "TMvPekHref") {
    // TMvPekHref ROW COLUMN VAR TARGET
    u16 ref;
    u32 idx;
    if (tok.size() != 5) return c.Fail("TMvPekHref takes ROW COLUMN VAR TARGET");
    if (!Num(c, tok[1], &n) || !Num(c, tok[2], &m) || !Ref(c, tok[3], &ref) || !Target(c, tok[4], &idx)) return false;
    PutU16(block, static_cast<u32>(n));
    PutU16(block, static_cast<u32>(m));
    PutU16(block, 0);
    PutU32(block, ref);
    PutU32(block, idx);
    return Emit(c, 70, 0, c.cur->image.AddData(block));
  }
  Args a;
  SplitArgs(tok, &a);
  // The table covers commands with one plain number. Slot 's' puts it into the 16-bit small
  // operand and leaves the operand 0, 'o' does the reverse. AddFieldText without a value thus
  // stores 1, its fallback.
  for (const auto& im : kImmediate) {
    if (cmd != im.name) continue;
    if (!OnlyKnown(c, cmd, a, {}, {}) || !ValueCount(c, cmd, a, im.required ? 1 : 0, 1) ||
        !ValueNum(c, a, 0, im.fallback, &n))
      return false;
    return im.slot == 's' ? Emit(c, im.code, static_cast<u16>(n), 0) : Emit(c, im.code, 0, static_cast<u32>(n));
  }
  if (cmd == "Message" || cmd == "Message2") return MessageCommand(c, cmd, a);
  if (cmd == "br" || cmd == "brn" || cmd == "p") {
    // The message key defaults to the file's last message.
    if (!OnlyKnown(c, cmd, a, {"key", "pack"}, {}) || !ValueCount(c, cmd, a, 0, 0) ||
        !OptNum(c, a, "key", c.cur->lastMessageKey, &n) || !OptNum(c, a, "pack", 0, &m))
      return false;
    return Emit(c, cmd == "br" ? 83 : cmd == "brn" ? 84 : 85, static_cast<u16>(m), static_cast<u32>(n));
  }
  if (cmd == "OpenTextWindow" || cmd == "HideTextWindow") {
    if (!OnlyKnown(c, cmd, a, {}, {"wait"}) || !ValueCount(c, cmd, a, 0, 0)) return false;
    return Emit(c, cmd == "OpenTextWindow" ? 66 : 67, 0, HasSwitch(a, "wait") ? 1 : 0);
  }
  if (cmd == "TextOption") {
    // TextOption autopagefeed|showname on|off
    if (!OnlyKnown(c, cmd, a, {}, {"autopagefeed", "showname", "on", "off"}) || a.switches.size() != 2 ||
        !a.values.empty())
      return c.Fail("TextOption takes autopagefeed|showname on|off");
    // 0xFFFF marks a first word that is no option name. OnlyKnown accepts the four words in
    // whichever order, so TextOption on showname gets this far and is refused below.
    const u16 option = a.switches[0] == "autopagefeed" ? 0 : a.switches[0] == "showname" ? 1 : 0xFFFF;
    if (option == 0xFFFF || (a.switches[1] != "on" && a.switches[1] != "off"))
      return c.Fail("TextOption takes autopagefeed|showname on|off");
    return Emit(c, 77, option, a.switches[1] == "on" ? 1 : 0);
  }
  if (cmd == "SetSkin") {
    if (!OnlyKnown(c, cmd, a, {}, {}) || !ValueCount(c, cmd, a, 1, 1) || !IsString(a.values[0]))
      return c.Fail("SetSkin takes \"NAME\"");
    PutTextRecord(block, StringOf(a.values[0]));
    return Emit(c, 80, 0, c.cur->image.AddData(block));
  }
  if (cmd == "MoveTextWindow") {
    if (!OnlyKnown(c, cmd, a, {}, {}) || !ValueCount(c, cmd, a, 2, 2) || !ValueNum(c, a, 0, 0, &n) ||
        !ValueNum(c, a, 1, 0, &m))
      return false;
    // Two 16-bit halves share one operand: -1 and 2 give 0x0002FFFF. The mask keeps the sign bits
    // of a negative first value out of the upper half.
    return Emit(c, 81, 0, (static_cast<u32>(n) & 0xFFFF) | (static_cast<u32>(m) << 16));
  }
  if (cmd == "TextStyle") {
    // TextStyle SIZE COLOUR1 COLOUR2
    if (!OnlyKnown(c, cmd, a, {}, {}) || !ValueCount(c, cmd, a, 3, 3) || !ValueNum(c, a, 0, 0, &n) ||
        !ValueNum(c, a, 1, 0, &m) || !ValueNum(c, a, 2, 0, &t))
      return false;
    PutU16(block, static_cast<u32>(n));
    PutU32(block, static_cast<u32>(m));
    PutU32(block, static_cast<u32>(t));
    return Emit(c, 74, 0, c.cur->image.AddData(block));
  }
  if (cmd == "TMvPekFont") {
    // TMvPekFont ROW COLUMN A B C D
    if (!OnlyKnown(c, cmd, a, {}, {}) || !ValueCount(c, cmd, a, 6, 6)) return false;
    for (size_t i = 0; i < 6; ++i) {
      if (!ValueNum(c, a, i, 0, &n)) return false;
      if (i < 4) PutU16(block, static_cast<u32>(n));
      else PutU32(block, static_cast<u32>(n));
    }
    return Emit(c, 73, 0, c.cur->image.AddData(block));
  }
  if (cmd == "Select") return ChoiceCommand(c, cmd, 106, a);
  if (cmd == "SelectNoTray") return ChoiceCommand(c, cmd, 107, a);
  if (cmd == "SelectIf") return ChoiceCommand(c, cmd, 108, a);
  if (cmd == "SelectIfNoTray") return ChoiceCommand(c, cmd, 109, a);
  if (cmd == "BgmPlay" || cmd == "BgmStop" || cmd == "SeStop") {
    // BgmPlay N [fade=MS]; BgmStop|SeStop [N] [fade=MS] (0 = all)
    const bool play = cmd == "BgmPlay";
    if (!OnlyKnown(c, cmd, a, {"fade"}, {}) || !ValueCount(c, cmd, a, play ? 1 : 0, 1) ||
        !ValueNum(c, a, 0, 0, &n) || !OptNum(c, a, "fade", 0, &t))
      return false;
    return Emit(c, play ? 93 : cmd == "BgmStop" ? 94 : 98, static_cast<u16>(t), static_cast<u32>(n));
  }
  if (cmd == "BgmChange") {
    // BgmChange NEW [old=N] [time=MS]
    if (!OnlyKnown(c, cmd, a, {"old", "time"}, {}) || !ValueCount(c, cmd, a, 1, 1) || !ValueNum(c, a, 0, 0, &n) ||
        !OptNum(c, a, "old", 0, &m) || !OptNum(c, a, "time", 0, &t))
      return false;
    // Stored as time, old, new, though the source line names the new number first.
    PutU32(block, static_cast<u32>(t));
    PutU16(block, static_cast<u32>(m));
    PutU16(block, static_cast<u32>(n));
    return Emit(c, 95, 0, c.cur->image.AddData(block));
  }
  if (cmd == "BgmVolume" || cmd == "SeVolume") {
    // BgmVolume|SeVolume N VOLUME [time=MS]
    if (!OnlyKnown(c, cmd, a, {"time"}, {}) || !ValueCount(c, cmd, a, 2, 2) || !ValueNum(c, a, 0, 0, &n) ||
        !ValueNum(c, a, 1, 0, &m) || !OptNum(c, a, "time", 0, &t))
      return false;
    PutU32(block, static_cast<u32>(t));
    PutU16(block, static_cast<u32>(n));
    PutU16(block, static_cast<u32>(m));
    return Emit(c, cmd == "BgmVolume" ? 96 : 99, 0, c.cur->image.AddData(block));
  }
  if (cmd == "SePlay") {
    // SePlay N [loop] [fade=MS]
    if (!OnlyKnown(c, cmd, a, {"fade"}, {"loop"}) || !ValueCount(c, cmd, a, 1, 1) || !ValueNum(c, a, 0, 0, &n) ||
        !OptNum(c, a, "fade", 0, &t))
      return false;
    PutU32(block, static_cast<u32>(t));
    block.push_back(HasSwitch(a, "loop") ? 1 : 0);
    PutU32(block, static_cast<u32>(n));
    return Emit(c, 97, 0, c.cur->image.AddData(block));
  }
  if (cmd == "SoundPop") {
    // SoundPop [time=MS] [mask=N]
    if (!OnlyKnown(c, cmd, a, {"time", "mask"}, {}) || !ValueCount(c, cmd, a, 0, 0) ||
        !OptNum(c, a, "time", 0, &t) || !OptNum(c, a, "mask", 0xFFFFFFFF, &m))
      return false;
    return Emit(c, 103, static_cast<u16>(t), static_cast<u32>(m));
  }
  if (cmd == "SceneTitle") {
    // The title's bytes, their count in the small operand.
    if (!OnlyKnown(c, cmd, a, {}, {}) || !ValueCount(c, cmd, a, 1, 1) || !IsString(a.values[0]))
      return c.Fail("SceneTitle takes \"TITLE\"");
    // The small operand leaves out the closing zero: "abc" stores four bytes and the count 3. The
    // count is taken after conversion, so it is in CP932 bytes.
    const std::string title = StringOf(a.values[0]);
    block.assign(title.begin(), title.end());
    block.push_back(0);
    return Emit(c, 59, static_cast<u16>(title.size()), c.cur->image.AddData(block));
  }
  if (cmd == "PlayMovie") {
    // PlayMovie N [skippable]
    if (!OnlyKnown(c, cmd, a, {}, {"skippable"}) || !ValueCount(c, cmd, a, 1, 1) || !ValueNum(c, a, 0, 0, &n))
      return false;
    // Bit 16 is the switch and the low half the number: PlayMovie 3 skippable gives 0x10003.
    return Emit(c, 175, 0, (static_cast<u32>(n) & 0xFFFF) | (HasSwitch(a, "skippable") ? 0x10000u : 0));
  }
  *handled = false;
  return true;
}

bool Command(Ctx& c, const std::vector<std::string>& tok) {
  bool handled = false;
  if (!StoryCommand(c, tok, &handled)) return false;
  if (handled) return true;
  const std::string& name = tok[0];
  // The raw forms take the opcode as a number: op 15 0 100 emits opcode 15, small 0 and operand
  // 100, while opblock packs its items into a data block and passes on what AddData returns.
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
  // The && chains below stop at the first failing check, so its message is the one kept and Emit
  // runs only when all operands are good.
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
      // The id is stored right away and no fixup exists for it, so the label has to stand earlier
      // in the same file. Jump targets differ in this: they may come later.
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
      // The small operand holds a jump-table index and not an offset; the table entry gets its
      // offset at the end.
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
      // The count is that of the tokens behind the name and the variable: jsw x 1=a 2=b stores the
      // variable, 2, then 1, the index of a, 2, the index of b. jt stores the indexes alone.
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
      // Wait 500 skippable gives 0x101F4: 500 is 0x1F4 and the switch is bit 16. The mask keeps a
      // large time from setting that bit.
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
    // Bit 15 tells local from global, which is why an index ends at 0x7FFF: index 5 gives 0x0005
    // as global and 0x8005 as local.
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
    // Derived from the number alone, so the same source gives the same bytes again: file 2 gets 62
    // to 77.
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
    // Numbering goes on from an explicit id: after id=10 the next label gets 11.
    c.cur->nextId = l.id + 1;
    c.cur->labels[name] = l;
    c.cur->labelOrder.push_back(name);
    c.cur->pending.push_back({name, c.line});
    return true;
  }
  // Quoted tokens have to stay UTF-8 until StringOf decodes them: in CP932 the second byte of a
  // character can be a backslash, which would read as an escape.
  std::vector<std::string> t = tok;
  // Target and label names in commands are CP932 like the label names.
  for (auto& s : t)
    if (!HasString(s)) s = plat::Utf8ToCp932(s.c_str());
  return Command(c, t);
}

}  // namespace

// Works in three steps: read the lines, check and resolve, build. out is not touched before the
// last check has passed, so a failure leaves its old content and sets only error.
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
  // Labels wait per file, so one at the end of a file is not bound to the first command of the
  // next; it is found here and named with its own line.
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
      // Commands already hold the index of this entry, so filling the entry is enough and no
      // command is changed.
      f->image.jumps[i].labelId = l->id;
      f->image.jumps[i].offset = l->offset;
    }
  }
  out->files.clear();
  out->labelOffsets.clear();
  // Groups are indexed by file number, so gaps stay as empty groups: files 3 and 5 give 6 groups,
  // with 0, 1, 2 and 4 empty. The map is sorted, so its last key is the largest.
  const u32 groups = c.files.rbegin()->first + 1;
  std::vector<std::vector<LabelEntry>> db(groups);
  for (auto& [number, f] : c.files) {
    char path[32];
    // Numbers are padded to four digits, so file 1 becomes 0001.cd and does not meet the 0.cd and
    // 1.cd added below.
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

// folder and path are joined as they are, so folder has to end in a slash. The first failing file
// ends the call; files written before it stay.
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
