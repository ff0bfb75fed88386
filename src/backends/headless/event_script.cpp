/*
 * Reads and writes the headless event-script text format. ParseEventScriptFile walks the text line
 * by line: lines that begin with "#!" set the script's seed, character mode, settings and end
 * time, while every other line loses anything after "#" and then gives a time, an event word and
 * that event's arguments. The first bad line stops the parse, and the error names it.
 * FormatScriptedEvent and FormatSettingDirective write events and settings back in the same
 * syntax, turning the Shift-JIS text that events hold back into UTF-8 as they go.
 */
#include "backends/headless/event_script.h"

#include <strings.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "base/numbers.h"
#include "base/sjis.h"
#include "platform/input.h"
#include "backends/terminate_signal.h"

namespace kv {

namespace {

// Picks 1 to 4 UTF-8 bytes by the code point's range, e.g. U+00E9 becomes 0xC3 0xA9; the only
// caller passes values CharacterWord has already range-checked.
std::string Utf8OfCodePoint(uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// "U+XXXX" as UTF-8, or the word itself.
std::optional<std::string> CharacterWord(const std::string& word) {
  // A word that is not "U+" followed by at least one more character is returned unchanged, so "a",
  // "#x" or even "U+" alone stand for themselves.
  if (word.size() < 3 || (word[0] != 'U' && word[0] != 'u') || word[1] != '+') return word;
  // Allows at most six hex digits ("U+10FFFF" is eight characters); anything longer is an error
  // rather than a silently truncated value.
  if (word.size() > 8) return std::nullopt;
  uint32_t c = 0;
  for (size_t i = 2; i < word.size(); ++i) {
    const char d = word[i];
    const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
    if (v < 0) return std::nullopt;
    c = c * 16 + static_cast<uint32_t>(v);
  }
  // Zero, values past U+10FFFF and the surrogate range have no character to type, so they are
  // refused.
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Utf8OfCodePoint(c);
}

// A whole-word signed 64-bit decimal parse: an empty word, trailing characters or overflow all
// give nothing.
std::optional<int64_t> ParseWide(const std::string& word) {
  int64_t v = 0;
  const char* end = word.data() + word.size();
  auto [p, ec] = std::from_chars(word.data(), end, v);
  if (word.empty() || ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// The quoted words of a "#! setting" line: "..." with \\ and \" inside.
bool ReadQuoted(std::istringstream& in, std::string& out) {
  out.clear();
  char c = 0;
  if (!(in >> c) || c != '"') return false;
  while (in.get(c)) {
    if (c == '"') return true;
    if (c == '\\') {
      if (!in.get(c)) return false;
    }
    out += c;
  }
  return false;
}

// The inverse of ReadQuoted: it escapes only quotes and backslashes, which is all ReadQuoted
// unescapes.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Keeps the events, drops the directives and passes any parse error through unchanged.
Result<std::vector<ScriptedEvent>> ParseEventScript(const std::string& text) {
  auto parsed = ParseEventScriptFile(text);
  if (!parsed.ok()) return Result<std::vector<ScriptedEvent>>::Fail(parsed.error());
  return std::move(parsed).value().events;
}

Result<EventScript> ParseEventScriptFile(const std::string& text) {
  using Kind = ScriptedEvent::Kind;
  // Each word is compared whole, so "rpress" never matches "press"; the words are distinct, so at
  // most one entry matches.
  static const struct {
    const char* word;
    Kind kind;
  } kWords[] = {{"click", Kind::Click},     {"rclick", Kind::RightClick}, {"press", Kind::Press},
                {"release", Kind::Release}, {"rpress", Kind::RightPress}, {"rrelease", Kind::RightRelease},
                {"move", Kind::Move},       {"wheel", Kind::Wheel},
                {"keydown", Kind::KeyDown}, {"keyup", Kind::KeyUp},       {"key", Kind::Key},
                {"char", Kind::Char},       {"close", Kind::Close},       {"dialog", Kind::Dialog},
                {"signal", Kind::Signal},   {"menu", Kind::Menu},         {"toolbar", Kind::Toolbar},
                {"pad", Kind::Pad},         {"paddown", Kind::PadDown},   {"padup", Kind::PadUp},
                {"axis", Kind::Axis},       {"mpress", Kind::MiddlePress},{"mrelease", Kind::MiddleRelease},
                {"focus", Kind::Focus}};

  EventScript script;
  std::vector<ScriptedEvent>& events = script.events;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  int64_t lastTime = 0;
  // Line numbers count from 1 and include blank, comment and directive lines, so they match an
  // editor's count.
  auto fail = [&](const std::string& why) {
    return Result<EventScript>::Fail("line " + std::to_string(lineNumber) + ": " + why);
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    // Directives are found only at the very start of a line and before "#" comments are cut off,
    // so "#!" anywhere else is just a comment.
    if (line.rfind("#!", 0) == 0) {
      std::istringstream words(line.substr(2));
      std::string directive;
      words >> directive;
      if (directive == "seed") {
        std::string word;
        words >> word;
        auto n = ParseWide(word);
        // Accepts INT32_MIN..UINT32_MAX, so a seed may be written signed or unsigned; a negative
        // one wraps on the cast, e.g. -1 becomes 4294967295.
        if (!n || *n < INT32_MIN || *n > int64_t{UINT32_MAX}) return fail("seed needs a number");
        script.seed = static_cast<uint32_t>(*n);
      } else if (directive == "chars") {
        std::string how;
        words >> how;
        if (how != "separate") return fail("chars needs \"separate\"");
        script.keysTypeCharacters = false;
      } else if (directive == "setting") {
        RecordedSetting s;
        if (!ReadQuoted(words, s.key) || !ReadQuoted(words, s.section) || !ReadQuoted(words, s.name) ||
            !ReadQuoted(words, s.value))
          return fail("setting needs four quoted words");
        // Settings are written as UTF-8 in the file but held as Shift-JIS, as RecordedSetting
        // stores them.
        s.value = Utf8ToSjis(s.value);
        script.settings.push_back(std::move(s));
      } else if (directive == "end") {
        std::string word;
        words >> word;
        auto n = ParseWide(word);
        if (!n || *n < 0) return fail("end needs a time");
        script.endMs = *n;
      } else {
        return fail("unknown directive \"" + directive + "\"");
      }
      continue;
    }
    // Cuts off comments, which is why a "#" character must be written U+0023; a line left with no
    // words is skipped.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string timeWord, kindWord;
    if (!(words >> timeWord)) continue;
    auto time = ParseStrictInt(timeWord);
    // Times must be non-negative and never fall below the previous event's; equal times are
    // allowed and keep their file order.
    if (!time || *time < 0) return fail("bad time \"" + timeWord + "\"");
    if (*time < lastTime) return fail("events must be in time order");
    lastTime = *time;
    if (!(words >> kindWord)) return fail("missing event");
    ScriptedEvent event;
    event.timeMs = *time;
    event.line = lineNumber;
    bool known = false;
    for (const auto& w : kWords)
      if (kindWord == w.word) {
        event.kind = w.kind;
        known = true;
      }
    if (!known) return fail("unknown event \"" + kindWord + "\"");

    // Takes the next word as a strict int; it is false when the line has run out or the word is
    // not a whole number.
    auto readInt = [&](int& out) {
      std::string word;
      if (!(words >> word)) return false;
      auto v = ParseStrictInt(word);
      if (!v) return false;
      out = *v;
      return true;
    };
    switch (event.kind) {
      case Kind::Click: case Kind::RightClick: case Kind::Press: case Kind::Release:
      case Kind::RightPress: case Kind::RightRelease: case Kind::Move:
      case Kind::MiddlePress: case Kind::MiddleRelease:
        if (!readInt(event.x) || !readInt(event.y)) return fail(kindWord + " needs X Y");
        break;
      case Kind::Wheel:
        if (!readInt(event.x)) return fail("wheel needs a delta");
        break;
      // The key name is looked up with KeyCodeFromName; a name it does not know fails the line.
      case Kind::KeyDown: case Kind::KeyUp: case Kind::Key: {
        std::string name;
        words >> name;
        auto code = KeyCodeFromName(name);
        if (!code) return fail("unknown key \"" + name + "\"");
        event.keyCode = *code;
        break;
      }
      case Kind::Char: {
        std::string c;
        if (!(words >> c)) return fail("char needs a character");
        auto utf8 = CharacterWord(c);
        if (!utf8) return fail("bad character \"" + c + "\"");
        // Stored as Shift-JIS bytes, the form ScriptedEvent::text holds for Char events.
        event.text = Utf8ToSjis(*utf8);
        break;
      }
      case Kind::Dialog: {
        std::string answer, rest;
        if (!(words >> answer)) return fail("dialog needs an answer");
        // Later dialogs may take several words (a name, a slot); keep them all.
        std::getline(words, rest);
        event.text = answer + rest;
        break;
      }
      case Kind::Signal: {
        std::string name;
        words >> name;
        if (!IsTerminateSignalName(name.c_str())) return fail("signal needs TERM, INT or HUP");
        event.text = name;
        break;
      }
      case Kind::Menu:
      case Kind::Toolbar: {
        std::string item;
        std::getline(words, item);
        // The item is the rest of the line, trimmed of blanks at both ends and of a trailing \r
        // from CRLF files, so it may hold inner spaces such as "Return to title".
        const size_t start = item.find_first_not_of(" \t");
        if (start == std::string::npos) return fail(kindWord + " needs an item");
        item = item.substr(start, item.find_last_not_of(" \t\r") - start + 1);
        event.text = Utf8ToSjis(item);
        break;
      }
      case Kind::Pad: case Kind::PadDown: case Kind::PadUp: {
        std::string name;
        words >> name;
        auto button = PadButtonFromName(name);
        if (!button) return fail("unknown pad button \"" + name + "\"");
        event.keyCode = static_cast<int>(*button);
        break;
      }
      case Kind::Axis: {
        std::string name;
        words >> name;
        auto axis = PadAxisFromName(name);
        if (!axis) return fail("unknown axis \"" + name + "\"");
        event.keyCode = static_cast<int>(*axis);
        // The value must fit a signed 16-bit stick reading, the same range the header gives.
        if (!readInt(event.x) || event.x < -32768 || event.x > 32767) return fail("axis needs a value -32768..32767");
        break;
      }
      case Kind::Focus: {
        std::string how;
        words >> how;
        if (how != "in" && how != "out") return fail("focus needs in or out");
        // Stored as 1 for in and 0 for out.
        event.keyCode = how == "in";
        break;
      }
      case Kind::Close:
        break;
    }
    events.push_back(std::move(event));
  }
  return script;
}

// Writes the same words and argument order that ParseEventScriptFile reads, so the line parses
// back to the same event.
std::string FormatScriptedEvent(const ScriptedEvent& e) {
  using Kind = ScriptedEvent::Kind;
  const std::string t = std::to_string(e.timeMs) + " ";
  auto at = [&](const char* word) { return t + word + " " + std::to_string(e.x) + " " + std::to_string(e.y); };
  switch (e.kind) {
    case Kind::Click: return at("click");
    case Kind::RightClick: return at("rclick");
    case Kind::Press: return at("press");
    case Kind::Release: return at("release");
    case Kind::RightPress: return at("rpress");
    case Kind::RightRelease: return at("rrelease");
    case Kind::MiddlePress: return at("mpress");
    case Kind::MiddleRelease: return at("mrelease");
    case Kind::Move: return at("move");
    case Kind::Wheel: return t + "wheel " + std::to_string(e.x);
    case Kind::KeyDown: return t + "keydown " + KeyName(e.keyCode);
    case Kind::KeyUp: return t + "keyup " + KeyName(e.keyCode);
    case Kind::Key: return t + "key " + KeyName(e.keyCode);
    case Kind::Char: {
      // Printable characters as they are; a blank, "#", control characters
      // and anything that would not read back the same as U+XXXX.
      const std::string utf8 = SjisToUtf8(e.text);
      // Bytes above 0x7F count as printable here, so non-ASCII text stays literal when it survives
      // the Shift-JIS round trip; a blank, controls and DEL fall through to U+XXXX.
      const bool plain = !utf8.empty() && static_cast<uint8_t>(utf8[0]) > 0x20 && utf8[0] != '#' &&
                         utf8[0] != 0x7F && Utf8ToSjis(utf8) == e.text;
      if (plain) return t + "char " + utf8;
      // Rebuilds the code point from the character's 1 to 4 UTF-8 bytes, e.g. a space (0x20)
      // becomes "U+0020", which CharacterWord turns back into a space.
      uint32_t c = 0;
      const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
      if (utf8.size() == 1) c = p[0];
      else if (utf8.size() == 2) c = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
      else if (utf8.size() == 3) c = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      else if (utf8.size() == 4) c = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      char hex[16];
      // %04X pads to four digits and grows for larger code points, staying within the eight
      // characters CharacterWord accepts.
      std::snprintf(hex, sizeof hex, "U+%04X", c);
      return t + "char " + hex;
    }
    case Kind::Close: return t + "close";
    case Kind::Focus: return t + (e.keyCode ? "focus in" : "focus out");
    // Dialog and signal text are written without conversion because the parser stored them without
    // conversion.
    case Kind::Dialog: return t + "dialog " + e.text;
    case Kind::Signal: return t + "signal " + e.text;
    // Menu and toolbar items go back to UTF-8, undoing the parser's Shift-JIS conversion.
    case Kind::Menu: return t + "menu " + SjisToUtf8(e.text);
    case Kind::Toolbar: return t + "toolbar " + SjisToUtf8(e.text);
    case Kind::Pad: return t + "pad " + PadButtonName(static_cast<PadButton>(e.keyCode));
    case Kind::PadDown: return t + "paddown " + PadButtonName(static_cast<PadButton>(e.keyCode));
    case Kind::PadUp: return t + "padup " + PadButtonName(static_cast<PadButton>(e.keyCode));
    case Kind::Axis:
      return t + "axis " + PadAxisName(static_cast<PadAxis>(e.keyCode)) + " " + std::to_string(e.x);
  }
  // Reached only for a Kind value outside the listed enumerators.
  return t + "close";
}

// Each field is quoted and escaped, and the value is turned from Shift-JIS back to the UTF-8 the
// directive is written in.
std::string FormatSettingDirective(const RecordedSetting& s) {
  return "#! setting " + Quoted(s.key) + " " + Quoted(s.section) + " " + Quoted(s.name) + " " +
         Quoted(SjisToUtf8(s.value));
}

}  // namespace kv
