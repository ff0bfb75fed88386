/*
 * Turns event script text into ScriptedEvents one line at a time. Each line loses any "#" comment,
 * then gives a non-negative time that may not fall below the previous line's, an event word looked
 * up in a fixed table, and the arguments that kind reads. Blank and comment-only lines are skipped
 * but still counted. The first bad line ends parsing with a message that names its number. Words
 * left over after a kind's arguments are ignored, except for dialog, menu and toolbar, which keep
 * the rest of the line.
 */
#include "platform/headless/event_script.h"

#include <strings.h>

#include <sstream>

#include "base/numbers.h"
#include "base/sjis.h"
#include "platform/input.h"
#include "platform/terminate_signal.h"

namespace kv {

Result<std::vector<ScriptedEvent>> ParseEventScript(const std::string& text) {
  using Kind = ScriptedEvent::Kind;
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
                {"axis", Kind::Axis}};

  std::vector<ScriptedEvent> events;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  int64_t lastTime = 0;
  // Captures lineNumber by reference, so the message names the line being read when parsing stops.
  auto fail = [&](const std::string& why) {
    return Result<std::vector<ScriptedEvent>>::Fail("line " + std::to_string(lineNumber) + ": " + why);
  };
  while (std::getline(lines, line)) {
    ++lineNumber;
    // The cut applies anywhere on the line, including inside a menu item or a char argument, so
    // "100 char #" fails with "char needs a character".
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string timeWord, kindWord;
    if (!(words >> timeWord)) continue;
    auto time = ParseStrictInt(timeWord);
    if (!time || *time < 0) return fail("bad time \"" + timeWord + "\"");
    // Equal times pass: "100 press 5 5" followed by "100 release 5 5" is accepted, but a following
    // "90 move 1 1" fails.
    if (*time < lastTime) return fail("events must be in time order");
    lastTime = *time;
    if (!(words >> kindWord)) return fail("missing event");
    ScriptedEvent event;
    event.timeMs = *time;
    event.line = lineNumber;
    bool known = false;
    // An exact, case-sensitive match, so "Click" is unknown; the table's words are distinct, so at
    // most one entry matches.
    for (const auto& w : kWords)
      if (kindWord == w.word) {
        event.kind = w.kind;
        known = true;
      }
    if (!known) return fail("unknown event \"" + kindWord + "\"");

    // Consumes the next word and returns false when it is missing or not a strict integer; out is
    // left unchanged on failure.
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
        if (!readInt(event.x) || !readInt(event.y)) return fail(kindWord + " needs X Y");
        break;
      case Kind::Wheel:
        if (!readInt(event.x)) return fail("wheel needs a delta");
        break;
      case Kind::KeyDown: case Kind::KeyUp: case Kind::Key: {
        std::string name;
        // An absent word leaves name empty, and the name lookup alone decides whether it is
        // accepted.
        words >> name;
        auto code = KeyCodeFromName(name);
        if (!code) return fail("unknown key \"" + name + "\"");
        event.keyCode = *code;
        break;
      }
      case Kind::Char: {
        std::string c;
        if (!(words >> c)) return fail("char needs a character");
        // Only the first blank-delimited word is taken, so a blank cannot be typed this way; the
        // UTF-8 script text becomes the Shift-JIS bytes the engine reads.
        event.text = Utf8ToSjis(c);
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
        // The item is the rest of the line, trimmed of blanks and tabs at both ends and of a
        // trailing "\r" from CRLF files: "  Return to title \r" becomes "Return to title", with
        // inner blanks kept.
        std::getline(words, item);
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
        // keyCode holds the button's enum value, not a key code.
        event.keyCode = static_cast<int>(*button);
        break;
      }
      case Kind::Axis: {
        std::string name;
        words >> name;
        auto axis = PadAxisFromName(name);
        if (!axis) return fail("unknown axis \"" + name + "\"");
        event.keyCode = static_cast<int>(*axis);
        // The range is that of a signed 16-bit stick value.
        if (!readInt(event.x) || event.x < -32768 || event.x > 32767) return fail("axis needs a value -32768..32767");
        break;
      }
      case Kind::Close:
        break;
    }
    events.push_back(std::move(event));
  }
  return events;
}

}  // namespace kv
