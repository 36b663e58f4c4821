#pragma once
// The window build's adverts: the game's own banner strip and interstitial card, drawn over the
// game by the UI. Nothing is fetched and nothing is tracked. The game stands still under the card
// (the window holds its frames); the card closes on its close button (or Escape). A banner has a
// strip of its own at the top or bottom edge: the game's widgets are laid out beside it.
#include <map>
#include <string>

#include "platform/Services.h"
#include "platform/Ui.h"

namespace sc {
class Log;
}

namespace sc::client {

class HouseAdverts : public Adverts {
 public:
  explicit HouseAdverts(Log* log = nullptr) : log_(log) {}
  void initialize(bool userConsent) override;
  void showBanner(int placement, const BannerView& banner) override;
  void hideBanner(const BannerView& banner) override;
  void showInterstitial(int placement) override;

  // What is showing. Banners are keyed by the handle's id; one strip a handle.
  const std::map<int, int>& banners() const { return banners_; }
  bool interstitialOpen() const { return interstitial_ >= 0; }
  int interstitialPlacement() const { return interstitial_; }
  void closeInterstitial() { interstitial_ = -1; }

  // Window pixels to a point of the screen (a CSS pixel in a browser): the window keeps it
  // current. A close button is a thumb's size, 48 points, at any pixel density.
  float pixelsPerPoint = 1;
  static constexpr float kCloseMinPoints = 48;

  // Where things are, in window pixels, for a window of w x h.
  static bool bannerAtTop(int placement) { return placement % 2 == 0; }
  static Rect bannerRect(int placement, float w, float h);
  static Rect cardRect(float w, float h);
  static Rect closeRect(float w, float h, float pixelsPerPoint = 1);
  Rect closeRectHere(float w, float h) const { return closeRect(w, h, pixelsPerPoint); }

  // A tap: true when the adverts took it (the card takes every tap while it is open).
  bool tap(Vec2 p, float w, float h);

 private:
  Log* log_;
  std::map<int, int> banners_;
  int interstitial_ = -1;
  bool initialized_ = false;
};

}  // namespace sc::client
