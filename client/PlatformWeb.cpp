// The browser's side of the window backend: WebGL2, frames driven by the page, links in a new
// tab, the data folder written back to the browser's storage, tilt from the page, and a status
// hook the page's tests read.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/Demo.h"
#include "app/Fingerprint.h"
#include "app/LevelRecorder.h"
#include "client/Client.h"
#include "client/HouseAdverts.h"
#include "client/Platform.h"
#include "engine/PrefsFile.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/KeyBindings.h"
#include "gameplay/PrefKeys.h"
#include "machines/CraneGuide.h"
#include "vehicle/DrivingController.h"

namespace sc::client::platform {

namespace {

std::function<bool()> gFrame;
std::function<void()> gDone;
Engine* gEngine = nullptr;
PrefsFile* gPrefs = nullptr;
Client* gClient = nullptr;

bool gResting = false;  // the page's frames are stopped until input or a timer

void wake(void* = nullptr) {
  if (!gResting) return;
  gResting = false;
  emscripten_resume_main_loop();
}

// Any event SDL takes from the page (a touch, a key, the window's size) brings the frames back.
int wakeOnEvent(void*, SDL_Event*) {
  wake();
  return 0;
}

void oneFrame() {
  if (!gFrame || gFrame()) return;
  emscripten_cancel_main_loop();
  auto done = std::move(gDone);
  gFrame = nullptr;
  gDone = nullptr;
  if (done) done();
  // The page says the game has ended rather than showing its last frame frozen.
  EM_ASM(if (Module.siteCrewEnded) Module.siteCrewEnded(););
}

// Start-up's steps still to run, each in a task of its own.
struct Steps {
  std::vector<std::function<Step()>> steps;
  std::size_t next = 0;
  std::function<void()> then;
};

void nextStep(void* arg) {
  auto* s = static_cast<Steps*>(arg);
  if (s->next < s->steps.size()) {
    const Step then = s->steps[s->next]();
    if (then != Step::Stop) {
      if (then == Step::Next) ++s->next;
      emscripten_async_call(nextStep, s, 0);
      return;
    }
  } else if (s->then) {
    s->then();
  }
  delete s;
}

}  // namespace

void runSteps(std::vector<std::function<Step()>> steps, std::function<void()> then) {
  emscripten_async_call(nextStep, new Steps{std::move(steps), 0, std::move(then)}, 0);
}

void requestGlContext() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
}

const char* glContextName() { return "WebGL2 (OpenGL ES 3.0)"; }

bool glIsEs() { return true; }

void glContextMade() {
  // The one extension the renderer looks for (anisotropic filtering); others stay off.
  emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "EXT_texture_filter_anisotropic");
}

void runFrames(std::function<bool()> frame, std::function<void()> done) {
  gFrame = std::move(frame);
  gDone = std::move(done);
  // The browser's own frame pacing; this returns and main ends, the frames go on.
  emscripten_set_main_loop(oneFrame, 0, 0);
}

bool pagePacesFrames() { return true; }

void rest(double seconds) {
  static bool watching = false;
  if (!watching) {
    SDL_AddEventWatch(wakeOnEvent, nullptr);
    watching = true;
  }
  if (gResting) return;
  gResting = true;
  emscripten_pause_main_loop();
  emscripten_async_call(wake, nullptr, static_cast<int>(seconds * 1000));
}

bool soundWaitsForInput() { return true; }

// SDL's one driver here is the page's Web Audio; it starts once a touch lets it.
void chooseAudioDriver() {}

SystemApp::Launcher linkLauncher() {
  return [](const std::vector<std::string>& argv, std::string& why) {
    if (argv.empty()) {
      why = "nothing to open";
      return false;
    }
    // The desktop's argument list ends with the link; here it goes to a new tab, cut off from us.
    const int opened = EM_ASM_INT(
        {
          try {
            window.open(UTF8ToString($0), '_blank', 'noopener');
            return 1;
          } catch (e) {
            return 0;
          }
        },
        argv.back().c_str());
    if (!opened) why = "the browser refused to open a tab";
    return opened != 0;
  };
}

bool canQuit() { return false; }

void cannotStart(const std::string& why) {
  EM_ASM(if (Module.siteCrewCannotStart) Module.siteCrewCannotStart(UTF8ToString($0));, why.c_str());
}

void attach(Engine* engine, PrefsFile* prefs, Client* client) {
  if (gPrefs && gPrefs != prefs) gPrefs->afterReplace = nullptr;
  gEngine = engine;
  gPrefs = prefs;
  gClient = client;
  if (!prefs) return;
  // Nothing is durable in the browser until its storage has the folder back (web/storage.js).
  prefs->afterReplace = [] { EM_ASM(if (Module.siteCrewWriteBack) Module.siteCrewWriteBack();); };
  // The small record of progress the page writes at every change: a tab closed before its
  // storage took the last save left its wins there.
  if (char* quick = reinterpret_cast<char*>(EM_ASM_INT({
        var t = Module.siteCrewQuickRecord ? Module.siteCrewQuickRecord() : null;
        return t ? stringToNewUTF8(t) : 0;
      }))) {
    const std::string text = quick;
    std::free(quick);
    if (prefs->mergeFrom(text)) engine->log().info("progress from the page's quick record was newer; taken back");
  }
  // What loading changed (a file set aside, a merge) goes to the storage too.
  EM_ASM(if (Module.siteCrewWriteBack) Module.siteCrewWriteBack(););
}

void runKept(Client&, int level, const std::string&) {
  // The page offers a link to it (it has the file in the browser's storage once written back).
  EM_ASM(
      {
        if (Module.siteCrewRunKept) Module.siteCrewRunKept($0);
      },
      level);
}

}  // namespace sc::client::platform

using namespace sc;
using namespace sc::client;

extern "C" {

// Two copies of the preferences file merged by the game's rule (progress only rises, a setting
// changed in only one copy takes that change), given the copy both came from; with risingOnly,
// only the progress is kept. For the page's storage, inside its write's transaction.
EMSCRIPTEN_KEEPALIVE const char* sc_merge_prefs(const char* theirs, const char* mine, const char* base,
                                                int risingOnly) {
  static std::string text;
  text = PrefsFile::mergeTexts(theirs ? theirs : "", mine ? mine : "", base ? base : "", PrefKeys::onlyRises,
                               risingOnly != 0);
  return text.c_str();
}

// What another copy of the preferences holds (another tab's save), taken into the running game,
// given the copy this game's values came from: 1 when that changed anything, which is saved.
EMSCRIPTEN_KEEPALIVE int sc_adopt_prefs(const char* text, const char* base) {
  if (!platform::gPrefs || !text) return 0;
  return platform::gPrefs->mergeFrom(text, base ? base : "") ? 1 : 0;
}

// Ends the running level as won, as its goal would (the page's tests; a player gains nothing
// here the level's own goal would not give). 0 when no level is being played.
EMSCRIPTEN_KEEPALIVE int sc_complete_level() {
  Engine* e = platform::gEngine;
  GameManagerScript* gm = GameManagerScript::Instance.tryGet();
  if (!e || !e->hasActiveScene() || !gm || &gm->gameObject().scene() != &e->scene()) return 0;
  try {
    gm->LevelCompleteFunc();
  } catch (const std::exception& x) {
    e->log().warn(std::string("completing the level from the page: ") + x.what());
  }
  return 1;
}

// Gravity as the device feels it, in g, in the screen's axes (x right, y up, z out of it).
EMSCRIPTEN_KEEPALIVE void sc_tilt(float x, float y, float z) {
  if (!platform::gEngine) return;
  platform::gEngine->input().setAcceleration(Vec3{x, y, z});
  platform::gEngine->input().setTiltAvailable(true);
}

// The last frame's times in milliseconds, for the page's benchmarks (cheap enough to read every
// frame): 0 the game's logic (its physics steps among it), 1 the scene's drawing, 2 the UI's,
// 3 of the drawing what is in view and what moved; 4 the game clock in seconds (its steps follow
// from it).
EMSCRIPTEN_KEEPALIVE double sc_frame_timing(int which) {
  if (!platform::gClient) return 0;
  const Client::Timings& t = platform::gClient->timings();
  switch (which) {
    case 0: return t.frame * 1000;
    case 1: return t.render * 1000;
    case 2: return t.ui * 1000;
    case 3: return t.prepare * 1000;
    case 4: return platform::gEngine ? platform::gEngine->time().time() : 0;
    default: return 0;
  }
}

// What the page's tests look at, as JSON: the scene, the clock, the vehicle, the game's panels,
// the stored progress and the controls on screen (in drawing-buffer pixels).
EMSCRIPTEN_KEEPALIVE const char* sc_status() {
  using Json = nlohmann::json;
  static std::string text;
  Json s = Json::object();
  Engine* e = platform::gEngine;
  if (!e || !e->hasActiveScene()) {
    s["scene"] = nullptr;
  } else {
    s["scene"] = e->scene().name();
    s["frame"] = e->time().frameCount();
    s["timeScale"] = e->time().timeScale();
    if (Ref<DrivingController> car = DrivingController::current();
        car.valid() && &car->gameObject().scene() == &e->scene()) {
      const Transform& t = car->gameObject().transform();
      Vec3 p = t.position();
      s["vehicle"] = Json{{"speed", car->speed()}, {"x", p.x}, {"y", p.y}, {"z", p.z}, {"heading", t.eulerAngles().y}};
    } else {
      s["vehicle"] = nullptr;
    }
    Json panels = Json::object();
    if (GameManagerScript* gm = GameManagerScript::Instance.tryGet(); gm && &gm->gameObject().scene() == &e->scene()) {
      auto on = [](const Ref<GameObject>& p) { return p.valid() && p->activeInHierarchy(); };
      panels["PausePanel"] = on(gm->PausePanel) || on(gm->PausePanel_Operator);
      panels["LevelComplete"] = on(gm->LevelComplete) || on(gm->LevelComplete_Operator);
      panels["GameOver"] = on(gm->GameOver) || on(gm->GameOver_Operator);
    }
    s["panels"] = panels;
    // What the crane's guide says now (the step a player reads on its plate), or null.
    Json guide = nullptr;
    if (Ref<GameObject> g = e->scene().find("HUD/Operator/Guide"))
      if (const CraneGuide* cg = g->getComponent<CraneGuide>().tryGet(); cg && cg->showing())
        guide = CraneGuide::stepName(cg->step());
    s["guide"] = guide;
  }
  s["keysListening"] = KeyBindings::listening;  // the keys panel waits for a key
  if (DemoDirector* d = platform::gClient ? platform::gClient->demos() : nullptr)
    s["demo"] = Json{{"playing", d->playing()}, {"level", d->level()}, {"lastEnd", d->lastEnd()}};
  if (e) s["tilt"] = Json{{"available", e->input().tiltAvailable()}, {"x", e->input().acceleration().x}};
  if (platform::gPrefs) {
    s["unlocked"] = platform::gPrefs->getInt(PrefKeys::JeepLevelCompleted, PrefKeys::DefaultLevelCompleted);
    s["saved"] = platform::gPrefs->saved();
    s["prefs"] = Json{{"Controls", platform::gPrefs->getString(PrefKeys::Controls, "")},
                      {"Quality", platform::gPrefs->getString(PrefKeys::Quality, "")},
                      {"Level", platform::gPrefs->getInt(PrefKeys::Level, 0)},
                      {"sc.bind.turnLeft", platform::gPrefs->getString(KeyBindings::prefKey(5), "")}};
  }
  Json controls = Json::array();
  if (platform::gClient && e && e->hasActiveScene()) {
    s["width"] = platform::gClient->width();
    s["notice"] = platform::gClient->notice();
    s["height"] = platform::gClient->height();
    if (HouseAdverts* ads = platform::gClient->adverts(); ads && ads->interstitialOpen()) {
      const float w = static_cast<float>(platform::gClient->width()),
                  h = static_cast<float>(platform::gClient->height());
      const Rect c = ads->closeRectHere(w, h);
      s["advert"] = Json{{"x", c.x}, {"y", c.y}, {"w", c.w}, {"h", c.h}};
    } else {
      s["advert"] = nullptr;
    }
    for (const UiNode& n : platform::gClient->layout().nodes()) {
      Widget* control = nullptr;
      for (Widget* w : UiLayout::widgetsOf(*n.object))
        if (UiLayout::isControl(*w)) control = w;
      if (!control) continue;
      bool usable = true;
      if (auto* b = dynamic_cast<Button*>(control)) usable = b->interactable;
      Json c{{"name", n.object->name()}, {"x", n.rect.x}, {"y", n.rect.y}, {"w", n.rect.w}, {"h", n.rect.h},
             {"usable", usable}};
      // The pulse a player sees on the pad's control to use now.
      if (auto* pad = dynamic_cast<PadButton*>(control)) c["marked"] = pad->marked;
      controls.push_back(c);
    }
  }
  s["controls"] = controls;
  text = s.dump(-1, ' ', false, Json::error_handler_t::replace);
  return text.c_str();
}

// The level being played as the game has written it down so far (a scenario that replays it
// frame for frame, app/LevelRecorder.h), with a hash of the scene as it stands now: a test
// replays the text on another build and compares the hash. {"level": 0} outside a level.
EMSCRIPTEN_KEEPALIVE const char* sc_recording() {
  using Json = nlohmann::json;
  static std::string text;
  Json r = Json::object();
  LevelRecorder* levels = platform::gClient ? platform::gClient->levels : nullptr;
  r["level"] = levels ? levels->level() : 0;
  if (levels && levels->level() > 0 && platform::gEngine) {
    r["text"] = levels->text();
    r["state"] = sceneStateHash(*platform::gEngine);
    r["frame"] = platform::gEngine->time().frameCount();
  }
  text = r.dump(-1, ' ', false, Json::error_handler_t::replace);
  return text.c_str();
}

// A run a player shared (a dropped file, a link): played as a watched demo from the next frame.
// "" when it will play, else why not, in a sentence for the player.
EMSCRIPTEN_KEEPALIVE const char* sc_watch_run(const char* text, const char* name) {
  static std::string why;
  why.clear();
  DemoDirector* demos = platform::gClient ? platform::gClient->demos() : nullptr;
  if (!demos) why = "the game is not ready yet";
  else demos->watchRun(text ? text : "", name ? name : "a shared run", why);
  return why.c_str();
}

}  // extern "C"
