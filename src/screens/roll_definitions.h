#pragma once
// The definition texts of the three closing-credit shows, read into plain
// step lists before anything is drawn. Each reader is a pure function over
// the bytes of the script buffer (NUL-terminated lines, Shift-JIS) and never
// fails as a whole: a line it cannot use is left out and named in the
// result's diagnostics, and what it keeps is bounded (lines per page, wait
// lengths, window inside the stage), so a hostile definition cannot make the
// rolls draw outside their sheets or wait for days.
//
// Page roll ("roll "): a line starting with "*" or "@" is a command, its
// keyword (up to 10 characters, any case) ending at a blank, a tab or the end
// of the line and its argument after that blank:
//   MUSIC n            music n (0 stops, negative fades out)
//   GRA name[,mode]    a full-stage picture: mode 1 fades it in at 16 levels a
//                      30 ms frame, 2 at 8, anything else cuts
//   WIN x0,y0,x1,y1    the text window (inside the stage; default 200,200,600,600)
//   PUT 0|1            the page collected so far: 0 pastes it, 1 fades it in
//   ERA 0|1            0 takes the page away at once, 1 fades it out
//   RESET, HOOK        the timetable's base time := now
//   WAIT n             until base + n tenths of a second; then base := now
//   CENTER letters     X centres the lines, Y centres the block, R aligns
//                      right; without a letter both are off (left, top)
// Every other line, blank ones included, is a credit line; the first one
// after a command starts a new page.
//
// Zoom roll ("sroll"), case-sensitive:
//   @GRA name   the next picture; it cross-fades in over 2 s while both zoom
//   @WAIT n     until the roll's start + the sum of all waits (tenths of a second)
//   @MOJ n      the text: 1 fades in fast, 2 slowly, -1/-2 fade out, 0 toggles
//   @END        the end; other "@" lines are ignored
//   {           a new text block; the block on the stage goes
//   }           the lines collected since are the block shown (centred)
//   other lines (blank ones too) are lines of the block being collected
//
// Credit scroll ("endroll", the "special 5" effect): the step period in
// milliseconds on the first line; then cue lines up to a line starting with
// "*"; then the credit lines up to the next "*" line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Bounds of what the readers keep.
inline constexpr int kMaxRollPageLines = 64;    // credit lines on one page
inline constexpr int kMaxZoomBlockLines = 16;   // lines of a zoom-roll block (16 x 36 rows fill the stage)
inline constexpr int kMaxRollWait = 36000;      // one hour, in tenths of a second
inline constexpr int kMaxRollPictureName = 64;
inline constexpr int kMaxCreditLines = 2000;
inline constexpr int kMaxCreditLineBytes = 100;
inline constexpr int kMaxCreditPeriodMs = 1000;

struct PageRollStep {
  enum Kind { Music, Gra, Win, Put, Era, Reset, Wait, Center };
  Kind kind = Reset;
  int32_t value = 0;               // Music: number; Gra: mode; Put, Era: argument; Wait: tenths
  std::string name;                // Gra: the picture, upper-cased
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // Win
  int hAlign = 1;                  // Center: 0 left, 1 centred, 2 right
  bool vCentre = true;             // Center
  std::vector<std::string> lines;  // Put: the page's credit lines
};

struct PageRollDefinition {
  std::vector<PageRollStep> steps;
  std::vector<std::string> diagnostics;
};

struct ZoomRollStep {
  enum Kind { Gra, Wait, Moj, Clear, Block, End };
  Kind kind = End;
  int32_t value = 0;               // Wait: tenths; Moj: the text mode
  std::string name;                // Gra
  std::vector<std::string> lines;  // Block
};

struct ZoomRollDefinition {
  std::vector<ZoomRollStep> steps;
  std::vector<std::string> diagnostics;
};

struct CreditScrollDefinition {
  int32_t periodMs = 0;
  std::vector<std::string> lines;
  std::vector<std::string> diagnostics;
};

PageRollDefinition ParsePageRoll(std::string_view script);
ZoomRollDefinition ParseZoomRoll(std::string_view script);
CreditScrollDefinition ParseCreditScroll(std::string_view script);

}  // namespace kv
