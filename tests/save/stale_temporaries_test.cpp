// Unfinished save files a killed engine left behind go at the next start;
// nothing else in the save folder does.

#include <gtest/gtest.h>

#include <filesystem>

#include "save/save_location.h"
#include "test_support.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

TEST(StaleSaveTemporaries, OnlyOldTemporariesOfOurFilesAreRemoved) {
  test::TempDir dir;
  struct Case {
    const char* name;
    bool old;
    bool removed;
  } cases[] = {
      {"save03.dat.tmp-AbC123", true, true},  {"save99.pos.tmp-x9Y8z7", true, true},
      {"save0.dat.tmp-QWERTY", true, true},   {"kaiso.dat.tmp-000000", true, true},
      {"save03.dat.tmp-fresh1", false, false},  // perhaps another engine's write in progress
      {"save03.dat", true, false},            {"notes.txt.tmp-ABCDEF", true, false},
      {"save3.dat.tmp-ABCDEF", true, false},  {"save03.dat.tmp-ABCDE", true, false},
      {"save03.dat.tmp-ABC-EF", true, false}, {"save03.dat.tmp-ABCDEFG", true, false},
  };
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const Case& c : cases) {
    test::WriteText(dir / c.name, "x");
    if (c.old) fs::last_write_time(dir / c.name, longAgo);
  }
  EXPECT_EQ(RemoveStaleSaveTemporaries(dir.path()), 4);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
  // A folder that is not there yet is no error.
  EXPECT_EQ(RemoveStaleSaveTemporaries(dir / "missing"), 0);
}

}  // namespace
}  // namespace kv
