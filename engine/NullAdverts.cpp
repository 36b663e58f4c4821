/*
 * Answers each advert call with one info line in the log it was given, and keeps no state between
 * calls, so they may come in any order.
 */
#include "engine/NullAdverts.h"

#include <string>

#include "platform/Log.h"

namespace sc {

void NullAdverts::initialize(bool userConsent) {
  log_.info(std::string("adverts: initialize, consent ") + (userConsent ? "true" : "false"));
}

// Reads the banner's id and type during the call and keeps no reference to it.
void NullAdverts::showBanner(int placement, const BannerView& banner) {
  log_.info("adverts: show banner at placement " + std::to_string(placement) + ", banner " +
            std::to_string(banner.id()) + " type " + std::to_string(banner.type()));
}

void NullAdverts::hideBanner(const BannerView& banner) {
  log_.info("adverts: hide banner " + std::to_string(banner.id()));
}

void NullAdverts::showInterstitial(int placement) {
  log_.info("adverts: show interstitial at placement " + std::to_string(placement));
}

}  // namespace sc
