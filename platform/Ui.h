#pragma once
// UI widgets. Each widget is a component with a rectangle laid out against its parent widget's
// rectangle by anchors (fractions of the parent) and offsets (reference pixels of the canvas).
// A backend draws them and feeds taps; headless runs and tests call click()/setValue directly.
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Describe.h"
#include "platform/GameObject.h"

namespace sc {

class Behaviour;

struct RectLayout {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0, 0};  // offset of the pivot from the anchor point, reference pixels, y up
  Vec2 size{100, 100};  // added to the anchors' span, reference pixels
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;  // window pixels, origin top left
  bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

// A handler bound to a widget event: the target behaviour, the handler's name, and either a fixed
// argument (the level number of a level button) or the widget's own value.
struct Binding {
  Ref<Behaviour> target;
  std::string handler;
  HandlerArg arg;
  bool dynamicArg = false;
};

class Widget : public Component {
 public:
  RectLayout rect;
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  std::string typeName() const override { return "Widget"; }
  // Rectangle in window pixels, given the canvas rectangle and scale.
  Rect layout(const Rect& parent, float scale) const;

 protected:
  void invoke(std::vector<Binding>& bindings, const HandlerArg& value);
};

// Root of a HUD or menu: lays its children out over the whole window, scaled from its reference
// resolution. While an advert banner shows, a canvas is laid out in the rest of the window, beside
// the banner's strip; one that stays under banners keeps its place (a HUD frozen behind its pause
// or result panel does not jump), and only what is on its children that fill it, those panels'
// cards, moves beside the strip (the panel itself, its dimmer, still covers the whole window).
class Canvas : public Widget {
 public:
  Vec2 referenceSize{1280, 720};
  int sortOrder = 0;
  bool stayUnderBanners = false;
  std::string typeName() const override { return "Canvas"; }
  float scaleFor(float width, float height) const;
};

class Text : public Widget {
 public:
  enum class Align { Left, Center, Right };
  std::string text;
  float fontSize = 28;
  Align align = Align::Center;
  bool bold = false;
  std::string typeName() const override { return "Text"; }
};

class Image : public Widget {
 public:
  enum class Fill { None, Horizontal, Vertical, Radial };
  Ref<Sprite> sprite;
  Fill fill = Fill::None;
  float fillAmount() const { return fill_; }
  // Clamped into 0..1; not-a-number counts as 0.
  void setFillAmount(float v) { fill_ = v > 0 ? (v < 1 ? v : 1) : 0; }
  float cornerRadius = 10;
  std::string typeName() const override { return "Image"; }

 private:
  float fill_ = 1;
};

class Button : public Widget {
 public:
  bool interactable = true;
  std::vector<Binding> onClick;
  std::string label;  // drawn on the button when it has no Text child
  // A tap: runs the bindings when the button is interactable and active.
  void click();
  std::string typeName() const override { return "Button"; }
};

class Toggle : public Widget {
 public:
  std::vector<Binding> onValueChanged;
  std::string group;  // toggles of one group under the same parent are exclusive
  std::string label;
  bool isOn() const { return on_; }
  // Programmatic changes are silent unless notify is set; a tap notifies.
  void setIsOn(bool on, bool notify = false);
  void tap();
  bool interactable = true;
  std::string typeName() const override { return "Toggle"; }

 private:
  bool on_ = false;
};

class Slider : public Widget {
 public:
  std::vector<Binding> onValueChanged;
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  float value() const { return value_; }
  void setMinValue(float v);
  void setMaxValue(float v);
  // The value is clamped into min..max whenever it is set.
  void setValue(float v, bool notify = false);
  bool interactable = true;
  std::string typeName() const override { return "Slider"; }

 private:
  float min_ = 0, max_ = 1, value_ = 0;
};

// Where a widget is on a screen of `screen` pixels, laid out from its root canvas down as the
// window lays it out (each object's first widget gives its rectangle; a canvas inside another
// fills it). An empty rectangle when it is not under a canvas.
Rect screenRect(const Widget& w, Vec2 screen);

// A button of the on-screen operator pad: held while a finger or the mouse is on it; it feeds its
// key code to the input like a keyboard key.
class PadButton : public Widget {
 public:
  KeyCode key = KeyCode::None;
  std::string label;
  // Drawn with a pulse: the control that does what the player wants next (set by the game).
  bool marked = false;
  std::string typeName() const override { return "PadButton"; }
};

}  // namespace sc
