/*
 * Tests kvtool's animation handling by running the tool binary inside a temporary folder and
 * judging only its exit code and printed text. The first test builds a game with two animation
 * folders, one with a frames.txt list and a sound and one without, then compares `anim info`
 * output with the frames written and reparses the packed member the way the engine does. The
 * second test builds broken folders and expects a nonzero exit with a one-line message for each,
 * then runs `anim info` on a truncated member. Every case starts from a fresh TempDir, so no case
 * sees another's files.
 */
#include <gtest/gtest.h>

#include "base/png.h"
#include "base/wav.h"
#include "data/archive.h"
#include "graphics/animation_member.h"
#include "jpeg_encoder.h"
#include "sound/wady.h"
#include "test_support.h"

namespace kv {
namespace {

using test::RunCommand;
using test::Solid;
using test::TempDir;

const std::string kTool = KV_TOOL_PATH;

TEST(KvtoolAnim, BuildPacksFramesAndSoundAndInfoShowsTheTables) {
  TempDir dir;
  test::WriteText(dir / "src/scripts/main.txt", "x\n");
  std::filesystem::create_directories(dir / "src/anim/walk");
  std::filesystem::create_directories(dir / "src/anim/plain");
  ASSERT_TRUE(WritePng(dir / "src/anim/walk/a.png", Solid(64, 32, 0x0000FF)));
  ASSERT_TRUE(WritePng(dir / "src/anim/walk/b.png", Solid(8, 8, 0x00FF00)));
  // The JPEG is encoded here rather than left to the tool so its exact bytes can later be found
  // inside the packed member, showing it was stored without being re-encoded.
  const std::vector<uint8_t> jpeg = tool::EncodeJpeg(Solid(64, 32, 0xFF0000));
  WriteFileAtomically(dir / "src/anim/walk/c.jpg", jpeg);
  // The list gives four frame entries (two keys, a partial at offset 5,-3 and a catch-up), which
  // `anim info` must report as "frames 4"; the trailing "# a comment" must be ignored.
  test::WriteText(dir / "src/anim/walk/frames.txt",
                  "period 40  # a comment\nkey a.png\npartial b.png 5 -3\ncatchup\nkey c.jpg\n");
  WavData wav;
  wav.channels = 1;
  wav.sampleRate = 11025;
  // A repeating ramp of 2000 mono samples; the same count must come back after decoding the packed
  // sound.
  for (int i = 0; i < 2000; ++i) wav.samples.push_back(static_cast<int16_t>((i % 50) * 300 - 7000));
  ASSERT_TRUE(WriteWav(dir / "src/anim/walk/sound.wav", wav));
  // Without a list every picture is a key frame, in name order.
  ASSERT_TRUE(WritePng(dir / "src/anim/plain/2.png", Solid(4, 4, 0)));
  ASSERT_TRUE(WritePng(dir / "src/anim/plain/1.png", Solid(6, 2, 0)));

  // `--force` makes the build go on even if the check reports errors, so the assertions depend
  // only on how the animations are packed.
  auto r = RunCommand(kTool + " build --force " + (dir / "src") + " " + (dir / "game"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  r = RunCommand(kTool + " anim info " + (dir / "game/kv_anim.kvl") + ":walk");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The reported size is 64x32, that of the key pictures, not the 8x8 partial picture.
  EXPECT_NE(r.output.find("frames 4\nperiod 40\nsize 64x32\nsound "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("1 partial x 5 y -3 offset "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("2 catch-up x 0 y 0 offset "), std::string::npos) << r.output;
  r = RunCommand(kTool + " anim info " + (dir / "game/kv_anim.kvl") + ":plain");
  // Without frames.txt the period is 100, and the size 6x2 comes from 1.png, the first picture by
  // name even though 2.png was written first.
  EXPECT_NE(r.output.find("frames 2\nperiod 100\nsize 6x2\n"), std::string::npos) << r.output;

  // The member as the engine reads it: the JPEG kept as it was, the sound decodable.
  const ArchiveIndex index = OpenArchiveIndex(dir / "game/kv_anim.kvl", ArchiveFormat::Media).value();
  // The member is found under the folder name in upper case.
  const std::vector<uint8_t> member = *ReadMember(index, index.Lookup("WALK"));
  const AnimationMember a = ParseAnimationMember(member, member.size()).value();
  // Frame 3 is c.jpg, the fourth entry in frames.txt.
  EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), member.begin() + a.frames[3].offset));
  EXPECT_EQ(a.frames[2].offset, a.frames[0].offset);  // a catch-up point carries the key frame before it
  const Result<DecodedSound> sound = DecodeAnimationSound(std::span(member).subspan(a.soundOffset, a.soundSize));
  ASSERT_TRUE(sound.ok()) << sound.error();
  EXPECT_EQ(sound->samples.size(), 2000u);
}

TEST(KvtoolAnim, BadFoldersAndMembersAreOneLineErrors) {
  struct Case {
    const char* frames;  // frames.txt, or null for none
    bool picture;
    const char* message;
  } cases[] = {
      {"key a.png\nwobble\n", true, "frames.txt line 2: expected"},
      {"period -4\nkey a.png\n", true, "frames.txt line 1: period"},
      {"key missing.png\n", true, "missing.png"},
      {nullptr, false, "anim/walk: no frames"},
      {"catchup\n", true, "anim/walk: no key frame"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::WriteText(dir / "src/scripts/main.txt", "x\n");
    std::filesystem::create_directories(dir / "src/anim/walk");
    if (c.picture) {
      ASSERT_TRUE(WritePng(dir / "src/anim/walk/a.png", Solid(4, 4, 0)));
    }
    if (c.frames) test::WriteText(dir / "src/anim/walk/frames.txt", c.frames);
    auto r = RunCommand(kTool + " build --force " + (dir / "src") + " " + (dir / "game"));
    EXPECT_NE(r.exitCode, 0) << c.message;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  TempDir dir;
  // The expected message reads the first four bytes as a count of 9 frames, whose tables cannot
  // fit in the 30 bytes that follow.
  test::WriteText(dir / "bad.bin", std::string("\x09\0\0\0", 4) + std::string(30, '\0'));
  auto r = RunCommand(kTool + " anim info " + (dir / "bad.bin"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("frame count: 9 frames' tables do not fit"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace kv
