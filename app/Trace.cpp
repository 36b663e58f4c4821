/*
 * Turns what the engine does into JSON lines, and holds the wrappers that report service calls
 * before passing them on. Scene loads, time scale changes and log lines arrive through engine
 * callbacks, while panels are found by poll(), which compares them with what it saw last time. All
 * of these end in Trace::write, which stamps the line and hands it to the stream, the sink and the
 * kept list. The wrappers share one Trace and are put in place and taken out by TracedServices, so
 * the Trace must outlive it.
 */
#include "app/Trace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <ostream>

#include "gameplay/GameManagerScript.h"
#include "gameplay/Timer.h"
#include "platform/Engine.h"

namespace sc {

namespace {

// Microseconds are plenty, and keep 1/60 s steps readable.
double stampOf(double seconds) { return std::round(seconds * 1e6) / 1e6; }

// A float as the shortest decimal that reads back as the same float (0.1f is 0.1, not
// 0.100000001490116).
Trace::Json floatJson(float v) {
  // JSON has no literal for these and the library would print null, so they are written as
  // strings.
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity");
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return static_cast<double>(v);
  return std::stod(std::string(buf, end));
}

const char* levelName(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

// The member pointer lets poll() read the panel from whichever game manager exists at that moment,
// so no object is held across scene loads.
struct PanelField {
  const char* name;
  Ref<GameObject> GameManagerScript::*field;
  const char* result;  // null for a pause panel
};
constexpr PanelField kPanels[] = {
    {"LevelComplete", &GameManagerScript::LevelComplete, "complete"},
    {"LevelComplete_Operator", &GameManagerScript::LevelComplete_Operator, "complete"},
    {"GameOver", &GameManagerScript::GameOver, "gameover"},
    {"GameOver_Operator", &GameManagerScript::GameOver_Operator, "gameover"},
    {"PausePanel", &GameManagerScript::PausePanel, nullptr},
    {"PausePanel_Operator", &GameManagerScript::PausePanel_Operator, nullptr},
};
// shown_ is a fixed array of six flags indexed like this table, so a new row needs a larger array
// too.
static_assert(std::size(kPanels) == 6);

}  // namespace

Trace::Trace(Engine& engine) : engine_(engine) {
  prevSceneLoaded_ = engine_.onSceneLoaded;
  prevTimeScale_ = engine_.onTimeScaleChanged;
  engine_.onSceneLoaded = [this](const std::string& name) {
    if (prevSceneLoaded_) prevSceneLoaded_(name);
    sceneLoaded(name);
  };
  engine_.onTimeScaleChanged = [this](float scale) {
    if (prevTimeScale_) prevTimeScale_(scale);
    write("timescale", Json{{"scale", floatJson(scale)}});
  };
  // The text is stored before the line is written, so logContains still finds a message whose
  // trace line write() drops. The oldest text goes first once the limit is reached.
  logListener_ = engine_.log().addListener([this](const LogLine& line) {
    if (logTexts_.size() >= Log::kKeptLines) logTexts_.pop_front();
    logTexts_.push_back(line.text);
    write("log", Json{{"level", levelName(line.level)}, {"text", line.text}});
  });
}

// The callbacks capture this, so they must be gone before the members are. Putting the saved
// handlers back also discards any handler installed since, which is why nested traces must end in
// reverse order.
Trace::~Trace() {
  engine_.log().removeListener(logListener_);
  engine_.onSceneLoaded = prevSceneLoaded_;
  engine_.onTimeScaleChanged = prevTimeScale_;
}

void Trace::write(std::string_view kind, const Json& fields) {
  // A sink that logs would come back here through the log listener; that inner line is dropped,
  // not queued.
  if (writing_) return;  // a line never traces itself
  writing_ = true;
  Json line;
  line["frame"] = engine_.time().frameCount();
  line["time"] = stampOf(engine_.time().time());
  line["unscaled"] = stampOf(engine_.time().unscaledTime());
  line["kind"] = std::string(kind);
  // A field named like a stamp key, such as "time", would replace the stamp's value in place.
  if (fields.is_object())
    for (auto& [k, v] : fields.items()) line[k] = v;
  // Compact output escapes line breaks, which keeps one object per line. Invalid UTF-8 is
  // replaced, where the default handler would throw.
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (out_ && !outError_) {
    // Cleared so that an older error is not reported as this one; EIO stands in when the stream
    // fails without setting errno. After the first failure the stream gets no more lines, but the
    // sink and the kept list still do.
    errno = 0;
    *out_ << text << '\n' << std::flush;
    if (!*out_) outError_ = errno ? errno : EIO;
  }
  if (sink_) sink_(text);
  if (keep_) lines_.push_back(std::move(text));
  writing_ = false;
}

void Trace::sceneLoaded(const std::string& name) {
  SceneVisit v;
  v.name = name;
  v.frame = engine_.time().frameCount();
  v.loadedAt = engine_.time().time();
  Json fields{{"name", name}};
  // The level setup has put the level's limit on the countdowns by now (they wake first).
  if (engine_.hasActiveScene()) {
    if (Ref<Timer> t = engine_.scene().findObjectOfType<Timer>(true)) {
      // Each minute counts as 59 seconds here: minutes 2 and seconds 32 give 32 + 118 = 150.
      v.countdown = static_cast<double>(t->seconds) + 59.0 * static_cast<double>(t->minutes);
      fields["countdown"] = *v.countdown;
    }
  }
  // The visit is added and the flags cleared before the line goes out, so a sink that asks for
  // result() already gets the new scene's empty one, and a panel open at the next poll counts as
  // newly shown.
  visits_.push_back(v);
  shown_.fill(false);
  write("scene", fields);
}

// Only a change from hidden to shown writes a line, so a pause panel opened twice gives two lines
// if a poll saw it closed in between. One that opens and closes between two polls is missed.
void Trace::poll() {
  GameManagerScript* gm = GameManagerScript::of(engine_);
  if (!gm) return;
  for (std::size_t k = 0; k < std::size(kPanels); ++k) {
    GameObject* panel = (gm->*kPanels[k].field).tryGet();
    bool on = panel && panel->activeInHierarchy();
    if (on && !shown_[k]) {
      write("panel", Json{{"panel", kPanels[k].name}, {"path", panel->path()}});
      if (kPanels[k].result) {
        // The first result of a visit stands; a later result panel still writes its lines but
        // leaves the visit alone.
        if (!visits_.empty() && visits_.back().result.empty()) {
          visits_.back().result = kPanels[k].result;
          visits_.back().resultAt = engine_.time().time();
        }
        write("result", Json{{"result", kPanels[k].result}});
      }
    }
    shown_[k] = on;
  }
}

bool Trace::logContains(std::string_view fragment) const {
  for (auto& t : logTexts_)
    if (t.find(fragment) != std::string::npos) return true;
  return false;
}

int Trace::bannerNumber(const BannerView& banner) {
  // The number is worked out before the insertion and ignored for a known id: ids 40, 17, 40 give
  // 1, 2, 1.
  auto [it, added] = banners_.try_emplace(banner.id(), static_cast<int>(banners_.size()) + 1);
  return it->second;
}

// ---- decorators ----

void TracingAdverts::initialize(bool userConsent) {
  // Written before the call goes on, so lines caused by the real service come after it.
  trace_.write("advert", Trace::Json{{"call", "initialize"}, {"consent", userConsent}});
  inner_.initialize(userConsent);
}

void TracingAdverts::showBanner(int placement, const BannerView& banner) {
  trace_.write("advert",
               Trace::Json{{"call", "show_banner"}, {"placement", placement}, {"banner", trace_.bannerNumber(banner)}});
  inner_.showBanner(placement, banner);
}

void TracingAdverts::hideBanner(const BannerView& banner) {
  trace_.write("advert", Trace::Json{{"call", "hide_banner"}, {"banner", trace_.bannerNumber(banner)}});
  inner_.hideBanner(banner);
}

void TracingAdverts::showInterstitial(int placement) {
  trace_.write("advert", Trace::Json{{"call", "interstitial"}, {"placement", placement}});
  inner_.showInterstitial(placement);
}

void TracingAnalytics::checkDependencies(std::function<void(int status)> done) {
  trace_.write("analytics", Trace::Json{{"call", "check_dependencies"}});
  inner_.checkDependencies(std::move(done));
}

void TracingAnalytics::logEvent(const std::string& name, const std::string& parameter, const std::string& value) {
  trace_.write("analytics", Trace::Json{{"event", name}, {"params", Trace::Json{{parameter, value}}}});
  inner_.logEvent(name, parameter, value);
}

void TracingAnalytics::logEvent(const std::string& name,
                                const std::vector<std::pair<std::string, std::int64_t>>& parameters) {
  // Starts as an object so that an event without parameters prints {} and not null; a repeated key
  // keeps its last value.
  Trace::Json params = Trace::Json::object();
  for (auto& [k, v] : parameters) params[k] = v;
  trace_.write("analytics", Trace::Json{{"event", name}, {"params", params}});
  inner_.logEvent(name, parameters);
}

void TracingPrefs::setInt(const std::string& key, int value) {
  trace_.write("pref", Trace::Json{{"key", key}, {"type", "int"}, {"value", value}});
  inner_->setInt(key, value);
}

void TracingPrefs::setFloat(const std::string& key, float value) {
  trace_.write("pref", Trace::Json{{"key", key}, {"type", "float"}, {"value", floatJson(value)}});
  inner_->setFloat(key, value);
}

void TracingPrefs::setString(const std::string& key, const std::string& value) {
  trace_.write("pref", Trace::Json{{"key", key}, {"type", "string"}, {"value", value}});
  inner_->setString(key, value);
}

TracedServices::TracedServices(Engine& engine, Trace& trace)
    : engine_(engine),
      realPrefs_(&engine.prefs()),
      realAdverts_(engine.services().adverts),
      realAnalytics_(engine.services().analytics) {
  // The engine is given the addresses of the objects inside these optionals, so they must stay in
  // place until the destructor has run.
  prefs_.emplace(*realPrefs_, trace);
  engine_.setPrefs(&*prefs_);
  if (realAdverts_) {
    adverts_.emplace(*realAdverts_, trace);
    engine_.services().adverts = &*adverts_;
  }
  if (realAnalytics_) {
    analytics_.emplace(*realAnalytics_, trace);
    engine_.services().analytics = &*analytics_;
  }
}

void TracedServices::replacePrefs(Prefs& store) {
  // Both are needed: the destructor gives realPrefs_ back to the engine, and the wrapper, whose
  // address the engine keeps, forwards to the new store from now on. The store must therefore
  // outlive this object.
  realPrefs_ = &store;
  prefs_->setInner(store);
}

TracedServices::~TracedServices() {
  // Runs before the members are destroyed, so the engine never points at a dead wrapper. A service
  // that was absent gets its null back.
  engine_.setPrefs(realPrefs_);
  engine_.services().adverts = realAdverts_;
  engine_.services().analytics = realAnalytics_;
}

}  // namespace sc
