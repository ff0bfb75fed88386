/*
 * Runs the script's choices. "select" draws its options as plates, either in a centred window or
 * on text rows; "clickmap" reads rectangles or colour-keyed areas from a section of the "map"
 * script. ReadGroup scans the brace group at the read position for option labels, conditions and
 * branch positions. While a choice is open, Hover follows the pointer and Decide plays the
 * decision sound, records window choices, closes the display and moves the read position. Cancel
 * jumps to a label instead, and Tick runs a click map's timeout. SetState pushes e_.screen on the
 * screen stack as a choice opens and removes it when it closes.
 */
#include "logic/choices.h"

#include <algorithm>
#include <cstring>

#include "base/diag.h"
#include "base/numbers.h"
#include "base/sjis.h"
#include "data/game_config.h"
#include "graphics/blend.h"
#include "core/engine_state.h"
#include "core/screen_stack.h"
#include "core/system_vars.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/script_loader.h"
#include "data/settings.h"
#include "graphics/picture.h"
#include "graphics/stage.h"
#include "logic/expressions.h"
#include "platform/clock.h"
#include "core/frame_clock.h"
#include "sound/sound_system.h"
#include "text/message_window.h"
#include "text/glyph_renderer.h"

namespace kv {

namespace {

constexpr int kW = Bitmap::kStageWidth;
constexpr int kH = Bitmap::kStageHeight;

// The window layout's rows.
constexpr int kRowHeight = 50;
// With 3 options y0 is 234 − 75 = 159, so the rows cover y 159 to 309.
constexpr int kFirstRowCentre = 234;          // y0 = 234 - 25 n
constexpr int kHoverLeft = 195, kHoverRight = 604;  // strictly between
constexpr int kRepaintX = 180, kRepaintWidth = 440;
constexpr int kBlinkX = 189, kBlinkWidth = 431;
constexpr int kBlinkSteps = 4, kReplayBlinkSteps = 14, kBlinkPeriodMs = 100;
constexpr int kPointerInset = 7, kPointerDrop = 31;

// The click map's label boxes: the label at height 16 with 16 pixels on
// either side, 24 pixels high.
constexpr int kLabelFontSize = 16, kLabelPad = 32, kLabelHeight = 24;
// Added to a colour region's cursor number to give cursor_.
constexpr int kCursorBase = 29;
// "@5" gives 100 ticks.
constexpr int32_t kTimeoutTicksPerUnit = 20;
// Only the high nibble of each channel is compared. A key "$A3F" becomes 0xA030F0 and matches any
// pixel whose high nibbles are A, 3 and F.
constexpr uint32_t kColourKeyMask = 0xF0F0F0;

// String slots: 6 switches the hover sound on, 7 names it (and switches the
// decision sound on), 8 names the decision sound.
constexpr int kHoverSwitchSlot = 6, kHoverSoundSlot = 7, kDecideSoundSlot = 8;

Rect Box(int x, int y, int width, int height) { return Rect{x, y, x + width, y + height}; }

// Points on an edge count as outside.
bool StrictlyInside(const Rect& r, int x, int y) { return r.left < x && x < r.right && r.top < y && y < r.bottom; }

// An option's label cut to its cell: in a single-byte code page every byte
// is a letter, so a last letter that would be a Shift-JIS lead byte stays.
std::string Cut(std::string_view text, size_t size, const TextEncoding& encoding) {
  return std::string(encoding.Cut(text, size));
}

// Only spaces and tabs are removed.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Any other character reads as 0, so a short or malformed key still yields a colour.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Either pair of opposite corners gives the same rectangle.
Rect Ordered(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

int32_t Field(std::string_view line, int n) { return ParseLooseInt(CsvField(line, n)); }

// A picture left 0 × 0 by a failed load fails this test.
bool Loaded(const Bitmap& b) { return b.Width() > 0 && b.Height() > 1; }

}  // namespace

Choices::Choices(const Peers& peers) : e_(peers) {}

// Any choice kind pushes e_.screen on the screen stack; NoChoice removes it.
void Choices::SetState(int32_t kind) {
  e_.state.choiceState = kind;
  if (kind != NoChoice) {
    e_.screens.Push(e_.screen);
  } else {
    e_.screens.Remove(e_.screen);
  }
}
Choices::~Choices() = default;

// A failed load leaves the bitmap 0 × 0, and DrawPlates then skips that plate.
void Choices::LoadSystemPictures() {
  const PictureLoader& pictures = e_.pictures;
  for (auto [name, bitmap] : {std::pair{"sys_sw", &plate_}, std::pair{"sys_sw2", &plateLit_},
                              std::pair{"sys_sw_m1", &platePage_}, std::pair{"sys_sw_m1om", &platePageLit_}})
    if (!pictures.LoadPicture(name, *bitmap)) bitmap->Resize(0, 0);
}

// Entries from count_ upward are not cleared here; ReadGroup and ReadMapSection reset each entry
// before filling it.
void Choices::Reset() {
  for (int i = 0; i < count_; ++i) options_[i] = ChoiceOption{};
  count_ = 0;
  hovered_ = 0;
  timeoutTicks_ = 0;
  timeoutOption_ = 0;
  cursor_ = 0;
  replaying_ = false;
  cancelLabel_.clear();
}

void Choices::Drop() {
  Reset();
  SetState(NoChoice);
}

// --- The option group --------------------------------------------------------

int Choices::ReadGroup(bool forClickMap) {
  // Head lines start with '{' inside the group that closes at groupEnd, and each option's branch
  // is the position after its head line. A condition in parentheses hides a head when it is false
  // or fails to convert. For select, only shown heads become options, up to kMaxChoiceOptions. For
  // a click map, the n-th head, shown or not, fills region n. The return value counts all heads
  // read, hidden ones included.
  EngineState& s = e_.state;
  const ScriptLoader& interpreter = e_.loader;
  const auto script = e_.loader.Script();
  const auto lineAt = [&](int32_t pos) {
    const char* start = reinterpret_cast<const char*>(script.data()) + pos;
    return std::string_view(start, strnlen(start, script.size() - pos));
  };
  const int32_t groupEnd = interpreter.SkipToBlockEnd(s.readPos, '}');
  int heads = 0;
  for (int32_t p = s.readPos; forClickMap ? heads < kMaxChoiceOptions : count_ < kMaxChoiceOptions;) {
    const int32_t head = interpreter.SkipToBlockEnd(p, '{');
    if (head == kNoPosition || head > groupEnd) break;
    std::string_view rest = lineAt(head).substr(1);
    // Skips the '{', the rest of the line and its terminator, clamped to the script's end.
    p = std::min(head + static_cast<int32_t>(rest.size()) + 2, static_cast<int32_t>(script.size()));
    bool shown = true;
    if (!rest.empty() && rest[0] == '(') {
      shown = e_.expressions.Test(rest);
      if (e_.expressions.TakeConversionError()) shown = false;
      const size_t close = rest.find(')');
      rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    }
    const int n = heads++;
    if (!forClickMap) {
      if (!shown) continue;
      ChoiceOption& o = options_[count_++];
      o = ChoiceOption{};
      if (!rest.empty() && rest[0] == '$') {
        // "$3" takes string slot 3, and "$" with no digit takes slot 0.
        const int slot = rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9' ? rest[1] - '0' : 0;
        o.label = Cut(e_.vars.strings[slot], kChoiceLabelSize, e_.config.encoding);
      } else {
        o.label = Cut(rest, kChoiceLabelSize, e_.config.encoding);
      }
      o.branch = p;
      continue;
    }
    // A click map's n-th head belongs to region n; heads past the regions
    // are options without a region (a timeout option, typically).
    if (n >= count_) {
      for (int i = count_; i <= n; ++i) options_[i] = ChoiceOption{};
      count_ = n + 1;
    }
    ChoiceOption& o = options_[n];
    o.branch = p;
    if (!shown) o.enabled = false;
    if (!rest.empty() && rest[0] == '@') {
      // The timeout option: its own region cannot be clicked.
      o.enabled = false;
      if (shown) {
        // "@5" waits 100 ticks. The product is clamped to the int32 range, and 0 means no
        // countdown, since Tick ignores it. timeoutOption_ holds the 1-based option number.
        const int64_t ticks = int64_t{ParseLooseInt(rest.substr(1))} * kTimeoutTicksPerUnit;
        timeoutTicks_ = static_cast<int32_t>(std::clamp<int64_t>(ticks, 0, INT32_MAX));
        timeoutOption_ = n + 1;
      }
    } else if (!rest.empty()) {
      o.label = Cut(rest, kChoiceLabelSize, e_.config.encoding);
    }
  }
  return heads;
}

// --- select ------------------------------------------------------------------

void Choices::Select(std::string_view cancelLabel) {
  // busy is set only while the plates are drawn and is then put back.
  EngineState& s = e_.state;
  Reset();
  cancelLabel_ = std::string(Trim(cancelLabel));
  e_.sound.PlaySystemSound("SSE02");
  const bool wasBusy = s.busy;
  s.busy = true;
  SetState(e_.vars.S(sysvar::kTextLayout) != 0 ? ChoicePage : ChoiceWindow);
  ReadGroup(false);
  if (count_ == 0)
    DiagnosticF("%s: \"select\" has no options; no click can decide it", e_.loader.Where(s.lineStart).c_str());
  Stage& stage = e_.stage;
  // Saves the picture without plates, which CloseDisplay restores in the window layout.
  stage.previousFrameBitmap = stage.frameBitmap;
  DrawPlates();
  stage.CopyToScreen(stage.frameBitmap);
  // A value of −1 matches no option, so the following Hover always repaints, even with the pointer
  // over no row.
  hovered_ = -1;
  Hover(e_.mouse.lastMouseX, e_.mouse.lastMouseY);
  s.busy = wasBusy;

  // When replaying, the next recorded option is decided without the pointer. replaying_ keeps
  // Decide from recording it again and lengthens the blink. An exhausted record leaves the choice
  // open for the player.
  if (s.choiceState == ChoiceWindow && e_.vars.S(sysvar::kRecordState) == 2) {
    const int n = NextRecorded();
    if (n == 0) return;
    hovered_ = n;
    replaying_ = true;
    Decide();
    replaying_ = false;
  }
}

// Rows are 1-based: with y0_ at 159, row 2 spans y 209 to 259.
Rect Choices::RowRect(int n, int x, int width) const { return Box(x, y0_ + kRowHeight * (n - 1), width, kRowHeight); }

// highlight_ starts as a copy of the frame without plates and receives the lit plates and labels,
// so RepaintRows can copy either version of a row. The window layout centres count_ rows around
// kFirstRowCentre and gives each option the hover bounds as its rect. The page layout puts one
// plate per text row, starting at e_.state.textRow.
void Choices::DrawPlates() {
  Stage& stage = e_.stage;
  Bitmap& frame = stage.frameBitmap;
  highlight_ = frame;
  const GameConfig& c = e_.config;
  const uint32_t textColour = static_cast<uint32_t>(e_.vars.S(sysvar::kTextColour));
  GlyphRenderer& glyphs = e_.glyphs;
  if (e_.state.choiceState == ChoiceWindow) {
    y0_ = kFirstRowCentre - kRowHeight / 2 * count_;
    const int x0 = (kW - plate_.Width()) / 2;
    // For example, a plate 100 pixels high with font size 24 gives 25 − 12 − 5 = 8.
    const int labelDrop = plate_.Height() / 2 / 2 - c.fontSize / 2 - 5;
    for (int i = 0; i < count_; ++i) {
      const int y = y0_ + kRowHeight * i;
      ChoiceOption& o = options_[i];
      o.rect = RowRect(i + 1, kHoverLeft, kHoverRight - kHoverLeft);
      if (Loaded(plate_)) DrawStackedMasked(frame, x0, plate_, y);
      if (Loaded(plateLit_)) DrawStackedMasked(highlight_, x0, plateLit_, y);
      glyphs.DrawStringCentred(o.label, kW / 2, y + labelDrop, frame, 0, textColour, c.txPitchX);
      glyphs.DrawStringCentred(o.label, kW / 2, y + labelDrop, highlight_, 2, textColour, c.txPitchX);
    }
    return;
  }
  // The full-screen layout: one plate per text row from the current one. A
  // game without the plate picture still gets rows as wide as the text.
  int width = platePage_.Width(), height = platePage_.Height() / 2;
  if (!Loaded(platePage_)) {
    // Without the picture, a row spans the stage minus the text margin on both sides and is one
    // text row high.
    width = std::clamp(kW - 2 * c.tx2OfsX, 0, kW);
    height = c.tx2PitchY;
  }
  const int x = (kW - width) / 2;
  for (int i = 0; i < count_; ++i) {
    const int y = (e_.state.textRow + i) * c.tx2PitchY + c.tx2OfsY;
    ChoiceOption& o = options_[i];
    o.rect = Box(x, y, width, height);
    if (Loaded(platePage_)) DrawStackedMasked(frame, x, platePage_, y);
    if (Loaded(platePageLit_)) DrawStackedMasked(highlight_, x, platePageLit_, y);
    glyphs.DrawStringCentred(o.label, x + width / 2, y + 5, frame, 7, textColour, c.txPitchX);
    glyphs.DrawStringCentred(o.label, x + width / 2, y + 5, highlight_, 4, textColour, c.txPitchX);
  }
}

// Every row is repainted, the hovered one from highlight_, so the previous highlight goes without
// being tracked.
void Choices::RepaintRows() {
  Stage& stage = e_.stage;
  for (int n = 1; n <= count_; ++n) {
    const Bitmap& source = n == hovered_ ? highlight_ : stage.frameBitmap;
    // The window's repaint strip, columns 180 to 620, is wider than the hover bounds.
    const Rect area = e_.state.choiceState == ChoiceWindow ? RowRect(n, kRepaintX, kRepaintWidth) : options_[n - 1].rect;
    stage.CopyToScreen(source, area);
  }
}

// Moving up stops at row 1 and moving down stops at the last row; with nothing hovered, up goes to
// row 1 and down to the last row. With 3 rows and row 2 hovered, down gives row 3. The point lies
// 7 pixels in from the plate's right edge and 31 below the row's top.
bool Choices::RowPointerTarget(int direction, int& x, int& y) const {
  if (e_.state.choiceState != ChoiceWindow || count_ == 0) return false;
  int target;
  if (direction < 0) {
    target = hovered_ <= 1 ? 1 : hovered_ - 1;
  } else {
    target = hovered_ <= 0 || hovered_ >= count_ ? count_ : hovered_ + 1;
  }
  x = (kW - plate_.Width()) / 2 + plate_.Width() - kPointerInset;
  y = y0_ + kPointerDrop + kRowHeight * (target - 1);
  return true;
}

// Only the page layout gives targets: the centre of each rect that is more than 2 pixels wide and
// high.
std::vector<NavPoint> Choices::OptionTargets() const {
  std::vector<NavPoint> targets;
  if (e_.state.choiceState != ChoicePage) return targets;
  for (int i = 0; i < count_; ++i) {
    const Rect& r = options_[i].rect;
    // Hover rectangles count only strictly inside.
    if (r.right - r.left > 2 && r.bottom - r.top > 2) targets.push_back({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  return targets;
}

// --- Recording ---------------------------------------------------------------

void Choices::StartRecording() {
  // While replaying, only the replay position rewinds; otherwise recording restarts with an empty
  // list.
  Variables& v = e_.vars;
  if (v.S(sysvar::kRecordState) == 2) {
    v.S(sysvar::kReplayPosition) = 0;
    return;
  }
  v.S(sysvar::kRecordState) = 1;
  v.S(sysvar::kRecordCount) = 0;
  v.S(sysvar::kReplayPosition) = 0;
}

// Returns the 1-based option at the replay position, or 0 when the player must choose. Taking the
// last entry switches back to recording with the count kept, so later choices append. An entry
// outside 1..count_ cuts the record off at that entry. With 3 entries and position 2, record_[2]
// is returned and the state becomes 1 with a count of 3.
int Choices::NextRecorded() {
  Variables& v = e_.vars;
  const int32_t recorded = std::clamp(v.S(sysvar::kRecordCount), 0, kChoiceRecordSize);
  const int32_t position = v.S(sysvar::kReplayPosition);
  if (position < 0 || position >= recorded) {
    // Nothing left to replay: the player chooses, and the choice records.
    v.S(sysvar::kRecordState) = 1;
    v.S(sysvar::kRecordCount) = recorded;
    return 0;
  }
  v.S(sysvar::kReplayPosition) = position + 1;
  if (v.S(sysvar::kReplayPosition) == recorded) {
    v.S(sysvar::kRecordState) = 1;
    v.S(sysvar::kRecordCount) = v.S(sysvar::kReplayPosition);
  }
  const int n = record_[position];
  if (n < 1 || n > count_) {
    DiagnosticF("choice: recorded entry %d is option %d of %d; the player chooses", position + 1, n, count_);
    v.S(sysvar::kRecordState) = 1;
    v.S(sysvar::kRecordCount) = v.S(sysvar::kReplayPosition) = position;
    return 0;
  }
  return n;
}

// A negative count starts over at 0, and a full list drops the choice.
void Choices::Record(int n) {
  int32_t& recorded = e_.vars.S(sysvar::kRecordCount);
  if (recorded < 0) recorded = 0;
  if (recorded >= kChoiceRecordSize) {
    DiagnosticF("choice: the record list is full (%d entries); option %d is not recorded", kChoiceRecordSize, n);
    return;
  }
  record_[recorded] = static_cast<uint8_t>(n);
  recorded += 1;
}

// --- clickmap ----------------------------------------------------------------

void Choices::ClickMap(std::string_view operand) {
  // The operand is "name" or "name, cancel label". Each label box is 8 pixels per byte plus 32,
  // centred in its rectangle, so a 6-byte label gives an 80 × 24 box.
  EngineState& s = e_.state;
  Reset();
  const size_t comma = operand.find(',');
  const std::string_view name = Trim(operand.substr(0, comma));
  if (!ReadMapSection(name)) {
    DiagnosticF("%s: \"clickmap\" finds no section \":%s\" in \"map\"; no choice opens", e_.loader.Where(s.lineStart).c_str(),
                SjisToUtf8(name).c_str());
    Reset();
    return;
  }
  cancelLabel_ = comma == std::string_view::npos ? std::string() : std::string(Trim(operand.substr(comma + 1)));
  ReadGroup(true);
  // Label boxes are centred in their rectangles; the stage font at height 16
  // gives every half-width column 8 pixels.
  for (int i = 0; i < count_; ++i) {
    ChoiceOption& o = options_[i];
    if (o.branch < 0) o.enabled = false;  // a region the group has no branch for
    o.labelWidth = static_cast<int32_t>(o.label.size()) * kLabelFontSize / 2 + kLabelPad;
    o.labelX = (o.rect.left + o.rect.right) / 2 - o.labelWidth / 2;
    o.labelY = (o.rect.top + o.rect.bottom) / 2 - kLabelHeight / 2;
  }
  SetState(ChoiceClickMap);
  hovered_ = 0;
  // Starting from 0 lets Hover highlight whatever is already under the pointer.
  cursor_ = 0;
  Hover(e_.mouse.lastMouseX, e_.mouse.lastMouseY);
}

// Loads "map" as the auxiliary script and reads from loader.auxPos up to the first line starting
// with ':' whose text begins with name, ignoring case; so name "room1" also matches ":Room12". The
// next line gives the region count, capped at kMaxChoiceOptions. Each region line is CSV: a label,
// then coordinates. Reading stops early at the end of the data.
bool Choices::ReadMapSection(std::string_view name) {
  if (name.empty()) return false;
  ScriptLoader& loader = e_.loader;
  if (!loader.LoadScript("map", ScriptTarget::Aux)) return false;
  int32_t& pos = loader.auxPos;
  const int32_t size = loader.auxSize();
  bool found = false;
  while (pos < size && !found) {
    const std::string line = loader.ReadAuxLine(pos);
    found = !line.empty() && line[0] == ':' && StartsWithIgnoringCase(std::string_view(line).substr(1), name);
  }
  if (!found) return false;
  int32_t regions = ParseLooseInt(loader.ReadAuxLine(pos));
  if (regions > kMaxChoiceOptions) {
    DiagnosticF("map :%s: %d regions; only the first %d are read", SjisToUtf8(name).c_str(), regions,
                kMaxChoiceOptions);
    regions = kMaxChoiceOptions;
  }
  for (int i = 0; i < regions && pos < size; ++i) {
    const std::string line = loader.ReadAuxLine(pos);
    ChoiceOption& o = options_[count_++];
    o = ChoiceOption{};
    const std::string label(Trim(CsvField(line, 0)));
    o.label = Cut(label, kChoiceLabelSize, e_.config.encoding);
    if (!label.empty() && label[0] == '$') {
      o.colourRegion = true;
      const auto digit = [&](size_t k) { return k < label.size() ? HexDigit(label[k]) : 0; };
      // A "$" label gives a colour key from three hex digits and a cursor number from field 1, and
      // has no rectangle.
      o.keyColour = static_cast<uint32_t>(digit(1) << 20 | digit(2) << 12 | digit(3) << 4);
      o.cursor = Field(line, 1);
      continue;
    }
    o.rect = Ordered(Field(line, 1), Field(line, 2), Field(line, 3), Field(line, 4));
    if (!label.empty() && label[0] == '#') {
      o.secondRect = true;
      o.second = Ordered(Field(line, 5), Field(line, 6), Field(line, 7), Field(line, 8));
      const bool placed = !Trim(CsvField(line, 9)).empty();
      // Without field 9, the copy goes to the second rectangle's own corner.
      o.destX = placed ? Field(line, 9) : o.second.left;
      o.destY = placed ? Field(line, 10) : o.second.top;
    }
  }
  return true;
}

// Each call counts one tick, so "@5" fires on the 100th call. On firing it takes the timeout
// option without CloseDisplay, so only the highlight is removed from the screen.
void Choices::Tick() {
  if (e_.state.choiceState != ChoiceClickMap || timeoutTicks_ <= 0) return;
  timeoutTicks_ -= 1;
  if (timeoutTicks_ > 0) return;
  // The timeout option is taken without a decision sound. A highlight the
  // pointer left on the screen goes with the choice.
  RemoveHighlight(hovered_);
  const int n = timeoutOption_;
  hovered_ = n;
  e_.vars.S(sysvar::kSecondPartsSheet) = 0;
  JumpToBranch(n);
  SetState(NoChoice);
}

// Restores the screen from frameBitmap: over the rectangle for '*' and '#' labels, over the label
// box for other labels. Colour regions draw no highlight, so nothing is restored for them.
void Choices::RemoveHighlight(int n) {
  const ChoiceOption* o = option(n);
  if (o == nullptr || o->colourRegion) return;
  Stage& stage = e_.stage;
  const char kind = o->label.empty() ? '\0' : o->label[0];
  if (kind == '*' || kind == '#') {
    stage.CopyToScreen(stage.frameBitmap, o->rect);
    // The second rectangle's copy goes as well.
    if (kind == '#' && o->secondRect)
      stage.CopyToScreen(stage.frameBitmap, Box(o->destX, o->destY, o->second.Width(), o->second.Height()));
    return;
  }
  stage.CopyToScreen(stage.frameBitmap, Box(o->labelX, o->labelY, o->labelWidth, kLabelHeight));
}

// '*' and '#' regions show the same area of partsBitmap. A '#' region also copies its second
// rectangle of partsBitmap to destX, destY. Other labels get a label box.
void Choices::DrawHighlight(int n) {
  const ChoiceOption* o = option(n);
  if (o == nullptr || o->colourRegion) return;
  Stage& stage = e_.stage;
  const char kind = o->label.empty() ? '\0' : o->label[0];
  if (kind == '*' || kind == '#') {
    const Rect& r = o->rect;
    CopyClipped(stage.screen, r.left, r.top, stage.partsBitmap, r.left, r.top, r.Width(), r.Height());
    stage.PresentScreen(r);
    if (kind == '#' && o->secondRect) {
      const Rect& s = o->second;
      CopyClipped(stage.screen, o->destX, o->destY, stage.partsBitmap, s.left, s.top, s.Width(), s.Height());
      stage.PresentScreen(Box(o->destX, o->destY, s.Width(), s.Height()));
    }
    return;
  }
  DrawLabelBox(*o);
}

// A plain label shows in a dark box with a light edge, on the screen only.
void Choices::DrawLabelBox(const ChoiceOption& o) {
  // The font comes from settings.fontName, or from the game's font when that is empty. The box
  // starts as the frame's pixels under the label. Edge pixels get a fixed colour, and inner bytes
  // are darkened to 3/8 plus a small lift: 200 becomes 99 in the first channel.
  if (o.labelWidth <= 0) return;
  const Settings& settings = e_.settings;
  const std::string face = SjisToUtf8(settings.fontName.empty() ? e_.config.fontName : settings.fontName);
  labelFont_.SetFont({face, kLabelFontSize, false, e_.config.encoding});
  Stage& stage = e_.stage;
  Bitmap box(o.labelWidth, kLabelHeight);
  CopyClipped(box, 0, 0, stage.frameBitmap, o.labelX, o.labelY, o.labelWidth, kLabelHeight);
  for (int y = 0; y < kLabelHeight; ++y) {
    uint8_t* p = box.Row(y);
    const bool edge = y == 0 || y == kLabelHeight - 1;
    for (int x = 0; x < o.labelWidth; ++x, p += 3) {
      if (edge || x == 0 || x == o.labelWidth - 1) {
        p[0] = 0xF0, p[1] = 0xE0, p[2] = 0xD0;
      } else {
        p[0] = static_cast<uint8_t>(p[0] * 3 / 8 + 24), p[1] = static_cast<uint8_t>(p[1] * 3 / 8 + 12),
        p[2] = static_cast<uint8_t>(p[2] * 3 / 8 + 8);
      }
    }
  }
  // Half-width columns of 8 pixels, as the box was measured.
  labelFont_.DrawString(o.label, kLabelPad / 2 - kLabelFontSize / 2, 2, box, 0, 0xFFFFFF, kLabelFontSize / 2);
  // Drawn on the screen only, so RemoveHighlight can restore the area from frameBitmap.
  CopyClipped(stage.screen, o.labelX, o.labelY, box, 0, 0, o.labelWidth, kLabelHeight);
  stage.PresentScreen(Box(o.labelX, o.labelY, o.labelWidth, kLabelHeight));
}

// --- Pointer and presses -----------------------------------------------------

int Choices::OptionAt(int x, int y) const {
  // Returns a 1-based option, or 0. In the window, y0_ 159 and y 215 give (215 − 159) / 50 + 1 =
  // 2. On a click map the parts pixel is masked before comparing, and the first enabled region
  // that matches wins; colour regions match only with the pointer on partsBitmap.
  switch (e_.state.choiceState) {
    case ChoiceWindow:
      if (kHoverLeft < x && x < kHoverRight && y0_ < y && y < y0_ + kRowHeight * count_)
        return (y - y0_) / kRowHeight + 1;
      return 0;
    case ChoicePage:
      for (int i = 0; i < count_; ++i)
        if (StrictlyInside(options_[i].rect, x, y)) return i + 1;
      return 0;
    case ChoiceClickMap: {
      const Bitmap& parts = e_.stage.partsBitmap;
      const bool onParts = x >= 0 && y >= 0 && x < parts.Width() && y < parts.Height();
      uint32_t pixel = 0;
      if (onParts) {
        const uint8_t* p = parts.Row(y) + 3 * x;
        pixel = static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]) & kColourKeyMask;
      }
      for (int i = 0; i < count_; ++i) {
        const ChoiceOption& o = options_[i];
        if (!o.enabled) continue;
        if (o.colourRegion ? onParts && pixel == o.keyColour : StrictlyInside(o.rect, x, y)) return i + 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

// cursor_ is updated on every call. Highlights change only when the hovered option changes. The
// hover sound then plays only for a real option and only when string slots 6 and 7 are both set.
void Choices::Hover(int x, int y) {
  const int kind = e_.state.choiceState;
  if (kind != ChoiceWindow && kind != ChoicePage && kind != ChoiceClickMap) return;
  const int n = OptionAt(x, y);
  if (kind == ChoiceClickMap) {
    const ChoiceOption* o = option(n);
    cursor_ = o != nullptr && o->colourRegion ? o->cursor + kCursorBase : 0;
  }
  if (n == hovered_) return;
  const int previous = hovered_;
  hovered_ = n;
  if (kind == ChoiceClickMap) {
    RemoveHighlight(previous);
    DrawHighlight(n);
  } else {
    RepaintRows();
  }
  const auto& strings = e_.vars.strings;
  if (n > 0 && !strings[kHoverSwitchSlot].empty() && !strings[kHoverSoundSlot].empty())
    e_.sound.PlaySystemSound(strings[kHoverSoundSlot]);
}

void Choices::Press(MouseButton button) {
  if (button == MouseButton::Left) Decide();
}

// Uses hovered_, so a press decides only the option under the pointer. With slot 7 empty "SSE01"
// plays; otherwise slot 8's sound plays. Record comes before CloseDisplay, which closes the state,
// and JumpToBranch comes last.
void Choices::Decide() {
  const int kind = e_.state.choiceState;
  if (kind != ChoiceWindow && kind != ChoicePage && kind != ChoiceClickMap) return;
  const int n = hovered_;
  const ChoiceOption* o = option(n);
  if (o == nullptr || o->branch < 0) return;
  const auto& strings = e_.vars.strings;
  e_.sound.PlaySystemSound(strings[kHoverSoundSlot].empty() ? std::string("SSE01") : strings[kDecideSoundSlot]);
  if (kind == ChoiceWindow && e_.vars.S(sysvar::kRecordState) == 1 && !replaying_) Record(n);
  CloseDisplay(kind, n);
  JumpToBranch(n);
}

// In the window, a chosen row blinks for kBlinkSteps steps, or kReplayBlinkSteps when replaying,
// 100 ms apart with no wait after the last. So 4 steps show plain, lit, plain, lit over 300 ms.
// After that the saved picture comes back. The page layout opens a new page instead. A click map
// restores its region from transitionBitmap when the second parts sheet is on, and recomposes the
// window otherwise.
void Choices::CloseDisplay(int kind, int n) {
  EngineState& s = e_.state;
  Stage& stage = e_.stage;
  switch (kind) {
    case ChoiceWindow: {
      if (n > 0) {
        // The chosen row blinks: the plain row first, then the lit one.
        const bool wasBusy = s.busy;
        s.busy = true;
        const int steps = replaying_ ? kReplayBlinkSteps : kBlinkSteps;
        for (int step = 0; step < steps; ++step) {
          if (step % 2 == 0) {
            stage.CopyToScreen(stage.frameBitmap, RowRect(n, kBlinkX, kBlinkWidth));
          } else {
            stage.CopyToScreen(highlight_, RowRect(n, kRepaintX, kRepaintWidth));
          }
          if (step + 1 < steps) e_.frameClock.WaitUntil(e_.clock.NowMs() + kBlinkPeriodMs);
        }
        s.busy = wasBusy;
      }
      e_.vars.S(sysvar::kSecondPartsSheet) = 0;
      SetState(NoChoice);
      stage.frameBitmap = stage.previousFrameBitmap;
      stage.CopyToScreen(stage.frameBitmap);
      if (s.windowOpen) e_.messageWindow.NewPage();
      break;
    }
    case ChoicePage:
      e_.vars.S(sysvar::kSecondPartsSheet) = 0;
      e_.messageWindow.NewPage();
      SetState(NoChoice);
      break;
    case ChoiceClickMap: {
      RemoveHighlight(hovered_);
      const ChoiceOption* o = option(n);
      if (e_.vars.S(sysvar::kSecondPartsSheet) != 0 && o != nullptr && !o->colourRegion) {
        // The chosen region as the second parts sheet shows it.
        const Rect& r = o->rect;
        CopyClipped(stage.frameBitmap, r.left, r.top, stage.transitionBitmap, r.left, r.top, r.Width(), r.Height());
        stage.CopyToScreen(stage.frameBitmap, r);
      } else {
        e_.messageWindow.ComposeWindow();
        stage.CopyToScreen(stage.frameBitmap);
      }
      e_.vars.S(sysvar::kSecondPartsSheet) = 0;
      SetState(NoChoice);
      break;
    }
    default:
      break;
  }
  cursor_ = 0;
}

// readPos moves only for an option that has a branch; the clearing of the return variable, the
// timeout and the cursor happens every time.
void Choices::JumpToBranch(int n) {
  EngineState& s = e_.state;
  const ChoiceOption* o = option(n);
  if (o != nullptr && o->branch >= 0) s.readPos = o->branch;
  e_.vars.S(sysvar::kChoiceReturn) = 0;
  s.lineDone = true;
  timeoutTicks_ = 0;
  timeoutOption_ = 0;
  cursor_ = 0;
}

// --- Cancel ------------------------------------------------------------------

std::string_view Choices::CancelLabel() const {
  // Empty when no choice is open, so Cancel then does nothing.
  const int kind = e_.state.choiceState;
  return kind == ChoiceWindow || kind == ChoicePage || kind == ChoiceClickMap ? std::string_view(cancelLabel_) : std::string_view();
}

// The label is checked before anything closes, so a missing label leaves the choice open.
// CloseDisplay gets option 0, so the window does not blink.
void Choices::Cancel() {
  const std::string label(CancelLabel());
  if (label.empty()) return;
  if (e_.loader.FindLabel(label) < 0) {
    DiagnosticF("%s: the choice's cancel label \"%s\" does not exist", e_.loader.Where(e_.state.lineStart).c_str(),
                SjisToUtf8(label).c_str());
    return;
  }
  CloseDisplay(e_.state.choiceState, 0);
  timeoutTicks_ = 0;
  timeoutOption_ = 0;
  e_.vars.S(sysvar::kChoiceReturn) = 0;
  e_.loader.GoToLabel(label);
}

}  // namespace kv
