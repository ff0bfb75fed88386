// The dialogs as the headless backend runs them: the same dialog code as the
// window, answered by scripted keys, clicks at the drawn buttons, typed text
// and "dialog" lines.

#include <gtest/gtest.h>

#include <optional>

#include "base/bitmap.h"
#include "base/sjis.h"
#include <imgui.h>

#include "ui/dialog_form.h"
#include "ui/dialog_ui.h"
#include "backends/headless/headless_backend.h"

namespace kv {
namespace {

// The engine's side of a dialog: counts what reaches it.
struct Host : InputSink {
  bool busy = false;
  int timers = 0, input = 0, terminations = 0;
  bool busyAtEveryTimer = true;
  void OnMouseDown(MouseButton, int, int, KeyModifiers) override { ++input; }
  void OnMouseUp(MouseButton, int, int, KeyModifiers) override { ++input; }
  void OnMouseMove(int, int, KeyModifiers) override { ++input; }
  void OnWheel(int, int, int, KeyModifiers) override { ++input; }
  void OnKeyDown(int, KeyModifiers) override { ++input; }
  void OnKeyUp(int, KeyModifiers) override { ++input; }
  void OnChar(const std::string&) override { ++input; }
  void OnCloseRequest() override { ++input; }
  void OnTimer() override {
    ++timers;
    busyAtEveryTimer = busyAtEveryTimer && busy;
  }
  void OnFocusChange(bool) override {}
  void OnExpose() override {}
  void OnTerminate() override { ++terminations; }
};

// A headless backend with a host, over an event script.
struct DialogRun {
  explicit DialogRun(const std::string& events) : backend(ParseEventScript(events).value()) {
    backend.dialogs.SetHost(host, host.busy);
  }
  DialogAnswer Ask(DialogButtons buttons = DialogButtons::OkCancel) {
    return backend.dialogs.MessageBox("End game?", "Test", buttons, DialogIcon::Question);
  }
  HeadlessBackend backend;
  Host host;
};

// The middle of a rectangle as event-file coordinates.
std::string At(const Rect& r) {
  return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
}

TEST(HeadlessDialogs, AnsweredByKeysClicksAndScriptedLines) {
  DialogUi layout;
  layout.OpenMessage("End game?", "Test", DialogButtons::OkCancel, DialogIcon::Question);
  const std::vector<Rect> b = layout.ButtonRects();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_LT(b[0].right, b[1].left);  // OK left of Cancel
  using A = DialogAnswer;
  using B = DialogButtons;
  const struct {
    std::string events;
    B buttons;
    A answer;
    int64_t atMs;
  } cases[] = {
      {"200 key Return\n", B::OkCancel, A::Ok, 200},
      {"200 key Escape\n", B::OkCancel, A::Cancel, 200},
      {"200 key Escape\n", B::YesNo, A::No, 200},
      {"200 key Escape\n", B::Ok, A::Ok, 0},  // an OK box never waits
      {"200 key Tab\n300 key Return\n", B::OkCancel, A::Cancel, 300},
      {"200 key Tab\n210 key Tab\n300 key Return\n", B::YesNo, A::Yes, 300},
      {"200 key Right\n210 key Left\n300 key Space\n", B::OkCancel, A::Ok, 300},
      {"200 click " + At(b[1]) + "\n", B::OkCancel, A::Cancel, 200},
      {"200 click " + At(b[0]) + "\n", B::YesNo, A::Yes, 200},
      // Clicks beside the buttons do nothing; a press on Cancel let go over OK
      // is no click; then the script is out of input: the default button.
      {"100 click 5 5\n200 press " + At(b[1]) + "\n250 release " + At(b[0]) + "\n", B::OkCancel, A::Ok, 250},
      // A "dialog" line answers when its time comes, unless input did first.
      {"300 dialog cancel\n400 key Return\n", B::OkCancel, A::Cancel, 300},
      {"100 key Escape\n300 dialog ok\n", B::OkCancel, A::Cancel, 100},
      {"", B::YesNo, A::Yes, 0},
  };
  for (const auto& c : cases) {
    DialogRun run(c.events);
    EXPECT_EQ(run.Ask(c.buttons), c.answer) << c.events;
    EXPECT_EQ(run.backend.clock.NowMs(), c.atMs) << c.events;
    EXPECT_FALSE(run.host.busy) << c.events;
  }
  // A line an earlier dialog left unused answers the next one at once.
  DialogRun run("100 key Escape\n300 dialog ok\n");
  run.Ask();
  EXPECT_EQ(run.Ask(), DialogAnswer::Ok);
  EXPECT_EQ(run.backend.clock.NowMs(), 300);
}

TEST(HeadlessDialogs, TheTimerRunsIntoTheHostWhileInputStaysWithTheDialog) {
  DialogRun run("100 click 10 10\n150 key A\n1000 key Return\n");
  EXPECT_EQ(run.Ask(), DialogAnswer::Ok);
  EXPECT_EQ(run.backend.clock.NowMs(), 1000);
  EXPECT_EQ(run.host.timers, 1000 / 55);
  EXPECT_TRUE(run.host.busyAtEveryTimer);
  EXPECT_FALSE(run.host.busy);
  EXPECT_EQ(run.host.input, 0);
}

TEST(HeadlessDialogs, TheFrameShowsTheDialogOverTheDimmedStage) {
  Bitmap white(800, 600);
  white.Fill(0xFFFFFF);
  const int dimmed = 255 * DialogUi::kDimLevel >> 8;
  // Answered: the window shows the stage again.
  DialogRun answered("500 key Return\n");
  answered.backend.display.Present(white, {0, 0, 800, 600});
  answered.Ask();
  EXPECT_EQ(answered.backend.display.frame().Row(5)[5 * 3], 255);
  // Still up when the run's time is over: it stays on the frame, dismissed.
  DialogRun left("5000 key Return\n");
  left.backend.dialogs.SetRunEnd(2000);
  left.backend.display.Present(white, {0, 0, 800, 600});
  EXPECT_EQ(left.Ask(), DialogAnswer::Cancel);
  EXPECT_EQ(left.backend.clock.NowMs(), 2000);
  const Bitmap& frame = left.backend.display.frame();
  EXPECT_EQ(frame.Row(5)[5 * 3], dimmed);
  DialogUi layout;
  layout.OpenMessage("End game?", "Test", DialogButtons::OkCancel, DialogIcon::Question);
  const Rect panel = layout.PanelRect();
  // The panel is dark slate, with the caption's light text in its band.
  const uint8_t* inside = frame.Row(panel.bottom - 5) + (panel.left + 5) * 3;
  EXPECT_LT(inside[0] + inside[1] + inside[2], 3 * 60);
  int light = 0;
  for (int y = panel.top; y < panel.top + 40; ++y)
    for (int x = panel.left; x < panel.right; ++x) light += frame.Row(y)[x * 3 + 1] > 200;
  EXPECT_GT(light, 20);
  EXPECT_EQ(left.backend.display.stage().Row(5)[5 * 3], 255);  // the stage itself is untouched
}

TEST(HeadlessDialogs, TextEntryKeepsWithinItsByteLimit) {
  const struct {
    std::string events;
    std::string initial;  // UTF-8 here, Shift-JIS to the dialog
    size_t maxBytes;
    std::optional<std::string> text;
  } cases[] = {
      // Two-byte characters never split: the third does not fit in five bytes.
      {"100 char あ\n110 char い\n120 char う\n200 key Return\n", "", 5, "あい"},
      {"100 char a\n110 char あ\n120 char ｶ\n130 char b\n200 key Return\n", "", 4, "aあｶ"},
      // The field opens with its text selected: typing replaces it.
      {"100 char 新\n200 key Return\n", "名前", 10, "新"},
      {"100 key Right\n110 key Backspace\n120 char X\n200 key Return\n", "名前", 10, "名X"},
      {"100 key Escape\n", "名前", 10, std::nullopt},
      {"100 char a\n150 key Tab\n200 key Return\n", "", 4, "a"},
      {"100 char a\n150 key Tab\n160 key Tab\n200 key Return\n", "", 4, std::nullopt},
      {"100 dialog ok 長い名前です\n", "", 6, "長い名"},
      {"100 dialog ok\n", "元", 6, "元"},
      {"100 dialog cancel\n", "x", 6, std::nullopt},
      {"", "初期値が長すぎる", 6, "初期値"},
  };
  for (const auto& c : cases) {
    DialogRun run(c.events);
    const auto text = run.backend.dialogs.TextEntry("Name", Utf8ToSjis("名前を入力"), Utf8ToSjis(c.initial), c.maxBytes);
    ASSERT_EQ(text.has_value(), c.text.has_value()) << c.events;
    if (text) {
      EXPECT_EQ(SjisToUtf8(*text), *c.text) << c.events;
    }
  }
}

TEST(DialogUi, TheFontAtlasHoldsOnlyTheCharactersShown) {
  DialogUi ui;
  ASSERT_TRUE(ui.fontFound()) << "no font with Japanese (fonts-ipafont-gothic)";
  ui.OpenMessage(Utf8ToSjis("日本語の文"), Utf8ToSjis("題名"), DialogButtons::Ok, DialogIcon::Stop);
  const size_t ascii = 95;
  EXPECT_EQ(ui.atlasCharacters(), ascii + 7);
  EXPECT_LE(ui.atlasWidth() * ui.atlasHeight(), 1024 * 256);
  ui.Close();
  // A typed character new to the atlas is added and the atlas rebuilt.
  ui.OpenTextEntry("", "", "", 10);
  const uint32_t version = ui.atlasVersion();
  ui.Char(Utf8ToSjis("漢"));
  EXPECT_EQ(ui.atlasCharacters(), ascii + 8);
  EXPECT_NE(ui.atlasVersion(), version);
  EXPECT_EQ(SjisToUtf8(ui.text()), "漢");
  ui.Char(Utf8ToSjis("日"));  // already there
  EXPECT_EQ(ui.atlasCharacters(), ascii + 8);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// A small form: a Japanese label, a picture, a button that finishes it and a
// list whose double-clicked row is remembered.
struct SampleForm : DialogForm {
  std::string Caption() const override { return "Sample"; }
  int Width() const override { return 300; }
  int Height() const override { return 220; }
  void Build(DialogUi& ui) override {
    ImGui::TextUnformatted(ui.Glyphs(SjisToUtf8("\x83\x5a\x81\x5b\x83\x75")));  // "セーブ"
    ImGui::Image(DialogUi::ImageTexture(0), ImVec2(40, 30));
    imageRect = RectOfItem();
    if (ImGui::Button("Done", ImVec2(80, 24))) finished = true;
    buttonRect = RectOfItem();
    for (int i = 0; i < 3; ++i) {
      const std::string label = "Row " + std::to_string(i);
      ImGui::Selectable(label.c_str(), false, ImGuiSelectableFlags_AllowDoubleClick);
      if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0)) doubleClicked = i;
      rowRects[i] = RectOfItem();
    }
  }
  bool Finished() const override { return finished; }
  void Dismiss() override { dismissed = finished = true; }
  static Rect RectOfItem() {
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y)};
  }
  bool finished = false, dismissed = false;
  int doubleClicked = -1;
  Rect imageRect, buttonRect, rowRects[3];
};

TEST(HeadlessDialogs, FormsRunUntilTheyFinishOrAreDismissed) {
  // The layout, from a form opened once.
  Rect button, row1, image;
  {
    DialogUi layout;
    SampleForm form;
    layout.OpenForm(form);
    button = form.buttonRect;
    row1 = form.rowRects[1];
    image = form.imageRect;
    EXPECT_GT(layout.atlasCharacters(), 95u + 2);  // the label's characters joined the atlas
  }
  ASSERT_GT(button.Width(), 0);
  const struct {
    std::string events;
    bool finishedByItself, dismissed;
    int doubleClicked;
  } cases[] = {
      {"200 click " + At(button) + "\n", true, false, -1},
      {"200 key Escape\n", false, true, -1},
      {"200 dialog cancel\n", false, true, -1},
      // Two clicks 100 ms apart are a double click; 2 s apart they are not.
      {"200 click " + At(row1) + "\n300 click " + At(row1) + "\n900 key Escape\n", false, true, 1},
      {"200 click " + At(row1) + "\n2200 click " + At(row1) + "\n2900 key Escape\n", false, true, -1},
  };
  for (const auto& c : cases) {
    DialogRun run(c.events);
    SampleForm form;
    Bitmap red(40, 30);
    red.Fill(0x0000FF);
    run.backend.dialogs.ui().SetImage(0, red);
    EXPECT_EQ(run.backend.dialogs.RunForm(form), c.finishedByItself) << c.events;
    EXPECT_EQ(form.dismissed, c.dismissed) << c.events;
    EXPECT_EQ(form.doubleClicked, c.doubleClicked) << c.events;
    EXPECT_FALSE(run.host.busy);
  }
  // The picture is drawn in its place.
  DialogRun shown("5000 key Escape\n");
  shown.backend.dialogs.SetRunEnd(1000);
  SampleForm form;
  Bitmap red(40, 30);
  red.Fill(0x0000FF);
  shown.backend.dialogs.ui().SetImage(0, red);
  shown.backend.dialogs.RunForm(form);
  const uint8_t* p = shown.backend.display.frame().Row((image.top + image.bottom) / 2) + (image.left + image.right) / 2 * 3;
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[1], 0);
}

}  // namespace
}  // namespace kv
