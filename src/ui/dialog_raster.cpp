// DialogUi drawn in software, for a backend without a renderer of its own.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/bitmap.h"
#include "ui/dialog_look.h"
#include "ui/dialog_ui.h"

namespace kv {

// Scales each byte of a three-byte-per-pixel row by kDimLevel / 256, truncating the result.
void DialogUi::Dim(Bitmap& frame) {
  for (int y = 0; y < frame.Height(); ++y) {
    uint8_t* p = frame.Row(y);
    for (int i = 0; i < frame.Width() * 3; ++i) p[i] = static_cast<uint8_t>(p[i] * kDimLevel >> 8);
  }
}

namespace {

// Twice the signed area of (a, b, p): positive when p lies left of a->b.
inline float Edge(const ImVec2& a, const ImVec2& b, float px, float py) {
  // With screen y pointing down, the sign depends on which side of a->b the point p lies. Zero
  // means p is on the line.
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

}  // namespace

// Draws ImGui's draw data into a BGR bitmap triangle by triangle. Each pixel centre inside a
// triangle gets colours interpolated from the vertices. Those are tinted by a form picture or
// masked by the atlas alpha, then blended over the frame.
void DialogUi::RasterizeInto(Bitmap& frame) const {
  const ImDrawData* d = drawData();
  if (!d || !atlasPixels_) return;
  const int fw = frame.Width(), fh = frame.Height();
  for (int l = 0; l < d->CmdListsCount; ++l) {
    const ImDrawList* list = d->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // Callbacks carry no triangles to draw.
      if (cmd.UserCallback) continue;
      const int cx0 = std::max(0, static_cast<int>(cmd.ClipRect.x));
      const int cy0 = std::max(0, static_cast<int>(cmd.ClipRect.y));
      // The clip rectangle is rounded outward and kept inside the frame. An empty result skips the
      // command.
      const int cx1 = std::min(fw, static_cast<int>(std::ceil(cmd.ClipRect.z)));
      const int cy1 = std::min(fh, static_cast<int>(std::ceil(cmd.ClipRect.w)));
      if (cx1 <= cx0 || cy1 <= cy0) continue;
      const Bitmap* image = ImageOf(cmd.TextureId);
      // Only the atlas and form pictures known to ImageOf are drawn; other textures are skipped.
      if (!image && reinterpret_cast<intptr_t>(cmd.TextureId) != dialog_look::kAtlasTexture) continue;
      for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
        const ImDrawVert* v[3];
        // Indices are relative to the command's vertex offset, and each group of three makes one
        // triangle.
        for (int k = 0; k < 3; ++k) v[k] = &list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + t + k]];
        float area = Edge(v[0]->pos, v[1]->pos, v[2]->pos.x, v[2]->pos.y);
        if (area == 0) continue;
        // Swapping two vertices turns a reversed triangle the right way round. After that, a pixel
        // is inside when all three edge values are non-negative.
        if (area < 0) {
          std::swap(v[1], v[2]);
          area = -area;
        }
        const int x0 = std::max(cx0, static_cast<int>(std::floor(std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))));
        const int x1 = std::min(cx1, static_cast<int>(std::ceil(std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))));
        const int y0 = std::max(cy0, static_cast<int>(std::floor(std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))));
        const int y1 = std::min(cy1, static_cast<int>(std::ceil(std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))));
        // Top-left rule: pixels on a shared edge belong to one triangle only,
        // so the two halves of a translucent quad do not overlap.
        auto topLeft = [](const ImVec2& a, const ImVec2& b) {
          return (a.y == b.y && b.x < a.x) || b.y < a.y;
        };
        // These flags are taken after the swap, so they match the edges as tested below.
        const bool tl0 = topLeft(v[1]->pos, v[2]->pos), tl1 = topLeft(v[2]->pos, v[0]->pos),
                   tl2 = topLeft(v[0]->pos, v[1]->pos);
        for (int py = y0; py < y1; ++py) {
          uint8_t* row = frame.Row(py);
          const float sy = py + 0.5f;
          for (int px = x0; px < x1; ++px) {
            const float sx = px + 0.5f;
            const float w0 = Edge(v[1]->pos, v[2]->pos, sx, sy);
            const float w1 = Edge(v[2]->pos, v[0]->pos, sx, sy);
            const float w2 = Edge(v[0]->pos, v[1]->pos, sx, sy);
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !tl0) || (w1 == 0 && !tl1) || (w2 == 0 && !tl2)) continue;
            // Each weight belongs to the vertex opposite its edge: w0 measures against v1->v2 and
            // so weights v0. The three weights sum to 1.
            const float b0 = w0 / area, b1 = w1 / area, b2 = w2 / area;
            const float u = b0 * v[0]->uv.x + b1 * v[1]->uv.x + b2 * v[2]->uv.x;
            const float vv = b0 * v[0]->uv.y + b1 * v[1]->uv.y + b2 * v[2]->uv.y;
            auto channel = [&](int shift) {
              return b0 * ((v[0]->col >> shift) & 0xFF) + b1 * ((v[1]->col >> shift) & 0xFF) +
                     b2 * ((v[2]->col >> shift) & 0xFF);
            };
            float r = channel(IM_COL32_R_SHIFT), g = channel(IM_COL32_G_SHIFT), b = channel(IM_COL32_B_SHIFT);
            float texel = 1;
            if (image) {
              // A form's picture: its colour, tinted by the vertex colour.
              const int ix = std::clamp(static_cast<int>(u * image->Width()), 0, image->Width() - 1);
              const int iy = std::clamp(static_cast<int>(vv * image->Height()), 0, image->Height() - 1);
              const uint8_t* q = image->Row(iy) + ix * 3;
              // Picture bytes are blue, green, red, so q[0] scales the blue channel.
              b = b * q[0] / 255;
              g = g * q[1] / 255;
              r = r * q[2] / 255;
            } else {
              const int tx = std::clamp(static_cast<int>(u * atlasWidth_), 0, atlasWidth_ - 1);
              const int ty = std::clamp(static_cast<int>(vv * atlasHeight_), 0, atlasHeight_ - 1);
              // The alpha8 atlas value masks the vertex alpha; it does not change the colour.
              texel = atlasPixels_[static_cast<size_t>(ty) * atlasWidth_ + tx] / 255.0f;
            }
            const float alpha = channel(IM_COL32_A_SHIFT) / 255.0f * texel;
            if (alpha <= 0) continue;
            uint8_t* p = row + px * 3;  // blue, green, red
            // Blends toward the colour by alpha: with a byte of 100, colour 200 and alpha 0.5, the
            // result is 150.
            p[0] = static_cast<uint8_t>(std::lround(p[0] + (b - p[0]) * alpha));
            p[1] = static_cast<uint8_t>(std::lround(p[1] + (g - p[1]) * alpha));
            p[2] = static_cast<uint8_t>(std::lround(p[2] + (r - p[2]) * alpha));
          }
        }
      }
    }
  }
}

}  // namespace kv
