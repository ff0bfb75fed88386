#pragma once
// "setname": the main character's family and given names, typed by the
// player in a small modal dialog and kept in string variables 0 and 1 and
// the settings "PlayerName" and "PlayerName2". Only short names of
// double-byte characters are taken. S006 says afterwards whether the names
// differ from the game's defaults (the script and the voice variants read it).

#include <array>
#include <string>
#include <string_view>

#include "base/text_encoding.h"
#include "platform/dialogs.h"

namespace kv {

// What the dialog calls. Names are Shift-JIS.
class NameFormModel : public FormModel {
 public:
  virtual ~NameFormModel() = default;
  // The names the fields start with (family, given).
  virtual std::array<std::string, 2> Current() const = 0;
  // The game's default names (family, given).
  virtual std::array<std::string, 2> Defaults() const = 0;
  // "OK" with the fields' texts. A name that is refused goes back to the
  // one stored before (the model writes it into `names`); true closes.
  virtual bool Accept(std::array<std::string, 2>& names) = 0;
  // Why the last "OK" was refused (English, for the dialog), empty when it
  // was not.
  virtual std::string Refusal() const { return {}; }
  // The code page the names are kept in (the game's).
  virtual TextEncoding encoding() const { return TextEncoding(); }
};

class Dialogs;
class SettingsStore;
struct GameConfig;
struct Settings;
struct Variables;

// A name the dialog takes: 1 to 4 full-width characters, that is 1 to 8
// bytes of which every character starts with a Shift-JIS lead byte and has
// its second byte. Any single-byte character (an ASCII letter, a half-width
// katakana) makes it invalid.
bool ValidPlayerName(std::string_view name, const TextEncoding& encoding = TextEncoding());
// Why a name is not one the dialog takes (English), empty when it is.
std::string PlayerNameRefusal(std::string_view name, const TextEncoding& encoding = TextEncoding());
// In a double-byte code page, the half-width letters and digits of a name
// as their full-width forms ("Mika" becomes "Ｍｉｋａ"), which the rule
// above takes; other characters, and every name in a single-byte code
// page, stay as they are.
std::string FullWidthName(std::string_view name, const TextEncoding& encoding = TextEncoding());

// The dialog's rules, apart from the drawing.
class NameEntryRules final : public NameFormModel {
 public:
  struct Peers {
    Variables& vars;
    Settings& settings;
    const GameConfig& config;
    SettingsStore& store;
  };
  explicit NameEntryRules(const Peers& peers) : p_(peers) {}

  std::array<std::string, 2> Current() const override;
  std::array<std::string, 2> Defaults() const override;
  // The family name is taken when valid (string 0 and the first player
  // name) even if the given name is then refused; only when both are valid
  // are they written to the settings store and the dialog closes. A refused
  // field gets the stored name back, and Refusal() says why. Half-width
  // letters and digits are taken as their full-width forms first.
  bool Accept(std::array<std::string, 2>& names) override;
  std::string Refusal() const override { return refusal_; }
  TextEncoding encoding() const override;

 private:
  Peers p_;
  std::string refusal_;
};

// Shows the dialog modally over the stage (busy meanwhile) with the current
// names; returns once it has closed.
void RunNameEntry(const NameEntryRules::Peers& peers, Dialogs& dialogs);

}  // namespace kv
