/*
 * Keeps game settings in INI files under a root directory, one file per key path. FileForKey turns
 * a Shift-JIS key into a file path, Load parses that file once into a cached File of sections and
 * entries, and Read and Write search it by names compared case-insensitively for ASCII letters.
 * Write changes the cached File and saves the whole file at once, so every call rewrites it.
 * Values are stored as UTF-8 and converted from and to Shift-JIS at the edges.
 */
#include "backends/ini_settings_store.h"

#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <unordered_map>

#include "base/diag.h"
#include "base/files.h"
#include "base/sjis.h"

namespace kv {

namespace {

// Case is ignored only for ASCII letters, so "Volume" matches "VOLUME", while other bytes,
// multibyte characters included, must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  // Carriage returns are trimmed too, so files with CRLF line ends parse like LF ones.
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Keeps names and values on one line and free of the INI syntax they would break.
std::string Clean(std::string s) {
  // A value "a\nb" is stored as "a b"; otherwise its second line would read as a separate line of
  // the file.
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

IniSettingsStore::IniSettingsStore(std::string rootDir) : root_(std::move(rootDir)) {}

std::string IniSettingsStore::DefaultRoot() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return JoinPath(xdg, "kvengine");
  const char* home = std::getenv("HOME");
  return JoinPath(JoinPath(home && *home ? home : ".", ".config"), "kvengine");
}

std::string IniSettingsStore::FileForKey(const std::string& key) const {
  // Registry-style path segments become directories; "." and ".." and empty
  // segments are dropped so a game's configuration cannot point outside the root.
  std::string utf8 = SjisToUtf8(key);
  std::vector<std::string> segments;
  std::string current;
  // For example "Software\\..\\Game" gives root/Software/Game.ini, and "" or "\\" gives
  // root/default.ini.
  auto flush = [&] {
    if (!current.empty() && current != "." && current != "..") segments.push_back(current);
    current.clear();
  };
  for (char c : utf8) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      current += c;
    }
  }
  flush();
  if (segments.empty()) segments.push_back("default");
  std::string path = root_;
  for (size_t i = 0; i < segments.size(); ++i) path = JoinPath(path, segments[i]);
  return path + ".ini";
}

IniSettingsStore::File& IniSettingsStore::Load(const std::string& path) {
  // Each path is read from disk only once; later calls return the cached File, which Write keeps
  // current.
  auto found = files_.find(path);
  if (found != files_.end()) return found->second;
  File& file = files_[path];
  auto bytes = ReadWholeFile(path);
  // A file that cannot be read stays cached as an empty File, so a later Write creates it from
  // scratch.
  if (!bytes) return file;
  std::string text(bytes->begin(), bytes->end());
  // Names are found through maps of their upper-cased forms, so a long file
  // (players edit these) reads in linear time.
  auto upper = [](std::string name) {
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name;
  };
  std::unordered_map<std::string, size_t> sectionAt;
  std::vector<std::unordered_map<std::string, size_t>> entryAt;
  size_t section = SIZE_MAX;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    // On the last line end is text.size(), so pos passes the end and the loop stops.
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // Repeated sections merge into the first one with that name, ignoring ASCII case.
    if (line.front() == '[' && line.back() == ']') {
      std::string name = line.substr(1, line.size() - 2);
      auto [at, added] = sectionAt.emplace(upper(name), file.sections.size());
      if (added) {
        file.sections.push_back({name, {}});
        entryAt.emplace_back();
      }
      section = at->second;
      continue;
    }
    size_t eq = line.find('=');
    // Lines before the first section and lines without '=' are skipped.
    if (section == SIZE_MAX || eq == std::string::npos) continue;
    std::string name = Trim(line.substr(0, eq));
    // Only the name is trimmed here, so "a = 1" keeps the value " 1" with its leading blank.
    std::string value = line.substr(eq + 1);
    auto& entries = file.sections[section].entries;
    auto [at, added] = entryAt[section].emplace(upper(name), entries.size());
    if (added) {
      entries.push_back({name, value});
    } else {
      entries[at->second].value = value;  // the last of equal names wins
    }
  }
  return file;
}

bool IniSettingsStore::Save(const std::string& path, const File& file) {
  // Each section is written as its header, its entries and a blank line; comment and skipped lines
  // of the read file are not written back.
  std::string text;
  for (const auto& s : file.sections) {
    text += "[" + s.name + "]\n";
    for (const auto& e : s.entries) text += e.name + "=" + e.value + "\n";
    text += "\n";
  }
  // The parent directories are made first, since the root or a key's subdirectory may not exist
  // yet.
  if (!MakeDirectories(std::filesystem::path(path).parent_path().string())) return false;
  return WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::optional<std::string> IniSettingsStore::Read(const std::string& key, const std::string& section,
                                                  const std::string& name) {
  // Section names are converted to UTF-8 to match the file, and the value found comes back in
  // Shift-JIS.
  File& file = Load(FileForKey(key));
  std::string sectionUtf8 = SjisToUtf8(section);
  for (const auto& s : file.sections) {
    if (!SameName(s.name, sectionUtf8)) continue;
    for (const auto& e : s.entries)
      if (SameName(e.name, name)) return Utf8ToSjis(e.value);
  }
  return std::nullopt;
}

void IniSettingsStore::Write(const std::string& key, const std::string& section, const std::string& name,
                             const std::string& value) {
  std::string path = FileForKey(key);
  File& file = Load(path);
  std::string sectionUtf8 = Clean(SjisToUtf8(section));
  std::string valueUtf8 = Clean(SjisToUtf8(value));
  Section* target = nullptr;
  for (auto& s : file.sections)
    if (SameName(s.name, sectionUtf8)) target = &s;
  if (!target) {
    file.sections.push_back({sectionUtf8, {}});
    target = &file.sections.back();
  }
  bool found = false;
  for (auto& e : target->entries)
    if (SameName(e.name, name)) {
      e.value = valueUtf8;
      found = true;
    }
  // A new entry is appended at the end of its section, and a new section at the end of the file.
  if (!found) target->entries.push_back({Clean(name), valueUtf8});
  // A failed save is only logged; the cached File keeps the new value, so Read still returns it
  // while this store lives.
  if (!Save(path, file)) DiagnosticF("settings: cannot write %s", path.c_str());
}

}  // namespace kv
