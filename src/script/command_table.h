#pragma once
// The 64 script commands. A command line starts with "*" or "@" and goes on
// with a keyword; a keyword's trailing blank is part of it, so "se " only
// matches when a blank follows. Keywords compare without regard to ASCII case
// and the first match in table order wins ("exitgame" before "exit").

#include <array>
#include <string_view>

namespace kv {

enum Command : int {
  CmdGra, CmdMusic, CmdCv, CmdGo, CmdClrb, CmdSelect, CmdClickmap, CmdSwitch, CmdChain, CmdWaitVEnd,
  CmdSpr, CmdCalc, CmdIf, CmdPtset, CmdCall, CmdEnd, CmdMode, CmdLoad, CmdGameinit, CmdGrb,
  CmdWinClose, CmdSpecial, CmdGameclr, CmdPartsload, CmdMovie, CmdMark, CmdBg, CmdFix, CmdSleep, CmdSeltree,
  CmdString, CmdDirect, CmdSave, CmdBreak, CmdWinOpen, CmdStitle, CmdBackto, CmdMap, CmdBgAnim, CmdRoll,
  CmdAnim, CmdShake, CmdCjmp, CmdSetname, CmdOvr, CmdViewer, CmdSe, CmdSeloop, CmdSeoff, CmdExitgame,
  CmdRec, CmdTwSet, CmdExit, CmdObj, CmdSroll, CmdScroll, CmdKaisou, CmdChgprm, CmdCgfull, CmdEffect,
  CmdVend, CmdManpu, CmdSprmv, CmdEfxanim,
  kCommandCount
};

inline constexpr std::array<std::string_view, kCommandCount> kCommandTable = {
    "gra ",    "music ",   "cv ",       "go ",      "clrb",       "select",  "clickmap ", "switch",
    "chain ",  "wait_v_end", "spr ",    "calc ",    "if ",        "ptset ",  "call ",     "end",
    "mode ",   "load",     "gameinit",  "grb ",     "win_close",  "special ", "gameclr",  "partsload ",
    "movie ",  "mark ",    "bg ",       "fix",      "sleep ",     "seltree", "string ",   "direct ",
    "save",    "break",    "win_open",  "stitle ",  "backto",     "map",     "bg_anim",   "roll ",
    "anim",    "shake",    "cjmp",      "setname",  "ovr",        "viewer",  "se ",       "seloop ",
    "seoff",   "exitgame", "rec",       "tw_set ",  "exit",       "obj_",    "sroll",     "scroll ",
    "kaisou",  "chgprm",   "cgfull",    "effect",   "vend",       "manpu ",  "sprmv ",    "efxanim ",
};

// The target of "call " and "chain ": a script name up to a blank, a colon or
// `scanLimit` bytes, and the label after a colon.
struct CallTarget {
  std::string_view name;
  std::string_view label;
  bool hasLabel = false;
};
CallTarget SplitCallTarget(std::string_view operand, size_t scanLimit);

// The command number of a command line (its first byte is "*" or "@"), or
// kCommandCount when no keyword matches.
int MatchCommand(std::string_view line);

}  // namespace kv
