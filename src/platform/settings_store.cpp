/*
 * Builds typed reads and writes on the store's two text primitives, Read and Write, so a backend
 * supplies only those two; integers travel as decimal text, so WriteInteger(-5) stores "-5".
 */
#include "platform/settings_store.h"

#include "base/numbers.h"

namespace kv {

int32_t SettingsStore::ReadInteger(const std::string& key, const std::string& section, const std::string& name,
                                   int32_t fallback) {
  auto text = Read(key, section, name);
  if (!text) return fallback;
  // A value that is present but rejected by ParseStrictInt gives the fallback too, the same as a
  // missing one.
  return ParseStrictInt(*text).value_or(fallback);
}

std::string SettingsStore::ReadString(const std::string& key, const std::string& section, const std::string& name,
                                      const std::string& fallback) {
  return Read(key, section, name).value_or(fallback);
}

void SettingsStore::WriteInteger(const std::string& key, const std::string& section, const std::string& name,
                                 int32_t value) {
  Write(key, section, name, std::to_string(value));
}

}  // namespace kv
