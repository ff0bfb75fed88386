// The translation workflow: a game's text exported as a PO file, updated
// when the game changes, and imported back into the sources.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "po.h"
#include "test_support.h"
#include "text_export.h"

namespace kv {
namespace {

using test::ReadText;
using test::RunCommand;
using test::TempDir;
using test::WriteText;

const std::string kTool = KV_TOOL_PATH;

// A parse failure is recorded as a test failure and an empty PoFile is returned. Lookups in it
// then find nothing, instead of the test stopping here.
tool::PoFile ReadPoFile(const std::string& path) {
  auto po = tool::ParsePo(ReadText(path));
  EXPECT_TRUE(po.ok()) << po.error();
  return po.ok() ? *po : tool::PoFile();
}

void WritePoFile(const std::string& path, const tool::PoFile& po) { WriteText(path, tool::WritePo(po)); }

// An entry by its key, or by "SCRIPT:LINE": the script's file and line in
// its reference.
tool::PoEntry* Find(tool::PoFile& po, const std::string& context) {
  // An exact key is tried first, among entries still in use. Obsolete entries are skipped, so a
  // moved line never resolves to its old copy.
  for (auto& e : po.entries)
    if (e.context == context && !e.obsolete) return &e;
  // Otherwise "main:3" becomes "/main.txt:3", which must end one of an entry's references. The
  // slash keeps "domain.txt:3" from matching and the end of the string keeps "main.txt:30" from
  // matching. A key such as "gate:top" becomes "/gate.txt:top" and matches no reference.
  const size_t colon = context.rfind(':');
  // A key without a colon can only match exactly.
  if (colon == std::string::npos) return nullptr;
  const std::string place = "/" + context.substr(0, colon) + ".txt:" + context.substr(colon + 1);
  for (auto& e : po.entries)
    for (const std::string& reference : e.references)
      if (!e.obsolete && reference.ends_with(place)) return &e;
  return nullptr;
}

// Sets translations by context; an entry named "fuzzy:CONTEXT" is marked fuzzy.
void Translate(tool::PoFile& po, const std::map<std::string, std::string>& translations) {
  for (const auto& [key, text] : translations) {
    const bool fuzzy = key.starts_with("fuzzy:");
    // "fuzzy:" is six characters; the rest is looked up like any other key.
    tool::PoEntry* e = Find(po, fuzzy ? key.substr(6) : key);
    ASSERT_TRUE(e) << key;
    // One translation replaces any earlier ones, and the fuzzy flag is set or cleared on each
    // call, so a later call can take a fuzzy mark off.
    e->strings = {text};
    e->SetFuzzy(fuzzy);
  }
}

TEST(TextExport, TakesWhatThePlayerReadsWithItsSpeaker) {
  const std::vector<std::string> lines = {
      "; a comment",                      // 1
      "*stitle The gate",                 // 2
      "*string 2 lighthouse",             // 3
      "*string 4 k_walk",                 // 4: a script name (called below)
      ">Ren",                             // 5
      "\"Hello,\" he said.",              // 6
      "=",                                // 7
      "Still Ren's page.",                // 8
      "\\",                               // 9
      "Nobody speaks.",                   // 10
      ">＄１",                            // 11: a name from a slot
      "*SELECT",                          // 12
      "{(V003=0)Wait for the ferry",      // 13
      "{$3",                              // 14: a label from a slot
      "Inside a branch.",                 // 15
      "{Go",                              // 16
      "}",                                // 17
      "!V001=1",                          // 18
      "*call $4",                         // 19
      "{Not an option",                   // 20: a plain block
      "}",                                // 21
  };
  // "gate" names the script in keys and the path goes into references. false means an ordinary
  // script rather than a roll. {4} lists slot 4 as holding a script name, so its *string line (4)
  // is not text.
  const auto texts = tool::ScriptTexts("gate", "scripts/gate.txt", lines, false, {4});
  const struct {
    int line;
    tool::TextKind kind;
    const char* text;
    const char* speaker;
  } expected[] = {
      {2, tool::TextKind::Title, "The gate", ""},       {3, tool::TextKind::StringSlot, "lighthouse", ""},
      {5, tool::TextKind::Speaker, "Ren", ""},          {6, tool::TextKind::Line, "\"Hello,\" he said.", "Ren"},
      {8, tool::TextKind::Line, "Still Ren's page.", "Ren"}, {10, tool::TextKind::Line, "Nobody speaks.", ""},
      {13, tool::TextKind::Option, "Wait for the ferry", ""}, {15, tool::TextKind::Line, "Inside a branch.", ""},
      {16, tool::TextKind::Option, "Go", ""},
  };
  ASSERT_EQ(texts.size(), std::size(expected));
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i].line, expected[i].line) << i;
    EXPECT_EQ(texts[i].kind, expected[i].kind) << i;
    EXPECT_EQ(texts[i].text, expected[i].text) << i;
    EXPECT_EQ(texts[i].speaker, expected[i].speaker) << i;
    EXPECT_EQ(texts[i].LineContext(), "gate:" + std::to_string(expected[i].line));
    EXPECT_EQ(texts[i].Context(), "gate");  // no label above
  }
  // Keys name the label above and count a text that repeats under it.
  const auto keyed = tool::ScriptTexts("gate", "g", {"Yes", ":top", "Yes", ">Ren", "Yes", ":next", "Yes"}, false, {});
  std::vector<std::string> keys;
  for (const auto& t : keyed) keys.push_back(t.Context());
  EXPECT_EQ(keys, (std::vector<std::string>{"gate", "gate:top", "gate:top", "gate:top#2", "gate:next"}));
  // A roll script's credit lines, up to its end.
  const auto credits = tool::ScriptTexts("credits", "c", {"*RESET", "Story", "*WAIT 3", "@END", "notes"}, true, {});
  ASSERT_EQ(credits.size(), 1u);
  EXPECT_EQ(credits[0].text, "Story");
}

// A small game: a configuration with name plates and one scene.
void WriteGame(const std::string& src, const std::string& main) {
  // Two name plates, so a translated speaker name has a NAME line to be carried into.
  WriteText(src + "/scripts/_config.txt", "TITLE:Test\nNAME:1,Aoi,GGG\nNAME:2,Ren,8CG\n");
  WriteText(src + "/scripts/main.txt", main);
}

TEST(TextExport, UpdateKeepsTranslationsAndMarksChangedOnesFuzzy) {
  TempDir dir;
  // Source lines: 1 the title, 2 the speaker, 3, 4 and 6 text, making five entries. All but the
  // speaker (main:2) get a translation.
  WriteGame(dir / "src", "*stitle Harbour\n>Aoi\nThe ferry has gone.\nThe lights came on.\n\\\nWe waited.\n\\\n");
  auto r = RunCommand(kTool + " text export " + (dir / "src") + " " + (dir / "old.po") + " --language ja");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, dir / "old.po" + ": 5 entries from 1 script\n");
  tool::PoFile old = ReadPoFile(dir / "old.po");
  EXPECT_EQ(old.HeaderField("Language"), "ja");
  EXPECT_EQ(old.HeaderField("Content-Type"), "text/plain; charset=UTF-8");
  Translate(old, {{"main:1", "港"}, {"main:3", "フェリーは出てしまった。"}, {"main:4", "灯りがともった。"},
                  {"main:6", "私たちは待った。"}});
  // entries[1], the first entry after the header, is the title; its translator note must survive
  // the update.
  old.entries[1].translatorComments = {"keep this note"};
  WritePoFile(dir / "old.po", old);

  // Two lines above, one line changed a little, one gone.
  WriteGame(dir / "src",
            "; new\n!V001=1\n*stitle Harbour\n>Aoi\nThe ferry had gone.\nThe lights came on.\n\\\n\\\n");
  // With --update the new export takes translations from old.po. The title and "The lights came
  // on." keep theirs although both moved down two lines. The changed line keeps its old
  // translation, marked fuzzy. The speaker stays untranslated, and "We waited." becomes the one
  // obsolete entry.
  r = RunCommand(kTool + " text export " + (dir / "src") + " " + (dir / "new.po") + " --update " + (dir / "old.po"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, dir / "new.po" + ": 4 entries from 1 script; 2 kept, 1 fuzzy, 1 untranslated, 1 obsolete\n");
  tool::PoFile po = ReadPoFile(dir / "new.po");
  EXPECT_EQ(po.HeaderField("Language"), "ja");
  // Lookups go by the new line numbers through the references, since these keys, with no label
  // above, hold no line.
  const tool::PoEntry* title = Find(po, "main:3");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->Translation(), "港");
  EXPECT_FALSE(title->Fuzzy());
  EXPECT_EQ(title->translatorComments, std::vector<std::string>{"keep this note"});
  const tool::PoEntry* moved = Find(po, "main:6");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->Translation(), "灯りがともった。");
  EXPECT_FALSE(moved->Fuzzy());
  const tool::PoEntry* changed = Find(po, "main:5");
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->id, "The ferry had gone.");
  EXPECT_EQ(changed->Translation(), "フェリーは出てしまった。");
  EXPECT_TRUE(changed->Fuzzy());
  // The fuzzy entry carries the text it was translated from, and its speaker as an extracted
  // comment.
  EXPECT_EQ(changed->previousId, "The ferry has gone.");
  EXPECT_EQ(changed->extractedComments, std::vector<std::string>{"Aoi"});
  // The obsolete entry is the last one written.
  const tool::PoEntry& gone = po.entries.back();
  EXPECT_TRUE(gone.obsolete);
  EXPECT_EQ(gone.id, "We waited.");

  // gettext reads the fuzzy, previous and obsolete entries as it writes them.
  if (RunCommand("msgfmt --version").exitCode == 0) {
    r = RunCommand("msgfmt --check --statistics -o /dev/null " + (dir / "new.po"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("2 translated messages, 1 fuzzy translation, 1 untranslated message"), std::string::npos)
        << r.output;
  }
}

TEST(TextImport, WritesTranslationsAndRefusesWhatTheGameCannotHold) {
  TempDir dir;
  // CRLF line ends. Source lines: 1 title, 2 speaker, 3 and 4 text, 6 *select, 7 and 8 options, 10
  // text. The config sets no CODE_PAGE, so the game is Shift-JIS, as the refusal below shows.
  WriteGame(dir / "src",
            "*stitle Harbour\r\n>Aoi\r\nThe ferry has gone.\r\nThe lights came on.\r\n\\\r\n*select\r\n"
            "{(V001=0)Wait\r\n{Go home\r\n}\r\nThe end.\r\n");
  WriteText(dir / "src/pictures/readme.txt", "kept");
  ASSERT_EQ(RunCommand(kTool + " text export " + (dir / "src") + " " + (dir / "ja.po")).exitCode, 0);
  tool::PoFile po = ReadPoFile(dir / "ja.po");
  // The title is left untranslated and main:4 is fuzzy. main:8 holds an accent Shift-JIS lacks,
  // and main:10 would turn a text line into a command.
  Translate(po, {{"main:2", "葵"},
                 {"main:3", "フェリーは出た。\n本当に。"},
                 {"fuzzy:main:4", "灯り"},
                 {"main:7", "待つ"},
                 {"main:8", "Café"},
                 {"main:10", "*end"}});
  WritePoFile(dir / "ja.po", po);
  auto r = RunCommand(kTool + " text import " + (dir / "src") + " " + (dir / "ja.po") + " " + (dir / "out"));
  // Any refused translation fails the whole import with exit code 1, and no output folder is
  // written.
  EXPECT_EQ(r.exitCode, 1);
  const std::string main = dir / "out/scripts/main.txt";
  // Places in the file as it would be written: the two-line translation
  // pushes the later lines down by one.
  EXPECT_NE(r.output.find(main + ":9:5: 'é' (U+00E9) cannot be written in Shift-JIS"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(main + ":11:1: the translation starts with '*', which makes the line a command rather "
                                 "than text (" + (dir / "ja.po") + ", msgctxt \"main\")"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("2 translations refused; nothing written"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));

  Translate(po, {{"main:8", "家に帰る"}, {"main:10", "終わり。"}});
  WritePoFile(dir / "ja.po", po);
  r = RunCommand(kTool + " text import " + (dir / "src") + " " + (dir / "ja.po") + " " + (dir / "out"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, dir / "out/scripts/_config.txt:2: the name plate of \"Aoi\" now goes with \"葵\"\n" +
                          (dir / "out") + ": 5 translated, 1 fuzzy, 1 untranslated\n");
  // The fuzzy and untranslated lines keep the original; the file keeps its
  // line ends; the other files are copied.
  EXPECT_EQ(ReadText(main),
            "*stitle Harbour\r\n>葵\r\nフェリーは出た。\r\n本当に。\r\nThe lights came on.\r\n\\\r\n*select\r\n"
            "{(V001=0)待つ\r\n{家に帰る\r\n}\r\n終わり。\r\n");
  EXPECT_EQ(ReadText(dir / "out/scripts/_config.txt"), "TITLE:Test\nNAME:1,葵,GGG\nNAME:2,Ren,8CG\n");
  EXPECT_EQ(ReadText(dir / "out/pictures/readme.txt"), "kept");

  // A PO made before the source changed: the changed line keeps its original.
  WriteGame(dir / "src", "*stitle Harbour\n>Aoi\nThe ferry had gone.\n");
  // The old PO's entry for "The ferry has gone." matches nothing now. Only the speaker is
  // translated; the title and the changed line stay untranslated.
  r = RunCommand(kTool + " text import " + (dir / "src") + " " + (dir / "ja.po") + " " + (dir / "out2"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find(": 1 translated, 0 fuzzy, 2 untranslated (1 entry no longer matches the sources"),
            std::string::npos)
      << r.output;
}

// gettext's own msgmerge, as translators' tools run it: after three lines
// are added, two changed and one removed, only the two changed entries
// become fuzzy. With keys holding line numbers (the old "SCRIPT:LINE",
// rewritten from the references here) every entry below the first insert
// moved and went fuzzy.
TEST(TextExport, MsgmergeMarksOnlyChangedEntriesFuzzy) {
  if (RunCommand("msgmerge --version").exitCode != 0) GTEST_SKIP() << "msgmerge (Debian gettext) is not installed";
  // From before to after, three text lines are added, two changed and one removed, while the
  // labels :quay and :hill stay.
  const std::string before =
      "*stitle Harbour\n:quay\n>Aoi\nThe ferry has gone.\nThe lights came on.\n\\\n>Ren\nWe waited by the quay.\n\\\n"
      ":hill\nThe road climbed the hill.\n\\\nWe reached the gate.\n\\\nIt was locked.\n\\\n>Aoi\nLet us go home.\n\\\n";
  const std::string after =
      "*stitle Harbour\n:quay\n>Aoi\nSeagulls circled overhead.\n\\\nThe ferry has gone.\nThe lights came on.\n\\\n"
      ">Ren\nWe waited by the quay, cold.\n\\\n:hill\nA bell rang somewhere.\n\\\nThe road climbed the hill.\n\\\n"
      "Nobody else was about.\n\\\nIt was locked, of course.\n\\\n>Aoi\nLet us go home.\n\\\n";
  struct Counts {
    int kept = 0, fuzzy = 0, untranslated = 0, obsolete = 0;
    bool operator==(const Counts&) const = default;
  };
  // Runs the whole cycle in a fresh folder. It exports, fills every entry with "<id>" so kept
  // entries are not empty, and optionally rekeys. It then exports the new source as a template,
  // merges with msgmerge and counts the merged entries by state.
  const auto merge = [&](bool lineKeys) {
    TempDir dir;
    WriteGame(dir / "src", before);
    EXPECT_EQ(RunCommand(kTool + " text export " + (dir / "src") + " " + (dir / "old.po")).exitCode, 0);
    tool::PoFile old = ReadPoFile(dir / "old.po");
    for (auto& e : old.entries)
      if (!e.IsHeader()) e.strings = {"<" + e.id + ">"};
    // Each key becomes "main:LINE", taken from the line of its first reference. This is done to
    // both files so msgmerge matches on these keys.
    const auto lineKeyed = [](tool::PoFile& po) {
      for (auto& e : po.entries)
        if (!e.IsHeader()) e.context = "main:" + e.references[0].substr(e.references[0].rfind(':') + 1);
    };
    if (lineKeys) lineKeyed(old);
    WritePoFile(dir / "old.po", old);
    WriteGame(dir / "src", after);
    EXPECT_EQ(RunCommand(kTool + " text export " + (dir / "src") + " " + (dir / "new.pot")).exitCode, 0);
    if (lineKeys) {
      tool::PoFile pot = ReadPoFile(dir / "new.pot");
      lineKeyed(pot);
      WritePoFile(dir / "new.pot", pot);
    }
    // --previous makes msgmerge keep, on each fuzzy entry, the text it was translated from.
    const auto r = RunCommand("msgmerge --quiet --previous -o " + (dir / "merged.po") + " " + (dir / "old.po") + " " +
                              (dir / "new.pot"));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    Counts n;
    for (const auto& e : ReadPoFile(dir / "merged.po").entries) {
      if (e.IsHeader()) continue;
      if (e.obsolete) ++n.obsolete;
      else if (e.Fuzzy()) ++n.fuzzy;
      else if (e.Translation().empty()) ++n.untranslated;
      else ++n.kept;
    }
    std::printf("msgmerge with %s keys: %d kept, %d fuzzy, %d untranslated, %d obsolete\n",
                lineKeys ? "SCRIPT:LINE" : "label", n.kept, n.fuzzy, n.untranslated, n.obsolete);
    return n;
  };
  const Counts labels = merge(false);
  // 11 entries before: the title, the four speaker lines and the three
  // untouched text lines are kept, the two changed lines fuzzy, the three
  // new lines untranslated, the removed line obsolete.
  EXPECT_EQ(labels.fuzzy, 2);
  EXPECT_EQ(labels.untranslated, 3);
  EXPECT_EQ(labels.obsolete, 1);
  EXPECT_EQ(labels.kept, 8);
  // With line keys every entry below the first insert changes key, so msgmerge can only match it
  // fuzzily.
  const Counts lines = merge(true);
  EXPECT_GT(lines.fuzzy, labels.fuzzy);
}

// A PO file keyed "SCRIPT:LINE", as exports made before keys named labels
// are, still imports.
TEST(TextImport, ReadsLineKeyedFiles) {
  TempDir dir;
  WriteGame(dir / "src", ":quay\n>Ren\nThe ferry has gone.\n\\\n>Aoi\nYes.\n\\\n");
  ASSERT_EQ(RunCommand(kTool + " text export " + (dir / "src") + " " + (dir / "fr.po")).exitCode, 0);
  tool::PoFile po = ReadPoFile(dir / "fr.po");
  for (auto& e : po.entries) {
    if (e.IsHeader()) continue;
    // Keys become "main:LINE", taken from each entry's first reference.
    e.context = "main:" + e.references[0].substr(e.references[0].rfind(':') + 1);
    // "Aoi" is translated to itself: it counts as translated but is no renamed speaker.
    e.strings = {e.id == "Ren" ? "René" : e.id == "Aoi" ? "Aoi" : e.id == "Yes." ? "Oui." : "Le bac est parti."};
  }
  WritePoFile(dir / "fr.po", po);
  // CODE_PAGE:1252 is set after the export and before the import so the accent in "René" can be
  // written. Without a code page the game is Shift-JIS, which refuses it.
  WriteText(dir / "src/scripts/_config.txt", "TITLE:Test\nCODE_PAGE:1252\nNAME:1,Aoi,GGG\nNAME:2,Ren,8CG\n");
  const auto r = RunCommand(kTool + " text import " + (dir / "src") + " " + (dir / "fr.po") + " " + (dir / "out"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find(": 4 translated, 0 fuzzy, 0 untranslated"), std::string::npos) << r.output;
  EXPECT_EQ(ReadText(dir / "out/scripts/main.txt"), ":quay\n>René\nLe bac est parti.\n\\\n>Aoi\nOui.\n\\\n");
  // Only the renamed speaker's plate is noted.
  EXPECT_NE(r.output.find("now goes with \"René\""), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("now goes with \"Aoi\""), std::string::npos) << r.output;
}

// The workflow exactly as translating.md writes it, from relative paths
// (also "./" and a trailing slash): the translated game plays with the
// translation.
TEST(TextWorkflow, RelativePathsAsTheDocsWriteThem) {
  // Each form runs in its own folder, and the output paths follow the same form, "src-fr" or
  // "./src-fr/".
  for (const std::string src : {"src", "./src/"}) {
    SCOPED_TRACE(src);
    TempDir dir;
    WriteGame(dir / "src", ">Aoi\nThe ferry has gone.\n\\\n");
    WriteText(dir / "src/scripts/_config.txt",
              "TITLE:Test\nNAME:1,Aoi,GGG\nTXW_OFS_X:20\nTXW_OFS_Y:400\nTXW_SIZE_X:600\nTXW_SIZE_Y:150\n"
              "TX_OFS_X:10\nTX_OFS_Y:10\nTX_PITCH_X:10\nTX_PITCH_Y:30\nMOJI_MAX_X:40\nMOJI_MAX_Y:3\n");
    // Every command runs from inside the folder, so each path given is relative to it.
    const std::string cd = "cd " + dir.path() + " && ";
    auto r = RunCommand(cd + kTool + " text export " + src + " fr.po");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    tool::PoFile po = ReadPoFile(dir / "fr.po");
    for (auto& e : po.entries)
      if (e.id == "The ferry has gone.") e.strings = {"Le bac est parti."};
    WritePoFile(dir / "fr.po", po);
    const std::string out = src == "src" ? "src-fr" : "./src-fr/";
    r = RunCommand(cd + kTool + " text import " + src + " fr.po " + out);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("1 translated"), std::string::npos) << r.output;
    EXPECT_EQ(ReadText(dir / "src-fr/scripts/main.txt"), ">Aoi\nLe bac est parti.\n\\\n");
    r = RunCommand(cd + kTool + " build " + out + " " + (src == "src" ? "game-fr" : "./game-fr/"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    r = RunCommand(cd + std::string(KV_ENGINE_PATH) + " --headless game-fr --run-ms 3000 --config-dir cfg --save-dir save "
                   "--dump-state s.json");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(ReadText(dir / "s.json").find("Le bac est parti."), std::string::npos);
    // No staging folder of the import or the build is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
}

// The demo's text exported, checked by gettext's msgfmt, a few lines
// translated, imported, built and played: the translation is on screen.
TEST(TextWorkflow, TheDemoTranslatedShowsTheTranslatedLines) {
  if (RunCommand("msgfmt --version").exitCode != 0) GTEST_SKIP() << "msgfmt (Debian gettext) is not installed";
  TempDir dir;
  // The demo's sources are the "demo-src" folder beside the built demo.
  const std::string demoSrc = std::filesystem::path(KV_DEMO_DIR).parent_path().string() + "/demo-src";
  auto r = RunCommand(kTool + " text export " + demoSrc + " " + (dir / "demo.po") + " --language ja");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = RunCommand("msgfmt --check --statistics -o " + (dir / "demo.mo") + " " + (dir / "demo.po"));
  ASSERT_EQ(r.exitCode, 0) << r.output;

  tool::PoFile po = ReadPoFile(dir / "demo.po");
  ASSERT_TRUE(Find(po, "gate:6"));
  EXPECT_EQ(Find(po, "gate:6")->id, "The gate at the top of the hill was locked.%");
  // The translations keep the id's trailing '%' or ':' and the [?V001-1] expression, which the
  // engine fills in when it shows the line.
  Translate(po, {{"gate:6", "丘の上の門には鍵がかかっていた。%"},
                 {"gate:7", "格子にランタンが下がり、真鍮の札の上で:"},
                 {"gate:11", "蓮"},
                 {"gate:13", "「[?V001-1]本の通り」と蓮は息を切らして言った。"}});
  WritePoFile(dir / "demo.po", po);
  // The translated file must still pass msgfmt's checks.
  r = RunCommand("msgfmt --check -o " + (dir / "demo.mo") + " " + (dir / "demo.po"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = RunCommand(kTool + " text import " + demoSrc + " " + (dir / "demo.po") + " " + (dir / "src"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find(": 4 translated, 0 fuzzy, "), std::string::npos) << r.output;

  // Straight into the scene.
  WriteText(dir / "src/scripts/main.txt", "*gameinit\n!V001=4\n*chain gate\n");
  r = RunCommand(kTool + " build " + (dir / "src") + " " + (dir / "game"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  WriteText(dir / "events.txt", "4500 click 400 300\n");
  std::vector<std::string> pages;
  // Two runs with the same events and seed. At 4000 ms, before the click at 4500, the first page
  // is shown; at 8000 ms, after the click, the next one is.
  for (int ms : {4000, 8000}) {
    const std::string state = dir / ("s" + std::to_string(ms) + ".json");
    r = RunCommand(std::string(KV_ENGINE_PATH) + " --headless " + (dir / "game") + " --run-ms " +
                   std::to_string(ms) + " --seed 1 --events " + (dir / "events.txt") + " --config-dir " +
                   (dir / "cfg") + " --save-dir " + (dir / "save") + " --dump-state " + state);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string json = ReadText(state);
    // Only the text grid is kept, up to its first ']', so a match elsewhere in the state does not
    // count.
    const size_t grid = json.find("\"textGrid\":[");
    ASSERT_NE(grid, std::string::npos);
    pages.push_back(json.substr(grid, json.find(']', grid) - grid));
  }
  EXPECT_NE(pages[0].find("丘の上の門には鍵がかかっていた。"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("格子にランタンが下がり"), std::string::npos) << pages[0];
  // A line left untranslated still shows in the original.
  EXPECT_NE(pages[0].find("NORTH POINT LIGHT"), std::string::npos) << pages[0];  // untranslated
  EXPECT_NE(pages[1].find("\"蓮\""), std::string::npos) << pages[1];
  EXPECT_NE(pages[1].find("「3本の通り」と蓮は息を切らして言った。"), std::string::npos) << pages[1];
}

}  // namespace
}  // namespace kv
