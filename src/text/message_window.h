#pragma once
// The message window: where text is typed, page by page. Its drawing arrives
// with the text subsystem; the engine shell already calls it at the moments
// the window must react.

#include <string>
#include <vector>

namespace kv {

class MessageWindow {
 public:
  void CreateBitmaps(int width, int height) {}
  void LoadSystemPictures() {}
  void SetMessageFont() {}
  // Clears the window for the next page.
  void NewPage() {}
  // Advances the click-wait mark's animation (55 ms timer).
  void AnimateClickWait() {}
  // The text grid as rows of Shift-JIS text, for state dumps.
  std::vector<std::string> TextRows() const { return {}; }
};

}  // namespace kv
