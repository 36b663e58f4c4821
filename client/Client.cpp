#include "client/Client.h"

#include "client/Gl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "app/Demo.h"
#include "app/Ghost.h"
#include "app/GhostStore.h"
#include "app/LevelRecorder.h"
#include "app/Main.h"
#include "app/Options.h"
#include "app/Recorder.h"
#include "app/Runtime.h"
#include "app/Scenario.h"
#include "client/AudioOut.h"
#include "client/GlState.h"
#include "client/HouseAdverts.h"
#include "client/InputMap.h"
#include "client/Platform.h"
#include "client/Renderer.h"
#include "engine/NullAdverts.h"
#include "engine/Paths.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/PrefKeys.h"
#include "platform/Prefs.h"
#include "vehicle/DriveControls.h"

namespace sc::client {

namespace {

// Seconds a screen stays as it is, standing still, before the loop rests between input.
constexpr double kSettleSeconds = 0.5;

float axis(Sint16 v, float deadZone) {
  float f = std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f);
  if (std::abs(f) < deadZone) return 0;
  return (f - std::copysign(deadZone, f)) / (1 - deadZone);
}

}  // namespace

Client::Client(Engine& engine, const WindowConfig& config) : engine_(&engine), home_(&engine), config_(config) {
  // Touches are fingers here, not a mouse as well; the mouse is not a finger either.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0)
    throw WindowError(std::string("cannot start the video system: ") + SDL_GetError());
  // With no display SDL falls back to drawing off screen: a window nobody sees, running until
  // killed. Only take that when it was asked for by name.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    throw WindowError("there is no display to open a window on");
  }
  platform::requestGlContext();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                             config.height, flags);
  if (!window_) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    throw WindowError("cannot open a window: " + why);
  }
  gl_ = SDL_GL_CreateContext(window_);
  if (!gl_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    throw WindowError(std::string("no ") + platform::glContextName() + " context: " + why);
  }
  SDL_GL_MakeCurrent(window_, gl_);
  platform::glContextMade();
  if (SDL_GL_SetSwapInterval(config.vsync ? 1 : 0) != 0 && config.vsync) SDL_GL_SetSwapInterval(0);
  engine_->log().info(std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                      reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  try {
    renderer_ = std::make_unique<Renderer>(engine_->log(), engine_->qualityLevel());
    ui_ = std::make_unique<UiDraw>(engine_->log());
  } catch (const std::exception& e) {
    ui_.reset();
    renderer_.reset();
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    throw WindowError(e.what());
  }
  // Where nothing can sound before a touch (a page), the audio device and the sounds wait for
  // the first one: start-up does not pay for them.
  if (config.audio && !platform::soundWaitsForInput()) audio_ = std::make_unique<AudioOut>(engine_->log());
  audioPending_ = config.audio && !audio_;
  refreshSize();

  previousQualityObserver_ = engine_->onQualityChanged;
  engine_->onQualityChanged = [this](int level) {
    renderer_->setQuality(level);
    if (previousQualityObserver_) previousQualityObserver_(level);
  };
  glRenderer_ = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  lastTicks_ = lastDrawnTicks_ = SDL_GetPerformanceCounter();
}

Client::~Client() {
  engine_->onQualityChanged = previousQualityObserver_;
  releaseEverything();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  audio_.reset();
  ui_.reset();
  renderer_.reset();
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

bool Client::warmUp() {
  // The UI's parts, then the renderer's.
  static constexpr int kUiParts = 3;
  const bool more = warmed_ < kUiParts ? ui_->warmUp(warmed_) : renderer_->warmUp(warmed_ - kUiParts);
  ++warmed_;
  return more;
}

void Client::refreshSize() {
  SDL_GetWindowSize(window_, &winWidth_, &winHeight_);
  SDL_GL_GetDrawableSize(window_, &fbWidth_, &fbHeight_);
  if (adverts_) adverts_->pixelsPerPoint = pixelsPerPoint();
  layoutDirty_ = true;
}

float Client::pixelsPerPoint() const {
  return winWidth_ > 0 && fbWidth_ > 0 ? static_cast<float>(fbWidth_) / static_cast<float>(winWidth_) : 1.0f;
}

void Client::setAdverts(HouseAdverts* ads) {
  adverts_ = ads;
  if (adverts_) adverts_->pixelsPerPoint = pixelsPerPoint();
}

void Client::setWindowSize(int w, int h) {
  SDL_SetWindowSize(window_, w, h);
  refreshSize();
}

void Client::toggleFullscreen() {
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  refreshSize();
}

Vec2 Client::toPixels(int x, int y) const {
  float sx = winWidth_ > 0 ? static_cast<float>(fbWidth_) / static_cast<float>(winWidth_) : 1;
  float sy = winHeight_ > 0 ? static_cast<float>(fbHeight_) / static_cast<float>(winHeight_) : 1;
  return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

const UiLayout& Client::layout() {
  const Scene* s = engine_->hasActiveScene() ? &engine_->scene() : nullptr;
  if (layoutDirty_ || s != layoutScene_) {
    if (s) layout_.build(engine_->scene(), static_cast<float>(fbWidth_), static_cast<float>(fbHeight_), uiArea());
    else layout_ = UiLayout();
    layoutScene_ = s;
    layoutDirty_ = false;
  }
  return layout_;
}

Rect Client::uiArea() const {
  const float w = static_cast<float>(fbWidth_), h = static_cast<float>(fbHeight_);
  float top = 0, bottom = 0;
  // A banner has its own strip: the game's widgets are laid out beside it, never under it.
  if (adverts_)
    for (auto& [id, placement] : adverts_->banners()) {
      float bh = HouseAdverts::bannerRect(placement, w, h).h;
      if (HouseAdverts::bannerAtTop(placement)) top = std::max(top, bh);
      else bottom = std::max(bottom, bh);
    }
  return {0, top, w, std::max(1.0f, h - top - bottom)};
}

// ---- the game manager's pause ----

GameManagerScript* Client::gameManager() {
  GameManagerScript* gm = GameManagerScript::of(*engine_);
  return gm && gm->isActiveAndEnabled() ? gm : nullptr;
}

bool Client::frozen() const { return suspended_ || (adverts_ && adverts_->interstitialOpen()); }

void Client::setSuspended(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  if (suspended) {
    holdGame(true);
    return;
  }
  // Back in a level that was running: a paused level, with no advert for it.
  GameManagerScript* gm = gameManager();
  if (gm && engine_->time().timeScale() > 0) engine_->guard(*gm, "PauseQuietly", [gm] { gm->PauseQuietly(); });
  layoutDirty_ = true;
}

void Client::holdGame(bool hold) {
  if (hold == held_) return;
  held_ = hold;
  // Whatever was held when the game was covered is let go: it would act blind.
  if (hold) releaseEverything();
  if (audio_) audio_->setPaused(hold);
  layoutDirty_ = true;
}

void Client::pauseOrResume() {
  GameManagerScript* gm = gameManager();
  if (!gm) return;
  if (recorder) recorder->pause();
  if (levels) levels->pause();
  // In the engine's frame, after its starts, as a tap is.
  Engine* e = engine_;
  e->postToMainThread([e, ref = Ref<GameManagerScript>(gm)] {
    if (GameManagerScript* g = ref.tryGet()) e->guard(*g, "PauseKey", [g] { g->PauseKey(); });
  });
  layoutDirty_ = true;
}

// ---- pointers ----

void Client::feedPointer(int id, Vec2 p, bool down) {
  auto& ps = engine_->input().pointers();
  auto it = std::find_if(ps.begin(), ps.end(), [id](const Pointer& q) { return q.id == id && (q.down || q.released); });
  if (it == ps.end() || (!it->down && down)) {
    if (!down) return;
    ps.push_back(Pointer{id, p, true, true, false});
    return;
  }
  it->pos = p;
  if (it->down && !down) {
    it->down = false;
    it->released = true;
  }
}

void Client::slide(Slider& s, Vec2 p) {
  int n = layout_.find(s.gameObject());
  if (n < 0) return;
  const UiNode& node = layout_.nodes()[static_cast<std::size_t>(n)];
  const Rect& r = node.rect;
  float knob = std::min(r.h * 0.46f, r.w * 0.2f);
  float span = std::max(1.0f, r.w - 2 * knob);
  float f = std::clamp((p.x - r.x - knob) / span, 0.0f, 1.0f);
  const float value = s.minValue() + f * (s.maxValue() - s.minValue());
  if (recorder) recorder->slide(s, value);
  if (levels) levels->slide(s, value);
  // In the engine's frame, after its starts, as a tap is.
  engine_->postToMainThread([ref = Ref<Slider>(&s), value] {
    if (Slider* p = ref.tryGet()) p->setValue(value, true);
  });
  layoutDirty_ = true;
}

void Client::click(Widget& w) {
  if (dynamic_cast<Button*>(&w) || dynamic_cast<Toggle*>(&w)) {
    if (recorder) recorder->click(w);
    if (levels) levels->click(w);
  }
  // The tap lands in the engine's frame, after the starts: a scene's first frame starts its
  // behaviours before any tap reaches them.
  if (auto* b = dynamic_cast<Button*>(&w)) {
    if (audio_ && b->interactable) audio_->playUi("click", 0.6f);
    engine_->postToMainThread([ref = Ref<Button>(b)] {
      if (Button* p = ref.tryGet()) p->click();
    });
  } else if (auto* t = dynamic_cast<Toggle*>(&w)) {
    if (audio_ && t->interactable) audio_->playUi("click", 0.6f);
    engine_->postToMainThread([ref = Ref<Toggle>(t)] {
      if (Toggle* p = ref.tryGet()) p->tap();
    });
  }
  layoutDirty_ = true;
}

void Client::pointerDown(int id, Vec2 p) {
  Capture c;
  c.pos = p;
  c.down = true;
  if (adverts_ && adverts_->tap(p, static_cast<float>(fbWidth_), static_cast<float>(fbHeight_))) {
    c.onAdvert = true;
    pointers_[id] = c;
    return;
  }
  if (suspended_) return;
  feedPointer(id, p, true);
  if (Widget* w = const_cast<Widget*>(layout().controlAt(p))) {
    c.widget = Ref<Widget>(w);
    if (auto* s = dynamic_cast<Slider*>(w)) slide(*s, p);
    if (auto* wheel = dynamic_cast<SteeringWheel*>(w)) {
      wheel->grab();
      c.grabAngle = pointerAngle(*wheel, p);
      c.wheelAngle = wheel->angle();
    }
  }
  pointers_[id] = c;
}

void Client::pointerMove(int id, Vec2 p) {
  feedPointer(id, p, pointers_.count(id) && pointers_[id].down);
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  it->second.pos = p;
  if (auto* s = dynamic_cast<Slider*>(it->second.widget.tryGet()); s && !it->second.onAdvert) {
    layout();
    slide(*s, p);
  }
  if (auto* wheel = dynamic_cast<SteeringWheel*>(it->second.widget.tryGet())) {
    // Turned by as much as the finger went round its centre since it took hold.
    float d = pointerAngle(*wheel, p) - it->second.grabAngle;
    d = std::remainder(d, 360.0f);
    it->second.wheelAngle += d;
    it->second.grabAngle += d;
    wheel->turnTo(std::clamp(it->second.wheelAngle, -wheel->maxAngle, wheel->maxAngle));
    it->second.wheelAngle = std::clamp(it->second.wheelAngle, -wheel->maxAngle, wheel->maxAngle);
  }
}

float Client::pointerAngle(const SteeringWheel& wheel, Vec2 p) {
  int n = layout().find(wheel.gameObject());
  if (n < 0) return 0;
  const Rect& r = layout().nodes()[static_cast<std::size_t>(n)].rect;
  // Degrees clockwise from straight up, as the drawn wheel turns.
  return std::atan2(p.x - (r.x + r.w * 0.5f), -(p.y - (r.y + r.h * 0.5f))) * kRad2Deg;
}

void Client::pointerUp(int id, Vec2 p) {
  feedPointer(id, p, false);
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  Capture c = it->second;
  pointers_.erase(it);
  Widget* w = c.widget.tryGet();
  if (!w || c.onAdvert) return;
  if (auto* wheel = dynamic_cast<SteeringWheel*>(w)) {
    wheel->release();
    return;
  }
  // A tap counts where it was let go over the widget it went down on.
  if (layout().controlAt(p) == w) click(*w);
}

void Client::updateHeld() {
  std::set<KeyCode> held;
  std::vector<Ref<DriveButton>> drive;
  const UiLayout& l = layout();
  const bool modal = frozen();
  for (auto& [id, c] : pointers_) {
    if (!c.down || c.onAdvert || modal) continue;
    if (Widget* w = const_cast<Widget*>(l.controlAt(c.pos))) {
      if (auto* pad = dynamic_cast<const PadButton*>(w); pad && pad->key != KeyCode::None) held.insert(pad->key);
      if (auto* b = dynamic_cast<DriveButton*>(w)) drive.push_back(Ref<DriveButton>(b));
    }
  }
  // Drive buttons are held while a finger is on them, however it got there.
  for (auto& b : driveHeld_)
    if (b && std::find(drive.begin(), drive.end(), b) == drive.end()) b->setHeld(false);
  for (auto& b : drive) b->setHeld(true);
  driveHeld_ = drive;
  // A wheel whose finger was taken away (focus lost, an advert) lets go.
  if (modal)
    for (auto& [id, c] : pointers_)
      if (auto* wheel = dynamic_cast<SteeringWheel*>(c.widget.tryGet())) wheel->release();
  for (KeyCode k : padHeld_)
    if (!held.count(k)) engine_->input().setKey(k, false, InputSource::Pad);
  for (KeyCode k : held)
    if (!padHeld_.count(k)) engine_->input().setKey(k, true, InputSource::Pad);
  padHeld_ = held;
}

// ---- keyboard ----

void Client::focusNext(bool backwards) {
  const UiLayout& l = layout();
  std::vector<Widget*> order;
  for (auto& n : l.nodes())
    for (Widget* w : UiLayout::widgetsOf(*n.object))
      if ((dynamic_cast<Button*>(w) || dynamic_cast<Toggle*>(w) || dynamic_cast<Slider*>(w)) && UiLayout::isControl(*w))
        order.push_back(w);
  if (order.empty()) {
    focus_.reset();
    return;
  }
  auto it = std::find(order.begin(), order.end(), focus_.tryGet());
  std::size_t i;
  if (it == order.end()) i = backwards ? order.size() - 1 : 0;
  else {
    auto k = static_cast<std::size_t>(it - order.begin());
    i = backwards ? (k + order.size() - 1) % order.size() : (k + 1) % order.size();
  }
  focus_ = Ref<Widget>(order[i]);
}

void Client::activateFocus() {
  Widget* w = focus_.tryGet();
  if (!w || layout().find(w->gameObject()) < 0) return;
  click(*w);
}

void Client::keyDown(const SDL_KeyboardEvent& k) {
  const SDL_Keycode sym = k.keysym.sym;
  // The keys panel waits for a key: it takes this one, Esc included, and the game gets none.
  if (KeyBindings::listening && !(adverts_ && adverts_->interstitialOpen())) {
    if (const KeyCode pressed = keyFromSdl(sym); pressed != KeyCode::None) {
      KeyBindings::heard = pressed;
      return;
    }
  }
  if (frozen() && sym != SDLK_ESCAPE && sym != SDLK_AC_BACK && sym != SDLK_F11) return;  // the level gets no keys
  if (sym == SDLK_F11) {
    toggleFullscreen();
  } else if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) {
    if (adverts_ && adverts_->interstitialOpen()) {
      adverts_->closeInterstitial();
      return;  // the card took it
    }
    if (frozen()) return;
    pauseOrResume();
  } else if (sym == SDLK_TAB) {
    focusNext((k.keysym.mod & KMOD_SHIFT) != 0);
  } else if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && focus_.valid()) {
    activateFocus();
  } else if ((sym == SDLK_LEFT || sym == SDLK_RIGHT) && focus_.valid()) {
    if (auto* s = dynamic_cast<Slider*>(focus_.tryGet()); s && s->interactable) {
      float step = (s->maxValue() - s->minValue()) * 0.05f;
      const float value = s->value() + (sym == SDLK_LEFT ? -step : step);
      if (recorder) recorder->slide(*s, value);
      if (levels) levels->slide(*s, value);
      s->setValue(value, true);
    }
  }
  KeyCode code = keyBindings(home_->prefs(), home_->log()).translate(keyFromSdl(sym));
  if (code != KeyCode::None) engine_->input().setKey(code, true, InputSource::Keyboard);
}

void Client::releaseEverything() {
  engine_->input().releaseAll(InputSource::Keyboard);
  engine_->input().releaseAll(InputSource::Gamepad);
  engine_->input().releaseAll(InputSource::Pad);
  padHeld_.clear();
  for (auto& b : driveHeld_)
    if (b) b->setHeld(false);
  driveHeld_.clear();
  for (auto& [id, c] : pointers_) {
    if (auto* wheel = dynamic_cast<SteeringWheel*>(c.widget.tryGet())) wheel->release();
    feedPointer(id, c.pos, false);
  }
  pointers_.clear();
  engine_->input().gamepadSteer = engine_->input().gamepadThrottle = engine_->input().gamepadBrake = 0;
}

void Client::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
      // A hidden window (a page in a background tab, a minimised window) stands still like one left.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN ||
          e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        if (config_.followFocus) setSuspended(true);
        else releaseEverything();
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                 e.window.event == SDL_WINDOWEVENT_SHOWN) {
        if (config_.followFocus) setSuspended(false);
      } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
        refreshSize();
      }
      // The window system may have lost what the window showed.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
          e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        redrawAll_ = true;
      break;
    case SDL_KEYDOWN:
      if (!e.key.repeat) keyDown(e.key);
      break;
    case SDL_KEYUP: {
      KeyCode code = keyBindings(home_->prefs(), home_->log()).translate(keyFromSdl(e.key.keysym.sym));
      if (code != KeyCode::None) engine_->input().setKey(code, false, InputSource::Keyboard);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        pointerDown(0, toPixels(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        pointerUp(0, toPixels(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) pointerMove(0, toPixels(e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Vec2 p{e.tfinger.x * static_cast<float>(fbWidth_), e.tfinger.y * static_cast<float>(fbHeight_)};
      auto f = fingers_.find(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        int id = nextFinger_++;
        fingers_[e.tfinger.fingerId] = id;
        pointerDown(id, p);
      } else if (f != fingers_.end()) {
        if (e.type == SDL_FINGERMOTION) pointerMove(f->second, p);
        else {
          pointerUp(f->second, p);
          fingers_.erase(f);
        }
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_IsGameController(e.cdevice.which))
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which))
          pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
      break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = pads_.find(e.cdevice.which);
      if (it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      if (pads_.empty()) {
        engine_->input().releaseAll(InputSource::Gamepad);
        engine_->input().gamepadSteer = engine_->input().gamepadThrottle = engine_->input().gamepadBrake = 0;
      }
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      if (down && e.cbutton.button == SDL_CONTROLLER_BUTTON_START) {
        if (adverts_ && adverts_->interstitialOpen()) adverts_->closeInterstitial();
        else if (!frozen()) pauseOrResume();
      }
      if (down && frozen()) break;
      KeyCode code = keyFromControllerButton(e.cbutton.button);
      if (code != KeyCode::None) engine_->input().setKey(code, down, InputSource::Gamepad);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      Input& in = engine_->input();
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) in.gamepadSteer = axis(e.caxis.value, 0.15f);
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        in.gamepadThrottle = std::max(0.0f, axis(e.caxis.value, 0.05f));
      else if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT)
        in.gamepadBrake = std::max(0.0f, axis(e.caxis.value, 0.05f));
      break;
    }
    default: break;
  }
}

// ---- demos ----

void Client::followDemo() {
  Engine* want = demos_ && demos_->playing() ? &demos_->engine() : home_;
  if (want == engine_) return;
  if (engine_ == home_) {
    releaseEverything();  // nothing the player held stays held in their game
  } else {
    // The demo's engine may be gone already: forget what pointed into it.
    pointers_.clear();
    padHeld_.clear();
    driveHeld_.clear();
  }
  focus_.reset();
  fingers_.clear();
  engine_ = want;
  demoTime_ = 0;
  layoutDirty_ = true;
  layoutScene_ = nullptr;
}

void Client::demoTap(Vec2 p) {
  if (demos_->kind() == DemoDirector::Kind::Attract) {
    demos_->noteInput();
    return;
  }
  const float w = static_cast<float>(fbWidth_), h = static_cast<float>(fbHeight_);
  if (UiDraw::demoStopRect(w, h).contains(p)) {
    if (audio_) audio_->playUi("click", 0.6f);
    demos_->stop();
  } else if (UiDraw::demoSpeedRect(w, h).contains(p)) {
    if (audio_) audio_->playUi("click", 0.6f);
    demos_->toggleSpeed();
  }
}

// While a demo plays the bot has the controls: the player's input reaches only the demo's own
// buttons, and Escape or Back (or a pad's Start or B) stops it.
void Client::handleInDemo(const SDL_Event& e) {
  const bool attract = demos_->kind() == DemoDirector::Kind::Attract;
  switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) refreshSize();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        redrawAll_ = true;
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_F11) toggleFullscreen();
      else if (attract) demos_->noteInput();
      else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) demos_->stop();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        demoTap(toPixels(e.button.x, e.button.y));
      break;
    case SDL_FINGERDOWN:
      demoTap({e.tfinger.x * static_cast<float>(fbWidth_), e.tfinger.y * static_cast<float>(fbHeight_)});
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (attract) demos_->noteInput();
      else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START || e.cbutton.button == SDL_CONTROLLER_BUTTON_B)
        demos_->stop();
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED: handle(e); break;
    default: break;
  }
}

// ---- the frame ----

bool Client::step(float delta, PixelImage* grab) {
  Uint64 now = SDL_GetPerformanceCounter();
  double measured = static_cast<double>(now - lastTicks_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastTicks_ = now;
  frameSeconds_[frameIndex_] = measured;
  frameIndex_ = (frameIndex_ + 1) % 32;
  frameSamples_ = std::min(frameSamples_ + 1, 32);

  ++stepsDone_;
  auto clock = [] {
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
  };
  double t0 = clock();
  // A demo asked for in the last frame (or the idle menu's) starts here, outside any frame.
  if (demos_) {
    demos_->tick(measured);
    followDemo();
  }
  // A drawn frame that ran no game frame keeps its input for the next one.
  if (!inputKept_) engine_->input().beginFrame();
  inputKept_ = false;
  layoutDirty_ = true;
  keyBindings(home_->prefs(), home_->log());  // the pad shows the keys as the store has them now
  SDL_Event e;
  int events = 0;
  while (SDL_PollEvent(&e)) {
    ++events;
    if (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_FINGERUP ||
        e.type == SDL_CONTROLLERBUTTONDOWN)
      inputSeen_ = true;
    if (demos_ && demos_->playing()) handleInDemo(e);
    else {
      if (demos_ && (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_FINGERDOWN ||
                     e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_MOUSEWHEEL))
        demos_->noteInput();
      handle(e);
    }
  }
  if (demos_) followDemo();  // a tap may have stopped it
  const bool demo = demos_ && demos_->playing();
  const bool still = frozen();
  holdGame(still);
  if (!demo) updateHeld();
  if (beforeFrame) beforeFrame();
  if (engine_->qualityLevel() != renderer_->quality()) renderer_->setQuality(engine_->qualityLevel());

  const float dt = delta >= 0 ? delta : static_cast<float>(std::min(measured, 0.25));
  // What a view frames its subject for (a demo's engine too).
  engine_->setScreenSize({static_cast<float>(fbWidth_), static_cast<float>(fbHeight_)});
  double t1 = clock();
  if (still) {
    // A covered game gets no frame at all: no game time, no physics, no behaviour steps.
  } else if (demo) {
    // The bot's frames are its fixed 1/60 s, as many as the wall time and the speed ask for.
    demoTime_ += measured;
    const int due = demos_->framesDue(delta >= 0 ? delta : measured);
    for (int i = 0; i < due && demos_->playing(); ++i) {
      if (i > 0) engine_->input().beginFrame();
      demos_->beforeFrame();
      engine_->frame(DemoDirector::kFrameTime);
      engine_->audioEvents().clear();  // the player's game keeps the sound
      demos_->afterFrame();
    }
    followDemo();  // the demo may have ended: the player's game is drawn again
  } else if (engine_->hasActiveScene()) {
    // The game's frames are a fixed 1/60 s, as many as the wall time asks for (up to a quarter
    // of a second of them per drawn frame): the same frames at any display rate, so a run
    // replays exactly (its recording, its ghost) on any device.
    int due = delta >= 0 ? 1 : gameFramesDue(measured);
    // A scene just loaded has started nothing yet: its first picture comes after its starts.
    if (due == 0 && engine_->sceneAwaitsFirstFrame()) due = 1;
    for (int i = 0; i < due && engine_->hasActiveScene(); ++i) {
      if (i > 0) engine_->input().beginFrame();
      if (recorder) recorder->beforeFrame();
      if (levels) levels->beforeFrame();
      engine_->frame(delta >= 0 ? delta : kGameFrame);
      if (recorder) recorder->afterFrame();
      if (levels) levels->afterFrame();
      if (ghost) ghost->afterPlayerFrame();
    }
    inputKept_ = due == 0;
  }
  if (audio_) {
    const float fx = home_->prefs().getFloat(PrefKeys::EffectsVolume, 1.0f);
    audio_->effectsVolume = std::isfinite(fx) ? fx : 1.0f;
    audio_->update(*home_, &renderer_->eye());
  } else home_->audioEvents().clear();
  // After the frame that saw the first input, so one frame does not open the device and make a
  // sound both (AudioOut makes one a frame where it has no worker).
  if (audioPending_ && inputSeen_) {
    audioPending_ = false;
    audio_ = std::make_unique<AudioOut>(engine_->log());
  }
  double t2 = clock();

  layoutDirty_ = true;
  if (focus_.valid() && layout().find(focus_->gameObject()) < 0) focus_.reset();
  UiLook look;
  look.focus = focus_.tryGet();
  for (auto& [id, c] : pointers_)
    if (Widget* w = c.widget.tryGet(); w && c.down && !c.onAdvert && layout().controlAt(c.pos) == w)
      look.pressed.insert(w);
  for (auto& n : layout().nodes())
    for (Widget* w : UiLayout::widgetsOf(*n.object)) {
      if (auto* pad = dynamic_cast<PadButton*>(w); pad && padHeld_.count(pad->key)) look.pressed.insert(w);
      if (auto* d = dynamic_cast<DriveButton*>(w); d && d->held()) look.pressed.insert(w);
      if (auto* wheel = dynamic_cast<SteeringWheel*>(w); wheel && wheel->grabbed()) look.pressed.insert(w);
    }

  // A frame that would show what the window shows already is not drawn, and nothing is shown:
  // a still screen costs the GPU nothing. The first frame, a picture asked for and a window the
  // window system lost the contents of are drawn all the same.
  const bool force = grab || stepsDone_ <= 1 || redrawAll_ || config_.drawEveryFrame || renderer_->profiling();
  redrawAll_ = false;
  const bool scene = engine_->hasActiveScene();
  renderer_->setGhost(ghost && !demo ? ghost->vehicle() : nullptr);
  // While a level stands still (paused, a result, a card over it) its world is shown as it stood:
  // what the rules keep turning through a pause (a marker's spin) waits for play, and the UI over
  // it alone is drawn again, over the kept view where there is one.
  GameManagerScript* gm = demo ? nullptr : gameManager();
  const bool holdWorld =
      scene && !force && (still || (gm && engine_->time().timeScale() <= 0)) && renderer_->showing(engine_->scene());
  if (scene && !holdWorld) renderer_->prepare(engine_->scene(), fbWidth_, fbHeight_);

  bool sceneDrawn = false;
  double drawing = 0, shown = 0;
  auto drawScene = [&](bool all) {
    // The last frame goes to the window only now: a software GL drew it on its threads while
    // this one worked out the next.
    const double a = clock();
    showFrame();
    const double b = clock();
    shown += b - a;
    if (scene) {
      renderer_->drawScene(engine_->scene(), fbWidth_, fbHeight_, all);
    } else {
      gl::bindFramebuffer(0);
      gl::viewport(0, 0, fbWidth_, fbHeight_);
      gl::clearColor(0.1f, 0.11f, 0.13f, 1);
      gl::enable(GL_SCISSOR_TEST, false);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    sceneDrawn = true;
    drawing += clock() - b;
  };
  const double tPrepared = clock();
  if (force || !scene || (!holdWorld && !renderer_->unchanged())) drawScene(force);
  const double t3 = clock(), drawnFirst = drawing + shown;
  gl::viewport(0, 0, fbWidth_, fbHeight_);
  DemoOverlay overlay;
  const bool showDemo = demos_ && demos_->playing();
  if (showDemo) {
    overlay.attract = demos_->kind() == DemoDirector::Kind::Attract;
    overlay.level = demos_->level();
    overlay.speed = demos_->speed();
    overlay.time = demoTime_;
  }
  // The UI's lists are built while a software GL still draws the scene on its threads; the
  // scene then comes to the window and the UI goes over it.
  ui_->build(layout(), look, showDemo ? nullptr : adverts_, dt > 0 ? dt : 1.0f / 60, showDemo ? &overlay : nullptr);
  // The UI's texture first, so that a scaled view takes it in the pass that scales it up. The
  // first frame, which start-up waits for, draws it straight over the window.
  bool drawn = true;
  if (stepsDone_ <= 1) {
    renderer_->present();
    ui_->drawDirect(fbWidth_, fbHeight_);
  } else {
    ui_->renderLayer(fbWidth_, fbHeight_);
    if (!sceneDrawn && ui_->tilesDrawn() == 0) {
      drawn = false;  // neither the scene nor the UI changed: the window keeps the last frame
    } else {
      // The UI changed over a scene that did not (or is held): drawn again unless a target keeps it.
      if (!sceneDrawn && renderer_->keepsScene()) renderer_->showKept();
      else if (!sceneDrawn) drawScene(true);
      if (!renderer_->present(ui_->layerTexture())) ui_->composite();
    }
  }
  if (drawn) {
    lastDrawnTicks_ = SDL_GetPerformanceCounter();
    if (grab) *grab = readFramebuffer(fbWidth_, fbHeight_);  // the back buffer, before it is shown
    if (renderer_->profiling()) glFinish();                  // the UI's drawing in its own time
#ifndef __EMSCRIPTEN__
    glFlush();  // drawn from now on the GL's threads (a page hands its frame over by itself)
#endif
    swapDue_ = true;
  }
  double t4 = clock();
  const bool going = !(quit_ || engine_->quitRequested());
  // Shown at once: the first frame (start-up is timed to it), the last, and one that will wait
  // for the frame rate's cap anyway. A frame not drawn waits as a shown one would (a swap that
  // waits for the screen paces the others).
  const double cap = config_.maxFps > 0 ? 1.0 / config_.maxFps : 0;
  const double spare = (drawn || delta >= 0 ? cap : std::max(cap, config_.stillInterval)) - (t4 - t0);
  if (stepsDone_ <= 1 || !going || spare > 0.001) showFrame();
  double t5 = clock();
  timings_ = {t1 - t0,           t2 - t1,       (tPrepared - t2) + drawing, (t4 - t3) - (drawing + shown - drawnFirst),
              shown + (t5 - t4), tPrepared - t2};
  // Resting: nothing on screen changed for a while and the game stands still (paused, a card, a
  // menu at rest); the loop may wait for input (see resting()).
  const double sinceDrawn = static_cast<double>(SDL_GetPerformanceCounter() - lastDrawnTicks_) /
                            static_cast<double>(SDL_GetPerformanceFrequency());
  const bool standing = still || !gm || engine_->time().timeScale() <= 0;
  resting_ = delta < 0 && !recorder && !demo && !drawn && events == 0 && standing && sinceDrawn >= kSettleSeconds;
  if (drawn) ++framesDrawn_;
  if (spare > 0.001) SDL_Delay(static_cast<Uint32>(spare * 1000));
  return going;
}

int Client::gameFramesDue(double seconds) {
  gameCarry_ += std::clamp(seconds, 0.0, 0.25);
  const int n = static_cast<int>(std::floor(gameCarry_ / kGameFrame + 1e-6));
  gameCarry_ -= n * static_cast<double>(kGameFrame);
  return n;
}

void Client::showFrame() {
  if (!swapDue_) return;
  swapDue_ = false;
  SDL_GL_SwapWindow(window_);
}

void Client::showNotice(std::string text, float seconds) { ui_->showNotice(std::move(text), seconds); }
std::string Client::notice() const { return ui_->notice(); }

double Client::averageFrameSeconds() const {
  if (frameSamples_ == 0) return 0;
  double s = 0;
  for (int i = 0; i < frameSamples_; ++i) s += frameSeconds_[i];
  return s / frameSamples_;
}

// ---- the run ----

namespace {

// The first line of what the start-up check printed, without the program's name.
std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  const std::string prefix = "sitecrew: ";
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
}

// A scenario played in a window, to watch a bot or to take pictures of the moments it reaches
// (`screenshot FILE`). Frames are the script's fixed 1/60 s; the window draws every one.
int runScriptInWindow(const Options& options, const std::string& dataDir) {
  std::string pendingShot;
  ScriptHost host = [&](Runtime& rt, ScenarioRunner& runner, std::string& error) -> std::shared_ptr<void> {
    std::shared_ptr<Client> client;
    WindowConfig cfg;
    cfg.width = options.width;
    cfg.height = options.height;
    cfg.fullscreen = options.fullscreen;
    cfg.vsync = false;
    cfg.maxFps = 0;
    cfg.followFocus = false;  // frame for frame as headless, whatever the window system says
    try {
      client = std::make_shared<Client>(rt.engine(), cfg);
    } catch (const WindowError& e) {
      error = std::string(e.what()) + "; without a display, run with --headless";
      return nullptr;
    }
    Engine& engine = rt.engine();
    Client* c = client.get();
    ScenarioRunner* r = &runner;
    runner.frameDriver = [c, r, &pendingShot, &engine](const std::function<void()>& feed) {
      Client* client = c;
      client->beforeFrame = feed;
      PixelImage img;
      const bool shoot = !pendingShot.empty();
      // A closed window, or SIGTERM / SIGINT (SDL hands both over as a quit), ends the run; the
      // game quitting of itself is the runner's to see.
      if (!client->step(1.0f / 60, shoot ? &img : nullptr) && !engine.quitRequested())
        r->stop("stopped: the window was closed or the run was told to stop");
      client->beforeFrame = nullptr;
      if (!shoot) return;
      std::string why;
      if (writePng(pendingShot, img, why)) engine.log().info("screenshot written: " + pendingShot);
      else engine.log().error("screenshot " + pendingShot + ": " + why);
      pendingShot.clear();
    };
    runner.screenshot = [&pendingShot](const std::string& file) { pendingShot = file; };
    // A script in a window sees the game's demos too (its "Watch how" buttons play them).
    struct Shown {
      std::shared_ptr<Client> client;
      std::unique_ptr<DemoDirector> demos;
      ~Shown() { client.reset(); }  // the window lets go of the demo's engine first
    };
    auto shown = std::make_shared<Shown>();
    shown->demos = std::make_unique<DemoDirector>(rt, options);
    shown->client = client;
    client->setDemos(shown->demos.get());
    return shown;
  };
  return runScript(options, dataDir, std::cout, std::cerr, host);
}

}  // namespace

int runWindow(const Options& options, const std::string& givenDataDir) {
  // The window build keeps its data in SDL's folder for the game unless one was named.
  std::string dataDir = givenDataDir;
  if (options.dataDir.empty()) {
    if (char* p = SDL_GetPrefPath("", "sitecrew")) {
      std::string sdlDir = p;
      SDL_free(p);
      std::string why;
      if (prepareDataDir(sdlDir, why)) dataDir = sdlDir;
      else std::cerr << "sitecrew: data folder '" << sdlDir << "' " << why << "; using '" << dataDir << "'\n";
    }
  }
  if (!options.script.empty()) {
    if (!options.record.empty()) {
      std::cerr << "sitecrew: --record writes down a player's session; a script is one already\n";
      return 2;
    }
    if (!gameFilesUsable(std::cerr)) return 3;
    return runScriptInWindow(options, dataDir);
  }
  if (!options.trace.empty()) std::cerr << "sitecrew: --trace goes with --script; ignored\n";
  // Everything the frames use lives here: in the browser the frames go on after this returns.
  struct Run {
    Run(const Options& options, const std::string& dataDir)
        : options(options), rt(options, dataDir, platform::linkLauncher(), platform::canQuit()) {}
    const Options options;  // the command line's own goes with main, before the browser's steps
    Runtime rt;
    std::string dataDir, first;
    std::unique_ptr<DemoDirector> demos;
    std::unique_ptr<SessionRecorder> recorder;
    std::unique_ptr<GhostStore> ghosts;
    std::unique_ptr<LevelRecorder> levels;
    std::unique_ptr<GhostRunner> ghost;
    std::unique_ptr<Client> client;
    PixelImage img;
    int frame = 0;
    int status = 0;
  };
  auto run = std::make_shared<Run>(options, dataDir);
  run->dataDir = dataDir;
  Runtime& rt = run->rt;
  // A frame never waits for a save's fsync (where there are threads to write on).
  if (PrefsFile* file = rt.prefsFile()) file->writeInBackground();
  Engine& engine = rt.engine();
  if (rt.prefs().hasKey(PrefKeys::Quality))
    engine.setQualityLevel(PrefKeys::qualityLevelOf(rt.prefs().getString(PrefKeys::Quality)), true);

  // The window opens while the game's files are checked on a worker; nothing is shown before
  // the check's verdict.
  const bool shooting = !options.screenshot.empty();
  WindowConfig cfg;
  cfg.width = options.width;
  cfg.height = options.height;
  cfg.fullscreen = options.fullscreen;
  cfg.vsync = !shooting;
  // Where the page paces the frames (a browser's animation frames) nothing waits of its own: a
  // wait there would spin on the clock.
  cfg.maxFps = shooting || platform::pagePacesFrames() ? 0 : 144;
  cfg.stillInterval = platform::pagePacesFrames() ? 0 : 1.0 / 60;
  cfg.followFocus = !shooting;
  try {
    run->client = std::make_unique<Client>(engine, cfg);
  } catch (const WindowError& e) {
    if (!gameFilesUsable(std::cerr)) return 3;
    std::cerr << "sitecrew: " << e.what() << "; without a display, run with --headless\n";
    platform::cannotStart(e.what());
    return 1;
  }

  // The rest of start-up, in steps: in the browser each is a task of its own, with the page
  // free to answer between them (the loading screen stays until the first frame).
  Run* r = run.get();
  using platform::Step;
  std::vector<std::function<Step()>> steps;
  // Where there is no worker, the asset file is read only now, a part a step; then the verdict.
  steps.push_back([] { return stepGameFileCheck() ? Step::Again : Step::Next; });
  steps.push_back([r] {
    std::ostringstream problems;
    if (gameFilesUsable(problems)) return Step::Next;
    std::cerr << problems.str();
    platform::cannotStart("the game's files have problems: " + firstLine(problems.str()));
    r->status = 3;
    return Step::Stop;
  });
  // The services, the scenes (registered; a scene file left for its first load is compiled
  // then), demos, ghosts and recorders.
  steps.push_back([r] {
    const Options& options = r->options;
    Runtime& rt = r->rt;
    Engine& engine = rt.engine();
    HouseAdverts* house = nullptr;
    if (options.ads) {
      auto ads = std::make_unique<HouseAdverts>(&engine.log());
      house = ads.get();
      rt.setAdverts(std::move(ads));
    } else {
      rt.setAdverts(std::make_unique<sc::NullAdverts>(engine.log()));
    }
    // A scene file with problems found at its first load stops the game, as at start-up.
    rt.onSceneFileProblems = [r](const std::string&, const std::vector<std::string>& lines) {
      for (auto& l : lines) std::cerr << "sitecrew: " << l << "\n";
      platform::cannotStart("the game's files have problems: " + (lines.empty() ? std::string() : lines.front()));
      r->status = 3;
      r->rt.engine().quit();
    };
    rt.registerScenes();
    r->first = rt.firstScene();
    if (r->first.empty()) {
      std::cerr << "sitecrew: the game has no scenes (assets/scenes); nothing to show\n";
      platform::cannotStart("the game has no scenes");
      r->status = 3;
      return Step::Stop;
    }
    // Before the first scene, so its "Watch how" buttons find the demos there.
    r->demos = std::make_unique<DemoDirector>(rt, options);
    rt.storeStartJob();
    r->client->setAdverts(house);
    r->client->setDemos(r->demos.get());
    platform::attach(&engine, rt.prefsFile(), r->client.get());
    // Said once, in the menu the player is looking at, not only in the log.
    if (std::string notice = rt.startupNotice(); !notice.empty()) r->client->showNotice(std::move(notice), 10);
    // Until the player picks a quality, the one this device keeps smooth.
    if (!rt.prefs().hasKey(PrefKeys::Quality)) engine.setQualityLevel(defaultQuality(r->client->glRenderer()), true);

    if (!options.record.empty()) {
      r->recorder = std::make_unique<SessionRecorder>(engine);
      r->recorder->begin(rt.prefs(), r->first, options.level, options.bonus);
      r->client->recorder = r->recorder.get();
    }
    // Every level attempt is written down; a best run is kept, and raced as a ghost next time.
    r->ghosts = std::make_unique<GhostStore>(r->dataDir, &engine.log());
    r->ghosts->afterSave = [file = rt.prefsFile(), client = r->client.get()](int level, const std::string& path) {
      if (file && file->afterReplace) file->afterReplace();  // the browser's storage written back
      platform::runKept(*client, level, path);
    };
    r->levels = std::make_unique<LevelRecorder>(engine, rt.prefs());
    r->levels->onBest = [store = r->ghosts.get()](int level, const std::string& text) { store->save(level, text); };
    r->ghost = std::make_unique<GhostRunner>(rt, options, *r->ghosts);
    r->client->levels = r->levels.get();
    r->client->ghost = r->ghost.get();
    return Step::Next;
  });
  // The first scene: compiled where it was left for its first load (a file with problems ends the
  // run at its first frame), then built and woken.
  steps.push_back([r] {
    r->rt.compileScene(r->first);
    return Step::Next;
  });
  steps.push_back([r] {
    r->rt.engine().loadSceneNow(r->first);
    return Step::Next;
  });
  // What the first frame draws with, a part a step.
  steps.push_back([r] { return r->client->warmUp() ? Step::Again : Step::Next; });

  // A screenshot run draws one frame of a fixed 1/60 s a step, so the picture is the same every
  // time (other runs play fixed game frames at the wall clock's pace).
  const bool fixedStep = shooting;
  const int frames = options.frames > 0 ? options.frames : (shooting ? 60 : -1);
  const std::string screenshot = options.screenshot;
  const std::string record = options.record;
  auto frame = [r, frames, shooting, fixedStep] {
    const bool last = shooting && r->frame == frames - 1;
    const bool stepped = r->client->step(fixedStep ? 1.0f / 60 : -1, last ? &r->img : nullptr);
    // A still screen: wait for input (or a quarter of a second) before the next step.
    if (stepped && r->client->resting()) platform::rest(0.25);
    // A failed save is tried again between frames, and the player told once when saving stops
    // working and once when it works again.
    if (PrefsFile* file = r->rt.prefsFile())
      if (std::string line = file->retryFailedSaves(r->rt.engine().time().unscaledTime()); !line.empty())
        r->client->showNotice(std::move(line), 8);
    if (r->frame == 0) r->rt.engine().log().info("first frame shown");  // start-up is timed to this line
    if (!stepped) {
      if (shooting && r->img.width == 0) r->client->step(1.0f / 60, &r->img);  // quit early: still the picture
      return false;
    }
    ++r->frame;
    return frames < 0 || r->frame < frames;
  };
  auto done = [run, shooting, screenshot, record] {
    platform::attach(nullptr, nullptr, nullptr);
    if (run->status != 0) return;  // stopped by its files (said already)
    if (run->recorder) {
      run->client->recorder = nullptr;
      std::string error;
      if (!run->recorder->save(record, error)) {
        std::cerr << "sitecrew: --record: " << error << "\n";
        run->status = 1;
        return;
      }
      std::cout << "sitecrew: recorded " << run->recorder->frames() << " frames to " << record << "\n";
    }
    if (!shooting) return;
    std::string error;
    if (!writePng(screenshot, run->img, error)) {
      std::cerr << "sitecrew: screenshot: " << error << "\n";
      run->status = 1;
      return;
    }
    std::cout << "sitecrew: wrote " << screenshot << " (" << run->img.width << "x" << run->img.height << ", "
              << run->rt.engine().time().frameCount() << " frames)\n";
  };
  platform::runSteps(std::move(steps), [frame, done] { platform::runFrames(frame, done); });
  return run->status;
}

}  // namespace sc::client
