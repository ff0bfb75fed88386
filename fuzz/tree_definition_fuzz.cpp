// The "seltree" definition script from untrusted text, and the rows and
// columns each tree would list with every route reached.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/variables.h"
#include "logic/scenario_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (c == '\n') c = '\0';
  kv::Result<kv::TreeDefinitions> defs = kv::ParseTreeDefinitions(text);
  if (!defs.ok()) return 0;
  kv::BitArray routes(10000);
  for (int i = 0; i < 10000; i += 3) routes.Set(i, true);
  for (const kv::ScenarioTree& tree : defs->trees) {
    for (int row : kv::ListedRows(tree, routes)) (void)kv::ListedSubEntries(tree, row, routes);
    for (const kv::TreeEntry& e : tree.entries) (void)kv::SplitTreeTarget(e.target);
  }
  return 0;
}
