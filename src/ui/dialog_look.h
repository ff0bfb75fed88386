#pragma once
// The dialog layer's own measures and colours, shared by its files (not for
// use outside ui/).

#include <imgui.h>

#include <cstdint>

#include "platform/dialogs.h"

namespace kv::dialog_look {

inline constexpr float kStageW = 800, kStageH = 600;
inline constexpr float kFontSize = 20;
// Texture ids in the draw data: 1 is the font atlas, kFirstImage + n a form's
// picture n.
inline constexpr intptr_t kAtlasTexture = 1, kFirstImage = 16;

// The look: a dark slate panel with a warm accent, soft off-white text.
inline constexpr ImU32 kPanel = IM_COL32(34, 38, 48, 246);
inline constexpr ImU32 kCaptionBand = IM_COL32(48, 54, 68, 255);
inline constexpr ImU32 kBorder = IM_COL32(98, 108, 128, 255);
inline constexpr ImU32 kShadow = IM_COL32(0, 0, 0, 90);
inline constexpr ImU32 kAccent = IM_COL32(214, 178, 102, 255);
inline constexpr ImU32 kText = IM_COL32(236, 234, 226, 255);
inline constexpr ImU32 kCaptionText = IM_COL32(246, 240, 224, 255);

inline const char* LabelOf(DialogAnswer a) {
  switch (a) {
    case DialogAnswer::Ok: return "OK";
    case DialogAnswer::Cancel: return "Cancel";
    case DialogAnswer::Yes: return "Yes";
    case DialogAnswer::No: return "No";
  }
  return "";
}

}  // namespace kv::dialog_look
