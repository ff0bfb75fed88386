#pragma once

#include <string>

namespace kv {

enum class DialogButtons { Ok, OkCancel, YesNo };
enum class DialogIcon { None, Stop, Question, Information };
enum class DialogAnswer { Ok, Cancel, Yes, No };

// Modal message boxes. Texts are Shift-JIS; the backend converts them.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual DialogAnswer MessageBox(const std::string& text, const std::string& caption, DialogButtons buttons,
                                  DialogIcon icon) = 0;
};

}  // namespace kv
