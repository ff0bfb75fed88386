// The demo's extras, run headless through the engine binary: pictures the
// story shows unlock the gallery for the next start, the music room plays a
// piece, and the route tree lists only the routes taken.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/wav.h"
#include "script_test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

const std::string kEngine = KV_ENGINE_PATH;

test::CommandResult RunEngine(const std::string& game, const test::TempDir& out, const std::string& name,
                        const std::string& events, int ms, const std::string& extra = "") {
  test::WriteText(out / (name + ".events"), events);
  return test::RunCommand(kEngine + " " + game + " --headless --run-ms " + std::to_string(ms) + " --events " +
                          (out / (name + ".events")) + " --config-dir " + (out / "config") + " --save-dir " +
                          (out / "save") + " --dump-state " + (out / (name + ".json")) + " --dump-frame " +
                          (out / (name + ".png")) + extra);
}

// The demo's sources with a story that shows two of the five event pictures
// (the quay, and the first of the gate's two), has reached the harbour, the
// town map and the gate but not the lighthouse, and ends in the route tree.
// Built once: packing the demo takes a while.
class ExtrasDemo : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    game_ = new test::TempDir;
    test::BuildDemoWithMain(game_->path(), "*gameinit\n*gra Aev_quay 0\n*gra Aev_gate 0\n!T0010=1;T0012=1;T0020=1\n"
                                     "*call routes\n");
  }
  static void TearDownTestSuite() {
    delete game_;
    game_ = nullptr;
  }
  static test::TempDir* game_;
};
test::TempDir* ExtrasDemo::game_ = nullptr;

TEST_F(ExtrasDemo, SeenPicturesUnlockTheGalleryAndTheMusicRoomPlays) {
  test::TempDir out;
  // The first start shows the pictures; the global data keeps them.
  auto first = RunEngine(game_->path(), out, "first", "", 3000);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_NE(test::ReadText(out / "first.json").find("\"seenPictures\":[0,1]"), std::string::npos);

  // The demo as it is: "Extras" on the title (the fourth of five options),
  // then the music room's tab and its second piece.
  auto second = RunEngine(KV_DEMO_DIR, out, "second", "3000 click 400 284\n", 4000);
  ASSERT_EQ(second.exitCode, 0) << second.output;
  const std::string gallery = test::ReadText(out / "second.json");
  for (const char* field : {"\"engineMode\":6", "\"view\":\"VIEW_1\"", "\"total\":5", "\"seen\":2",
                            "\"percentDigits\":[-1,4,0]", "\"entries\":[3,2,1,1,0,"})
    EXPECT_NE(gallery.find(field), std::string::npos) << field;

  // The music room opens with the title's piece still playing; piece 2 replaces it.
  const std::string toRoom = "3000 click 400 284\n4000 click 480 36\n";
  auto music = RunEngine(KV_DEMO_DIR, out, "music", toRoom + "5000 click 400 184\n", 9000,
                   " --dump-audio " + (out / "music.wav"));
  ASSERT_EQ(music.exitCode, 0) << music.output;
  auto still = RunEngine(KV_DEMO_DIR, out, "still", toRoom, 9000, " --dump-audio " + (out / "still.wav"));
  ASSERT_EQ(still.exitCode, 0) << still.output;
  const std::string state = test::ReadText(out / "music.json");
  // S003 the piece asked for, S005 the piece playing.
  for (const char* field : {"\"view\":\"VIEW_3\"", "\"playing\":2", "\"S\":[2,0,0,2,0,2,"})
    EXPECT_NE(state.find(field), std::string::npos) << field;
  auto played = ReadWav(out / "music.wav");
  auto before = ReadWav(out / "still.wav");
  ASSERT_TRUE(played.ok()) << played.error();
  ASSERT_TRUE(before.ok()) << before.error();
  // The same until the press, another piece after it, and not silence.
  const size_t press = static_cast<size_t>(played->sampleRate) * 5 * played->channels;
  ASSERT_GT(played->samples.size(), press + 44100);
  ASSERT_EQ(played->samples.size(), before->samples.size());
  EXPECT_TRUE(std::equal(played->samples.begin(), played->samples.begin() + press - 4410, before->samples.begin()));
  int64_t energy = 0, difference = 0;
  for (size_t i = press + 22050; i < played->samples.size(); ++i) {
    energy += std::abs(played->samples[i]);
    difference += std::abs(played->samples[i] - before->samples[i]);
  }
  EXPECT_GT(energy, 0);
  EXPECT_GT(difference, 0);
}

TEST_F(ExtrasDemo, RouteTreeListsOnlyTheRoutesTaken) {
  test::TempDir out;
  // One click ends the keeper's page; then the pointer rests on the harbour:
  // of its four branches the last ferry (T10) and the town map (T12) were taken.
  auto r = RunEngine(game_->path(), out, "tree", "2000 click 400 300\n3000 move 300 120\n", 4000);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string json = test::ReadText(out / "tree.json");
  for (const char* field :
       {"\"open\":true", "\"rows\":[\"The harbour\",\"The gate\"]", "\"subEntries\":[\"The last ferry\",\"The town map\"]",
        "\"T\":[10,12,20]", "\"choiceState\":6"})
    EXPECT_NE(json.find(field), std::string::npos) << field;
}

}  // namespace
}  // namespace kv
