#pragma once
// The player's per-user key/value store. Values are addressed like the
// original's registry: a key path (e.g. "Software\\Maker\\Game"), a section
// and a value name. Section and value names compare without regard to ASCII
// case. A store that cannot be read gives the defaults; one that cannot be
// written loses the write silently (it is reported to the diagnostic hook).

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> Read(const std::string& key, const std::string& section,
                                          const std::string& name) = 0;
  virtual void Write(const std::string& key, const std::string& section, const std::string& name,
                     const std::string& value) = 0;

  // An integer reads as the default when it is missing or not an integer.
  int32_t ReadInteger(const std::string& key, const std::string& section, const std::string& name,
                      int32_t fallback);
  std::string ReadString(const std::string& key, const std::string& section, const std::string& name,
                         const std::string& fallback);
  void WriteInteger(const std::string& key, const std::string& section, const std::string& name, int32_t value);
};

}  // namespace kv
