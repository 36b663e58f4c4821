#pragma once
// Draws the widget tree with Dear ImGui draw lists: rounded shapes with shadows, DejaVu text,
// icons made of primitives. ImGui here is only a drawing layer; the game's widgets take input
// through client/Client. Needs a current GL context.
#include <set>
#include <string>
#include <vector>

#include "client/UiLayer.h"
#include "client/UiLayout.h"

struct ImFont;
struct ImDrawList;

namespace sc {
class Log;
class SteeringWheel;
}  // namespace sc

namespace sc::client {

class HouseAdverts;

// How the input side sees the widgets this frame.
struct UiLook {
  std::set<const Widget*> pressed;  // buttons and pads under a finger or the mouse
  const Widget* focus = nullptr;    // keyboard focus
};

// What a demo shows over the game: a banner with its stop and speed buttons, or, in the attract
// mode, the game's title over the demo and none of the demo's own controls.
struct DemoOverlay {
  bool attract = false;
  int level = 0;
  float speed = 1;
  double time = 0;  // seconds the demo has shown, for the banner's pulse
};

class UiDraw {
 public:
  explicit UiDraw(Log& log);
  ~UiDraw();
  UiDraw(const UiDraw&) = delete;
  UiDraw& operator=(const UiDraw&) = delete;

  // Builds the frame's draw lists without touching the framebuffer (so it may run while the GL
  // still draws the scene). renderLayer then brings the UI's own texture up to date (for a
  // framebuffer of w x h) and composite lays it over the window; or drawDirect draws them.
  void build(const UiLayout& layout, const UiLook& look, const HouseAdverts* adverts, float dt,
             const DemoOverlay* demo = nullptr);
  void renderLayer(int w, int h);
  // Part `part` of what the first frame makes (the font atlas, the GL objects of its backend,
  // the layer's programs); false once `part` is past the last.
  bool warmUp(int part);
  // The frame's lists straight into the window, for the first frame (UiLayer::drawDirect).
  void drawDirect(int w, int h);
  void composite() { layer_.composite(); }
  // The UI's texture, for a pass that lays it over the view itself (UiLayer::texture).
  GLuint layerTexture() const { return layer_.texture(); }
  int tilesDrawn() const { return layer_.tilesDrawn(); }
  // Where a demo's banner and its buttons are, in window pixels, for a window of w x h: in the
  // top left corner, where the HUD keeps its pause buttons.
  static Rect demoBannerRect(float w, float h);
  static Rect demoSpeedRect(float w, float h);
  static Rect demoStopRect(float w, float h);
  int drawCalls() const { return drawCalls_; }
  int vertices() const { return vertices_; }
  // A line the player must read (progress cannot be saved), on a strip at the top for `seconds`
  // of frames drawn, over everything else.
  void showNotice(std::string text, float seconds) {
    notice_ = std::move(text);
    noticeLeft_ = seconds;
  }
  // The notice on screen now ("" when none).
  std::string notice() const { return noticeLeft_ > 0 ? notice_ : std::string(); }

  // The icons there are, by sprite icon name (also accepted as a pad button's label).
  static bool knownIcon(const std::string& name);

 private:
  void drawNode(ImDrawList* dl, const UiLayout& layout, const UiNode& n, const UiLook& look);
  // One widget of a node, by kind.
  struct NodeDraw;
  void drawImage(NodeDraw& d, const Image& img);
  // A picture sprite's shapes over the rectangle, tinted by the image's colour.
  void drawPicture(ImDrawList* dl, const Sprite& sp, const Rect& r, Color tint);
  void drawText(NodeDraw& d, const Text& t);
  void drawButton(NodeDraw& d, const Button& b);
  void drawToggle(NodeDraw& d, const Toggle& tg);
  void drawSlider(NodeDraw& d, const Slider& sl);
  void drawWheel(NodeDraw& d, const SteeringWheel& wheel);
  void drawTouchKey(NodeDraw& d, const Widget& w);
  void drawAdverts(ImDrawList* dl, const HouseAdverts& ads, float w, float h);
  void drawDemo(ImDrawList* dl, const DemoOverlay& demo, float w, float h);
  void text(ImDrawList* dl, const std::string& s, float size, bool bold, const Rect& r, unsigned col, int align,
            bool shadow);

  void bakeFonts();
  void wantGlyphs(const std::string& s);

  Log& log_;
  // Characters the atlas holds: ASCII at first, then every other one a text has shown. A new
  // one has the atlas baked again before the frame is drawn.
  std::vector<bool> glyphs_;
  std::vector<unsigned short> ranges_;  // the atlas's glyph ranges, kept while it lives
  bool rebake_ = false;
  bool fontsFound_ = true;
  ImFont* regular_ = nullptr;
  ImFont* bold_ = nullptr;
  int drawCalls_ = 0, vertices_ = 0;
  bool built_ = false;
  bool fontsChanged_ = true;  // the atlas was baked again: the layer is drawn whole
  UiLayer layer_;
  std::vector<UiLayer::Piece> pieces_;  // what each node drew, for the layer to compare
  std::set<std::string> unknownIcons_;
  std::string notice_;
  float noticeLeft_ = 0;
  double clock_ = 0;  // seconds of frames drawn, for what pulses
};

}  // namespace sc::client
