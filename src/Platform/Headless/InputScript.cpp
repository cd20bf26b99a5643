/*
 * Reads timed input events from text and plays them back against a clock supplied by the caller.
 * Parsing checks every number, range and pad reference up front, so delivery can use the event
 * fields without testing them again. The expected order is a parse or load, then Start to fix the
 * zero point, then repeated DeliverDue calls. Window events go to the caller's sink and pad events
 * to the scripted pads. A cursor into the time-sorted event list records how far playback has
 * come.
 */
#include "Platform/Headless/InputScript.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Platform/Backend.h"
#include "Platform/Headless/ScriptedPads.h"

namespace plat::headless {
namespace {

// The whole word must be a number: an optional sign, then decimal digits or 0x and hexadecimal
// digits. There is no octal, so "010" is 10. The output is written only on success.
bool ParseInt(const std::string& word, int64_t* out) {
  if (word.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (word[0] == '+' || word[0] == '-') {
    negative = word[0] == '-';
    i = 1;
  }
  int base = 10;
  // Requires a digit after the prefix; a bare "0x" is read as decimal and fails at the "x".
  if (word.size() > i + 2 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches a sign with nothing after it.
  if (i >= word.size()) return false;
  int64_t value = 0;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * base + digit;
    // Testing after each digit keeps value below 2^32 before the next multiplication, so the
    // 64-bit arithmetic cannot overflow however long the word is.
    if (value > 0xFFFFFFFFll) return false;
  }
  *out = negative ? -value : value;
  return true;
}

// Both bounds are inclusive. Callers pass limits that fit 32 bits, which makes the narrowing
// lossless.
bool ParseRange(const std::string& word, int64_t lo, int64_t hi, int32_t* out) {
  int64_t v;
  if (!ParseInt(word, &v) || v < lo || v > hi) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Stores the enum value as an integer in the event; Deliver casts it back.
bool ParseButton(const std::string& word, int32_t* out) {
  if (word == "left") *out = static_cast<int32_t>(MouseButton::Left);
  else if (word == "right") *out = static_cast<int32_t>(MouseButton::Right);
  else if (word == "middle") *out = static_cast<int32_t>(MouseButton::Middle);
  else return false;
  return true;
}

// Parses the words after the time into e; returns an error text or null.
const char* ParseEvent(const std::vector<std::string>& w, InputScriptEvent* e, int* padsAttached) {
  using K = InputScriptEvent;
  // The count includes the time and the verb, so "250 key down 13" has n = 4. Parse guarantees at
  // least two words, which makes w[1] valid here.
  const size_t n = w.size();
  const std::string& verb = w[1];
  if (verb == "key") {
    if (n != 4) return "key needs down|up and a code";
    if (w[2] == "down") e->kind = K::KeyDown;
    else if (w[2] == "up") e->kind = K::KeyUp;
    else return "key needs down or up";
    // The upper limit lets Deliver narrow the code to uint8_t without loss.
    if (!ParseRange(w[3], 1, 255, &e->a)) return "virtual-key code must be 1..255";
    return nullptr;
  }
  if (verb == "move") {
    if (n != 4 || !ParseRange(w[2], -32768, 32767, &e->a) || !ParseRange(w[3], -32768, 32767, &e->b))
      return "move needs x and y in -32768..32767";
    e->kind = K::Move;
    return nullptr;
  }
  if (verb == "button") {
    if (n != 4) return "button needs down|up and left|right|middle";
    if (w[2] == "down") e->kind = K::ButtonDown;
    else if (w[2] == "up") e->kind = K::ButtonUp;
    else return "button needs down or up";
    if (!ParseButton(w[3], &e->a)) return "button must be left, right or middle";
    return nullptr;
  }
  if (verb == "dblclick") {
    if (n != 3 || !ParseButton(w[2], &e->a)) return "dblclick needs left, right or middle";
    e->kind = K::DoubleClick;
    return nullptr;
  }
  if (verb == "wheel") {
    if (n != 3 || !ParseRange(w[2], -32768, 32767, &e->a)) return "wheel needs a delta in -32768..32767";
    e->kind = K::Wheel;
    return nullptr;
  }
  if (verb == "activate" || verb == "deactivate") {
    if (n != 2) return "activate and deactivate take nothing";
    e->kind = verb == "activate" ? K::Activate : K::Deactivate;
    return nullptr;
  }
  if (verb == "pad") {
    if (n < 4 || !ParseRange(w[2], 1, 16, &e->a)) return "pad needs a number 1..16 and an action";
    const std::string& action = w[3];
    if (action == "attach") {
      // Numbers must follow attach order because Deliver turns pad n into index n - 1. The counter
      // does not drop on detach, so a number cannot be attached twice.
      if (e->a != *padsAttached + 1) return "pads must be attached in order 1, 2, ...";
      ++*padsAttached;
      e->kind = K::PadAttach;
      // The remaining words form the name, joined by single spaces however they were spaced in the
      // script.
      for (size_t i = 4; i < n; ++i) e->name += (i > 4 ? " " : "") + w[i];
      if (e->name.empty()) e->name = "Scripted pad " + w[2];
      return nullptr;
    }
    // Checking in line order is enough, since times never decrease and lines therefore play in the
    // order they are written.
    if (e->a > *padsAttached) return "pad used before it is attached";
    if (action == "button") {
      if (n != 6 || !ParseRange(w[4], 0, 31, &e->b)) return "pad button needs 0..31 and down|up";
      if (w[5] == "down") e->kind = K::PadButtonDown;
      else if (w[5] == "up") e->kind = K::PadButtonUp;
      else return "pad button needs down or up";
      return nullptr;
    }
    if (action == "axis") {
      if (n != 6 || (w[4] != "x" && w[4] != "y")) return "pad axis needs x|y and a value";
      e->b = w[4] == "x" ? 0 : 1;
      if (!ParseRange(w[5], -256, 256, &e->c)) return "pad axis value must be -256..256";
      e->kind = K::PadAxis;
      return nullptr;
    }
    if (action == "lost" || action == "fail") {
      e->kind = action == "lost" ? K::PadLost : K::PadFail;
      // Used when no count is given: "pad 1 lost" affects one read.
      e->b = 1;
      if (n > 5 || (n == 5 && !ParseRange(w[4], 1, 1000000, &e->b))) return "count must be 1..1000000";
      return nullptr;
    }
    if (action == "detach") {
      if (n != 4) return "detach takes nothing";
      e->kind = K::PadDetach;
      return nullptr;
    }
    return "unknown pad action";
  }
  return "unknown event";
}

}  // namespace

// Events are collected in a local list and moved into place only after the last line passes, so a
// failure leaves the script empty, not half loaded.
bool InputScript::Parse(std::string_view text, std::string* error) {
  m_events.clear();
  m_next = 0;
  std::vector<InputScriptEvent> events;
  std::istringstream in{std::string(text)};
  std::string line;
  uint32_t last = 0;
  int padsAttached = 0;
  // Blank and comment lines are counted too, so the number in an error matches the line in the
  // file.
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    auto fail = [&](const char* why) {
      if (error) *error = "input script line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    if (w.size() < 2) return fail("an event needs a time and a name");
    InputScriptEvent e;
    int64_t t;
    // ParseInt drops the plus sign, so it has to be noted here.
    const bool relative = w[0][0] == '+';
    if (!ParseInt(w[0], &t) || t < 0) return fail("bad time");
    // With the previous line at 1050, "+50" gives 1100. The sum is done in 64 bits so that the
    // next test can see a result past the 32-bit limit.
    if (relative) t += last;
    if (t > 0xFFFFFFFFll) return fail("time too large");
    // Unlike the window script, which raises an earlier time, this format rejects it.
    if (t < last) return fail("time goes back");
    e.time = static_cast<uint32_t>(t);
    last = e.time;
    if (const char* why = ParseEvent(w, &e, &padsAttached)) return fail(why);
    events.push_back(std::move(e));
  }
  m_events = std::move(events);
  return true;
}

bool InputScript::Load(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // Drops the old events just as a failed Parse does, so a stale script cannot keep playing.
    m_events.clear();
    m_next = 0;
    if (error) *error = "input script " + path + " cannot be read";
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return Parse(text.str(), error);
}

bool InputScript::LoadFromEnvironment(std::string* error) {
  const char* path = GetControl("KELMAR_INPUT_SCRIPT");
  // An unset or empty control counts as success with no events; only a named file that cannot be
  // read or parsed is an error.
  if (!path || !*path) {
    m_events.clear();
    m_next = 0;
    return true;
  }
  return Load(path, error);
}

// Rewinds playback and sets the zero point. Pads of time 0 are attached here so that they exist
// before the first DeliverDue; other events of time 0 wait for that call.
void InputScript::Start(uint32_t now) {
  m_start = now;
  m_next = 0;
  for (const InputScriptEvent& e : m_events) {
    // The list is sorted by time, so the first later event ends the search.
    if (e.time != 0) break;
    if (e.kind == InputScriptEvent::PadAttach) AttachScriptedPad(e.name);
  }
}

size_t InputScript::DeliverDue(uint32_t now, InputEventSink& sink) {
  // Unsigned subtraction survives a clock wrap: started at 0xFFFFFFF0 and read at 0x10, the
  // elapsed time is 32 ms.
  const uint32_t elapsed = now - m_start;
  size_t delivered = 0;
  while (m_next < m_events.size() && m_events[m_next].time <= elapsed) {
    // The cursor moves on before delivery, so a sink that calls back into DeliverDue does not get
    // the same event again.
    const InputScriptEvent& e = m_events[m_next++];
    // Pads of time 0 were attached by Start.
    if (!(e.kind == InputScriptEvent::PadAttach && e.time == 0)) Deliver(e, sink);
    // Also counts the pads that Start attached, so the total matches the script entries passed.
    ++delivered;
  }
  return delivered;
}

void InputScript::Deliver(const InputScriptEvent& e, InputEventSink& sink) {
  using K = InputScriptEvent;
  const auto button = static_cast<MouseButton>(e.a);
  // Scripts number pads from 1, the scripted pads from 0. This value and button above are computed
  // for every event but matter only to the kinds that use them.
  const int pad = e.a - 1;
  switch (e.kind) {
    case K::KeyDown: sink.OnKeyDown(static_cast<uint8_t>(e.a)); break;
    case K::KeyUp: sink.OnKeyUp(static_cast<uint8_t>(e.a)); break;
    case K::Move: sink.OnMouseMove(e.a, e.b); break;
    case K::ButtonDown: sink.OnButtonDown(button); break;
    case K::ButtonUp: sink.OnButtonUp(button); break;
    case K::DoubleClick: sink.OnDoubleClick(button); break;
    case K::Wheel: sink.OnWheel(e.a); break;
    case K::Activate: sink.OnActivate(true); break;
    case K::Deactivate: sink.OnActivate(false); break;
    case K::PadAttach: AttachScriptedPad(e.name); break;
    case K::PadButtonDown: SetScriptedPadButton(pad, e.b, true); break;
    case K::PadButtonUp: SetScriptedPadButton(pad, e.b, false); break;
    case K::PadAxis: SetScriptedPadAxis(pad, e.b, e.c); break;
    case K::PadLost: LoseScriptedPadInput(pad, e.b); break;
    case K::PadFail: FailScriptedPadReads(pad, e.b); break;
    case K::PadDetach: DetachScriptedPad(pad); break;
  }
}

}  // namespace plat::headless
