/*
 * Builds one JSON object from the engine's state, screens and saved data in a fixed key order,
 * using JsonWriter, and returns it with a newline after it. Names stored as Shift-JIS go through
 * SjisToUtf8, while game text goes through the game's configured encoding. Three helpers write the
 * repeated shapes: bit sets, runs of variable cells, and lists of text rows. The dump only reads
 * the engine and changes nothing in it.
 */
#include "shell/state_dump.h"

#include "base/json_writer.h"
#include "base/sjis.h"
#include "shell/engine.h"

namespace kv {

namespace {
// Writes only the indices of set bits, so the array's length is the count of set bits, not the
// set's size. For example, bits 3 and 7 set in a set of ten give [3,7], and an empty set gives [].
void SetBits(JsonWriter& json, const char* name, const BitArray& bits) {
  json.Key(name);
  json.BeginArray();
  for (int i = 0; i < bits.Size(); ++i)
    if (bits.Get(i)) json.Int(i);
  json.EndArray();
}

// Writes `count` consecutive cells from `base` with no bound check, so base + count must lie
// within vars.cells. Each array's index is relative to its own base: entry 0 of "S" is cell
// kSBase.
void Cells(JsonWriter& json, const char* name, const Variables& vars, int base, int count) {
  json.Key(name);
  json.BeginArray();
  for (int i = 0; i < count; ++i) json.Int(vars.cells[base + i]);
  json.EndArray();
}

// Accepts any range of rows the encoding can convert, and keeps the rows in their order.
template <typename Rows>
void TextRows(JsonWriter& json, const char* name, const Rows& rows, const TextEncoding& encoding) {
  json.Key(name);
  json.BeginArray();
  for (const auto& row : rows) json.String(encoding.ToUtf8(row));
  json.EndArray();
}
}  // namespace

std::string DumpStateJson(const Engine& engine) {
  const EngineState& s = engine.state;
  JsonWriter json;
  json.BeginObject();
  json.Key("engineMode"); json.Int(s.engineMode);
  // The script names are converted with SjisToUtf8 directly, not with the configured encoding used
  // for labels and text below.
  json.Key("scriptName"); json.String(SjisToUtf8(s.scriptName));
  json.Key("loadedName"); json.String(SjisToUtf8(s.loadedName));
  json.Key("callDepth"); json.Int(s.callDepth);
  json.Key("readPos"); json.Int(s.readPos);
  json.Key("clickWait"); json.Int(s.clickWait);
  json.Key("choiceState"); json.Int(s.choiceState);
  // The open choice's labels (the last one's after it closed) and the option
  // under the pointer.
  json.Key("choiceOptions");
  json.BeginArray();
  // Options are numbered from 1, so an optionCount of 3 writes the labels of option(1) to
  // option(3).
  for (int n = 1; n <= engine.choices.optionCount(); ++n)
    json.String(engine.config.encoding.ToUtf8(engine.choices.option(n)->label));
  json.EndArray();
  // With no choice open, the hovered value is written as 0 whatever the choice object still holds,
  // while choiceOptions above still lists the last labels.
  json.Key("choiceHovered"); json.Int(s.choiceState != NoChoice ? engine.choices.hovered() : 0);
  json.Key("windowOpen"); json.Bool(s.windowOpen);
  json.Key("scriptRunning"); json.Bool(s.scriptRunning);
  json.Key("busy"); json.Bool(s.busy);
  json.Key("waitTicks"); json.Int(s.waitTicks);
  json.Key("skipMode"); json.Int(s.skipMode);
  json.Key("autoCountdown"); json.Int(s.autoCountdown);
  json.Key("showRest"); json.Bool(s.showRest);
  json.Key("charDelay"); json.Int(s.charDelay);
  json.Key("clickCooldown"); json.Int(s.clickCooldown);
  json.Key("textRow"); json.Int(s.textRow);
  json.Key("textCol"); json.Int(s.textCol);
  json.Key("pageChars"); json.Int(s.pageChars);
  json.Key("speakerName"); json.String(engine.config.encoding.ToUtf8(engine.messageWindow.speakerName()));
  json.Key("textAlreadyRead"); json.Bool(engine.messageWindow.textAlreadyRead());
  json.Key("idleTicks"); json.Int(s.idleTicks);
  json.Key("timerTicks"); json.Int(s.timerTicks);
  json.Key("title"); json.String(engine.config.encoding.ToUtf8(engine.config.title));
  json.Key("closedByPlayer"); json.Bool(engine.closedByPlayer());
  Cells(json, "V", engine.vars, 0, 1000);
  Cells(json, "S", engine.vars, kSBase, 1000);
  Cells(json, "G", engine.vars, kGBase, 10);
  SetBits(json, "F", engine.vars.f);
  SetBits(json, "E", engine.vars.e);
  SetBits(json, "T", engine.vars.t);
  TextRows(json, "strings", engine.vars.strings, engine.config.encoding);
  TextRows(json, "textGrid", engine.messageWindow.TextRows(), engine.config.encoding);
  TextRows(json, "backlog", engine.backlog.Rows(), engine.config.encoding);
  json.Key("pageCounter"); json.Int(engine.backlog.pageCounter());
  // Menus, prompts and the scene replay.
  json.Key("sysMenuOpen"); json.Int(s.sysMenuOpen);
  json.Key("backlogOpen"); json.Bool(s.backlogOpen);
  json.Key("replayKind"); json.Int(s.replayKind);
  json.Key("menuItems");
  json.BeginObject();
  json.Key("sceneSkip"); json.Bool(s.menu.sceneSkipShown);
  json.Key("endSceneReplay"); json.Bool(s.menu.endReplayShown);
  json.Key("saveLoadEnabled"); json.Bool(s.menu.saveLoadEnabled);
  // The state keeps `disabled` as a number; the dump only reports whether it is above zero.
  json.Key("disabled"); json.Bool(s.menu.disabled > 0);
  json.EndObject();
  json.Key("panicShown"); json.Bool(engine.screens.panic.panicShown());
  json.Key("hoveredQuickButton"); json.Int(engine.quickButtons.hoveredButton());
  SetBits(json, "seenScenes", engine.globalData.seenScenes);
  SetBits(json, "seenPictures", engine.globalData.seenPictures);
  // The CG viewer: the view, its page and what its entries show.
  const CgViewerScreen& viewer = engine.screens.viewer;
  json.Key("viewer");
  json.BeginObject();
  json.Key("view"); json.String(SjisToUtf8(viewer.view().name));
  json.Key("type"); json.Int(viewer.view().type);
  json.Key("page"); json.Int(viewer.page());
  json.Key("viewing"); json.Bool(viewer.viewing());
  json.Key("playing"); json.Int(viewer.playing());
  json.Key("total"); json.Int(viewer.unlock().total);
  json.Key("seen"); json.Int(viewer.unlock().seen);
  json.Key("percentDigits");
  json.BeginArray();
  for (int d : viewer.percentDigits()) json.Int(d);
  json.EndArray();
  // Entry states of the page shown, entries 1..50 (0 none, 1 locked, 2 half, 3 open).
  json.Key("entries");
  json.BeginArray();
  const auto& states = viewer.unlock().states;
  // A page with no row in `states` gives 0 for every entry instead of indexing past the vector.
  // For example, page 2 with states.size() of 2 writes fifty zeros. Row index 0 is never written
  // because entries count from 1.
  for (int n = 1; n <= kViewEntries; ++n)
    json.Int(viewer.page() < static_cast<int>(states.size()) ? states[viewer.page()][n] : 0);
  json.EndArray();
  json.EndObject();
  // The scenario tree while it is open: the routes listed.
  const TreeScreen& tree = engine.screens.tree;
  json.Key("tree");
  json.BeginObject();
  json.Key("open"); json.Bool(tree.open());
  json.Key("rows");
  json.BeginArray();
  // Rows and sub-entries are indices into the tree's entries; with no tree loaded, both arrays
  // stay empty while "open" is still written.
  if (const ScenarioTree* t = tree.tree())
    for (int i : tree.rows()) json.String(engine.config.encoding.ToUtf8(t->entries[i].name));
  json.EndArray();
  json.Key("subEntries");
  json.BeginArray();
  if (const ScenarioTree* t = tree.tree())
    for (int i : tree.subEntries()) json.String(engine.config.encoding.ToUtf8(t->entries[i].name));
  json.EndArray();
  json.EndObject();
  const ReplayMenuScreen& menu = engine.screens.replayMenu;
  json.Key("replayMenu");
  json.BeginObject();
  json.Key("category"); json.Int(menu.category());
  json.Key("page"); json.Int(menu.page());
  json.Key("playlist"); json.Int(menu.playlist());
  // The unlocked scenes of the page shown: cell and name.
  json.Key("cells");
  json.BeginArray();
  // Each grid item names its scene through item.index into the screens' registry; the cell and
  // heading flag are written as they stand.
  for (const GridItem& item : menu.grid().items) {
    json.BeginObject();
    json.Key("cell"); json.Int(item.cell);
    json.Key("heading"); json.Bool(item.heading);
    json.Key("name"); json.String(SjisToUtf8(engine.screens.registry.entries[item.index]));
    json.EndObject();
  }
  json.EndArray();
  json.Key("queuePosition"); json.Int(menu.queuePosition());
  json.EndObject();
  json.Key("playlists");
  json.BeginArray();
  for (int n = 0; n < kPlaylists; ++n) {
    json.BeginObject();
    json.Key("title"); json.String(SjisToUtf8(engine.globalData.playlists.titles[n]));
    json.Key("scenes");
    json.BeginArray();
    // A scene number of 0 ends a playlist's list early, so rows holding 5, 9, 0, 7 write [5,9]; at
    // most kPlaylistRows numbers are written per playlist.
    for (int i = 0; i < kPlaylistRows && engine.globalData.playlists.scenes[n][i] != 0; ++i)
      json.Int(engine.globalData.playlists.scenes[n][i]);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  // Each Begin above has its matching End, so the result is one complete JSON object followed by a
  // newline.
  return json.str() + "\n";
}

}  // namespace kv
