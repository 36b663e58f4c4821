#pragma once
// The advert service of headless runs: shows nothing and logs every call at info level.
#include "platform/Services.h"

namespace sc {

class Log;

class NullAdverts : public Adverts {
 public:
  explicit NullAdverts(Log& log) : log_(log) {}
  void initialize(bool userConsent) override;
  void showBanner(int placement, const BannerView& banner) override;
  void hideBanner(const BannerView& banner) override;
  void showInterstitial(int placement) override;

 private:
  Log& log_;
};

}  // namespace sc
