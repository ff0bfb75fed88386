// The developer's live reload: the game's data rebuilt under the running
// engine, which goes on at the same place.

#include <map>

#include "base/sjis.h"
#include "save/save_format.h"
#include "shell/engine.h"

namespace kv {

std::string Engine::ReloadGameData(const std::vector<std::string>& changedScripts) {
  auto changed = [&](const std::string& name) {
    for (const std::string& c : changedScripts)
      if (EqualsIgnoreCaseSjis(c, name)) return true;
    return false;
  };
  save::SlotFile snapshot = saves.Snapshot(false);
  const Interpreter::PageStart page = interpreter.pageStart;

  // The scripts in use as they were, for their line numbers.
  std::map<std::string, std::vector<uint8_t>> before;
  auto keepOld = [&](const std::string& name) {
    if (name.empty() || !changed(name) || before.count(UpperSjis(name))) return;
    if (auto bytes = ReadScript(archives, name)) before[UpperSjis(name)] = std::move(*bytes);
  };
  keepOld(snapshot.names.loadedName);
  for (int i = 0; i < snapshot.record[save::kCallDepth] && i < static_cast<int>(save::kFrameNames); ++i)
    keepOld(snapshot.names.frameNames[static_cast<size_t>(i)]);
  keepOld(page.script);

  ArchiveSet fresh;
  if (std::string problem = fresh.OpenScriptIndexes(options.gameDir); !problem.empty()) return problem;
  fresh.OpenMediaIndexes(options.gameDir, SjisToUtf8(settings.cdDir), config);
  archives = std::move(fresh);
  pictures.Forget();
  // Standing pictures are cached by name: a changed one must be read again.
  for (SpriteCacheEntry& entry : stage.spriteCache) entry.name = "0";

  auto moved = [&](const std::string& name, int32_t pos) {
    auto old = before.find(UpperSjis(name));
    if (old == before.end()) return pos;
    auto now = ReadScript(archives, name);
    if (!now) return pos;
    return MapPositionByLine(old->second, *now, pos);
  };
  snapshot.record[save::kResumePos] = moved(snapshot.names.loadedName, snapshot.record[save::kResumePos]);
  snapshot.record[save::kLineStart] = moved(snapshot.names.loadedName, snapshot.record[save::kLineStart]);
  for (int i = 0; i < snapshot.record[save::kCallDepth] && i < static_cast<int>(save::kFrameNames); ++i)
    snapshot.record[save::kCallResume + i] =
        moved(snapshot.names.frameNames[static_cast<size_t>(i)], snapshot.record[save::kCallResume + i]);
  if (!saves.LoadFromBytes(save::EncodeSlotFile(snapshot))) return "the game cannot go on from where it was";

  // The page on screen is typed again, at once, from where it began.
  const bool plainPage = state.choiceState == NoChoice && screenStack.empty() && page.pos >= 0 &&
                         EqualsIgnoreCaseSjis(page.script, state.loadedName) && page.callDepth == state.callDepth &&
                         changed(page.script) && !page.backlogRows.empty();
  if (plainPage) {
    state.readPos = moved(page.script, page.pos);
    state.lineDone = true;
    state.clickWait = NoClickWait;
    state.waitTicks = 0;
    backlog.Restore(page.backlogRows, page.logRow, page.logPos);
    messageWindow.NewPage();
    state.showRest = true;
  }
  return {};
}

}  // namespace kv
