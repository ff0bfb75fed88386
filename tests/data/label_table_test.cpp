// The label index gives what the interpreter's label search gives, for every
// name, including the search's quirks (a colon anywhere starts a label, the
// first place wins, names compare without case and are cut at 127 bytes).

#include <gtest/gtest.h>

#include "data/script_loader.h"
#include "test_support.h"

namespace kv {
namespace {

TEST(LabelTable, FindsWhatTheLabelSearchFinds) {
  const std::string long127(127, 'L'), long128(128, 'L');
  const std::string script = test::NulLines({":start", "text", ":Start", "*go start", "a line: inner", ":end",
                                            "\x82\xa0:\x82\xa0", (":" + long127).c_str(), (":" + long128).c_str(),
                                            ":", "last:tail"}) + ":unended";
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(script.data()), script.size());
  const LabelTable table(bytes);
  const std::string names[] = {"start", "START", " inner", "inner", "end", "\x82\xa0", long127, long128,
                               long128 + "X", "", "tail", "unended", "missing", "go start", "text"};
  for (const std::string& name : names) EXPECT_EQ(table.Find(name), FindLabelIn(bytes, name)) << name;
  EXPECT_EQ(table.Find("START"), 7);  // the first of two, after its line
  EXPECT_EQ(table.Find("missing"), -1);
}

}  // namespace
}  // namespace kv
