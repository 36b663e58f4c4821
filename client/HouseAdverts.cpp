/*
 * Keeps which adverts are showing and works out where they sit and which taps they take; the
 * rectangles are computed afresh from the window size on each call.
 */
#include "client/HouseAdverts.h"

#include <algorithm>

#include "platform/Log.h"

namespace sc::client {

void HouseAdverts::initialize(bool userConsent) {
  if (!initialized_ && log_)
    log_->info(std::string("adverts ready (house adverts, consent ") + (userConsent ? "given" : "refused") + ")");
  initialized_ = true;
}

void HouseAdverts::showBanner(int placement, const BannerView& banner) { banners_[banner.id()] = placement; }

void HouseAdverts::hideBanner(const BannerView& banner) { banners_.erase(banner.id()); }

// Negative means closed, so a negative placement is raised to 0 and the card still opens.
void HouseAdverts::showInterstitial(int placement) { interstitial_ = std::max(0, placement); }

Rect HouseAdverts::bannerRect(int placement, float w, float h) {
  // A 320 x 50 strip scaled to the window's short side, centred at the top or the bottom.
  float s = std::min(w / 1280.0f, h / 720.0f) * 1.6f;
  // At 1280 x 720 the scale is 1.6, which gives a strip of 512 x 80 at x 384.
  float bw = std::min(w, 320 * s), bh = 50 * s;
  Rect r{(w - bw) * 0.5f, bannerAtTop(placement) ? 0.0f : h - bh, bw, bh};
  return r;
}

Rect HouseAdverts::cardRect(float w, float h) {
  float cw = std::min(w * 0.86f, h * 1.3f), ch = std::min(h * 0.8f, cw * 0.75f);
  return {(w - cw) * 0.5f, (h - ch) * 0.5f, cw, ch};
}

Rect HouseAdverts::closeRect(float w, float h, float pixelsPerPoint) {
  Rect c = cardRect(w, h);
  // On a 576-pixel-high card, 13% is about 75 pixels; at 2 pixels a point the 96-pixel minimum
  // wins.
  float s = std::max(kCloseMinPoints * std::max(pixelsPerPoint, 0.1f), c.h * 0.13f);
  return {c.x + c.w - s - c.h * 0.03f, c.y + c.h * 0.03f, s, s};
}

bool HouseAdverts::tap(Vec2 p, float w, float h) {
  if (!interstitialOpen()) return false;
  if (closeRectHere(w, h).contains(p)) closeInterstitial();
  return true;
}

}  // namespace sc::client
