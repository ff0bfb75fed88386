#pragma once
// The settings store as INI files under one root directory (by default
// $XDG_CONFIG_HOME/kvengine). A key path such as "Software\\Maker\\Game" maps
// to the file "<root>/Software/Maker/Game.ini"; sections and values are the
// INI sections and entries. Files are UTF-8 so players can edit them; values
// cross into the engine as Shift-JIS.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace kv {

class IniSettingsStore final : public SettingsStore {
 public:
  explicit IniSettingsStore(std::string rootDir);

  std::optional<std::string> Read(const std::string& key, const std::string& section,
                                  const std::string& name) override;
  void Write(const std::string& key, const std::string& section, const std::string& name,
             const std::string& value) override;

  // The file that holds a key path (exposed for tests and the README).
  std::string FileForKey(const std::string& key) const;

  // $XDG_CONFIG_HOME/kvengine, or ~/.config/kvengine.
  static std::string DefaultRoot();

 private:
  struct Entry {
    std::string name;   // as first written
    std::string value;  // UTF-8, as in the file
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  struct File {
    std::vector<Section> sections;
  };

  File& Load(const std::string& path);
  bool Save(const std::string& path, const File& file);

  std::string root_;
  std::map<std::string, File> files_;  // by path, read once
};

}  // namespace kv
