#include "screens/name_entry.h"

#include "base/sjis.h"
#include "core/variables.h"
#include "data/game_config.h"
#include "data/settings.h"
#include "platform/dialogs.h"

namespace kv {

namespace {
constexpr size_t kMaxNameBytes = 8;
}  // namespace

bool ValidPlayerName(std::string_view sjis, const TextEncoding& encoding) {
  if (sjis.empty() || sjis.size() > kMaxNameBytes) return false;
  // A single-byte code page has no full-width letters: up to eight
  // printable characters.
  if (!encoding.doubleByte()) {
    for (char c : sjis)
      if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return false;
    return true;
  }
  for (size_t i = 0; i < sjis.size(); i += 2) {
    if (!IsLeadByte(static_cast<uint8_t>(sjis[i])) || i + 1 >= sjis.size() || sjis[i + 1] == '\0') return false;
  }
  return true;
}

TextEncoding NameEntryRules::encoding() const { return p_.config.encoding; }

std::array<std::string, 2> NameEntryRules::Current() const { return {p_.vars.strings[0], p_.vars.strings[1]}; }

std::array<std::string, 2> NameEntryRules::Defaults() const { return {p_.config.defaultName, p_.config.defaultName2}; }

bool NameEntryRules::Accept(std::array<std::string, 2>& names) {
  Variables& v = p_.vars;
  if (!ValidPlayerName(names[0], p_.config.encoding)) {
    names[0] = v.strings[0];
    return false;
  }
  v.SetString(0, names[0]);
  p_.settings.playerName = names[0];
  if (!ValidPlayerName(names[1], p_.config.encoding)) {
    names[1] = v.strings[1];
    return false;
  }
  v.SetString(1, names[1]);
  p_.settings.playerName2 = names[1];
  WriteSetting(p_.store, p_.config, &Settings::playerName, names[0]);
  WriteSetting(p_.store, p_.config, &Settings::playerName2, names[1]);
  return true;
}

void RunNameEntry(const NameEntryRules::Peers& peers, Dialogs& dialogs) {
  NameEntryRules rules(peers);
  dialogs.RunForm(rules);
}

}  // namespace kv
