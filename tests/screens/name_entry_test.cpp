// The name entry: which names it takes, what "OK" stores and keeps, and the
// dialog as "setname" opens it in a headless run (typed Japanese, Default,
// Escape), with S006 afterwards.

#include <gtest/gtest.h>

#include <map>

#include "base/sjis.h"
#include "core/system_vars.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "ui/dialog_ui.h"
#include "ui/forms/name_form.h"
#include "screens/name_entry.h"
#include "script_test_support.h"

namespace kv {
namespace {

std::string J(const char* utf8) { return Utf8ToSjis(utf8); }

TEST(NameEntry, OnlyOneToFourDoubleByteCharactersMakeAName) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {J("葵"), true},
      {J("如月"), true},
      {J("ＡＢＣＤ"), true},          // full-width letters are double-byte
      {J("あいうえ"), true},          // four characters, eight bytes
      {J("あいうえお"), false},       // five
      {"", false},
      {"Aoi", false},
      {J("葵a"), false},              // any single-byte character
      {J("ｱｵｲ"), false},              // half-width katakana are single bytes
      {std::string("\x82"), false},   // a lead byte without its second byte
      {J("葵") + "\x82", false},
      {std::string("\x82\x00", 2), false},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidPlayerName(c.name), c.valid) << SjisToUtf8(c.name);
}

// Half-width letters and digits become full-width in a Shift-JIS game; the
// second bytes of two-byte characters (some are ASCII letters or a
// backslash) are left alone, and a single-byte code page keeps every name.
TEST(NameEntry, HalfWidthLettersAndDigitsBecomeFullWidth) {
  const struct {
    std::string typed, kept;
  } cases[] = {
      {"Mika", J("Ｍｉｋａ")},
      {"R2d2", J("Ｒ２ｄ２")},
      {J("葵") + "a", J("葵ａ")},
      {J("アソ"), J("アソ")},  // 83 41 and 83 5C: "A" and "\\" as second bytes
      {"a-b", J("ａ") + "-" + J("ｂ")},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FullWidthName(c.typed), c.kept) << SjisToUtf8(c.typed);
  EXPECT_EQ(FullWidthName("Mika", TextEncoding(CodePage::Cp1252)), "Mika");
  EXPECT_TRUE(ValidPlayerName(FullWidthName("Mika")));
}

// The rules over plain engine records and a settings file.
struct Rules {
  Rules() : store(dir / "cfg") {
    config.makerReg = "Software\\T";
    config.gameId = "t";
    config.defaultName = J("如月");
    config.defaultName2 = J("葵");
    vars.SetString(0, config.defaultName);
    vars.SetString(1, config.defaultName2);
    settings.playerName = config.defaultName;
    settings.playerName2 = config.defaultName2;
  }
  std::string Stored(const char* name) { return store.ReadString(config.makerReg, config.gameId, name, "-"); }
  test::TempDir dir;
  IniSettingsStore store;
  Variables vars;
  Settings settings;
  GameConfig config;
  NameEntryRules rules{{vars, settings, config, store}};
};

TEST(NameEntry, OkTakesValidNamesAndPutsRefusedOnesBack) {
  const struct {
    std::string family, given;
    bool closes;
    std::string family0, given1;  // string variables 0 and 1 afterwards
    bool persisted;
  } cases[] = {
      {J("山田"), J("花子"), true, J("山田"), J("花子"), true},
      // The family name is refused: nothing is taken.
      {"Yamada", J("花子"), false, J("如月"), J("葵"), false},
      {"", J("花子"), false, J("如月"), J("葵"), false},
      // A valid family name is taken even though the given name is refused;
      // only a fully valid pair reaches the settings store.
      {J("山田"), J("はなこさん"), false, J("山田"), J("葵"), false},
      // Latin letters are taken as full-width ones.
      {J("山田"), "Mika", true, J("山田"), J("Ｍｉｋａ"), true},
  };
  for (const auto& c : cases) {
    Rules r;
    std::array<std::string, 2> fields{c.family, c.given};
    EXPECT_EQ(r.rules.Accept(fields), c.closes) << SjisToUtf8(c.family);
    EXPECT_EQ(r.vars.strings[0], c.family0);
    EXPECT_EQ(r.vars.strings[1], c.given1);
    EXPECT_EQ(r.settings.playerName, c.family0);
    // A refused field shows the stored name again; after a refused family
    // name the given name is not looked at.
    EXPECT_EQ(fields[0], c.family0);
    EXPECT_EQ(fields[1], ValidPlayerName(c.family) ? c.given1 : c.given);
    EXPECT_EQ(r.Stored("PlayerName"), c.persisted ? c.family0 : "-");
    EXPECT_EQ(r.Stored("PlayerName2"), c.persisted ? c.given1 : "-");
  }
  Rules r;
  EXPECT_EQ(r.rules.Defaults(), (std::array<std::string, 2>{J("如月"), J("葵")}));
  // A refused name says why, naming the field.
  const struct {
    std::string family, given, why;
  } refusals[] = {
      {"", J("花子"), "Last name: Enter a name."},
      {J("山田"), "Mika!", "First name: Use full-width letters only"},
      {J("山田"), J("はなこさん"), "First name: A name has at most 4 letters."},
  };
  for (const auto& c : refusals) {
    Rules again;
    std::array<std::string, 2> fields{c.family, c.given};
    EXPECT_FALSE(again.rules.Accept(fields));
    EXPECT_EQ(again.rules.Refusal().rfind(c.why, 0), 0u) << again.rules.Refusal();
  }
  std::array<std::string, 2> fine{J("山田"), J("花子")};
  EXPECT_TRUE(r.rules.Accept(fine));
  EXPECT_EQ(r.rules.Refusal(), "");
}

// Where the dialog's widgets are, from a dialog opened on its own.
NameForm::Layout FormLayout() {
  struct Nothing : NameFormModel {
    std::array<std::string, 2> Current() const override { return {}; }
    std::array<std::string, 2> Defaults() const override { return {}; }
    bool Accept(std::array<std::string, 2>&) override { return false; }
  } model;
  DialogUi ui;
  NameForm form(model, {"", ""});
  ui.OpenForm(form);
  return form.layout();
}

std::string At(const Rect& r) {
  return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
}

TEST(NameEntry, SetnameOpensTheDialogAndSetsS006) {
  const NameForm::Layout at = FormLayout();
  ASSERT_GT(at.ok.right, at.ok.left);
  // Empties a field.
  auto clear = [](int ms) {
    std::string events;
    for (int i = 0; i < 10; ++i) events += std::to_string(ms + i) + " key Backspace\n";
    return events;
  };
  const struct {
    std::string what, events;
    std::string family, given;
    int s006;
  } cases[] = {
      {"Return takes the names as they are", "100 key Return\n", "如月", "葵", 0},
      {"Return in a field", "100 click " + At(at.family) + "\n" + clear(110) + "200 char 林\n300 key Return\n", "林", "葵", 1},
      {"Latin letters typed show and are kept full-width", "100 click " + At(at.given) + "\n" + clear(110) +
                                                               "200 char M\n210 char i\n220 char k\n230 char a\n300 key Return\n",
       "如月", "Ｍｉｋａ", 1},
      {"typed Japanese", "100 click " + At(at.family) + "\n" + clear(110) + "200 char 山\n210 char 田\n" +
                             "300 click " + At(at.given) + "\n" + clear(310) + "400 char 花\n500 click " + At(at.ok) + "\n",
       "山田", "花", 1},
      {"Default puts the game's names back", "100 click " + At(at.family) + "\n" + clear(110) + "200 char 林\n" +
                                                 "300 click " + At(at.defaults) + "\n400 click " + At(at.ok) + "\n",
       "如月", "葵", 0},
      // Five characters are refused; Escape then leaves the old names.
      {"refused then Escape", "100 click " + At(at.family) + "\n" + clear(110) +
                                  "200 char あ\n201 char い\n202 char う\n203 char え\n204 char お\n" +
                                  "300 click " + At(at.ok) + "\n400 key Escape\n",
       "如月", "葵", 0},
      // The family name taken, the given name refused, then the close box.
      {"half taken then closed", "100 click " + At(at.family) + "\n" + clear(110) + "200 char 林\n" +
                                     "300 click " + At(at.given) + "\n" + clear(310) + "400 char !\n" +
                                     "500 click " + At(at.ok) + "\n600 dialog cancel\n",
       "林", "葵", 1},
  };
  for (const auto& c : cases) {
    test::ScriptRun run({{"main", "*setname\n"}}, "DEFAULT_NAME:如月\nDEFAULT_NAME2:葵\n", {}, c.events);
    ASSERT_EQ(run.vars().strings[0], J("如月"));
    run.Step();
    EXPECT_EQ(SjisToUtf8(run.vars().strings[0]), c.family) << c.what;
    EXPECT_EQ(SjisToUtf8(run.vars().strings[1]), c.given) << c.what;
    EXPECT_EQ(run.vars().S(sysvar::kNamesChanged), c.s006) << c.what;
    EXPECT_FALSE(run.e().busy) << c.what;
  }
}

}  // namespace
}  // namespace kv
