// kvtool check and build's refusal, and kvtool's and kvengine's manners on
// the command line.

#include <gtest/gtest.h>

#include <filesystem>

#include "check.h"
#include "operand_check.h"
#include "script/command_table.h"
#include "test_support.h"

namespace kv {
namespace {

using test::ReadText;
using test::RunCommand;
using test::TempDir;
using test::WriteText;
using tool::CheckDiagnostic;
using tool::Severity;

const std::string kTool = KV_TOOL_PATH;
const std::string kEngine = KV_ENGINE_PATH;

// A small game with one mistake a line; `MistakeGame` names each line's
// mistake in the table of the test below.
void WriteMistakeGame(const TempDir& dir) {
  // Three config mistakes: a misspelt key, a value with a unit, and CFG_CLOSE with three of its
  // four numbers. Columns point at the key or at the value, which starts right after the colon.
  WriteText(dir / "scripts/_config.txt",
            "TITLE:Check\n"
            "MOJI_MAX_X:20\n"
            "MOJI_MAX_Y:4\n"
            "FONT_SIZ:22\n"
            "TX_PITCH_X:12px\n"
            "CFG_CLOSE:1,2,3\n"
            "END\n");
  // Columns in the expected findings count characters, not bytes: "é" on the "Café" line is column
  // 4. The script's fourth text row after a page break is the one that overflows the window, and
  // the "*if" line checks the command that follows the condition too.
  WriteText(dir / "scripts/main.txt",
            "; one mistake a line\n"          // 1
            "*gra Aroom 1\n"                  // 2
            "*gra Amissing 1\n"               // 3
            "*selcet\n"                       // 4
            "*go nowhere\n"                   // 5
            "*call other:gone\n"              // 6
            "*chain nosuch\n"                 // 7
            "Never shown.\n"                  // 8
            ":next\n"                         // 9
            "*spr Baoi\n"                     // 10
            "*se SEnone\n"                    // 11
            "*music 7\n"                      // 12
            "*anim flash,0,0,1\n"             // 13
            "[cv V001]A voice.\n"             // 14
            "Café crème\n"                    // 15
            + std::string(200000, 'a') + "\n"  // 16
            "\\\n"                            // 17
            "one\ntwo\nthree\nfour\n"         // 18-21
            "\\\n"                            // 22
            "}\n"                             // 23
            "*if (V001=1) *gra Agone 1\n"     // 24
            "{\n"                             // 25
            "left open\n");                   // 26
  WriteText(dir / "scripts/other.txt", ":here\n*end\n");
  // Empty files are enough: the check accepts them, as no finding is expected for Aroom, Baoi's
  // picture, SEhit or M01.
  WriteText(dir / "pictures/Aroom.png", "");
  WriteText(dir / "pictures/Baoi.png", "");
  WriteText(dir / "se/SEhit.wav", "");
  // `*music 7` looks for "M07", which does not exist, while M01 does.
  WriteText(dir / "bgm/M01.wav", "");
  std::filesystem::create_directories(dir / "anim/beam");
  // An empty voice folder makes the missing V001 only a warning, not an error.
  std::filesystem::create_directories(dir / "voice");
}

// Checks the game in dir: each finding, in order, holds the expected text,
// and there are no others.
void ExpectFindings(const TempDir& dir, const std::vector<std::string>& expected) {
  // Unlike the table test below, order matters here: the i-th finding must contain the i-th
  // expected text, and the counts must match exactly.
  tool::GameFiles game;
  std::string error;
  ASSERT_TRUE(tool::ReadGameFiles(dir.path(), game, error)) << error;
  std::vector<std::string> found;
  for (const CheckDiagnostic& d : tool::CheckGame(game)) found.push_back(tool::FormatDiagnostic(d));
  ASSERT_EQ(found.size(), expected.size()) << ::testing::PrintToString(found);
  // Matching by substring lets the expected text start at the file name and leave out the
  // directory before it.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NE(found[i].find(expected[i]), std::string::npos) << found[i];
}

TEST(Check, ReportsEachMistakeWithItsFileAndLine) {
  TempDir dir;
  WriteMistakeGame(dir);
  tool::GameFiles game;
  std::string error;
  ASSERT_TRUE(tool::ReadGameFiles(dir.path(), game, error)) << error;
  const std::vector<CheckDiagnostic> found = tool::CheckGame(game);

  struct Case {
    const char* file;
    // A column of 0 in the table means the column is not compared, as for the over-long line,
    // whose report has no column.
    int line, column;
    Severity severity;
    const char* message;
  } cases[] = {
      {"_config.txt", 4, 1, Severity::Error, "unknown key \"FONT_SIZ\"; did you mean \"FONT_SIZE\"?"},
      {"_config.txt", 5, 12, Severity::Error, "TX_PITCH_X: \"12px\" is not a whole number; expected a whole number"},
      {"_config.txt", 6, 11, Severity::Error, "CFG_CLOSE: a number is missing; expected four whole numbers: left,top,right,bottom"},
      {"main.txt", 3, 6, Severity::Error, "no picture \"Amissing\""},
      {"main.txt", 4, 2, Severity::Error, "unknown command \"*selcet\"; did you mean \"select\"?"},
      {"main.txt", 5, 5, Severity::Error, "no label \"nowhere\""},
      {"main.txt", 6, 13, Severity::Error, "no label \"gone\" in the script \"other\""},
      {"main.txt", 7, 8, Severity::Error, "no script \"nosuch\""},
      {"main.txt", 8, 1, Severity::Warning, "never reached: line 7 jumps away"},
      {"main.txt", 10, 6, Severity::Error, "no mask \"MAOI\" for the standing picture \"Baoi\""},
      {"main.txt", 11, 5, Severity::Error, "no sound \"SEnone\""},
      {"main.txt", 12, 8, Severity::Error, "no music \"M07\""},
      {"main.txt", 13, 7, Severity::Error, "no animation \"flash\""},
      {"main.txt", 14, 5, Severity::Warning, "no voice \"V001\""},
      {"main.txt", 15, 4, Severity::Error, "\"é\" cannot be written in Shift-JIS"},
      {"main.txt", 15, 8, Severity::Error, "\"è\" cannot be written in Shift-JIS"},
      {"main.txt", 16, 0, Severity::Error, "the line is 200000 bytes long; the engine reads at most 2047 bytes"},
      {"main.txt", 21, 1, Severity::Error, "runs past the message window, which holds 3 rows of 20 columns"},
      {"main.txt", 23, 1, Severity::Warning, "\"}\" without a \"{\" before it"},
      {"main.txt", 24, 19, Severity::Error, "no picture \"Agone\""},
      {"main.txt", 25, 1, Severity::Error, "\"{\" without a \"}\" after it"},
  };
  for (const auto& c : cases) {
    // Each case is searched for among all findings by file suffix, line and message, so the order
    // the checker reports them in does not matter here.
    const auto match = std::find_if(found.begin(), found.end(), [&](const CheckDiagnostic& d) {
      return d.file.ends_with(c.file) && d.line == c.line && d.message.find(c.message) != std::string::npos;
    });
    ASSERT_NE(match, found.end()) << c.file << ":" << c.line << " " << c.message;
    if (c.column != 0) {
      EXPECT_EQ(match->column, c.column) << c.message;
    }
    EXPECT_EQ(match->severity, c.severity) << c.message;
    // The formatted report must begin with the script's full path, then ":" and the line number.
    EXPECT_EQ(tool::FormatDiagnostic(*match).rfind(dir / "scripts/" + c.file + ":" + std::to_string(c.line) + ":", 0), 0u);
  }
  // Nothing else: a correct line draws no report.
  EXPECT_EQ(found.size(), std::size(cases)) << [&] {
    std::string all;
    // Each report is cut to 200 characters so the failure message stays readable.
    for (const auto& d : found) all += tool::FormatDiagnostic(d).substr(0, 200) + "\n";
    return all;
  }();

  // The command line: errors give exit code 1, and --json the same findings.
  auto r = RunCommand(kTool + " check " + dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("main.txt:4:2: error: unknown command \"*selcet\"; did you mean \"select\"?"),
            std::string::npos);
  r = RunCommand(kTool + " check --json " + dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("\"line\":4,\"column\":2,\"severity\":\"error\""), std::string::npos) << r.output.substr(0, 300);
}

TEST(Check, AGameWithoutConfigAndWarningsOnlyExitZero) {
  TempDir dir;
  WriteText(dir / "scripts/main.txt", "Hello.\n\\\n");
  auto r = RunCommand(kTool + " check " + dir.path());
  // With no _config script the check reports against the scripts folder itself and fails.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("/scripts: error: the game has no \"_config\" script"), std::string::npos) << r.output;

  WriteText(dir / "scripts/_config.txt", "TITLE:x\n");
  // The only finding is the unreachable second line, a warning, and warnings alone still exit 0.
  WriteText(dir / "scripts/main.txt", "*go end\nunreached\n:end\n");
  r = RunCommand(kTool + " check " + dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("main.txt:2:1: warning:"), std::string::npos) << r.output;
}

TEST(Check, EncodingFollowsTheGamesCodePage) {
  // Accented Latin is at home in CP1252, kanji is not; the keys of a
  // translated game are known keys.
  TempDir dir;
  WriteText(dir / "scripts/_config.txt", "TITLE:x\nCODE_PAGE:1252\nTX_WORD_WRAP:1\nEND\n");
  // Two kanji give two findings on the same line, at columns 1 and 2, because columns count
  // characters even though each kanji takes three bytes in UTF-8. The accented line draws no
  // finding in CP1252.
  WriteText(dir / "scripts/main.txt", "Café crème brûlée.\n\\\n如月\n\\\n");
  tool::GameFiles game;
  std::string error;
  ASSERT_TRUE(tool::ReadGameFiles(dir.path(), game, error)) << error;
  const auto found = tool::CheckGame(game);
  // Exactly two findings also show that CODE_PAGE and TX_WORD_WRAP are accepted as known keys.
  ASSERT_EQ(found.size(), 2u) << (found.empty() ? "" : tool::FormatDiagnostic(found[0]));
  EXPECT_EQ(found[0].line, 3);
  EXPECT_EQ(found[0].column, 1);
  EXPECT_NE(found[0].message.find("\"如\" cannot be written in CP1252"), std::string::npos) << found[0].message;
  EXPECT_EQ(found[1].column, 2);
}

// Speakers the NAME table lacks show nothing in the window, and a NAME
// entry needs its plate (plates load from np01 up to the first missing).
TEST(Check, SpeakersNeedANameEntryAndAPlate) {
  TempDir dir;
  // Only np01 exists, so NAME entry 2 draws a warning pointing at its number in column 6 of the
  // config's third line.
  WriteText(dir / "scripts/_config.txt", "TITLE:x\nNAME:1,Aoi,GGG\nNAME:2,Ren,GGG\nEND\n");
  // "Aoi" has an entry and a plate and draws nothing; ">[$1]" draws nothing either, so the one
  // speaker warning is for "Mina".
  WriteText(dir / "scripts/main.txt", ">Aoi\nHi.\n\\\n>Mina\nHello.\n\\\n>[$1]\nMe.\n\\\n");
  WriteText(dir / "pictures/np01.png", "");
  ExpectFindings(dir, {
      "_config.txt:3:6: warning: no name plate picture \"np02\": speaker 2 shows no plate",
      "main.txt:4:2: warning: the speaker \"Mina\" has no NAME entry in _config",
  });
}

// A script larger than the engine's script buffer checks as an error and
// stops the build: the engine would refuse to load it.
TEST(Check, AScriptTooLargeForTheEngineIsAnError) {
  TempDir dir;
  WriteText(dir / "src/scripts/_config.txt", "TITLE:x\n");
  std::string pages;
  while (pages.size() < 300000) pages += "A page of text that the player reads.\n\\\n";
  WriteText(dir / "src/scripts/main.txt", pages);
  // No `--force` here, so the error must stop the build with exit code 1. The report gives the
  // line but no column.
  const auto r = RunCommand(kTool + " build " + (dir / "src") + " " + (dir / "game"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("main.txt:1: error: the script takes "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("script buffer holds 262144"), std::string::npos) << r.output;
}

// What the engine cuts short or refuses is an error naming the limit.
TEST(Check, LimitsOfTheEngineAreErrors) {
  TempDir dir;
  WriteText(dir / "scripts/_config.txt", "TITLE:x\nEND\n");
  // The picture name is 65 bytes because the "A" prefix counts along with the 64 letters.
  const std::string longName(64, 'a'), longScript(30, 'b');
  WriteText(dir / "scripts/main.txt",
            "*string 1 " + std::string(63, 'x') + "\n"     // 1: fits
            "*string 2 " + std::string(64, 'x') + "\n"     // 2
            "*string 12 text\n"                            // 3
            "*stitle " + std::string(64, 't') + "\n"       // 4
            "*gra A" + longName + " 6\n"                   // 5
            "*call " + longScript + "\n"                   // 6
            "*stitle " + std::string(63, 't') + "\n");     // 7: fits
  // The columns point at the first byte past the limit: "*string 2 " is 10 characters, so the 64th
  // "x" is at column 74, and "*stitle " is 8, so the 64th "t" is at column 72. The `*call` line
  // draws two findings, one for the name's length and one for the missing script.
  ExpectFindings(dir, {
      "main.txt:2:74: error: the text is 64 bytes; a string slot holds at most 63",
      "main.txt:3:9: error: string slot 12 does not exist (slots 0 to 9)",
      "main.txt:4:72: error: the save title is 64 bytes; a save title holds at most 63",
      "main.txt:5:6: error: the picture name is 65 bytes; the engine reads at most 63",
      "main.txt:6:7: error: the script name is 30 bytes; the engine keeps at most 29",
      "main.txt:6:7: error: no script",
  });
}

// Assignments are read as the engine reads them: a byte that is no part of
// an expression makes the value 0, a malformed index stops the line.
TEST(Check, AssignmentsTheEngineWouldMisread) {
  TempDir dir;
  WriteText(dir / "scripts/_config.txt", "TITLE:x\nEND\n");
  // Worked columns: on the second line "x" is column 13, and on the last line "V9" starts at
  // column 20, after the *if condition and "!V005=". The first line, with a lower-case index,
  // spaces and several assignments, must draw nothing.
  WriteText(dir / "scripts/main.txt",
            "!v003 = 4 ; f001=1;T0012=1;G3=G3+R6\n"  // 1: clean
            "!V001=V001+1x\n"                         // 2
            "!V1=2\n"                                 // 3
            "*calc V002=3;Q001=1\n"                   // 4
            "!V004=V001=2\n"                          // 5
            "*if (V001=1) !V005=V9\n");               // 6
  ExpectFindings(dir, {
      "main.txt:2:13: error: \"x\" is no part of an expression: the engine stores 0",
      "main.txt:3:2: error: the index of \"V\" takes exactly 3 digits",
      "main.txt:4:14: error: an assignment stores into V, S, G, P, E, F or T, not \"Q\"",
      "main.txt:5:11: warning: the expression ends at \"=\"; the rest of it is ignored",
      "main.txt:6:20: error: a malformed index in the expression",
  });
}

// Each command's arguments are compared with the shape its table row gives:
// "" for a line that fits, else what the report starts with.
TEST(Check, ArgumentsFollowTheCommandTable) {
  // The expected offset counts from the start of the whole line, while the checker reports it from
  // the operand's start; the loop adds the two. For "*gra Bmika 6 R 9 extra" the operand starts at
  // 5 and "9" sits at 15.
  const struct {
    const char* line;
    const char* problem;
    size_t offset;  // in the line
  } cases[] = {
      {"*gra Bmika 6 R", "", 0},
      {"*gra Bmika,6,l", "", 0},
      {"*gra Bmika 6R", "", 0},
      {"*gra Bmika 6 R 9 extra", "extra argument \"9\": *gra takes name [kind] [L|R]", 15},
      {"*gra Bmika x", "malformed argument \"x\", which should be a transition number", 11},
      {"*gra ", "missing argument: *gra takes", 5},
      {"*grb Aroom 6", "", 0},
      {"*bg Aroom 6", "", 0},
      {"*bg Aroom 6 7", "extra argument \"7\"", 12},
      {"*spr BAOI,BREN,6", "", 0},
      {"*spr -,BREN,", "", 0},
      {"*spr ", "", 0},
      {"*spr B1,B2,B3,B4,B5,B6", "extra argument \"B6\": *spr takes", 20},
      {"*shake 0,16,50", "", 0},
      {"*shake 0,,50", "", 0},
      {"*shake", "", 0},
      {"*shake 0,16,50,7,8", "extra argument \"7\": *shake takes kind[,amplitude[,period]]", 15},
      {"*shake x", "malformed argument \"x\"", 7},
      {"*sprmv INIT", "", 0},
      {"*sprmv init ", "", 0},
      {"*sprmv BAOI,300,0,20,BREN,500,0,30", "", 0},
      {"*sprmv Bmika,250", "missing argument: *sprmv takes INIT, or groups of name,x,y,frames", 16},
      {"*sprmv Bmika,250,0,x", "malformed argument \"x\"", 19},
      {"*music 2", "", 0},
      {"*music -100", "", 0},
      {"*music l", "malformed argument \"l\", which should be a whole number: *music takes number", 7},
      {"*music 1 2", "malformed argument \"1 2\"", 7},
      {"*mark 12", "", 0},
      {"*sleep", "", 0},  // no row matches: left to the unknown-command check
      {"*ptset 0,0,V001+4,10,0,0", "", 0},
      {"*ptset 0,0,10,10,0", "missing argument: *ptset takes x1,y1,x2,y2,dx,dy", 18},
      {"*ovr OFF,6", "", 0},
      {"*ovr mist 9,10,20", "", 0},
      {"*ovr mist,9,10,20,30", "extra argument \"30\"", 18},
      {"*manpu mk_sweat,2,470,150", "", 0},
      {"*partsload a,b,c", "extra argument \"c\"", 15},
      {"*se SE01", "", 0},
      {"*se SE01,SE02", "extra argument \"SE02\"", 9},
      {"*clrb 3R", "", 0},
      {"*clrb L", "", 0},
      {"*seltree 1", "", 0},
      {"*go next", "", 0},  // labels are checked by name
  };
  for (const auto& c : cases) {
    const std::string_view line = c.line;
    // A line with no matching table row, such as "*sleep", leaves `problem` empty and so counts as
    // fitting.
    const CommandLine command = ParseCommand(line);
    std::optional<tool::ArgumentProblem> problem;
    if (command) problem = tool::CheckArguments(*command.entry, command.operand);
    // An empty expected problem means the line must draw no report.
    if (*c.problem == '\0') {
      EXPECT_FALSE(problem) << c.line << ": " << problem->message;
      continue;
    }
    ASSERT_TRUE(problem) << c.line;
    EXPECT_EQ(problem->message.rfind(c.problem, 0), 0u) << c.line << ": " << problem->message;
    EXPECT_EQ(command.operandStart + problem->offset, c.offset) << c.line;
  }
}

// A command written without its blank and operand is a missing argument, not
// an unknown command; the report ends the build.
TEST(Check, ACommandWithoutItsOperandIsAMissingArgument) {
  TempDir dir;
  WriteText(dir / "scripts/_config.txt", "TITLE:x\nEND\n");
  // A bare "*gra" reports at column 5, just past the command, where the operand would start. "*spr
  // BAOI" draws nothing, and the command after an *if condition is checked as well.
  WriteText(dir / "scripts/main.txt", "*gra\n*music\n*spr BAOI\n*if (V001=1) *shake 1,2,3,4\n");
  ExpectFindings(dir, {
      "main.txt:1:5: error: missing argument: *gra takes name [kind] [L|R]",
      "main.txt:2:7: error: missing argument: *music takes number",
      "main.txt:4:27: error: extra argument \"4\": *shake takes",
  });
}

TEST(Check, TheDemoChecksClean) {
  // The built demo, its source under the repository and the demo-src folder next to the built demo
  // are each checked; every one must hold more than 20 scripts and draw no finding at all.
  for (const std::string& folder : {std::string(KV_DEMO_DIR), std::string(KV_SOURCE_DIR) + "/games/demo",
                                   std::filesystem::path(KV_DEMO_DIR).parent_path().string() + "/demo-src"}) {
    tool::GameFiles game;
    std::string error;
    ASSERT_TRUE(tool::ReadGameFiles(folder, game, error)) << error;
    EXPECT_GT(game.scripts.size(), 20u);
    for (const auto& d : tool::CheckGame(game)) ADD_FAILURE() << tool::FormatDiagnostic(d);
  }
}

TEST(Check, BuildRefusesAGameWithErrorsUnlessForced) {
  TempDir dir;
  WriteText(dir / "src/scripts/_config.txt", "TITLE:x\n");
  WriteText(dir / "src/scripts/main.txt", "*selcet\n");
  // Without `--force` the build stops before writing anything, so the output folder must not exist
  // afterwards.
  auto r = RunCommand(kTool + " build " + (dir / "src") + " " + (dir / "out"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("main.txt:1:2: error: unknown command"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1 error in the game; nothing built (--force builds it anyway)"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));

  // With `--force` the same error is still printed, yet the build exits 0 and writes the archive.
  r = RunCommand(kTool + " build --force " + (dir / "src") + " " + (dir / "out"));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("main.txt:1:2: error: unknown command"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("out: 1 archive, "), std::string::npos) << r.output;
  EXPECT_TRUE(std::filesystem::exists(dir / "out/kv_data.kvl"));
}

TEST(Check, BuildReplacesArchivesWholeOrNotAtAll) {
  TempDir dir;
  WriteText(dir / "src/scripts/_config.txt", "TITLE:x\n");
  WriteText(dir / "src/scripts/main.txt", "Hello.\n");
  // An earlier build's picture archive, a save and a file of the player's.
  WriteText(dir / "out/kv_gra.kvl", "stale");
  WriteText(dir / "out/save/save01.dat", "mine");
  WriteText(dir / "out/panic.bmp", "mine");
  auto r = RunCommand(kTool + " build " + (dir / "src") + " " + (dir / "out"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "out/kv_gra.kvl"));
  EXPECT_EQ(ReadText(dir / "out/save/save01.dat"), "mine");
  EXPECT_EQ(ReadText(dir / "out/panic.bmp"), "mine");
  const std::string built = ReadText(dir / "out/kv_data.kvl");

  // A build that fails half-way (a picture that is no PNG, after the
  // scripts are packed) changes nothing and leaves nothing behind.
  WriteText(dir / "src/scripts/main.txt", "Changed.\n");
  // The broken picture is packed after the scripts, so the build fails after it has begun writing.
  // It is tried against the existing folder and against a new one.
  WriteText(dir / "src/pictures/Abad.png", "not a png");
  for (const char* out : {"out", "fresh"}) {
    r = RunCommand(kTool + " build " + (dir / "src") + " " + (dir / out));
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Abad.png"), std::string::npos) << r.output;
  }
  // The old script archive must be the same byte for byte even though main.txt changed.
  EXPECT_EQ(ReadText(dir / "out/kv_data.kvl"), built);
  EXPECT_FALSE(std::filesystem::exists(dir / "fresh"));
  // Only "src" and "out" may remain in the temporary folder: a failed build must leave no work
  // files beside them.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(entry.path().filename() == "src" || entry.path().filename() == "out") << entry.path();
}

TEST(Check, ArchivesAreKnownByTheirContent) {
  TempDir dir;
  WriteText(dir / "main.txt", "Hello.\n");
  WriteText(dir / "a.bin", "0123456789");
  // The file names do not tell which kind of archive each one is, so `list` must recognise each by
  // its content. Members are listed without their file extension.
  ASSERT_EQ(RunCommand(kTool + " pack --script " + (dir / "story.kvl") + " " + (dir / "main.txt")).exitCode, 0);
  ASSERT_EQ(RunCommand(kTool + " pack --media " + (dir / "kv_data_pictures.kvl") + " " + (dir / "a.bin")).exitCode, 0);
  auto r = RunCommand(kTool + " list " + (dir / "story.kvl"));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.substr(0, 5), "main\t");
  r = RunCommand(kTool + " list " + (dir / "kv_data_pictures.kvl"));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.substr(0, 2), "a\t");
}

TEST(Check, CommandLineManners) {
  // Every subcommand must answer `--help` with exit code 0 and output starting with its own usage
  // line.
  for (const char* command : {"list", "extract", "pack", "build", "check", "picture", "wady", "save", "anim"}) {
    auto r = RunCommand(kTool + " " + command + " --help");
    EXPECT_EQ(r.exitCode, 0) << command;
    EXPECT_EQ(r.output.rfind(std::string("usage: kvtool ") + command, 0), 0u) << r.output;
  }
  auto tool = RunCommand(kTool + " --version"), engine = RunCommand(kEngine + " --version");
  EXPECT_EQ(tool.exitCode, 0);
  EXPECT_EQ(engine.exitCode, 0);
  EXPECT_EQ(tool.output.substr(6), engine.output.substr(8));  // "kvtool " / "kvengine " and one version

  // A slot that is not there ends the run with a message naming it.
  TempDir saves;
  // The save folder is empty, so loading slot 5 must end the run with a nonzero exit code and a
  // message naming the slot.
  auto r = RunCommand(kEngine + " " + KV_DEMO_DIR + " --headless --run-ms 2000 --load 5 --save-dir " + saves.path() +
                      " --config-dir " + (saves / "cfg"));
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.output.find("there is no saved game in slot 5"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace kv
