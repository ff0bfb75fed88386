/*
 * Carries out the public functions of graphics/blend.h. Each one calls a helper that takes a
 * SpanKernels table: the public names pass the table Wide() picks once, and `reference` passes
 * kScalarKernels, so both paths share the same size checks, clipping and group counts. Span
 * helpers work on raw byte runs counted in 8-byte groups. Frame helpers check sizes with
 * CheckFrames and loop over rows. Masked-picture helpers clip with Place and blend rows through
 * DrawPlaced. BlendUniformLevel and BlendPixels overwrite g_level; BlendFrames and Darken hand
 * their clamped level straight to the kernel and leave g_level as it was.
 */
#include "graphics/blend.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/diag.h"
#include "graphics/blend_kernels.h"

namespace kv {

namespace {

using blend::SpanKernels;

// Starts at 0, so a uniform blend before any SetBlendLevel returns its first input. It is written
// only through SetBlendLevel, so it always holds 0..256.
int g_level = 0;  // the stored blend level; 256 - g_level is the other weight

int ClampLevel(int level) { return std::clamp(level, 0, 256); }
// Counts whole 8-byte groups of a 24-bit row. 800 pixels make 2400 bytes, or 300 groups; 801
// pixels make 2403 bytes, still 300 groups, so the last 3 bytes are left untouched.
int GroupsPerRow(const Bitmap& bitmap) { return bitmap.Width() * 3 / 8; }

// The widest kernels this processor runs, chosen on first use.
const SpanKernels& ChooseKernels() {
#if defined(__x86_64__) || defined(__i386__)
  const char* no_avx2 = std::getenv("KV_NO_AVX2");
  // Any non-empty value other than "0" refuses AVX2; unset, empty or "0" keeps it.
  const bool avx2_refused = no_avx2 && *no_avx2 && std::string_view(no_avx2) != "0";
  if (__builtin_cpu_supports("avx2") && !avx2_refused) return blend::kAvx2Kernels;
  return blend::kSse2Kernels;
#else
  return blend::kScalarKernels;
#endif
}

const SpanKernels& Wide() {
  // A function-local static is initialised once, on the first call. So the environment and
  // processor are checked only then, and later changes to KV_NO_AVX2 have no effect.
  static const SpanKernels& kernels = ChooseKernels();
  return kernels;
}

bool SameSize(const Bitmap& a, const Bitmap& b) { return a.Width() == b.Width() && a.Height() == b.Height(); }

bool CheckFrames(const char* what, const Bitmap& a, const Bitmap& b, const Bitmap& dst) {
  // Darken passes src twice, so for it only src against dst is really compared.
  if (SameSize(a, b) && SameSize(a, dst)) return true;
  DiagnosticF("%s: bitmaps of different sizes (%dx%d, %dx%d, %dx%d)", what, a.Width(), a.Height(), b.Width(),
              b.Height(), dst.Width(), dst.Height());
  return false;
}

// --- Span kernels behind the public names ---

void BlendUniformWith(const SpanKernels& k, const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst) {
  // The guard keeps the kernels' rule that counts are never negative; a count of zero or below
  // writes nothing.
  if (groups > 0) k.uniform(a, b, groups, g_level, dst);
}

void BlendUniformLevelWith(const SpanKernels& k, const uint8_t* a, const uint8_t* b, int groups, int level,
                           uint8_t* dst) {
  // The level stays stored afterwards, so later BlendUniform calls reuse it.
  SetBlendLevel(level);
  BlendUniformWith(k, a, b, groups, dst);
}

void BlendPixelsWith(const SpanKernels& k, const uint8_t* a, const uint8_t* b, int pixels, int level,
                     uint8_t* dst) {
  // 3 * pixels is computed in 64 bits so it cannot overflow an int. For example, 801 pixels give
  // 2403 bytes, which is 300 groups, and the last 3 bytes stay unchanged.
  BlendUniformLevelWith(k, a, b, static_cast<int>(int64_t{pixels} * 3 / 8), level, dst);
}

void BlendMaskWith(const SpanKernels& k, const uint8_t* a, const uint8_t* b, int groups, const uint8_t* w,
                   uint8_t* dst) {
  if (groups > 0) k.mask(a, b, groups, w, dst);
}

// Bytes [from, to) one by one: the tail of a masked row after its last whole
// group, where the zero shortcut does not apply.
void BlendMaskTail(const uint8_t* a, const uint8_t* b, const uint8_t* w, int from, int to, uint8_t* dst) {
  for (int i = from; i < to; ++i) dst[i] = blend::MaskByte(a[i], b[i], w[i]);
}

void BlendMaskPixelsWith(const SpanKernels& k, const uint8_t* a, const uint8_t* b, int pixels, const uint8_t* w,
                         uint8_t* dst) {
  // For 801 pixels, bytes is 2403 and groups is 300, so the kernel covers bytes 0..2399 and the
  // tail loop covers bytes 2400..2402.
  const int bytes = 3 * pixels, groups = bytes / 8;
  BlendMaskWith(k, a, b, groups, w, dst);
  BlendMaskTail(a, b, w, groups * 8, bytes, dst);
}

void AddScaledWith(const SpanKernels& k, const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst) {
  if (groups > 0) k.add_scaled(a, b, groups, g_level, dst);
}

// --- Whole frames ---

void BlendFramesWith(const SpanKernels& k, const Bitmap& second, const Bitmap& first, int level, Bitmap& dst) {
  if (!CheckFrames("BlendFrames", second, first, dst)) return;
  level = ClampLevel(level);
  const int groups = GroupsPerRow(dst);
  // A width below 3 pixels gives 0 groups, so nothing is drawn.
  if (groups == 0) return;
  // `first` goes in as the kernel's a and `second` as b, so level 256 yields the new frame
  // exactly.
  for (int y = 0; y < dst.Height(); ++y) k.uniform(first.Row(y), second.Row(y), groups, level, dst.Row(y));
}

void DarkenWith(const SpanKernels& k, const Bitmap& src, Bitmap& dst, int level) {
  if (!CheckFrames("Darken", src, src, dst)) return;
  level = ClampLevel(level);
  const int groups = GroupsPerRow(dst);
  if (groups == 0) return;
  for (int y = 0; y < dst.Height(); ++y) k.scale(src.Row(y), groups, level, dst.Row(y));
}

void AddFramesWith(const SpanKernels& k, const Bitmap& a, const Bitmap& b, Bitmap& dst) {
  if (!CheckFrames("AddFrames", a, b, dst)) return;
  // CheckFrames has passed, so a, b and dst share this width.
  const int groups = GroupsPerRow(a);
  if (groups == 0) return;
  // a + b saturated is the scaled add at full level.
  for (int y = 0; y < a.Height(); ++y) k.add_scaled(a.Row(y), b.Row(y), groups, 256, dst.Row(y));
}

// --- Masked pictures ---

// A w x h picture placed at (x, y), cut to the part inside dst: that part's
// place in dst, its offset in the picture and its size.
struct Placement {
  int dst_x, dst_y, src_x, src_y, width, height;
};

// Gives nullopt when the clipped part is empty, for example x = -100 with w = 100, or x at or past
// dst's width.
std::optional<Placement> Place(const Bitmap& dst, int x, int y, int w, int h) {
  // In 64 bits, so that neither -x nor x + w can overflow.
  int64_t px = x, py = y, pw = w, ph = h, sx = 0, sy = 0;
  // For x = -10 and w = 100, the width drops to 90 and the picture is read from its column 10
  // onward, at dst column 0.
  if (px < 0) {
    pw += px;
    sx = -px;
    px = 0;
  }
  if (py < 0) {
    ph += py;
    sy = -py;
    py = 0;
  }
  if (px >= dst.Width() || py >= dst.Height() || pw <= 0 || ph <= 0) return std::nullopt;
  // Cuts the right and bottom overhang, so x = 750 with w = 100 on an 800-wide dst keeps 50
  // columns.
  pw = std::min<int64_t>(pw, dst.Width() - px);
  ph = std::min<int64_t>(ph, dst.Height() - py);
  // Every value here fits an int. pw and ph are bounded by dst, and sx or sy is smaller than the
  // original w or h whenever the part is not empty.
  return Placement{static_cast<int>(px), static_cast<int>(py), static_cast<int>(sx),
                   static_cast<int>(sy),  static_cast<int>(pw), static_cast<int>(ph)};
}

// Blends the placed part of a picture into dst. `picture(r)` and `weights(r)`
// give the first byte of picture row r and of its weights. Whole groups of
// eight pixels go through the mask kernel, the rest byte by byte.
template <class PictureRow, class WeightRow>
void DrawPlaced(const SpanKernels& k, Bitmap& dst, const Placement& p, PictureRow picture, WeightRow weights) {
  // Counts whole 8-pixel runs, each 24 bytes or 3 groups. A width of 21 gives 6 groups (48 bytes);
  // its remaining 15 bytes, five pixels, go to the tail.
  const int groups = p.width / 8 * 3;
  const int done = groups * 8, bytes = p.width * 3;
  for (int r = 0; r < p.height; ++r) {
    uint8_t* out = dst.Row(p.dst_y + r) + 3 * p.dst_x;
    const uint8_t* in = picture(p.src_y + r) + 3 * p.src_x;
    // Weights are read at the same source offset as the picture, so clipping shifts both together.
    const uint8_t* w = weights(p.src_y + r) + 3 * p.src_x;
    // The current contents of dst act as a and the picture as b, blended in place, so a higher
    // weight shows more of the picture.
    if (groups > 0) k.mask(out, in, groups, w, out);
    BlendMaskTail(out, in, w, done, bytes, out);
  }
}

void DrawMaskedWith(const SpanKernels& k, Bitmap& dst, const Bitmap& picture, int x, int y, const Bitmap& mask) {
  // A larger mask is accepted; only its top-left area, the picture's size, is read, at the
  // picture's own coordinates.
  if (mask.Width() < picture.Width() || mask.Height() < picture.Height()) {
    DiagnosticF("DrawMasked: mask %dx%d is smaller than the picture %dx%d", mask.Width(), mask.Height(),
                picture.Width(), picture.Height());
    return;
  }
  const auto placed = Place(dst, x, y, picture.Width(), picture.Height());
  if (!placed) return;
  DrawPlaced(
      k, dst, *placed, [&](int r) { return picture.Row(r); }, [&](int r) { return mask.Row(r); });
}

void DrawSideMaskedWith(const SpanKernels& k, Bitmap& dst, int x, const Bitmap& image, int y) {
  // For an odd width, the last column is in neither half and is never read.
  const int half = image.Width() / 2;
  const auto placed = Place(dst, x, y, half, image.Height());
  if (!placed) return;
  DrawPlaced(
      k, dst, *placed, [&](int r) { return image.Row(r); }, [&](int r) { return image.Row(r) + 3 * half; });
}

bool DrawStackedMaskedWith(const SpanKernels& k, Bitmap& dst, int x, const Bitmap& image, int y) {
  const int w = image.Width(), h = image.Height() / 2;
  // The sums are done in 64 bits so x + w cannot overflow. The whole picture must fit, because
  // nothing here clips.
  if (x < 0 || y < 0 || int64_t{x} + w > dst.Width() || int64_t{y} + h > dst.Height()) {
    Diagnostic("ILLEGAL BMP");
    return false;
  }
  const int groups = w * 3 / 8;
  // An image under 3 pixels wide draws nothing but still reports success.
  if (groups == 0) return true;
  for (int r = 0; r < h; ++r) {
    uint8_t* out = dst.Row(y + r) + 3 * x;
    // Weight row r is row h + r, in the lower half; with an odd height the last row is never read.
    k.mask(out, image.Row(r), groups, image.Row(h + r), out);
  }
  return true;
}

}  // namespace

// Out-of-range levels are clamped, so 300 is stored as 256 and -5 as 0.
void SetBlendLevel(int level) { g_level = ClampLevel(level); }
int BlendLevel() { return g_level; }

// The public names: the helpers above with the chosen kernels, and in
// `reference` with the plain ones.

void BlendUniform(const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst) {
  BlendUniformWith(Wide(), a, b, groups, dst);
}
void BlendUniformLevel(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst) {
  BlendUniformLevelWith(Wide(), a, b, groups, level, dst);
}
void BlendPixels(const uint8_t* a, const uint8_t* b, int pixels, int level, uint8_t* dst) {
  BlendPixelsWith(Wide(), a, b, pixels, level, dst);
}
void BlendFrames(const Bitmap& second, const Bitmap& first, int level, Bitmap& dst) {
  BlendFramesWith(Wide(), second, first, level, dst);
}
void BlendMask(const uint8_t* a, const uint8_t* b, int groups, const uint8_t* w, uint8_t* dst) {
  BlendMaskWith(Wide(), a, b, groups, w, dst);
}
void BlendMaskPixels(const uint8_t* a, const uint8_t* b, int pixels, const uint8_t* w, uint8_t* dst) {
  BlendMaskPixelsWith(Wide(), a, b, pixels, w, dst);
}
void DrawMasked(Bitmap& dst, const Bitmap& picture, int x, int y, const Bitmap& mask) {
  DrawMaskedWith(Wide(), dst, picture, x, y, mask);
}
void DrawSideMasked(Bitmap& dst, int x, const Bitmap& image, int y) { DrawSideMaskedWith(Wide(), dst, x, image, y); }
bool DrawStackedMasked(Bitmap& dst, int x, const Bitmap& image, int y) {
  return DrawStackedMaskedWith(Wide(), dst, x, image, y);
}
void Darken(const Bitmap& src, Bitmap& dst, int level) { DarkenWith(Wide(), src, dst, level); }
void AddScaled(const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst) {
  AddScaledWith(Wide(), a, b, groups, dst);
}
void AddFrames(const Bitmap& a, const Bitmap& b, Bitmap& dst) { AddFramesWith(Wide(), a, b, dst); }

namespace reference {

using blend::kScalarKernels;

void BlendUniform(const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst) {
  BlendUniformWith(kScalarKernels, a, b, groups, dst);
}
void BlendUniformLevel(const uint8_t* a, const uint8_t* b, int groups, int level, uint8_t* dst) {
  BlendUniformLevelWith(kScalarKernels, a, b, groups, level, dst);
}
void BlendPixels(const uint8_t* a, const uint8_t* b, int pixels, int level, uint8_t* dst) {
  BlendPixelsWith(kScalarKernels, a, b, pixels, level, dst);
}
void BlendFrames(const Bitmap& second, const Bitmap& first, int level, Bitmap& dst) {
  BlendFramesWith(kScalarKernels, second, first, level, dst);
}
void BlendMask(const uint8_t* a, const uint8_t* b, int groups, const uint8_t* w, uint8_t* dst) {
  BlendMaskWith(kScalarKernels, a, b, groups, w, dst);
}
void BlendMaskPixels(const uint8_t* a, const uint8_t* b, int pixels, const uint8_t* w, uint8_t* dst) {
  BlendMaskPixelsWith(kScalarKernels, a, b, pixels, w, dst);
}
void DrawMasked(Bitmap& dst, const Bitmap& picture, int x, int y, const Bitmap& mask) {
  DrawMaskedWith(kScalarKernels, dst, picture, x, y, mask);
}
void DrawSideMasked(Bitmap& dst, int x, const Bitmap& image, int y) {
  DrawSideMaskedWith(kScalarKernels, dst, x, image, y);
}
// The refusal rules and diagnostic are the same as on the fast path, since both call the same
// helper.
bool DrawStackedMasked(Bitmap& dst, int x, const Bitmap& image, int y) {
  return DrawStackedMaskedWith(kScalarKernels, dst, x, image, y);
}
void Darken(const Bitmap& src, Bitmap& dst, int level) { DarkenWith(kScalarKernels, src, dst, level); }
void AddScaled(const uint8_t* a, const uint8_t* b, int groups, uint8_t* dst) {
  AddScaledWith(kScalarKernels, a, b, groups, dst);
}
void AddFrames(const Bitmap& a, const Bitmap& b, Bitmap& dst) { AddFramesWith(kScalarKernels, a, b, dst); }

}  // namespace reference

}  // namespace kv
