/*
 * Turns a laid-out widget tree into triangles through ImGui's draw lists, together with adverts, a
 * notice strip and the demo overlay. build() runs an ImGui frame: drawNode() sorts a node's
 * widgets out to the part painters, and whatever those write goes through text(), which also notes
 * characters the font atlas lacks. If some are missing, build() bakes the atlas again and repeats
 * the frame. The result waits in ImGui's draw data, with a list of pieces saying which object made
 * which triangles, until one call of drawDirect() or renderLayer() uses it up.
 */
#include "client/UiDraw.h"

#include "client/GlState.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <vector>

#include "client/GlUtil.h"
#include "client/HouseAdverts.h"
#include "client/InputMap.h"
#include "gameplay/BonusJobs.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "vehicle/DriveControls.h"

namespace sc::client {

namespace {

constexpr float kPiF = 3.14159265f;
const Color kAccent{1.0f, 0.62f, 0.1f, 1};  // construction orange
const Color kDarkText{0.12f, 0.13f, 0.16f, 1};
const Color kLightText{1, 1, 1, 1};
const Color kGo{0.16f, 0.78f, 0.36f, 1};  // the control to use now

// The small and the large bake of each face: small text stays crisp, large text stays sharp.
struct Faces {
  // Index 0 is the 22 pixel bake and index 1 the 52 pixel one, in the order of kBakeSizes. An
  // entry stays null when its font file is absent, and pick() covers that case.
  ImFont* regular[2] = {nullptr, nullptr};
  ImFont* bold[2] = {nullptr, nullptr};
};
// These point into ImGui's font atlas, so they hold only until the atlas is cleared. bakeFonts()
// and the destructor reset them for that reason.
Faces gFaces;
constexpr float kBakeSizes[2] = {22, 52};

// Sizes up to 28 take the small bake, larger ones the big bake: 28 px is the 22 px bake stretched
// about 1.27 times, 29 px the 52 px bake reduced to about 0.56. Without a face it falls back to
// ImGui's current font, which is set once a frame has begun.
ImFont* pick(bool bold, float size) {
  ImFont* const* f = bold ? gFaces.bold : gFaces.regular;
  ImFont* chosen = size <= 28 ? f[0] : f[1];
  return chosen ? chosen : ImGui::GetFont();
}

// `alpha` multiplies the colour's own alpha, and the clamp comes after that product. Channels are
// rounded, not cut: 0.5 becomes 128. Clamping here lets callers pass tinted or scaled colours
// without checking their range.
ImU32 col(Color c, float alpha = 1) {
  auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alpha));
}
Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Below 1, `k` darkens; above 1 it brightens, with each channel stopping at 1. Alpha is left as it
// was, so a see-through body keeps its transparency.
Color shade(Color c, float k) {
  return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
float luminance(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
// Picks the text colour that reads on `bg`, ignoring its alpha. kAccent has a luminance of about
// 0.67, over the 0.62 limit, and gets dark text; kGo has about 0.55 and gets white.
Color contrast(Color bg) { return luminance(bg) > 0.62f ? kDarkText : kLightText; }
// White serves as "no colour of its own" for sliders and touch keys, which then use their built-in
// colours. The small tolerance absorbs float error, and alpha plays no part.
bool isWhite(Color c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

ImVec2 v2(float x, float y) { return ImVec2(x, y); }
ImVec2 tl(const Rect& r) { return v2(r.x, r.y); }
ImVec2 br(const Rect& r) { return v2(r.x + r.w, r.y + r.h); }
// A negative `d` grows the rectangle, which the focus ring relies on. With a `d` over half a side
// that side becomes 0 instead of negative, though the corner still moves by the full `d`.
Rect shrink(const Rect& r, float d) {
  return {r.x + d, r.y + d, std::max(0.0f, r.w - 2 * d), std::max(0.0f, r.h - 2 * d)};
}
Rect offset(const Rect& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.w, r.h}; }

// One dark layer a little below and around the shape. (Every layer is blended over the whole
// rectangle, and blending is what a software rasteriser is slowest at.)
void softShadow(ImDrawList* dl, const Rect& r, float rounding, float s) {
  // With s = 1 the layer is 2.4 larger than the shape and 3 lower, so it shows 1.2 at each side
  // and 4.2 below, and its top edge hides 1.8 under the shape. The rounding grows by the same 1.2
  // to keep the corners parallel.
  float e = 2.4f * s;
  Rect q{r.x - e * 0.5f, r.y + 3 * s - e * 0.5f, r.w + e, r.h + e};
  dl->AddRectFilled(tl(q), br(q), IM_COL32(0, 0, 0, 70), rounding + e * 0.5f);
}

// ---- icons ----

void thickLine(ImDrawList* dl, ImVec2 a, ImVec2 b, ImU32 c, float t) { dl->AddLine(a, b, c, t); }

// Screen y points down, so an angle that grows runs clockwise: -pi/2 is the top, 0 the right, pi/2
// the bottom. Passing a1 below a0 gives an anticlockwise arrow, and only the order of the two
// angles decides this.
void arcArrow(ImDrawList* dl, ImVec2 c, float r, float a0, float a1, ImU32 colr, float t) {
  dl->PathArcTo(c, r, a0, a1, 24);
  dl->PathStroke(colr, 0, t);
  // Head at a1, along the tangent.
  float dir = a1 > a0 ? 1.0f : -1.0f;
  ImVec2 tip = v2(c.x + std::cos(a1) * r, c.y + std::sin(a1) * r);
  // The derivative of a point on the circle, (-sin, cos), points clockwise; `dir` flips it for
  // anticlockwise arcs so that the head faces the way the stroke travels.
  ImVec2 tan = v2(-std::sin(a1) * dir, std::cos(a1) * dir);
  ImVec2 nrm = v2(std::cos(a1), std::sin(a1));
  // The head is 1.8 strokes wide to each side, and its point lies about 2.2 strokes beyond a1. The
  // icon therefore reaches a little further round than the angles say.
  float h = t * 1.8f;
  dl->AddTriangleFilled(v2(tip.x + tan.x * h * 1.2f, tip.y + tan.y * h * 1.2f),
                        v2(tip.x + nrm.x * h, tip.y + nrm.y * h), v2(tip.x - nrm.x * h, tip.y - nrm.y * h), colr);
}

void arrowIcon(ImDrawList* dl, ImVec2 c, float sz, float angle, ImU32 colr) {
  // Pointing right when angle is 0; turned by angle (radians, clockwise on screen).
  auto P = [&](float x, float y) {
    float ca = std::cos(angle), sa = std::sin(angle);
    return v2(c.x + (x * ca - y * sa) * sz, c.y + (x * sa + y * ca) * sz);
  };
  // The head's base lies at -0.02 and the shaft ends at 0, a small overlap that leaves no gap
  // between them at any angle.
  dl->AddTriangleFilled(P(0.38f, 0), P(-0.02f, -0.34f), P(-0.02f, 0.34f), colr);
  dl->AddQuadFilled(P(-0.36f, -0.12f), P(0.0f, -0.12f), P(0.0f, 0.12f), P(-0.36f, 0.12f), colr);
}

void note(ImDrawList* dl, ImVec2 c, float sz, ImU32 colr) {
  float t = sz * 0.08f;
  ImVec2 h1 = v2(c.x - sz * 0.2f, c.y + sz * 0.24f), h2 = v2(c.x + sz * 0.22f, c.y + sz * 0.16f);
  float hr = sz * 0.12f;
  dl->AddCircleFilled(h1, hr, colr, 16);
  dl->AddCircleFilled(h2, hr, colr, 16);
  // The stems rise from near the right edge of each note head. The right one ends higher (0.42
  // against 0.34 of the size), which gives the beam between them its slant.
  ImVec2 s1 = v2(h1.x + hr * 0.85f, h1.y), s2 = v2(h2.x + hr * 0.85f, h2.y);
  ImVec2 t1 = v2(s1.x, c.y - sz * 0.34f), t2 = v2(s2.x, c.y - sz * 0.42f);
  thickLine(dl, s1, t1, colr, t);
  thickLine(dl, s2, t2, colr, t);
  dl->AddQuadFilled(v2(t1.x - t * 0.5f, t1.y), v2(t2.x + t * 0.5f, t2.y), v2(t2.x + t * 0.5f, t2.y + sz * 0.14f),
                    v2(t1.x - t * 0.5f, t1.y + sz * 0.14f), colr);
}

// Draws the named icon centred on `c`, with its parts measured as fractions of `sz`. Returns
// false, having drawn nothing, only for a name no branch handles; callers use that to log a
// warning or to write the name as text. A name added here also belongs in kIcons, which
// knownIcon() searches.
bool drawIcon(ImDrawList* dl, const std::string& name, ImVec2 c, float sz, ImU32 colr) {
  // The base stroke is a tenth of the icon, but at least 1.5 pixels so that the lines of a small
  // icon do not fade away.
  const float t = std::max(1.5f, sz * 0.1f);
  if (name == "pause") {
    float bw = sz * 0.2f, bh = sz * 0.66f, gap = sz * 0.14f;
    dl->AddRectFilled(v2(c.x - gap * 0.5f - bw, c.y - bh * 0.5f), v2(c.x - gap * 0.5f, c.y + bh * 0.5f), colr,
                      bw * 0.3f);
    dl->AddRectFilled(v2(c.x + gap * 0.5f, c.y - bh * 0.5f), v2(c.x + gap * 0.5f + bw, c.y + bh * 0.5f), colr,
                      bw * 0.3f);
  } else if (name == "play" || name == "resume") {
    dl->AddTriangleFilled(v2(c.x - sz * 0.24f, c.y - sz * 0.34f), v2(c.x + sz * 0.34f, c.y),
                          v2(c.x - sz * 0.24f, c.y + sz * 0.34f), colr);
  } else if (name == "music") {
    note(dl, c, sz, colr);
  } else if (name == "music_off") {
    note(dl, c, sz, colr);
    thickLine(dl, v2(c.x - sz * 0.38f, c.y - sz * 0.38f), v2(c.x + sz * 0.38f, c.y + sz * 0.38f),
              IM_COL32(200, 40, 40, 255), t * 1.2f);
  } else if (name == "sound" || name == "sound_off") {
    dl->AddRectFilled(v2(c.x - sz * 0.36f, c.y - sz * 0.12f), v2(c.x - sz * 0.18f, c.y + sz * 0.12f), colr);
    dl->AddQuadFilled(v2(c.x - sz * 0.2f, c.y - sz * 0.12f), v2(c.x + sz * 0.04f, c.y - sz * 0.32f),
                      v2(c.x + sz * 0.04f, c.y + sz * 0.32f), v2(c.x - sz * 0.2f, c.y + sz * 0.12f), colr);
    if (name == "sound") {
      dl->PathArcTo(v2(c.x + sz * 0.04f, c.y), sz * 0.18f, -0.9f, 0.9f, 12);
      dl->PathStroke(colr, 0, t * 0.8f);
      dl->PathArcTo(v2(c.x + sz * 0.04f, c.y), sz * 0.32f, -0.9f, 0.9f, 16);
      dl->PathStroke(colr, 0, t * 0.8f);
    } else {
      thickLine(dl, v2(c.x + sz * 0.12f, c.y - sz * 0.14f), v2(c.x + sz * 0.38f, c.y + sz * 0.14f), colr, t);
      thickLine(dl, v2(c.x + sz * 0.12f, c.y + sz * 0.14f), v2(c.x + sz * 0.38f, c.y - sz * 0.14f), colr, t);
    }
  } else if (name == "camera") {
    dl->AddRectFilled(v2(c.x - sz * 0.4f, c.y - sz * 0.24f), v2(c.x + sz * 0.4f, c.y + sz * 0.3f), colr, sz * 0.08f);
    dl->AddRectFilled(v2(c.x - sz * 0.16f, c.y - sz * 0.36f), v2(c.x + sz * 0.14f, c.y - sz * 0.2f), colr, sz * 0.04f);
    dl->AddCircleFilled(v2(c.x, c.y + sz * 0.03f), sz * 0.19f, IM_COL32(0, 0, 0, 150), 20);
    dl->AddCircle(v2(c.x, c.y + sz * 0.03f), sz * 0.19f, colr, 20, t * 0.5f);
    dl->AddCircleFilled(v2(c.x, c.y + sz * 0.03f), sz * 0.08f, colr, 12);
  } else if (name == "gear" || name == "settings") {
    const int teeth = 8;
    // The teeth start at 0.3 of the size, while the ring below is centred on 0.24 with a stroke of
    // 0.16 and so covers 0.16 to 0.32. The overlap of 0.02 joins teeth and ring.
    float rOut = sz * 0.44f, rIn = sz * 0.3f;
    for (int i = 0; i < teeth; ++i) {
      float a = 2 * kPiF * static_cast<float>(i) / teeth, w = 0.2f;
      auto P = [&](float ang, float r) { return v2(c.x + std::cos(ang) * r, c.y + std::sin(ang) * r); };
      dl->AddQuadFilled(P(a - w, rIn), P(a - w * 0.7f, rOut), P(a + w * 0.7f, rOut), P(a + w, rIn), colr);
    }
    dl->AddCircle(c, sz * 0.24f, colr, 28, sz * 0.16f);
  } else if (name == "restart" || name == "retry") {
    // From -0.35 pi to 1.3 pi is 1.65 pi, a clockwise sweep of 297 degrees that leaves a gap for
    // the arrow head.
    arcArrow(dl, c, sz * 0.3f, -kPiF * 0.35f, kPiF * 1.3f, colr, t);
  } else if (name == "turn_left" || name == "turn_right") {
    // The crane seen from above: the turret, its boom, and the way it swings.
    dl->AddCircleFilled(c, sz * 0.09f, colr, 16);
    thickLine(dl, c, v2(c.x, c.y - sz * 0.24f), colr, t);
    // Both arrows pass over the top of the icon and sweep 0.95 pi, or 171 degrees. The left one
    // runs from -0.3 pi down to -1.25 pi, and the falling angle makes it anticlockwise.
    if (name == "turn_left") arcArrow(dl, c, sz * 0.34f, -kPiF * 0.3f, -kPiF * 1.25f, colr, t);
    else arcArrow(dl, c, sz * 0.34f, -kPiF * 0.7f, kPiF * 0.25f, colr, t);
  } else if (name == "boom_up" || name == "boom_down") {
    // The boom seen from the side, on its pivot, and which way its tip goes.
    const ImVec2 foot = v2(c.x - sz * 0.34f, c.y + sz * 0.28f), tip = v2(c.x + sz * 0.22f, c.y - sz * 0.06f);
    dl->AddCircleFilled(foot, sz * 0.08f, colr, 12);
    thickLine(dl, foot, tip, colr, t * 1.3f);
    // The arc is centred on the boom's foot, so it follows the path the tip would take. Negative
    // angles lie above the foot: going from -0.05 pi to -0.42 pi raises the arrow, and the reverse
    // direction lowers it.
    arcArrow(dl, foot, sz * 0.62f, name == "boom_up" ? -kPiF * 0.05f : -kPiF * 0.42f,
             name == "boom_up" ? -kPiF * 0.42f : -kPiF * 0.02f, colr, t * 0.8f);
  } else if (name == "arm_out" || name == "arm_in") {
    // The boom's outer tube, its inner part sliding out or in, and the arrow along it.
    const float y = c.y + sz * 0.16f;
    dl->AddRectFilled(v2(c.x - sz * 0.42f, y - sz * 0.1f), v2(c.x - sz * 0.02f, y + sz * 0.1f), colr, t * 0.3f);
    dl->AddRectFilled(v2(c.x - sz * 0.04f, y - sz * 0.05f), v2(c.x + sz * 0.36f, y + sz * 0.05f), colr, t * 0.2f);
    arrowIcon(dl, v2(c.x + (name == "arm_out" ? 0.06f : -0.04f) * sz, c.y - sz * 0.2f), sz * 0.62f,
              name == "arm_out" ? 0.0f : kPiF, colr);
  } else if (name == "hook_up" || name == "hook_down") {
    // The rope with its hook, and the arrow it moves by.
    const float x = c.x - sz * 0.14f;
    thickLine(dl, v2(x, c.y - sz * 0.42f), v2(x, c.y + sz * 0.1f), colr, t * 0.8f);
    // The arc runs through pi/2, the bottom, and stays open at the top. Its centre is 0.08 left of
    // the rope and its radius 0.09, so its right end meets the rope.
    dl->PathArcTo(v2(x - sz * 0.08f, c.y + sz * 0.18f), sz * 0.09f, -kPiF * 0.1f, kPiF * 1.1f, 12);
    dl->PathStroke(colr, 0, t);
    arrowIcon(dl, v2(c.x + sz * 0.2f, c.y), sz * 0.66f, name == "hook_up" ? -kPiF / 2 : kPiF / 2, colr);
  } else if (name == "rotate_left") {
    arcArrow(dl, c, sz * 0.3f, kPiF * 0.1f, -kPiF * 1.1f, colr, t);
  } else if (name == "rotate_right") {
    arcArrow(dl, c, sz * 0.3f, kPiF * 0.9f, kPiF * 2.1f, colr, t);
  } else if (name == "home") {
    dl->AddTriangleFilled(v2(c.x, c.y - sz * 0.4f), v2(c.x + sz * 0.42f, c.y), v2(c.x - sz * 0.42f, c.y), colr);
    dl->AddRectFilled(v2(c.x - sz * 0.28f, c.y - sz * 0.02f), v2(c.x - sz * 0.07f, c.y + sz * 0.36f), colr);
    dl->AddRectFilled(v2(c.x + sz * 0.07f, c.y - sz * 0.02f), v2(c.x + sz * 0.28f, c.y + sz * 0.36f), colr);
    dl->AddRectFilled(v2(c.x - sz * 0.28f, c.y - sz * 0.02f), v2(c.x + sz * 0.28f, c.y + sz * 0.1f), colr);
  } else if (name == "menu") {
    for (int i = -1; i <= 1; ++i)
      dl->AddRectFilled(v2(c.x - sz * 0.36f, c.y + static_cast<float>(i) * sz * 0.24f - t * 0.6f),
                        v2(c.x + sz * 0.36f, c.y + static_cast<float>(i) * sz * 0.24f + t * 0.6f), colr, t * 0.6f);
  } else if (name == "next") {
    dl->AddTriangleFilled(v2(c.x - sz * 0.34f, c.y - sz * 0.3f), v2(c.x + sz * 0.04f, c.y),
                          v2(c.x - sz * 0.34f, c.y + sz * 0.3f), colr);
    dl->AddTriangleFilled(v2(c.x - sz * 0.02f, c.y - sz * 0.3f), v2(c.x + sz * 0.36f, c.y),
                          v2(c.x - sz * 0.02f, c.y + sz * 0.3f), colr);
  } else if (name == "back") {
    arrowIcon(dl, c, sz, kPiF, colr);
  } else if (name == "close") {
    thickLine(dl, v2(c.x - sz * 0.28f, c.y - sz * 0.28f), v2(c.x + sz * 0.28f, c.y + sz * 0.28f), colr, t * 1.3f);
    thickLine(dl, v2(c.x - sz * 0.28f, c.y + sz * 0.28f), v2(c.x + sz * 0.28f, c.y - sz * 0.28f), colr, t * 1.3f);
  } else if (name == "check") {
    ImVec2 pts[3] = {v2(c.x - sz * 0.3f, c.y), v2(c.x - sz * 0.08f, c.y + sz * 0.24f),
                     v2(c.x + sz * 0.32f, c.y - sz * 0.24f)};
    dl->AddPolyline(pts, 3, colr, 0, t * 1.3f);
  } else if (name == "lock") {
    // From pi to 2 pi is the upper half of the circle on a screen whose y points down, which makes
    // the shackle.
    dl->PathArcTo(v2(c.x, c.y - sz * 0.08f), sz * 0.19f, kPiF, 2 * kPiF, 16);
    dl->PathStroke(colr, 0, t);
    dl->AddRectFilled(v2(c.x - sz * 0.3f, c.y - sz * 0.08f), v2(c.x + sz * 0.3f, c.y + sz * 0.38f), colr, sz * 0.06f);
    dl->AddCircleFilled(v2(c.x, c.y + sz * 0.1f), sz * 0.07f, IM_COL32(0, 0, 0, 170), 12);
  } else if (name == "star") {
    ImVec2 outer[5], inner[5];
    // Outer point i and inner point i are 36 degrees apart, so the tips and notches alternate. The
    // first tip is at -pi/2, straight up.
    for (int i = 0; i < 5; ++i) {
      float a = -kPiF / 2 + 2 * kPiF * static_cast<float>(i) / 5;
      outer[i] = v2(c.x + std::cos(a) * sz * 0.46f, c.y + std::sin(a) * sz * 0.46f);
      float b = a + kPiF / 5;
      inner[i] = v2(c.x + std::cos(b) * sz * 0.19f, c.y + std::sin(b) * sz * 0.19f);
    }
    dl->AddConvexPolyFilled(inner, 5, colr);
    // A star is not convex, so it cannot be filled in one piece: the inner pentagon is filled
    // first, then a triangle for each tip. Tip i stands between inner points i - 1 and i, and (i +
    // 4) % 5 is i - 1 with wrap-around, so tip 0 uses points 4 and 0.
    for (int i = 0; i < 5; ++i) dl->AddTriangleFilled(outer[i], inner[i], inner[(i + 4) % 5], colr);
  } else if (name == "up" || name == "arrow_up") {
    arrowIcon(dl, c, sz, -kPiF / 2, colr);
  } else if (name == "down" || name == "arrow_down") {
    arrowIcon(dl, c, sz, kPiF / 2, colr);
  } else if (name == "left" || name == "arrow_left") {
    arrowIcon(dl, c, sz, kPiF, colr);
  } else if (name == "right" || name == "arrow_right") {
    arrowIcon(dl, c, sz, 0, colr);
  } else if (name == "plus" || name == "minus") {
    dl->AddRectFilled(v2(c.x - sz * 0.32f, c.y - t * 0.7f), v2(c.x + sz * 0.32f, c.y + t * 0.7f), colr, t * 0.5f);
    if (name == "plus")
      dl->AddRectFilled(v2(c.x - t * 0.7f, c.y - sz * 0.32f), v2(c.x + t * 0.7f, c.y + sz * 0.32f), colr, t * 0.5f);
  } else if (name == "wheel" || name == "steering") {
    dl->AddCircle(c, sz * 0.38f, colr, 32, t * 1.2f);
    dl->AddCircleFilled(c, sz * 0.1f, colr, 16);
    for (float a : {kPiF, 0.0f, kPiF / 2})
      thickLine(dl, c, v2(c.x + std::cos(a) * sz * 0.38f, c.y + std::sin(a) * sz * 0.38f), colr, t);
  } else if (name == "stand" || name == "jack") {
    dl->AddRectFilled(v2(c.x - sz * 0.36f, c.y + sz * 0.22f), v2(c.x + sz * 0.36f, c.y + sz * 0.34f), colr, t * 0.4f);
    arrowIcon(dl, v2(c.x, c.y - sz * 0.08f), sz * 0.8f, kPiF / 2, colr);
  } else if (name == "sit" || name == "drive") {
    dl->AddRectFilled(v2(c.x - sz * 0.36f, c.y - sz * 0.34f), v2(c.x + sz * 0.36f, c.y - sz * 0.22f), colr, t * 0.4f);
    arrowIcon(dl, v2(c.x, c.y + sz * 0.08f), sz * 0.8f, -kPiF / 2, colr);
  } else if (name == "pedal" || name == "brake") {
    // A pedal plate with ridges; the brake is the wider one.
    float w = sz * (name == "brake" ? 0.62f : 0.42f), h = sz * 0.74f;
    dl->AddRectFilled(v2(c.x - w * 0.5f, c.y - h * 0.5f), v2(c.x + w * 0.5f, c.y + h * 0.5f), colr, sz * 0.1f);
    for (int i = -1; i <= 1; ++i)
      dl->AddRectFilled(v2(c.x - w * 0.32f, c.y + static_cast<float>(i) * h * 0.26f - t * 0.3f),
                        v2(c.x + w * 0.32f, c.y + static_cast<float>(i) * h * 0.26f + t * 0.3f), IM_COL32(0, 0, 0, 110),
                        t * 0.3f);
  } else if (name == "tip_bed" || name == "lower_bed") {
    // A lorry's chassis on two wheels under its bed: tipped up from its back end, or lying
    // flat with the way down over it.
    for (float x : {-0.22f, 0.22f}) dl->AddCircleFilled(v2(c.x + sz * x, c.y + sz * 0.3f), sz * 0.09f, colr, 12);
    dl->AddRectFilled(v2(c.x - sz * 0.4f, c.y + sz * 0.15f), v2(c.x + sz * 0.4f, c.y + sz * 0.22f), colr);
    if (name == "tip_bed") {
      // `h` is the hinge at the back end. `d` runs along the bed, 0.74 of the size at 30 degrees
      // upward (0.866 and 0.5 are its cosine and sine), and `n` is perpendicular to it, 0.16
      // thick. The four corners below go round the outline in order, as the convex fill needs.
      const ImVec2 h = v2(c.x - sz * 0.38f, c.y + sz * 0.1f), d = v2(0.866f * sz * 0.74f, -0.5f * sz * 0.74f),
                   n = v2(-0.5f * sz * 0.16f, -0.866f * sz * 0.16f);
      const ImVec2 bed[4] = {h, v2(h.x + d.x, h.y + d.y), v2(h.x + d.x + n.x, h.y + d.y + n.y),
                             v2(h.x + n.x, h.y + n.y)};
      dl->AddConvexPolyFilled(bed, 4, colr);
    } else {
      dl->AddRectFilled(v2(c.x - sz * 0.4f, c.y - sz * 0.02f), v2(c.x + sz * 0.4f, c.y + sz * 0.12f), colr, t * 0.3f);
      arrowIcon(dl, v2(c.x, c.y - sz * 0.26f), sz * 0.5f, kPiF / 2, colr);
    }
  } else if (name == "handbrake") {
    dl->AddCircle(c, sz * 0.36f, colr, 32, t);
    const char* p = "P";
    float fs = sz * 0.5f;
    ImFont* f = pick(true, fs);
    // The letter is measured and centred by hand, since this function has no access to
    // UiDraw::text(). It needs no glyph check because the atlas holds ASCII from the start.
    ImVec2 ts = f->CalcTextSizeA(fs, FLT_MAX, 0, p);
    dl->AddText(f, fs, v2(c.x - ts.x * 0.5f, c.y - ts.y * 0.5f), colr, p);
  } else if (name == "crate") {
    // A crate on a pallet.
    const ImU32 dark = IM_COL32(0, 0, 0, 120);
    dl->AddRectFilled(v2(c.x - sz * 0.34f, c.y - sz * 0.3f), v2(c.x + sz * 0.34f, c.y + sz * 0.2f), colr, sz * 0.04f);
    dl->AddRectFilled(v2(c.x - sz * 0.4f, c.y + sz * 0.26f), v2(c.x + sz * 0.4f, c.y + sz * 0.36f), colr);
    thickLine(dl, v2(c.x - sz * 0.34f, c.y - sz * 0.3f), v2(c.x + sz * 0.34f, c.y + sz * 0.2f), dark, t * 0.6f);
    thickLine(dl, v2(c.x - sz * 0.34f, c.y + sz * 0.2f), v2(c.x + sz * 0.34f, c.y - sz * 0.3f), dark, t * 0.6f);
  } else if (name == "container") {
    // A shipping container, side on, with its ribs.
    dl->AddRectFilled(v2(c.x - sz * 0.42f, c.y - sz * 0.22f), v2(c.x + sz * 0.42f, c.y + sz * 0.26f), colr, sz * 0.03f);
    for (int i = -2; i <= 2; ++i)
      dl->AddRectFilled(v2(c.x + static_cast<float>(i) * sz * 0.15f - t * 0.25f, c.y - sz * 0.16f),
                        v2(c.x + static_cast<float>(i) * sz * 0.15f + t * 0.25f, c.y + sz * 0.2f),
                        IM_COL32(0, 0, 0, 110));
  } else if (name == "wall") {
    // Three courses of bricks, the top one with a brick knocked out.
    const float bw = sz * 0.26f, bh = sz * 0.17f, g = sz * 0.03f;
    // Row 0 is the bottom course and row 2 the top one. The odd course is shifted left by half a
    // brick to make the bond.
    for (int row = 0; row < 3; ++row) {
      const float y = c.y + sz * 0.34f - static_cast<float>(row + 1) * (bh + g);
      const float shift = row % 2 ? bw * 0.5f : 0.0f;
      for (int k = -2; k <= 2; ++k) {
        float x0 = c.x + static_cast<float>(k) * (bw + g) - bw * 0.5f - shift, x1 = x0 + bw;
        x0 = std::max(x0, c.x - sz * 0.42f);
        x1 = std::min(x1, c.x + sz * 0.42f);
        // Bricks are cut to 0.42 either side of the centre, and one wholly outside ends up with x1
        // <= x0. In row 0, k = -2 would span -0.71 to -0.45, is cut to -0.42 and -0.45, and is
        // dropped, leaving three whole bricks. In row 1, k = -1 is cut to -0.42 to -0.29, a half
        // brick. Row 2 skips k = 1 for the missing brick.
        if (x1 <= x0 || (row == 2 && k == 1)) continue;
        dl->AddRectFilled(v2(x0, y), v2(x1, y + bh), colr, sz * 0.02f);
      }
    }
  } else if (name == "patches") {
    // Squares of fresh surface on a road: a grid of patches.
    const float p = sz * 0.2f, g = sz * 0.08f;
    // The parity test keeps five of the nine cells, the corners and the centre. A negative odd sum
    // gives -1 for % 2, which is also not 0, so the test holds on both sides of the centre.
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j)
        if ((i + j) % 2 == 0)
          dl->AddRectFilled(
              v2(c.x + static_cast<float>(i) * (p + g) - p * 0.5f, c.y + static_cast<float>(j) * (p + g) - p * 0.5f),
              v2(c.x + static_cast<float>(i) * (p + g) + p * 0.5f, c.y + static_cast<float>(j) * (p + g) + p * 0.5f),
              colr, sz * 0.03f);
  } else if (name == "roller") {
    // A road roller side on: the drum in front, the cab and the rear wheel behind.
    dl->AddCircleFilled(v2(c.x + sz * 0.2f, c.y + sz * 0.14f), sz * 0.2f, colr, 20);
    dl->AddCircleFilled(v2(c.x - sz * 0.26f, c.y + sz * 0.2f), sz * 0.14f, colr, 16);
    dl->AddRectFilled(v2(c.x - sz * 0.38f, c.y - sz * 0.08f), v2(c.x + sz * 0.1f, c.y + sz * 0.1f), colr, sz * 0.03f);
    dl->AddRectFilled(v2(c.x - sz * 0.3f, c.y - sz * 0.38f), v2(c.x - sz * 0.02f, c.y - sz * 0.06f), colr, sz * 0.03f);
    dl->AddRectFilled(v2(c.x - sz * 0.46f, c.y + sz * 0.33f), v2(c.x + sz * 0.46f, c.y + sz * 0.38f), colr);
  } else if (name == "shovel") {
    // A digger's bucket on its arm, over a heap.
    thickLine(dl, v2(c.x - sz * 0.38f, c.y + sz * 0.1f), v2(c.x - sz * 0.02f, c.y - sz * 0.34f), colr, t * 1.2f);
    thickLine(dl, v2(c.x - sz * 0.02f, c.y - sz * 0.34f), v2(c.x + sz * 0.16f, c.y - sz * 0.04f), colr, t * 1.2f);
    dl->AddTriangleFilled(v2(c.x + sz * 0.06f, c.y - sz * 0.06f), v2(c.x + sz * 0.36f, c.y - sz * 0.06f),
                          v2(c.x + sz * 0.14f, c.y + sz * 0.16f), colr);
    // The centre lies below the icon's middle and only the upper part of the circle is traced. The
    // convex fill closes it with a straight chord, which makes the heap's flat base.
    dl->PathArcTo(v2(c.x, c.y + sz * 0.44f), sz * 0.42f, kPiF * 1.15f, kPiF * 1.85f, 16);
    dl->PathFillConvex(colr);
  } else {
    return false;
  }
  return true;
}

// The names drawIcon() can draw, aliases included, so that a label can be tested without drawing
// it. Keep the two in step: a name missing here is written as text on buttons and touch keys,
// while a name listed here without a branch leaves a plain button blank. Sprite icons go straight
// to drawIcon() and do not consult this table.
const char* kIcons[] = {
    "pause",     "play",     "resume",    "music",      "music_off",   "sound",        "sound_off", "camera",
    "gear",      "settings", "restart",   "retry",      "rotate_left", "rotate_right", "home",      "menu",
    "next",      "back",     "close",     "check",      "lock",        "star",         "up",        "down",
    "left",      "right",    "arrow_up",  "arrow_down", "arrow_left",  "arrow_right",  "plus",      "minus",
    "wheel",     "steering", "stand",     "jack",       "sit",         "drive",        "pedal",     "brake",
    "handbrake", "tip_bed",  "lower_bed", "turn_left",  "turn_right",  "boom_up",      "boom_down", "arm_out",
    "arm_in",    "hook_up",  "hook_down", "crate",      "container",   "wall",         "patches",   "roller",
    "shovel"};

// Looks at direct children only, and counts only active ones with an enabled Text. When there is
// one, the control leaves out its own text label so that two captions do not land on top of each
// other.
bool hasTextChild(const GameObject& o) {
  for (Transform* c : o.transform().children()) {
    const GameObject& g = c->gameObject();
    if (!g.activeSelf()) continue;
    if (auto t = g.getComponent<Text>(); t && t->enabled()) return true;
  }
  return false;
}

}  // namespace

// The match is exact and case-sensitive, so a button labelled "next" shows the icon and one
// labelled "Next" shows the word.
bool UiDraw::knownIcon(const std::string& name) {
  for (const char* k : kIcons)
    if (name == k) return true;
  return false;
}

// The ImGui context has to exist before anything else here touches ImGui, and a GL context must be
// current, because the backend's start-up queries GL.
UiDraw::UiDraw(Log& log) : log_(log) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Null names stop ImGui from reading or writing its own settings and log files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Round buttons and corners from fewer segments (still round at a phone's size): a software
  // rasteriser pays for every thin triangle, and the HUD is a third fewer vertices.
  ImGui::GetStyle().CircleTessellationMaxError = 0.5f;
  // One flag for each 16-bit character. wantGlyphs() sets flags and none is cleared later, so the
  // atlas only grows over the life of this object.
  glyphs_.assign(0x10000, false);
  // ASCII to begin with: the first frame bakes half the glyphs, and any other character joins the
  // atlas when a text first shows it.
  for (unsigned c = 0x20; c < 0x7F; ++c) glyphs_[c] = true;
  bakeFonts();
  ImGui_ImplOpenGL3_Init(glIsEs() ? "#version 300 es" : "#version 330 core");
}

// Rebuilds the atlas contents from the flags in glyphs_. It only queues the fonts: the GL texture
// is replaced separately, by build(), so a later call must be followed by those steps. It must not
// run in the middle of an ImGui frame, whose draw lists refer to the old atlas.
void UiDraw::bakeFonts() {
  static_assert(sizeof(ImWchar) == sizeof(unsigned short), "glyph ranges are kept as 16-bit characters");
  ranges_.clear();
  for (unsigned c = 0x20; c < glyphs_.size(); ++c) {
    if (!glyphs_[c]) continue;
    // ranges_ holds inclusive first and last pairs, so back() is the end of the newest pair and a
    // character right after it just extends that pair. ASCII alone gives 0x20, 0x7E; adding the
    // character 0xE9 appends the pair 0xE9, 0xE9.
    if (!ranges_.empty() && ranges_.back() + 1u == c) ranges_.back() = static_cast<unsigned short>(c);
    else ranges_.insert(ranges_.end(), {static_cast<unsigned short>(c), static_cast<unsigned short>(c)});
  }
  // The zero ends the list for ImGui. ImGui keeps the pointer and reads it when the atlas is
  // built, which is why the ranges live in a member and not in a local variable.
  ranges_.push_back(0);
  const auto* ranges = reinterpret_cast<const ImWchar*>(ranges_.data());
  ImGuiIO& io = ImGui::GetIO();
  // Clearing the atlas destroys its fonts, so the pointers in gFaces are dropped below before
  // anything can use them.
  io.Fonts->Clear();
  const char* dir = "/usr/share/fonts/truetype/dejavu/";
  const std::string reg = std::string(dir) + "DejaVuSans.ttf", bold = std::string(dir) + "DejaVuSans-Bold.ttf";
  gFaces = {};
  for (int i = 0; i < 2; ++i) {
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    // The file is tested first because ImGui can stop on an assertion when it is told to load a
    // font that is not there.
    if (std::filesystem::exists(reg))
      gFaces.regular[i] = io.Fonts->AddFontFromFileTTF(reg.c_str(), kBakeSizes[i], &cfg, ranges);
    if (std::filesystem::exists(bold))
      gFaces.bold[i] = io.Fonts->AddFontFromFileTTF(bold.c_str(), kBakeSizes[i], &cfg, ranges);
  }
  if (!gFaces.regular[0]) {
    // fontsFound_ drops to false after the first warning, so later bakes, which run whenever new
    // characters turn up, do not repeat it.
    if (fontsFound_) log_.warn("DejaVu fonts not found in " + std::string(dir) + "; the UI uses the built-in font");
    fontsFound_ = false;
    io.Fonts->AddFontDefault();
  }
}

// Notes the characters of `s` the atlas does not hold yet (UTF-8; beyond 16 bits is left out).
void UiDraw::wantGlyphs(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the length of the sequence. A length of 1 here means a stray
    // continuation byte, which `ok` then rejects.
    const int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // Keeps the payload bits of the lead byte; the loop adds six more from each continuation byte.
    // For the bytes C3 A9 this starts with 3, and 3 << 6 | 0x29 gives 0xE9.
    unsigned cp = len == 4 ? b & 0x07u : len == 3 ? b & 0x0Fu : b & 0x1Fu;
    // A sequence cut off by the end of the string is refused here, before the loop could read past
    // the end.
    bool ok = len > 1 && i + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // After a malformed sequence only one byte is skipped, so decoding picks up again at the next
    // valid lead byte.
    i += ok ? static_cast<std::size_t>(len) : 1;
    // The flag is set even if the font has no such character, so each character asks for a new
    // bake only once. Characters beyond 16 bits fail the size test and ask for none, which keeps
    // them from forcing a bake every frame.
    if (ok && cp < glyphs_.size() && !glyphs_[cp]) {
      glyphs_[cp] = true;
      rebake_ = true;
    }
  }
}

// The backend goes first because it keeps its data in the ImGui context, and it frees GL objects,
// so the GL context must still be current. The font pointers die with the context's atlas.
UiDraw::~UiDraw() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
  gFaces = {};
}

// Lays `s` out inside `r` and centres it vertically; `align` is 0 for left, 1 for centre and 2 for
// right. Characters missing from the atlas are only noted here: this pass draws without them, and
// build() draws the frame again once they are baked. An empty string, a size under 1 or a width of
// 1 or less draws nothing.
void UiDraw::text(ImDrawList* dl, const std::string& s, float size, bool bold, const Rect& r, unsigned colr, int align,
                  bool shadow) {
  if (s.empty() || size < 1 || r.w <= 1) return;
  wantGlyphs(s);
  // Pointers into `s`, with trailing spaces left out, and the width measured at the size of the
  // current attempt.
  struct Line {
    const char* b;
    const char* e;
    float w;
  };
  std::vector<Line> lines;
  ImFont* font = nullptr;
  // Wrap at word ends; shrink (down to 45%) until the text fits the rectangle.
  for (int attempt = 0; attempt < 12; ++attempt) {
    // The face is chosen anew on each attempt because a shrinking size can cross from the large
    // bake to the small one, whose widths differ slightly.
    font = pick(bold, size);
    lines.clear();
    const float k = size / font->FontSize;
    const char* p = s.c_str();
    const char* end = p + s.size();
    float widest = 0;
    bool split = false;  // a word broken in two: smaller letters first, down to 12 px
    // The comparison includes `end` so that a final newline still counts as a line: "a\n" gives
    // "a" and an empty line. After the last line p becomes end + 1 and the loop stops.
    while (p <= end) {
      const char* nl = std::find(p, end, '\n');
      const char* q = p;
      if (q == nl) lines.push_back({q, q, 0});
      while (q < nl) {
        const char* e = font->CalcWordWrapPositionA(k, q, nl, r.w);
        // When not even one character fits the width, the wrap position does not move; taking one
        // byte regardless guarantees progress. The next line then completes that character.
        if (e <= q) e = q + 1;
        while (e < nl && (*e & 0xC0) == 0x80) ++e;  // never split a UTF-8 sequence
        // A break with no space on either side fell inside a word.
        if (e < nl && *e != ' ' && e[-1] != ' ') split = true;
        const char* te = e;
        while (te > q && te[-1] == ' ') --te;
        float w = font->CalcTextSizeA(size, FLT_MAX, 0, q, te).x;
        widest = std::max(widest, w);
        lines.push_back({q, te, w});
        // The spaces at a wrap belong to neither line. With those at the end trimmed above and
        // those at the start skipped here, centred and right-aligned lines are placed by their
        // visible letters.
        q = e;
        while (q < nl && *q == ' ') ++q;
      }
      p = nl + 1;
    }
    float total = size * static_cast<float>(lines.size());
    // The slack of 5% in height and 1% in width keeps rounding in the measurements from costing a
    // whole shrink step.
    const bool fits = total <= r.h * 1.05f && widest <= r.w * 1.01f;
    // A fitting text with a broken word is still shrunk while the next step stays at 12 px or
    // more: at 13 px the next would be 11.96, so the break is accepted. The last attempt is taken
    // whether it fits or not, after at most eleven steps of 0.92, or about 0.40 of the size asked
    // for.
    if ((fits && (!split || size * 0.92f < 12)) || attempt == 11) break;
    size *= 0.92f;
    if (size < 6) break;
  }
  float total = size * static_cast<float>(lines.size());
  // Text still too tall for the rectangle gets a negative remainder here and so spills equally
  // above and below.
  float y = r.y + (r.h - total) * 0.5f;
  for (auto& l : lines) {
    float x = align == 0 ? r.x : (align == 2 ? r.x + r.w - l.w : r.x + (r.w - l.w) * 0.5f);
    if (shadow) dl->AddText(font, size, v2(x + size * 0.05f, y + size * 0.06f), IM_COL32(0, 0, 0, 110), l.b, l.e);
    dl->AddText(font, size, v2(x, y), colr, l.b, l.e);
    y += size;
  }
}

// What every part of one node's drawing needs: where it is, how big, and what it is made of.
struct UiDraw::NodeDraw {
  ImDrawList* dl;
  const UiLayout& layout;
  const UiLook& look;
  Rect r;                           // moved down while a raised button is pressed
  float s = 1, minSide = 0;         // the node's scale and its shorter side
  const Image* image = nullptr;     // the node's own image, if any
  const Widget* control = nullptr;  // the first widget that takes input
  bool pressed = false, textChild = false;
};

// Paints one node in two passes over its widgets: the first finds the image and the control, the
// second draws. Nodes without widgets, root nodes and empty rectangles draw nothing.
void UiDraw::drawNode(ImDrawList* dl, const UiLayout& layout, const UiNode& n, const UiLook& look) {
  const auto widgets = UiLayout::widgetsOf(*n.object);
  if (widgets.empty() || n.parent < 0) return;
  if (n.rect.w <= 0 || n.rect.h <= 0) return;
  NodeDraw d{dl, layout, look, n.rect};
  d.s = n.scale;
  // Found before any drawing because the parts depend on each other: a button with an image draws
  // no body of its own, and an image on a control gets no card shadow.
  for (Widget* w : widgets) {
    if (!d.image) d.image = dynamic_cast<const Image*>(w);
    if (!d.control && UiLayout::isControl(*w)) d.control = w;
  }
  d.pressed = d.control && look.pressed.count(d.control);
  d.textChild = hasTextChild(*n.object);
  d.minSide = std::min(d.r.w, d.r.h);

  // A button made of an image: shadow under it, pushed down while pressed.
  if (dynamic_cast<const Button*>(d.control) && d.image) {
    const float rounding = std::min(d.image->cornerRadius * d.s, d.minSide * 0.5f);
    if (!d.pressed) softShadow(dl, d.r, rounding, d.s);
    else d.r = offset(d.r, 0, 2 * d.s);
  }

  // Widgets are painted in list order, so later ones lie on top. Any type the chain does not name
  // ends in drawTouchKey(); a new kind of widget needs its branch before that, or it appears as a
  // touch key.
  for (Widget* w : widgets) {
    if (dynamic_cast<Canvas*>(w)) continue;
    if (auto* img = dynamic_cast<Image*>(w)) drawImage(d, *img);
    else if (auto* t = dynamic_cast<Text*>(w)) drawText(d, *t);
    else if (auto* b = dynamic_cast<Button*>(w)) drawButton(d, *b);
    else if (auto* tg = dynamic_cast<Toggle*>(w)) drawToggle(d, *tg);
    else if (auto* sl = dynamic_cast<Slider*>(w)) drawSlider(d, *sl);
    else if (auto* wheel = dynamic_cast<SteeringWheel*>(w)) drawWheel(d, *wheel);
    else drawTouchKey(d, *w);
  }
  if (d.control && look.focus == d.control) {
    // The ring is built from the node's own rectangle, not d.r, so it stays put while a pressed
    // button moves down. The negative shrink puts it 4 units outside.
    Rect fr = shrink(n.rect, -4 * d.s);
    dl->AddRect(tl(fr), br(fr), col(kAccent), std::min(16 * d.s, std::min(fr.w, fr.h) * 0.5f), 0, 3 * d.s);
  }
}

// Three ways out: a glyph sprite draws just its icon, a sprite with shapes goes to drawPicture(),
// and anything else is a filled box with an optional icon on top. The sprite's colour multiplies
// the image's in all three.
void UiDraw::drawImage(NodeDraw& d, const Image& img) {
  ImDrawList* dl = d.dl;
  const Rect& r = d.r;
  const float s = d.s, minSide = d.minSide;
  Color c = img.color;
  std::string icon;
  if (img.sprite) {
    c = mul(c, img.sprite->color);
    icon = img.sprite->icon;
    if (img.sprite->glyph) {
      // The glyph alone, as large as the image, in its colour.
      if (!icon.empty() && c.a > 0 && !drawIcon(dl, icon, v2(r.x + r.w * 0.5f, r.y + r.h * 0.5f), minSide, col(c)) &&
          unknownIcons_.insert(icon).second)
        log_.warn("sprite icon '" + icon + "' is not one the UI can draw");
      return;
    }
    if (!img.sprite->shapes.empty()) {
      drawPicture(dl, *img.sprite, r, c);
      return;
    }
  }
  // Capping the radius at half the shorter side turns an oversized corner radius into a pill
  // shape.
  float rounding = std::min(img.cornerRadius * s, minSide * 0.5f);
  // Opaque rounded cards and panels smaller than the window stand off what is under them.
  bool card = !d.control && c.a > 0.95f && img.fill == Image::Fill::None && rounding > 0 &&
              r.w * r.h < 0.6f * d.layout.width() * d.layout.height();
  // In a 1280 x 720 window the limit is 552,960 square pixels: a 900 x 600 panel (540,000) gets a
  // shadow, a 1000 x 600 one does not. Controls are left out of the test.
  if (card) softShadow(dl, r, rounding, s * 0.7f);
  const float f = img.fillAmount();
  switch (img.fill) {
    case Image::Fill::None: dl->AddRectFilled(tl(r), br(r), col(c), rounding); break;
    case Image::Fill::Horizontal:
      if (f > 0) {
        // The full shape is drawn and clipped to the filled share, not drawn narrower. The rounded
        // left end thus keeps its form at every value and the moving edge stays straight.
        dl->PushClipRect(tl(r), v2(r.x + r.w * f, r.y + r.h), true);
        dl->AddRectFilled(tl(r), br(r), col(c), rounding);
        // A gloss line along the top of a bar.
        dl->AddRectFilled(v2(r.x + rounding * 0.5f, r.y + r.h * 0.12f),
                          v2(r.x + r.w - rounding * 0.5f, r.y + r.h * 0.3f), IM_COL32(255, 255, 255, 50), r.h * 0.1f);
        dl->PopClipRect();
      }
      break;
    case Image::Fill::Vertical:
      if (f > 0) {
        // The clip begins at the height (1 - f) from the top, so the bar fills from the bottom up.
        dl->PushClipRect(v2(r.x, r.y + r.h * (1 - f)), br(r), true);
        dl->AddRectFilled(tl(r), br(r), col(c), rounding);
        dl->PopClipRect();
      }
      break;
    case Image::Fill::Radial: {
      // Clockwise from the top.
      ImVec2 ctr = v2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
      float rad = minSide * 0.5f;
      // A full circle takes 64 slices and a half one 32, which keeps the edge equally smooth at
      // any amount. At 0 the minimum of two slices remains, but they have no angle and so cover
      // nothing.
      int segs = std::max(2, static_cast<int>(64 * f));
      for (int i = 0; i < segs; ++i) {
        float a0 = -kPiF / 2 + 2 * kPiF * f * static_cast<float>(i) / static_cast<float>(segs);
        float a1 = -kPiF / 2 + 2 * kPiF * f * static_cast<float>(i + 1) / static_cast<float>(segs);
        dl->AddTriangleFilled(ctr, v2(ctr.x + std::cos(a0) * rad, ctr.y + std::sin(a0) * rad),
                              v2(ctr.x + std::cos(a1) * rad, ctr.y + std::sin(a1) * rad), col(c));
      }
      break;
    }
  }
  if (!icon.empty()) {
    ImVec2 ctr = v2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
    // The icon is coloured against the box it sits on, and the same set of names limits the
    // warning to one for each name.
    if (!drawIcon(dl, icon, ctr, minSide * 0.62f, col(contrast(c))) && unknownIcons_.insert(icon).second)
      log_.warn("sprite icon '" + icon + "' is not one the UI can draw");
  }
}

// Draws a sprite's shapes in list order, later ones on top. Points are fractions of the rectangle,
// (0, 0) its top left and (1, 1) its bottom right, so a picture stretches with its image; whatever
// goes beyond is clipped.
void UiDraw::drawPicture(ImDrawList* dl, const Sprite& sp, const Rect& r, Color tint) {
  if (tint.a <= 0 || r.w <= 0 || r.h <= 0) return;
  auto at = [&](Vec2 p) { return v2(r.x + p.x * r.w, r.y + p.y * r.h); };
  dl->PushClipRect(tl(r), br(r), true);
  std::vector<ImVec2> pts;
  for (const SpriteShape& sh : sp.shapes) {
    const ImU32 c = col(mul(sh.color, tint));
    // Sizes scale with the height alone, so circles stay round in a stretched picture. The same
    // number is a corner radius for Rect, the radius for Circle and the thickness for Line.
    const float size = sh.size * r.h;
    switch (sh.kind) {
      case SpriteShape::Kind::Rect:
        if (sh.points.size() >= 2) {
          ImVec2 a = at(sh.points[0]);
          // For a rectangle the second point is its width and height, not its opposite corner.
          dl->AddRectFilled(a, v2(a.x + sh.points[1].x * r.w, a.y + sh.points[1].y * r.h), c, size);
        }
        break;
      case SpriteShape::Kind::Circle:
        if (!sh.points.empty()) dl->AddCircleFilled(at(sh.points[0]), size, c, 0);
        break;
      case SpriteShape::Kind::Poly:
        pts.clear();
        for (Vec2 p : sh.points) pts.push_back(at(p));
        // The fill works for convex outlines only; a concave shape has to be given as several
        // polygons. Fewer than three points draw nothing.
        if (pts.size() >= 3) dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), c);
        break;
      case SpriteShape::Kind::Line:
        if (sh.points.size() >= 2) dl->AddLine(at(sh.points[0]), at(sh.points[1]), c, std::max(1.0f, size));
        break;
    }
  }
  dl->PopClipRect();
}

void UiDraw::drawText(NodeDraw& d, const Text& t) {
  int align = t.align == Text::Align::Left ? 0 : (t.align == Text::Align::Right ? 2 : 1);
  // Only light and mostly opaque text gets a shadow. Dark letters would just look smeared by it.
  text(d.dl, t.text, t.fontSize * d.s, t.bold, d.r, col(t.color), align, luminance(t.color) > 0.6f && t.color.a > 0.5f);
}

// Without an image the button paints its own raised body; with one it only adds the pressed and
// disabled tints over it. The label comes last, on top of both.
void UiDraw::drawButton(NodeDraw& d, const Button& b) {
  ImDrawList* dl = d.dl;
  Rect& r = d.r;
  const float s = d.s, minSide = d.minSide;
  const Image* image = d.image;
  float rounding = std::min(14 * s, minSide * 0.5f);
  Color body = b.color;
  if (!image) {
    Rect q = d.pressed ? offset(r, 0, 2 * s) : r;
    if (!d.pressed) {
      softShadow(dl, r, rounding, s);
      // The darker slab 4 units lower is the button's visible edge. It is left out while pressed,
      // when the body itself moves 2 units down, so the button looks pushed in.
      dl->AddRectFilled(tl(offset(r, 0, 4 * s)), br(offset(r, 0, 4 * s)), col(shade(body, 0.62f)), rounding);
    }
    dl->AddRectFilled(tl(q), br(q), col(d.pressed ? shade(body, 0.88f) : body), rounding);
    dl->AddRectFilled(v2(q.x + rounding * 0.4f, q.y + 3 * s), v2(q.x + q.w - rounding * 0.4f, q.y + q.h * 0.45f),
                      IM_COL32(255, 255, 255, 38), rounding * 0.8f);
    // `r` refers to the node's shared rectangle, so the disabled tint, the label and any widget
    // painted after this one on the node follow the moved body.
    r = q;
  } else if (d.pressed) {
    float ir = std::min(image->cornerRadius * s, minSide * 0.5f);
    dl->AddRectFilled(tl(r), br(r), IM_COL32(0, 0, 0, 50), ir);
  }
  if (!b.interactable) {
    float ir = image ? std::min(image->cornerRadius * s, minSide * 0.5f) : rounding;
    dl->AddRectFilled(tl(r), br(r), IM_COL32(120, 120, 120, 130), ir);
  }
  if (!d.textChild && !b.label.empty()) {
    // The label must contrast with what was really painted: the image's colour times the sprite's,
    // or the body colour if there is no image.
    Color under = image ? mul(image->color, image->sprite ? image->sprite->color : Color{}) : body;
    if (UiDraw::knownIcon(b.label))
      drawIcon(dl, b.label, v2(r.x + r.w * 0.5f, r.y + r.h * 0.5f), minSide * 0.6f, col(contrast(under)));
    else text(dl, b.label, std::min(30 * s, r.h * 0.5f), true, shrink(r, 6 * s), col(contrast(under)), 1, false);
  }
}

void UiDraw::drawToggle(NodeDraw& d, const Toggle& tg) {
  ImDrawList* dl = d.dl;
  const Rect& r = d.r;
  const float s = d.s, minSide = d.minSide;
  const bool on = tg.isOn();
  float rounding = std::min(12 * s, minSide * 0.5f);
  Color body = tg.color;
  if (!d.image) {
    softShadow(dl, r, rounding, s * 0.6f);
    dl->AddRectFilled(tl(r), br(r), col(body), rounding);
    if (on) dl->AddRect(tl(r), br(r), col(kAccent), rounding, 0, 3 * s);
  }
  // The mark keeps to a thumb's size on a tall toggle, leaving its width to the label.
  float box = std::min({r.h * 0.56f, r.w * 0.5f, 36 * s});
  // On a 200 x 60 toggle at scale 1 the box is min(33.6, 100, 36) = 33.6 and the pad 12. At a
  // height of 100 the 36 limit applies instead.
  float pad = std::min(r.h * 0.2f, 12 * s);
  ImVec2 bc = v2(r.x + pad + box * 0.5f, r.y + r.h * 0.5f);
  // A toggle in a group gets a round mark, one on its own a square box with a tick.
  if (!tg.group.empty()) {
    dl->AddCircleFilled(bc, box * 0.5f, IM_COL32(255, 255, 255, 235), 24);
    dl->AddCircle(bc, box * 0.5f, col(on ? kAccent : Color{0.55f, 0.57f, 0.6f, 1}), 24, 2.5f * s);
    if (on) dl->AddCircleFilled(bc, box * 0.28f, col(kAccent), 20);
  } else {
    Rect bx{bc.x - box * 0.5f, bc.y - box * 0.5f, box, box};
    dl->AddRectFilled(tl(bx), br(bx), on ? col(kAccent) : IM_COL32(255, 255, 255, 235), box * 0.2f);
    dl->AddRect(tl(bx), br(bx), col(on ? shade(kAccent, 0.8f) : Color{0.55f, 0.57f, 0.6f, 1}), box * 0.2f, 0, 2 * s);
    if (on) drawIcon(dl, "check", bc, box, IM_COL32(255, 255, 255, 255));
  }
  if (!d.textChild && !tg.label.empty()) {
    // In the 200 x 60 example the label starts at 12 + 33.6 + 12 = 57.6 and is 200 - 57.6 - 9 =
    // 133.4 wide. On a very narrow toggle the width stops at 0, and text() then draws nothing.
    Rect lr{bc.x + box * 0.5f + pad, r.y, 0, r.h};
    lr.w = std::max(0.0f, r.x + r.w - lr.x - pad * 0.75f);
    text(dl, tg.label, std::min(24 * s, r.h * 0.48f), true, lr, col(contrast(d.image ? d.image->color : body)), 0,
         false);
  }
  if (!tg.interactable) dl->AddRectFilled(tl(r), br(r), IM_COL32(120, 120, 120, 120), rounding);
}

void UiDraw::drawSlider(NodeDraw& d, const Slider& sl) {
  ImDrawList* dl = d.dl;
  const Rect& r = d.r;
  const float s = d.s;
  float range = sl.maxValue() - sl.minValue();
  // A range of zero or less shows an empty slider instead of dividing by zero.
  float f = range > 0 ? (sl.value() - sl.minValue()) / range : 0;
  // A slider no finger can take is a gauge: a bar, no knob.
  const bool gauge = !sl.raycastTarget;
  float knob = gauge ? 0 : std::min(r.h * 0.46f, r.w * 0.2f);
  float th = gauge ? std::max(6 * s, r.h * 0.6f) : std::max(6 * s, r.h * 0.26f);
  // The track is inset by the knob's radius at both ends, so the knob stays inside the rectangle
  // at either extreme. For 300 x 40 the radius is 18.4 and the track 263.2 wide, and a half-way
  // value puts the knob at 18.4 + 131.6 = 150.
  Rect track{r.x + knob, r.y + (r.h - th) * 0.5f, std::max(0.0f, r.w - 2 * knob), th};
  dl->AddRectFilled(tl(track), br(track), IM_COL32(20, 24, 30, 120), th * 0.5f);
  Color fill = isWhite(sl.color) ? kAccent : sl.color;
  float kx = track.x + track.w * f;
  if (f > 0) dl->AddRectFilled(tl(track), v2(kx, track.y + th), col(fill), th * 0.5f);
  if (!gauge) {
    ImVec2 kc = v2(kx, r.y + r.h * 0.5f);
    dl->AddCircleFilled(v2(kc.x, kc.y + 2.5f * s), knob, IM_COL32(0, 0, 0, 60), 28);
    dl->AddCircleFilled(kc, knob, IM_COL32(255, 255, 255, 255), 28);
    dl->AddCircle(kc, knob * 0.55f, col(fill), 24, 3 * s);
  }
  if (!sl.interactable) dl->AddRectFilled(tl(r), br(r), IM_COL32(120, 120, 120, 110), th);
}

void UiDraw::drawWheel(NodeDraw& d, const SteeringWheel& wheel) {
  ImDrawList* dl = d.dl;
  const Rect& r = d.r;
  const float s = d.s, minSide = d.minSide;
  // A steering wheel turned to its angle: rim, three spokes, hub and a mark at the top.
  ImVec2 c = v2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
  float rad = minSide * 0.46f, t = std::max(4.0f, rad * 0.16f);
  // Degrees become radians, and a quarter turn is taken off so that 0 points up. Positive angles
  // turn clockwise on screen: 90 degrees gives a = 0, with the mark at the right.
  float a = wheel.angle() * kPiF / 180.0f - kPiF / 2;  // 0 is straight up
  ImU32 rim = wheel.grabbed() ? col(kAccent) : IM_COL32(40, 42, 48, 235);
  dl->AddCircleFilled(v2(c.x, c.y + 3 * s), rad + t * 0.5f, IM_COL32(0, 0, 0, 60), 48);
  dl->AddCircle(c, rad, rim, 48, t);
  for (float k : {kPiF / 2, kPiF * 7 / 6, -kPiF / 6}) {
    // The added quarter turn cancels the one in `a`, so at rest the spokes lie at the listed
    // angles: one straight down, the others to the upper left and upper right.
    float b = a + k + kPiF / 2;
    dl->AddLine(c, v2(c.x + std::cos(b) * rad, c.y + std::sin(b) * rad), IM_COL32(60, 62, 70, 235), t * 0.8f);
  }
  dl->AddCircleFilled(c, rad * 0.26f, IM_COL32(70, 72, 80, 245), 28);
  dl->AddCircleFilled(c, rad * 0.12f, col(kAccent), 20);
  dl->AddCircleFilled(v2(c.x + std::cos(a) * rad, c.y + std::sin(a) * rad), t * 0.7f, IM_COL32(255, 255, 255, 255), 16);
}

// Pad buttons and the driving package's buttons: round, glassy touch keys.
void UiDraw::drawTouchKey(NodeDraw& d, const Widget& w) {
  ImDrawList* dl = d.dl;
  const Rect& r = d.r;
  const float s = d.s, minSide = d.minSide;
  const auto* pad = dynamic_cast<const PadButton*>(&w);
  const auto* drive = dynamic_cast<const DriveButton*>(&w);
  // Asks about this very widget. d.pressed covers only the node's first control, which may be
  // another one.
  const bool held = d.look.pressed.count(&w) > 0;
  // Sides within 20% of each other count as square and give a full circle: 100 x 85 is round, 100
  // x 75 is a rounded rectangle.
  bool round = std::abs(r.w - r.h) < 0.2f * std::max(r.w, r.h);
  float rounding = round ? minSide * 0.5f : std::min(18 * s, minSide * 0.4f);
  // See-through over the scene: the job shows between and behind the pad's buttons.
  Color body = isWhite(w.color) ? Color{0.1f, 0.12f, 0.15f, 0.45f} : w.color;
  if (held) body = withAlpha(kAccent, 0.92f);
  Rect q = held ? shrink(r, minSide * 0.03f) : r;
  if (pad && pad->marked && !held) {
    // The control to use now: a green body and a ring that swells and fades, twice a second.
    const float phase = static_cast<float>(std::fmod(clock_ * 2.0, 1.0));
    const ImVec2 mc = v2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
    // As `phase` runs from 0 to 1 the ring grows from 0.52 to 0.72 of the shorter side, thins from
    // 5 to 2 units and fades out, then starts over. It is drawn before the body, which covers its
    // inner part.
    dl->AddCircle(mc, minSide * (0.52f + 0.2f * phase), col(kGo, 1 - phase), 32, (5 - 3 * phase) * s);
    body = withAlpha(kGo, 0.78f);
  }
  dl->AddRectFilled(tl(offset(q, 0, 3 * s)), br(offset(q, 0, 3 * s)), IM_COL32(0, 0, 0, 60), rounding);
  dl->AddRectFilled(tl(q), br(q), col(body), rounding);
  dl->AddRect(tl(q), br(q), IM_COL32(255, 255, 255, held ? 255 : 190), rounding, 0, 2.5f * s);
  // A label set on the widget wins. Without one, a pad button shows its key, a drive button the
  // icon of its role, and any other widget its type name.
  std::string label = pad ? pad->label : (drive ? drive->label : std::string());
  if (pad && label.empty()) label = padKeyLabel(pad->key);
  if (drive && label.empty()) {
    switch (drive->role) {
      case DriveButton::Role::Throttle: label = "pedal"; break;
      case DriveButton::Role::Brake: label = "brake"; break;
      case DriveButton::Role::Left: label = "left"; break;
      case DriveButton::Role::Right: label = "right"; break;
      case DriveButton::Role::Handbrake: label = "handbrake"; break;
    }
  }
  if (!pad && !drive && label.empty()) label = w.typeName();
  ImVec2 ctr = v2(q.x + q.w * 0.5f, q.y + q.h * 0.5f);
  Color fg = held ? kDarkText : kLightText;
  // The keyboard key that does the same (the player's binding), small in the corner (never
  // under 12 px).
  auto drawKey = [&] {
    // No corner key is drawn for a button without a key, or when the main label is already that
    // key's name, which would show it twice.
    if (!pad || pad->key == KeyCode::None || label == padKeyLabel(pad->key)) return;
    float ks = std::max(12.0f, minSide * 0.2f);
    Rect kr{q.x + q.w * 0.58f, q.y + q.h * 0.68f, q.w * 0.34f, ks * 1.1f};
    text(dl, padKeyLabel(pad->key), ks, true, kr, col(withAlpha(fg, 0.8f)), 1, false);
  };
  // An icon is drawn even if the node has a text child; only the written label gives way to the
  // child.
  if (UiDraw::knownIcon(label) && drawIcon(dl, label, ctr, minSide * 0.58f, col(fg))) {
    drawKey();
  } else if (!d.textChild) {
    if (pad && pad->key != KeyCode::None && label != padKeyLabel(pad->key)) {
      // A word on a key-bound button sits a little high, to leave its key room.
      text(dl, label, std::min(24 * s, q.h * 0.34f), true, {q.x + 4 * s, q.y + 4 * s, q.w - 8 * s, q.h * 0.62f},
           col(fg), 1, false);
      drawKey();
    } else {
      text(dl, label, std::min(24 * s, q.h * 0.4f), true, shrink(q, 4 * s), col(fg), 1, false);
    }
  }
}

// Paints the banners and, when one is open, the full-screen card over them. The rectangles come
// from HouseAdverts, and this code only scales its details to them: a banner's units are 1/50 of
// its height, the card's 1/400.
void UiDraw::drawAdverts(ImDrawList* dl, const HouseAdverts& ads, float w, float h) {
  for (auto& [id, placement] : ads.banners()) {
    Rect r = HouseAdverts::bannerRect(placement, w, h);
    float s = r.h / 50;
    dl->AddRectFilled(tl(r), br(r), IM_COL32(28, 36, 48, 235), 6 * s);
    dl->AddRectFilled(tl(r), v2(r.x + r.h, r.y + r.h), col(kAccent), 6 * s, ImDrawFlags_RoundCornersLeft);
    drawIcon(dl, "star", v2(r.x + r.h * 0.5f, r.y + r.h * 0.5f), r.h * 0.7f, IM_COL32(255, 255, 255, 255));
    text(dl, "Site Crew: twelve jobs, one city", 15 * s, true,
         {r.x + r.h * 1.2f, r.y + 4 * s, r.w - r.h * 1.9f, r.h * 0.55f}, IM_COL32(255, 255, 255, 255), 0, false);
    text(dl, "House ad", 11 * s, false, {r.x + r.h * 1.2f, r.y + r.h * 0.58f, r.w - r.h * 1.9f, r.h * 0.35f},
         IM_COL32(190, 200, 215, 255), 0, false);
  }
  if (!ads.interstitialOpen()) return;
  dl->AddRectFilled(v2(0, 0), v2(w, h), IM_COL32(8, 10, 14, 170));
  Rect c = HouseAdverts::cardRect(w, h);
  float s = c.h / 400;
  softShadow(dl, c, 24 * s, 2 * s);
  dl->AddRectFilled(tl(c), br(c), IM_COL32(250, 250, 247, 255), 24 * s);
  Rect band{c.x, c.y, c.w, c.h * 0.45f};
  dl->AddRectFilled(tl(band), br(band), col(kAccent), 24 * s, ImDrawFlags_RoundCornersTop);
  // A crane over a block, in primitives.
  float gx = band.x + band.w * 0.5f, gy = band.y + band.h * 0.86f, u = band.h / 10;
  ImU32 dark = IM_COL32(40, 42, 48, 255);
  dl->AddRectFilled(v2(gx - 6 * u, gy - 0.6f * u), v2(gx + 6 * u, gy), dark, u * 0.2f);
  dl->AddRectFilled(v2(gx - 3.6f * u, gy - 7.5f * u), v2(gx - 2.8f * u, gy - 0.6f * u), dark);
  dl->AddRectFilled(v2(gx - 4.5f * u, gy - 7.9f * u), v2(gx + 5 * u, gy - 7.1f * u), dark);
  dl->AddLine(v2(gx + 3.6f * u, gy - 7.1f * u), v2(gx + 3.6f * u, gy - 3.6f * u), dark, u * 0.15f);
  dl->AddRectFilled(v2(gx + 2.7f * u, gy - 3.6f * u), v2(gx + 4.5f * u, gy - 2.2f * u), IM_COL32(255, 255, 255, 255),
                    u * 0.2f);
  dl->AddRectFilled(v2(gx - 1.5f * u, gy - 3 * u), v2(gx + 1.5f * u, gy - 0.6f * u), IM_COL32(255, 255, 255, 230),
                    u * 0.2f);
  text(dl, "SITE CREW", 40 * s, true, {c.x + 20 * s, band.y + band.h + 14 * s, c.w - 40 * s, 52 * s}, col(kDarkText), 1,
       false);
  text(dl, "Twelve jobs across the city. Lift, haul, dig and pave before the clock runs out.", 20 * s, false,
       {c.x + 40 * s, band.y + band.h + 70 * s, c.w - 80 * s, 70 * s}, IM_COL32(70, 74, 84, 255), 1, false);
  text(dl, "House ad", 14 * s, false, {c.x + 20 * s, c.y + c.h - 34 * s, c.w - 40 * s, 24 * s},
       IM_COL32(140, 144, 150, 255), 1, false);
  Rect x = ads.closeRectHere(w, h);
  ImVec2 xc = v2(x.x + x.w * 0.5f, x.y + x.h * 0.5f);
  dl->AddCircleFilled(v2(xc.x, xc.y + 2 * s), x.w * 0.5f, IM_COL32(0, 0, 0, 60), 28);
  dl->AddCircleFilled(xc, x.w * 0.5f, IM_COL32(255, 255, 255, 255), 28);
  drawIcon(dl, "close", xc, x.w * 0.6f, dark);
}

// The canvases' scale: reference pixels of 1280 x 720 to window pixels.
static float uiScale(float w, float h) { return std::max(0.1f, std::min(w / 1280.0f, h / 720.0f)); }

// Where the demo's banner lies. The two button rectangles below derive from it, and drawDemo()
// paints all three from these functions, so a change here moves the drawing and the rectangles
// together.
Rect UiDraw::demoBannerRect(float w, float h) {
  // Top left, over the HUD's own pause, music and camera buttons (a demo takes no input of the
  // player's, so they have nothing to do while it plays) and left of the mission line: clear of
  // the speed and distance readout and of the job in the middle of the view.
  const float s = uiScale(w, h);
  // At 1280 x 720 these are plain pixels. At 844 x 390 the scale is min(0.66, 0.54) = 0.54, and
  // the banner is about 168 x 58.
  return {16 * s, 16 * s, 310 * s, 108 * s};
}

Rect UiDraw::demoSpeedRect(float w, float h) {
  Rect b = demoBannerRect(w, h);
  // Dividing by the banner's design height of 108 recovers its scale. In those units the speed
  // button spans 110 to 202 and the stop button 210 to 302 of 310, leaving 8 between them and at
  // the edge.
  const float s = b.h / 108;
  return {b.x + 110 * s, b.y + 8 * s, 92 * s, 92 * s};
}

Rect UiDraw::demoStopRect(float w, float h) {
  Rect b = demoBannerRect(w, h);
  const float s = b.h / 108;
  return {b.x + 210 * s, b.y + 8 * s, 92 * s, 92 * s};
}

void UiDraw::drawDemo(ImDrawList* dl, const DemoOverlay& demo, float w, float h) {
  const float s = uiScale(w, h);
  const ImU32 red = IM_COL32(214, 52, 44, 255), white = IM_COL32(255, 255, 255, 255);
  // Swings between 0.2 and 1 about every 1.6 seconds. It drives the alpha of the hint in the title
  // view and of the red dot in the banner, so neither disappears entirely.
  const float pulse = 0.6f + 0.4f * static_cast<float>(std::cos(demo.time * 4.0));
  if (demo.attract) {
    // The title over the demo, which plays on, dimmed, behind it.
    dl->AddRectFilled(v2(0, 0), v2(w, h), IM_COL32(8, 10, 14, 110));
    Rect title{0, h * 0.14f, w, 120 * s};
    text(dl, "SITE CREW", 104 * s, true, title, white, 1, true);
    Rect tag{(w - 220 * s) / 2, title.y + title.h + 8 * s, 220 * s, 52 * s};
    dl->AddRectFilled(tl(tag), br(tag), red, 26 * s);
    text(dl, "DEMO", 34 * s, true, tag, white, 1, false);
    Rect hint{0, h - 110 * s, w, 60 * s};
    text(dl, "Tap anywhere to play", 40 * s, true, hint, IM_COL32(255, 255, 255, static_cast<int>(255 * pulse)), 1,
         true);
    // The title view replaces the frame and banner, so the speed and stop buttons are not painted
    // in it.
    return;
  }
  // A red frame round the picture says it is not the player's game.
  const float t = 6 * s;
  // ImGui centres a stroke on its path, so the path is inset by half the thickness to keep the
  // whole frame inside the window.
  dl->AddRect(v2(t * 0.5f, t * 0.5f), v2(w - t * 0.5f, h - t * 0.5f), red, 0, 0, t);
  Rect b = demoBannerRect(w, h);
  softShadow(dl, b, 24 * s, 2 * s);
  dl->AddRectFilled(tl(b), br(b), IM_COL32(24, 28, 36, 238), 24 * s);
  const float u = b.h / 108;
  dl->AddCircleFilled(v2(b.x + 55 * u, b.y + 20 * u), 7 * u, IM_COL32(214, 52, 44, static_cast<int>(255 * pulse)), 20);
  text(dl, "DEMO", 30 * u, true, {b.x + 6 * u, b.y + 30 * u, 98 * u, 38 * u}, IM_COL32(255, 90, 80, 255), 1, false);
  // Never under 12 pixels on a small phone (844 x 390).
  std::string level = BonusJobs::isBonusDemo(demo.level) ? "Bonus " + std::to_string(demo.level - BonusJobs::kDemoBase)
                      : demo.level > 0                   ? "Level " + std::to_string(demo.level)
                                                         : "";
  // A level of 0 or less that is not a bonus demo leaves an empty string, which text() ignores. At
  // 844 x 390 the size is 22.5 x 0.54, or about 12.2 pixels.
  text(dl, level, 22.5f * u, false, {b.x + 4 * u, b.y + 70 * u, 102 * u, 28 * u}, IM_COL32(210, 216, 226, 255), 1,
       false);
  Rect speed = demoSpeedRect(w, h), stop = demoStopRect(w, h);
  // Lit while the demo plays at double speed.
  dl->AddRectFilled(tl(speed), br(speed), demo.speed > 1 ? IM_COL32(242, 165, 22, 255) : IM_COL32(70, 80, 96, 255),
                    18 * u);
  text(dl, "2x", 34 * u, true, speed, white, 1, false);
  dl->AddRectFilled(tl(stop), br(stop), red, 18 * u);
  const ImVec2 mid = v2(stop.x + stop.w * 0.5f, stop.y + 36 * u);
  dl->AddRectFilled(v2(mid.x - 13 * u, mid.y - 13 * u), v2(mid.x + 13 * u, mid.y + 13 * u), white, 3 * u);
  text(dl, "Stop", 22 * u, true, {stop.x, stop.y + 56 * u, stop.w, 28 * u}, white, 1, false);
}

// Splits the costly first-use work into steps, so a caller can count `part` up from 0, one step at
// a time, until it gets false. Keep the order: the atlas is built in part 0, before part 1 makes
// the backend's GL objects from it.
bool UiDraw::warmUp(int part) {
  switch (part) {
    case 0: ImGui::GetIO().Fonts->Build(); return true;
    case 1: ImGui_ImplOpenGL3_CreateDeviceObjects(); return true;
    case 2: layer_.ensurePrograms(); return true;
    default: return false;
  }
}

// Produces the frame's draw data without drawing it to the screen. A GL context must be current
// all the same, since a new bake replaces the font texture here.
void UiDraw::build(const UiLayout& layout, const UiLook& look, const HouseAdverts* adverts, float dt,
                   const DemoOverlay* demo) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = v2(std::max(1.0f, layout.width()), std::max(1.0f, layout.height()));
  // ImGui expects a time step above zero, so a paused or repeated frame passes a tiny one. The
  // animation clock below takes the real step but refuses to run backwards.
  io.DeltaTime = std::max(dt, 1e-4f);
  clock_ += std::max(dt, 0.0f);
  // The first pass may find characters the atlas lacks; the second bakes them and draws the same
  // texts again. Should the second pass leave rebake_ set, the next build() picks it up.
  for (int pass = 0; pass < 2; ++pass) {
    if (rebake_) {
      rebake_ = false;
      bakeFonts();
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
      gl::forget();  // the old texture's name may come back for the new one
      // Stays set until a draw call has used it, so the change is not lost if a built frame is
      // never drawn.
      fontsChanged_ = true;
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    // Cleared on each pass, because the ranges of an abandoned first pass do not match the lists
    // of the second.
    pieces_.clear();
    if (!demo || !demo->attract)
      for (const UiNode& n : layout.nodes()) {
        // Each node's triangles are a piece of the layer, told apart by its object.
        const int v0 = dl->VtxBuffer.Size, i0 = dl->IdxBuffer.Size;
        drawNode(dl, layout, n, look);
        // A piece holds the vertex and index ranges its node added, and a node that added no
        // triangles gets none. The list number is -1 for now, since positions in the draw data are
        // known only after Render().
        if (dl->IdxBuffer.Size > i0) pieces_.push_back({n.object, -1, v0, dl->VtxBuffer.Size, i0, dl->IdxBuffer.Size});
      }
    // Adverts, the demo and the notice go to the foreground list, which ImGui draws after the
    // background list that holds the widgets. Among themselves they stack in this order, the
    // notice on top.
    if (adverts) drawAdverts(ImGui::GetForegroundDrawList(), *adverts, layout.width(), layout.height());
    if (demo) drawDemo(ImGui::GetForegroundDrawList(), *demo, layout.width(), layout.height());
    if (noticeLeft_ > 0 && !notice_.empty()) {
      const float h = std::max(36.0f, layout.height() * 0.075f);
      const Rect strip{layout.width() * 0.1f, h * 0.3f, layout.width() * 0.8f, h};
      ImDrawList* fg = ImGui::GetForegroundDrawList();
      fg->AddRectFilled(v2(strip.x, strip.y), v2(strip.x + strip.w, strip.y + strip.h), IM_COL32(150, 30, 25, 230),
                        h * 0.25f);
      text(fg, notice_, h * 0.48f, true, strip, IM_COL32(255, 255, 255, 255), 1, false);
    }
    // Closes the frame even when it is about to be repeated, because ImGui requires each frame to
    // end before a new one begins.
    ImGui::Render();
    if (!rebake_) break;  // a text showed characters the atlas lacks: bake them and draw again
  }
  // The lists as the draw data holds them (an empty one is left out): the background's pieces,
  // and whatever the foreground holds (adverts, a notice, a demo's banner) as one more.
  ImDrawData* data = ImGui::GetDrawData();
  const ImDrawList* bg = ImGui::GetBackgroundDrawList();
  const ImDrawList* fg = ImGui::GetForegroundDrawList();
  int bgAt = -1;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    // The widgets' list already has its pieces and only its position is noted. Any other list with
    // triangles becomes one whole piece; the foreground's is keyed by the address of notice_,
    // which stays the same from frame to frame.
    if (list == bg) bgAt = l;
    else if (list->IdxBuffer.Size > 0)
      pieces_.push_back({list == fg ? static_cast<const void*>(&notice_) : list, l, 0, list->VtxBuffer.Size, 0,
                         list->IdxBuffer.Size});
  }
  for (UiLayer::Piece& p : pieces_)
    if (p.list < 0) p.list = bgAt;  // it drew triangles, so the list is there
  // Counted down once for each build(), outside the loop, so a repeated pass does not shorten the
  // notice.
  if (noticeLeft_ > 0) noticeLeft_ -= dt;
  ImDrawData* d = ImGui::GetDrawData();
  drawCalls_ = 0;
  for (int i = 0; i < d->CmdListsCount; ++i) drawCalls_ += d->CmdLists[i]->CmdBuffer.Size;
  vertices_ = d->TotalVtxCount;
  built_ = true;
}

// Draws the built frame straight away. Clearing built_ means one build() feeds one draw, and a
// second call, or a call to renderLayer() after this one, does nothing. It has to come before the
// next build(), which replaces ImGui's draw data.
void UiDraw::drawDirect(int w, int h) {
  if (!built_) return;
  built_ = false;
  layer_.drawDirect(*ImGui::GetDrawData(), w, h, &pieces_);
  fontsChanged_ = false;
}

// The other way to use up a built frame: it updates the layer, passing on whether the font texture
// changed since the last draw, as well as the pieces. Like drawDirect() it returns at once when no
// new frame is waiting.
void UiDraw::renderLayer(int w, int h) {
  if (!built_) return;
  built_ = false;
  layer_.update(*ImGui::GetDrawData(), w, h, fontsChanged_, &pieces_);
  fontsChanged_ = false;
}

}  // namespace sc::client
