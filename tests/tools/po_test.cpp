// PO files and the translation workflow: kvtool text export and import.

#include <gtest/gtest.h>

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

// True when msgfmt runs; the test that needs it is skipped otherwise.
bool HaveMsgfmt() { return RunCommand("msgfmt --version").exitCode == 0; }

// --- The PO format ---------------------------------------------------------------

TEST(PoFile, ReadsWhatGettextWrites) {
  // The text covers each PO feature the parser reads: a header, every comment kind, flags, a
  // previous msgid, a context, a multi-line msgid, escapes, an obsolete entry and a plural.
  const std::string text =
      "# Translation of demo.\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Language: ja\\n\"\n"
      "\n"
      "# checked by Aoi\n"
      "#. Keeper\n"
      "#: scripts/gate.txt:12 scripts/gate.txt:13\n"
      "#, fuzzy, c-format\n"
      "#| msgid \"old \\\"one\\\"\"\n"
      "msgctxt \"gate:12\"\n"
      "msgid \"\"\n"
      "\"two\\n\"\n"
      "\"lines\\twith \\\\ and \\\"\"\n"
      "msgstr \"\\346\\x97\\xa5\"\n"
      "\n"
      "#~ msgctxt \"gate:99\"\n"
      "#~ msgid \"gone\"\n"
      "#~ msgstr \"parti\"\n"
      "\n"
      "msgid \"file\"\n"
      "msgid_plural \"files\"\n"
      "msgstr[0] \"a\"\n"
      "msgstr[1] \"b\"\n";
  auto po = tool::ParsePo(text);
  ASSERT_TRUE(po.ok()) << po.error();
  // The header, with its empty msgid, counts as entry 0, so the commented entry is 1, the obsolete
  // one 2 and the plural one 3.
  ASSERT_EQ(po->entries.size(), 4u);
  EXPECT_EQ(po->HeaderField("Language"), "ja");
  const tool::PoEntry& e = po->entries[1];
  EXPECT_EQ(e.translatorComments, std::vector<std::string>{"checked by Aoi"});
  EXPECT_EQ(e.extractedComments, std::vector<std::string>{"Keeper"});
  // The one "#:" line that names two locations counts as a single reference.
  EXPECT_EQ(e.references.size(), 1u);
  EXPECT_TRUE(e.Fuzzy());
  EXPECT_EQ(e.flags.size(), 2u);
  EXPECT_EQ(e.previousId, "old \"one\"");
  EXPECT_EQ(e.context, "gate:12");
  // The strings that follow the empty msgid are joined, with their escapes decoded.
  EXPECT_EQ(e.id, "two\nlines\twith \\ and \"");
  // The octal and hex escapes give bytes that together form one UTF-8 character.
  EXPECT_EQ(e.Translation(), "日");
  EXPECT_TRUE(po->entries[2].obsolete);
  EXPECT_EQ(po->entries[2].Translation(), "parti");
  EXPECT_EQ(po->entries[3].strings, (std::vector<std::string>{"a", "b"}));

  // Written and read again, nothing changes.
  const std::string written = tool::WritePo(*po);
  auto again = tool::ParsePo(written);
  ASSERT_TRUE(again.ok()) << again.error() << "\n" << written;
  EXPECT_EQ(tool::WritePo(*again), written);
  EXPECT_NE(written.find("#~ msgid \"gone\"\n"), std::string::npos) << written;
  // A multi-line msgid is written as an empty first string followed by one quoted line per source
  // line.
  EXPECT_NE(written.find("msgid \"\"\n\"two\\n\"\n\"lines\\twith \\\\ and \\\"\"\n"), std::string::npos) << written;
}

TEST(PoFile, RefusesMalformedFilesNamingTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"msgid \"a\"\nmsgstr \"b\n", "2: msgstr: unterminated string"},
      {"msgid \"a\"\nmsgstr \"\\q\"\n", "2: msgstr: unknown escape \\q"},
      {"msgid \"a\"\n\n", "2: msgid without msgstr"},
      {"msgstr \"b\"\n", "1: msgstr without msgid"},
      {"msgid \"a\"\nmsgstr \"b\"\n\nmsgid \"a\"\nmsgstr \"c\"\n", "6: duplicate message definition"},
      {"msgid \"a\"\nmsgtxt \"b\"\n", "2: unknown keyword \"msgtxt\""},
      {"msgid \"a\" x\nmsgstr \"\"\n", "1: msgid: text after the closing quote"},
      {"\"a\"\n", "1: a string continues nothing"},
      {"msgid \"a\"\nmsgstr \"\\xff\"\n", "3: a string that is not UTF-8"},
      {"msgid \"\xE9t\xE9\"\nmsgstr \"\"\n", "1: not UTF-8 (convert the file with msgconv --to-code=UTF-8)"},
      {"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
       "the header's charset is ISO-8859-1; only UTF-8 is read (convert the file with msgconv --to-code=UTF-8)"},
  };
  // The number before the colon is the reported line: the bad escaped byte and the duplicate are
  // named at the line after their entry (3 and 6), raw bytes that are not UTF-8 are named at their
  // own line, and the charset error names no line.
  for (const auto& c : cases) {
    auto po = tool::ParsePo(c.text);
    ASSERT_FALSE(po.ok()) << c.text;
    EXPECT_EQ(po.error(), c.error) << c.text;
  }
}

TEST(PoFile, LongAndMultiLineStringsAreWrappedAndCheckedByMsgfmt) {
  if (!HaveMsgfmt()) GTEST_SKIP() << "msgfmt (Debian gettext) is not installed";
  tool::PoFile po;
  po.SetHeaderField("Content-Type", "text/plain; charset=UTF-8");
  po.SetHeaderField("Language", "ja");
  tool::PoEntry e;
  e.context = "a:1";
  // The msgid runs past 79 characters, with spaces where it can break, and holds newlines; the
  // msgstr has a 90-character run of w with no space in it.
  e.id = std::string(30, 'x') + " " + std::string(40, 'y') + " " + std::string(30, 'z') + "\nsecond \"line\"\n";
  e.strings = {"一二三 " + std::string(90, 'w') + "\n二行目\n"};
  po.entries.push_back(e);
  const std::string text = tool::WritePo(po);
  size_t widest = 0;
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    // Only quoted continuation lines are measured, leaving out the one that starts the w run,
    // which has no space to break at.
    if (text.compare(start, 1, "\"") == 0 && text.compare(start, 2, "\"w") != 0) widest = std::max(widest, end - start);
  }
  EXPECT_LE(widest, 79u) << text;
  auto back = tool::ParsePo(text);
  ASSERT_TRUE(back.ok()) << back.error();
  // Wrapping changes only the layout: the strings read back equal the ones that were set.
  EXPECT_EQ(back->entries.back().id, e.id);
  EXPECT_EQ(back->entries.back().strings, e.strings);
  TempDir dir;
  WriteText(dir / "a.po", text);
  // msgfmt --check must also accept the written file.
  auto r = RunCommand("msgfmt --check -o " + (dir / "a.mo") + " " + (dir / "a.po"));
  EXPECT_EQ(r.exitCode, 0) << r.output << text;
}

}  // namespace
}  // namespace kv
