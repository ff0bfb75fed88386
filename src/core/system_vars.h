#pragma once
// The system variables S000-S199 that double as engine state, by name. The
// numbers are the games' own (scripts read and write these cells) and are
// stored in saved games, so they never change.

namespace kv::sysvar {

// Which menus and toolbar buttons are enabled: 0 in normal play; 1 allows
// loading only; higher values lock both. Assigning it re-applies the menus.
inline constexpr int kMenuLock = 0;
inline constexpr int kMusicNumber = 3;      // the music the script asked for
inline constexpr int kDatePlate = 4;        // the date plate shows over the frame
inline constexpr int kMusicPlaying = 5;     // the music actually started (0: none)
inline constexpr int kNamesChanged = 6;     // the player's names differ from the defaults
inline constexpr int kTextDefault8 = 8;     // set to 8 at start-up for the scripts
inline constexpr int kTwoStepReveal = 9;    // full-screen text: picture first, then the page
inline constexpr int kChoiceReturn = 10;    // "backto": where a save taken in a choice resumes
inline constexpr int kScreenFilter = 11;    // 0 none, 1 brightness, 2 sepia, 3 grey, 4 turned
inline constexpr int kBrightness = 13;      // the brightness filter's factor in sixteenths
inline constexpr int kSecondPartsSheet = 15;  // a second parts sheet is loaded
inline constexpr int kTransitionSteps = 16;   // steps of the stepped dissolve
inline constexpr int kCutShort = 19;        // the last transition or hold was cut short by a click
inline constexpr int kOverlayOrder = 20;    // 0 below the standing pictures, 1 above, else not drawn
inline constexpr int kOverlayX = 21;
inline constexpr int kOverlayY = 22;
inline constexpr int kOverlayOpacity = 23;  // 0 through its mask, 1..256 a uniform blend
inline constexpr int kSpriteOrder = 24;     // stacking order of layouts 2 and 4 reversed
inline constexpr int kReadMarkLine = 25;    // the read mark a save's title looks up
inline constexpr int kAutoLevel = 26;       // 0 auto mode off, 1..10 on (larger is slower)
inline constexpr int kLastAutoLevel = 27;   // the last non-zero auto level
inline constexpr int kFunctionsOn = 28;     // in-game functions: saving, backlog, history, hiding
inline constexpr int kArgument1 = 32;       // the values of the last split arguments
inline constexpr int kArgument2 = 33;
inline constexpr int kOverlayPresent = 35;
inline constexpr int kAnimationCut = 36;    // an animation was ended by a click
inline constexpr int kTextColour = 37;      // 0x00BBGGRR, white at each new page
inline constexpr int kDatePanelSetting = 50;  // the "DatePanel" setting, for the scripts
inline constexpr int kWindowStyle = 51;       // the "TXW_STYLE" setting, for the scripts
inline constexpr int kClickAction = 56;       // the action armed for the next press (below)
inline constexpr int kSkipButton = 60;        // quick-button states; this one shows skip
inline constexpr int kAutoButton = 61;        // and this one auto mode
inline constexpr int kQuickSaveButton = 63;   // pressed marks of the buttons that show
inline constexpr int kQuickLoadButton = 64;   //   pressed until the mouse button is let go
inline constexpr int kLogButton = 65;
inline constexpr int kSaveScreenButton = 70;  // the save-screen button's state (button 11)
inline constexpr int kLoadScreenButton = 71;  // the load-screen button's state (button 12)
inline constexpr int kSpriteX = 80;           // S080..S089: x centres of every layout's positions
inline constexpr int kHeroSpeaker = 80;       // the same cell read after a load: 1 or 2 when the hero speaks
inline constexpr int kSpriteY = 90;           // S090..S099: their y tops
inline constexpr int kClearCount = 100;       // the play-through counter
inline constexpr int kTextLayout = 150;       // 0 message window, 1 full-screen text page
inline constexpr int kRecordState = 151;      // choice recording: 1 records, 2 replays
inline constexpr int kRecordCount = 152;      // recorded decisions
inline constexpr int kReplayPosition = 153;   // the last replayed decision
inline constexpr int kLineScratch = 154;      // cleared at the end of every text line

// Values of kClickAction.
inline constexpr int kActionReturnToTitle = 56;
inline constexpr int kActionChoiceCancel = 57;
inline constexpr int kActionIgnorePresses = 66;

}  // namespace kv::sysvar
