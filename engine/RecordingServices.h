/*
 * These classes stand in for the advert, analytics and application services by writing each
 * request down instead of carrying it out. The game calls them through the platform interfaces,
 * and a test then reads the public vectors and counters, directly or through the small filters.
 * Nothing here clears a record, so counts run over the object's whole life unless its owner clears
 * them.
 */
#pragma once
// Services that only record what they were asked, for tests and headless runs.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Services.h"

namespace sc {

class RecordingAdverts : public Adverts {
 public:
  // One shape serves all four kinds, and a field a kind has no use for gets its filler: hiding the
  // banner with id 7 records {HideBanner, -1, 7, false}.
  struct Call {
    enum class Kind { Initialize, ShowBanner, HideBanner, Interstitial } kind;
    int placement = -1;    // banner and interstitial placement
    int bannerId = 0;      // banner calls
    bool consent = false;  // initialize
  };
  void initialize(bool userConsent) override { calls.push_back({Call::Kind::Initialize, -1, 0, userConsent}); }
  void showBanner(int placement, const BannerView& b) override {
    calls.push_back({Call::Kind::ShowBanner, placement, b.id(), false});
  }
  void hideBanner(const BannerView& b) override { calls.push_back({Call::Kind::HideBanner, -1, b.id(), false}); }
  void showInterstitial(int placement) override { calls.push_back({Call::Kind::Interstitial, placement, 0, false}); }
  // Placements of the interstitials requested so far, in order.
  std::vector<int> interstitials() const {
    std::vector<int> out;
    for (auto& c : calls)
      if (c.kind == Call::Kind::Interstitial) out.push_back(c.placement);
    return out;
  }
  std::vector<int> banners() const {
    std::vector<int> out;
    for (auto& c : calls)
      if (c.kind == Call::Kind::ShowBanner) out.push_back(c.placement);
    return out;
  }
  int count(Call::Kind k) const {
    int n = 0;
    for (auto& c : calls) n += c.kind == k;
    return n;
  }
  std::vector<Call> calls;
};

class RecordingAnalytics : public Analytics {
 public:
  struct Event {
    std::string name;
    std::vector<std::pair<std::string, std::string>> text;
    std::vector<std::pair<std::string, std::int64_t>> ints;
  };
  // The dependency check completes when the test says so (complete()), or at once if set.
  void checkDependencies(std::function<void(int)> done) override {
    // Counted before the callback runs, so a callback that reads `checks` already sees its own
    // call.
    ++checks;
    // The default of -10000 lies below the limit, so the callback is parked for complete(); a
    // status of 0 is delivered inside this call.
    if (immediateStatus >= -1000) done(immediateStatus);
    else pending = std::move(done);
  }
  void complete(int status) {
    if (pending) {
      // The slot is emptied before the call, so a callback that starts another check can park a
      // new one without it being wiped afterwards. A second complete() with nothing parked does
      // nothing.
      auto f = std::move(pending);
      pending = nullptr;
      f(status);
    }
  }
  AnalyticsApp defaultApp() override { return {"default"}; }
  void logEvent(const std::string& name, const std::string& parameter, const std::string& value) override {
    events.push_back({name, {{parameter, value}}, {}});
  }
  void logEvent(const std::string& name, const std::vector<std::pair<std::string, std::int64_t>>& parameters) override {
    events.push_back({name, {}, parameters});
  }
  int count(const std::string& name) const {
    int n = 0;
    for (auto& e : events) n += e.name == name;
    return n;
  }
  std::vector<Event> events;
  int checks = 0;
  int immediateStatus = -10000;  // no immediate completion
  std::function<void(int)> pending;
};

class RecordingApp : public App {
 public:
  void quit() override { ++quits; }
  bool canQuit() const override { return quitAvailable; }
  bool openUrl(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  int quits = 0;
  bool quitAvailable = true;
  std::vector<std::string> urls;
};

}  // namespace sc
