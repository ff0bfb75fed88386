/*
 * Checks and converts the player's names and holds the rules the name dialog calls. Accept turns
 * half-width letters and digits into full-width ones and checks each name with PlayerNameRefusal.
 * What passes is stored in string variables and the settings, and once both names pass, in the
 * settings store. Refusal keeps the last reason for the dialog to show.
 */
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
  return PlayerNameRefusal(sjis, encoding).empty();
}

std::string PlayerNameRefusal(std::string_view sjis, const TextEncoding& encoding) {
  if (sjis.empty()) return "Enter a name.";
  // A single-byte code page has no full-width letters: up to eight
  // printable characters.
  if (!encoding.doubleByte()) {
    if (sjis.size() > kMaxNameBytes) return "A name has at most 8 letters.";
    for (char c : sjis)
      if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return "A name cannot hold control characters.";
    return {};
  }
  // Walks the name two bytes at a time: each pair must start with a lead byte and have a non-NUL
  // second byte, so an odd-length name fails on its last byte.
  for (size_t i = 0; i < sjis.size(); i += 2) {
    if (!IsLeadByte(static_cast<uint8_t>(sjis[i])) || i + 1 >= sjis.size() || sjis[i + 1] == '\0')
      return "Use full-width letters only (no half-width symbols, spaces or katakana).";
  }
  // The width test comes first, so a long name with a half-width character gets the width message
  // and a long full-width one gets this one.
  if (sjis.size() > kMaxNameBytes) return "A name has at most 4 letters.";
  return {};
}

std::string FullWidthName(std::string_view sjis, const TextEncoding& encoding) {
  if (!encoding.doubleByte()) return std::string(sjis);
  std::string out;
  for (size_t i = 0; i < sjis.size();) {
    const size_t length = CharLength(sjis, i);
    const char c = sjis[i];
    // Code page 932 keeps the full-width digits at 82 4F, the capitals at
    // 82 60 and the small letters at 82 81, each in ASCII's order.
    if (length == 1 && c >= '0' && c <= '9') {
      // For example, "a1" becomes 82 81 followed by 82 50.
      out += {'\x82', static_cast<char>(0x4F + (c - '0'))};
    } else if (length == 1 && c >= 'A' && c <= 'Z') {
      out += {'\x82', static_cast<char>(0x60 + (c - 'A'))};
    } else if (length == 1 && c >= 'a' && c <= 'z') {
      out += {'\x82', static_cast<char>(0x81 + (c - 'a'))};
    } else {
      out.append(sjis.substr(i, length));
    }
    i += length;
  }
  return out;
}

TextEncoding NameEntryRules::encoding() const { return p_.config.encoding; }

std::array<std::string, 2> NameEntryRules::Current() const { return {p_.vars.strings[0], p_.vars.strings[1]}; }

std::array<std::string, 2> NameEntryRules::Defaults() const { return {p_.config.defaultName, p_.config.defaultName2}; }

bool NameEntryRules::Accept(std::array<std::string, 2>& names) {
  Variables& v = p_.vars;
  for (std::string& name : names) name = FullWidthName(name, p_.config.encoding);
  refusal_.clear();
  // A refused family name returns before the given name is checked or stored.
  if (std::string why = PlayerNameRefusal(names[0], p_.config.encoding); !why.empty()) {
    refusal_ = "Last name: " + why;
    names[0] = v.strings[0];
    return false;
  }
  // The family name is stored before the given name is checked, so a refused given name leaves it
  // changed in the variables and settings but not in the store.
  v.SetString(0, names[0]);
  p_.settings.playerName = names[0];
  if (std::string why = PlayerNameRefusal(names[1], p_.config.encoding); !why.empty()) {
    refusal_ = "First name: " + why;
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
  // The rules object lives only as long as the dialog runs.
  NameEntryRules rules(peers);
  dialogs.RunForm(rules);
}

}  // namespace kv
