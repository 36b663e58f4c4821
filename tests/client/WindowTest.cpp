// The backend in a real window (a private Xvfb when there is no display): pictures, taps and
// drags injected as SDL events, fingers on pads, quality changes, focus loss and Escape, adverts.
#include <gtest/gtest.h>
#include <imgui.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "app/Options.h"
#include "client/Client.h"
#include "client/HouseAdverts.h"
#include "client/InputMap.h"
#include "client/Renderer.h"
#include "engine/Paths.h"
#include "engine/PrefsFile.h"
#include "engine/SceneFile.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/KeyBindings.h"
#include "gameplay/Timer.h"
#include "tests/client/Display.h"
#include "tests/client/WidgetRig.h"
#include "tests/support/GameRig.h"
#include "vehicle/DriveControls.h"
#include "vehicle/DrivingController.h"
#include "vehicle/FollowCamera.h"

namespace sc::client {
namespace {

class Probe : public Behaviour {
  SC_BEHAVIOUR(Probe)

 public:
  static void describe(Describe<Probe>& d) {
    d.handler("Clicked", &Probe::Clicked);
    d.handler("Toggled", &Probe::Toggled);
  }
  int clicks = 0;
  std::vector<bool> toggles;
  void Clicked() { ++clicks; }
  void Toggled(bool on) { toggles.push_back(on); }
};

// Moves along x by the frame's unscaled time: it moves only on frames the engine runs.
class Mover : public Behaviour {
  SC_BEHAVIOUR(Mover)

 public:
  static void describe(Describe<Mover>&) {}
  void update() override {
    Vec3 p = transform().position();
    p.x += time().unscaledDeltaTime();
    transform().setPosition(p);
  }
};

using rig::add;
using rig::box;

class Window : public ::testing::Test {
 protected:
  test::GameRig h;  // its gameplay scene made in code: open()
  std::unique_ptr<Client> client;

  void SetUp() override {
    SC_REQUIRE_DISPLAY();
    resetGameStatics();
    WindowConfig cfg;
    cfg.vsync = false;
    cfg.audio = false;
    client = std::make_unique<Client>(h.engine, cfg);
    test::keepWindowSystemFocusOut();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what the window system said on opening
  }
  void TearDown() override {
    client.reset();
    resetGameStatics();
  }

  void step(int n = 1) {
    for (int i = 0; i < n; ++i) client->step(1.0f / 60);
  }
  // One of the game's own scenes, from its files (level 1 of the city, or the menu).
  BehaviourRegistry registry;
  void loadGameScene(const std::string& name) {
    registerGameBehaviours(registry);
    std::vector<std::string> problems;
    ASSERT_TRUE(registerSceneFiles(h.engine, registry, assetsDir(), &problems)) << problems.front();
    h.engine.prefs().setInt("Level", 1);
    h.engine.loadSceneNow(name);
  }
  Vec2 centreOf(const GameObject& o) {
    const UiLayout& l = client->layout();
    int i = l.find(o);
    EXPECT_GE(i, 0) << o.path() << " is not laid out";
    if (i < 0) return {-100, -100};
    const Rect& r = l.nodes()[static_cast<std::size_t>(i)].rect;
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  Rect rectOf(const GameObject& o) {
    int i = client->layout().find(o);
    return i < 0 ? Rect{} : client->layout().nodes()[static_cast<std::size_t>(i)].rect;
  }
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // A window event as the window system would send it (focus lost or gained...).
  void windowEvent(Uint8 what) {
    SDL_Event f{};
    f.type = SDL_WINDOWEVENT;
    f.window.windowID = SDL_GetWindowID(client->window());
    f.window.event = what;
    test::markPushed(f);
    push(f);
  }
  void mouse(bool down, Vec2 p) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(client->window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(p.x);
    e.button.y = static_cast<int>(p.y);
    push(e);
  }
  void motion(Vec2 p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(client->window());
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = static_cast<int>(p.x);
    e.motion.y = static_cast<int>(p.y);
    push(e);
  }
  void tap(Vec2 p) {
    mouse(true, p);
    mouse(false, p);
    step();
  }
  void finger(Uint32 type, SDL_FingerID id, Vec2 p) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = p.x / static_cast<float>(client->width());
    e.tfinger.y = p.y / static_cast<float>(client->height());
    e.tfinger.pressure = 1;
    push(e);
  }
  void key(bool down, SDL_Keycode k, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(client->window());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    push(e);
  }
};

TEST_F(Window, TheCityComesOutAsAPictureNotABlank) {
  loadGameScene("City_Scene");
  step(3);
  PixelImage img;
  client->step(1.0f / 60, &img);
  ASSERT_EQ(img.width, client->width());
  ASSERT_EQ(img.height, client->height());
  PixelStats st = pixelStats(img);
  EXPECT_GT(st.distinctColours, 200);
  EXPECT_LT(st.commonestShare, 0.5f);
  EXPECT_GT(client->renderer().stats().instances, 300);
  EXPECT_GT(client->renderer().stats().drawCalls, 5);

  const std::string dir = test::tempDir("shot");
  std::string err;
  ASSERT_TRUE(writePng(dir + "/demo.png", img, err)) << err;
  PixelImage back;
  ASSERT_TRUE(readPng(dir + "/demo.png", back, err)) << err;
  EXPECT_EQ(back.rgb, img.rgb);
  EXPECT_FALSE(writePng(dir + "/no/such/folder/x.png", img, err));
  EXPECT_NE(err.find("cannot write"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST_F(Window, MouseTapsClickButtonsTurnTogglesAndDragSliders) {
  Probe* probe = nullptr;
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  Slider* slider = nullptr;
  h.load("UI", [&](Scene& s) {
    GameObject& c = s.createObject("HUD");
    c.addComponent<Canvas>();
    probe = &c.addComponent<Probe>();
    button = &add<Button>(s, "Button", &c.transform(), box({0.25f, 0.5f}, {0, 0}, {200, 90}));
    button->onClick.push_back({Ref<Behaviour>(probe), "Clicked", {}, false});
    toggle = &add<Toggle>(s, "Toggle", &c.transform(), box({0.5f, 0.5f}, {0, 0}, {220, 60}));
    toggle->onValueChanged.push_back({Ref<Behaviour>(probe), "Toggled", {}, true});
    slider = &add<Slider>(s, "Slider", &c.transform(), box({0.75f, 0.5f}, {0, 0}, {300, 50}));
  });
  step();

  tap(centreOf(button->gameObject()));
  EXPECT_EQ(probe->clicks, 1);
  // Pressed on the button, let go elsewhere: no click.
  mouse(true, centreOf(button->gameObject()));
  mouse(false, {5, 5});
  step();
  EXPECT_EQ(probe->clicks, 1);

  tap(centreOf(toggle->gameObject()));
  EXPECT_TRUE(toggle->isOn());
  tap(centreOf(toggle->gameObject()));
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(probe->toggles, (std::vector<bool>{true, false}));

  // The slider follows the pointer along its track, both ends clamped.
  Rect r = rectOf(slider->gameObject());
  float knob = std::min(r.h * 0.46f, r.w * 0.2f), track = r.w - 2 * knob;
  float y = r.y + r.h / 2;
  mouse(true, {r.x + knob + 0.25f * track, y});
  step();
  EXPECT_NEAR(slider->value(), 0.25f, 0.02f);
  motion({r.x + knob + 0.8f * track, y + 30});  // dragging may wander off the bar
  step();
  EXPECT_NEAR(slider->value(), 0.8f, 0.02f);
  motion({r.x + r.w + 200, y});
  mouse(false, {r.x + r.w + 200, y});
  step();
  EXPECT_FLOAT_EQ(slider->value(), 1.0f);
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(Window, FingersHoldPadButtonsAndDriveControlsTogether) {
  PadButton *q = nullptr, *e = nullptr;
  DriveButton* gas = nullptr;
  SteeringWheel* wheel = nullptr;
  h.load("Pad", [&](Scene& s) {
    GameObject& c = s.createObject("HUD");
    c.addComponent<Canvas>();
    q = &add<PadButton>(s, "Q", &c.transform(), box({0.6f, 0.3f}, {0, 0}, {100, 100}));
    q->key = KeyCode::Q;
    e = &add<PadButton>(s, "E", &c.transform(), box({0.8f, 0.3f}, {0, 0}, {100, 100}));
    e->key = KeyCode::E;
    gas = &add<DriveButton>(s, "Gas", &c.transform(), box({0.4f, 0.3f}, {0, 0}, {100, 140}));
    wheel = &add<SteeringWheel>(s, "Wheel", &c.transform(), box({0.2f, 0.6f}, {0, 0}, {200, 200}));
  });
  step();
  Input& in = h.engine.input();
  finger(SDL_FINGERDOWN, 11, centreOf(q->gameObject()));
  finger(SDL_FINGERDOWN, 12, centreOf(e->gameObject()));
  finger(SDL_FINGERDOWN, 13, centreOf(gas->gameObject()));
  step();
  EXPECT_TRUE(in.getKey(KeyCode::Q));
  EXPECT_TRUE(in.getKey(KeyCode::E));
  EXPECT_TRUE(gas->held());
  finger(SDL_FINGERUP, 11, centreOf(q->gameObject()));
  step();
  EXPECT_FALSE(in.getKey(KeyCode::Q));
  EXPECT_TRUE(in.getKeyUp(KeyCode::Q));
  EXPECT_TRUE(in.getKey(KeyCode::E));
  // A finger sliding off a pad lets it go.
  finger(SDL_FINGERMOTION, 12, {5, 5});
  finger(SDL_FINGERUP, 13, centreOf(gas->gameObject()));
  step();
  EXPECT_FALSE(in.getKey(KeyCode::E));
  EXPECT_FALSE(gas->held());
  finger(SDL_FINGERUP, 12, {5, 5});

  // The wheel follows a drag round its centre: from the top to the right side is a quarter turn.
  Rect r = rectOf(wheel->gameObject());
  Vec2 c{r.x + r.w / 2, r.y + r.h / 2};
  mouse(true, {c.x, c.y - 80});
  step();
  EXPECT_TRUE(wheel->grabbed());
  motion({c.x + 57, c.y - 57});
  motion({c.x + 80, c.y});
  step();
  EXPECT_NEAR(wheel->angle(), 90, 2);
  mouse(false, {c.x + 80, c.y});
  step();
  EXPECT_FALSE(wheel->grabbed());
}

TEST_F(Window, KeysReachTheInputAndTabReturnWorkTheWidgets) {
  Probe* probe = nullptr;
  h.load("Keys", [&](Scene& s) {
    GameObject& c = s.createObject("HUD");
    c.addComponent<Canvas>();
    probe = &c.addComponent<Probe>();
    auto& b = add<Button>(s, "Button", &c.transform(), box({0.5f, 0.5f}, {0, 0}, {200, 90}));
    b.onClick.push_back({Ref<Behaviour>(probe), "Clicked", {}, false});
  });
  step();
  key(true, SDLK_w);
  key(true, SDLK_SPACE);
  step();
  EXPECT_TRUE(h.engine.input().getKey(KeyCode::W));
  EXPECT_TRUE(h.engine.input().getKey(KeyCode::Space));
  key(false, SDLK_w);
  step();
  EXPECT_FALSE(h.engine.input().getKey(KeyCode::W));
  EXPECT_TRUE(h.engine.input().getKeyUp(KeyCode::W));
  key(true, SDLK_TAB);
  key(true, SDLK_RETURN);
  step();
  EXPECT_EQ(probe->clicks, 1);
  // Losing the focus lets go of every key.
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  step();
  EXPECT_FALSE(h.engine.input().getKey(KeyCode::Space));
}

TEST_F(Window, TheKeysPanelTakesTheNextKeyAndTheGameThenGetsTheActionsCode) {
  loadGameScene("MainMenu");
  step(2);
  auto find = [&](const std::string& p) -> GameObject& { return *h.engine.scene().find("Menu Canvas/" + p); };
  tap(centreOf(find("Main Menu/Buttons/Settings")));
  tap(centreOf(find("Settings/Card/Keys")));
  ASSERT_TRUE(find("Keys").activeInHierarchy());
  GameObject& turnLeft = find("Keys/Card/Actions/Key 5");
  // Esc while the panel waits only cancels: the menu does not quit.
  tap(centreOf(turnLeft));
  EXPECT_TRUE(KeyBindings::listening);
  key(true, SDLK_ESCAPE);
  key(false, SDLK_ESCAPE);
  step();
  EXPECT_EQ(h.app.quits, 0);
  EXPECT_FALSE(KeyBindings::listening);
  tap(centreOf(turnLeft));
  key(true, SDLK_q);
  step();
  key(false, SDLK_q);
  step();
  EXPECT_EQ(h.engine.prefs().getString("sc.bind.turnLeft"), "Q");
  EXPECT_FALSE(h.engine.input().getKey(KeyCode::Q));
  // The pad's turn-left button (code J) shows the key that now works it.
  EXPECT_EQ(padKeyLabel(KeyCode::J), "Q");
  EXPECT_EQ(padKeyLabel(KeyCode::L), "L");
  key(true, SDLK_q);
  step();
  EXPECT_TRUE(h.engine.input().getKey(KeyCode::J));
  EXPECT_FALSE(h.engine.input().getKey(KeyCode::Q));
  key(false, SDLK_q);
  key(true, SDLK_j);  // J moved away: it does nothing now
  step();
  EXPECT_FALSE(h.engine.input().getKey(KeyCode::J));
  key(false, SDLK_j);
  key(true, SDLK_UP);  // the arrows always drive
  step();
  EXPECT_TRUE(h.engine.input().getKey(KeyCode::UpArrow));
  key(false, SDLK_UP);
  step();
}

TEST_F(Window, AQualityLevelTakesEffectOnTheNextFrame) {
  loadGameScene("City_Scene");
  h.engine.setQualityLevel(0, true);
  EXPECT_EQ(client->renderer().quality(), 0);
  step();
  EXPECT_EQ(client->renderer().stats().shadowDrawCalls, 0);
  EXPECT_LT(client->renderer().stats().renderWidth, client->width());
  const int nearLimit = client->renderer().stats().instances;
  h.engine.setQualityLevel(5, true);
  EXPECT_EQ(client->renderer().quality(), 5);
  step();
  EXPECT_GT(client->renderer().stats().shadowDrawCalls, 0);
  EXPECT_EQ(client->renderer().stats().renderWidth, client->width());
  EXPECT_GT(client->renderer().stats().instances, nearLimit);  // it sees farther
}

// Each quality level looks different from the one below it: a side by side of the same frame
// shows the step (more than a tenth of the pixels change visibly), not only a figure in a table.
TEST_F(Window, EveryQualityStepShowsInTheSameFrame) {
  loadGameScene("City_Scene");
  step(3);
  std::vector<PixelImage> shots(6);
  for (int q = 0; q < 6; ++q) {
    h.engine.setQualityLevel(q, true);
    client->step(0, &shots[static_cast<std::size_t>(q)]);  // no time passes: the same frame
  }
  for (std::size_t q = 1; q < shots.size(); ++q) {
    SCOPED_TRACE(q);
    const PixelImage &a = shots[q - 1], &b = shots[q];
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
      int d = 0;
      for (std::size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])));
      if (d > 8) ++changed;
    }
    EXPECT_GT(static_cast<double>(changed), 0.1 * static_cast<double>(a.rgb.size() / 3));
  }
}

// Hundreds of boxes that move every frame, more than one group of them: a box that changes paint
// or goes away writes its own group again, not every group, and the picture is the one the scene
// made afresh draws (a change of the scene's structure lays every group out again, the boxes
// standing still that frame drawn all the same), also when many have gone and the rest are
// numbered again.
TEST_F(Window, MovingThingsAreWrittenAGroupAtATimeAndDrawAsTheSceneMadeAfresh) {
  std::vector<GameObject*> boxes;
  Material* red = nullptr;
  h.load("Crowd", [&](Scene& s) {
    auto& a = s.engine().assets();
    auto& grey = a.add<Material>("grey");
    grey.color = {0.7f, 0.7f, 0.7f, 1};
    red = &a.add<Material>("red");
    red->color = {0.95f, 0.05f, 0.05f, 1};
    GameObject& sun = s.createObject("Sun");
    sun.transform().setEulerAngles({60, 20, 0});
    sun.addComponent<Light>().fogDensity = 0;
    GameObject& cam = s.createObject("Camera");
    cam.transform().setPosition({0, 60, 0});
    cam.transform().setEulerAngles({90, 0, 0});
    cam.addComponent<Camera>();
    GameObject& ground = s.createObject("Ground");
    ground.transform().setLocalScale({200, 1, 200});
    auto& g = ground.addComponent<MeshRenderer>();
    g.shape = MeshShape::Plane;
    g.setSharedMaterial(Ref<Material>(&grey));
    for (int i = 0; i < 700; ++i) {
      GameObject& b = s.createObject("Box");
      b.transform().setPosition(
          {-34.0f + 2.0f * static_cast<float>(i % 35), 0.5f, -19.0f + 2.0f * static_cast<float>(i / 35)});
      b.addComponent<MeshRenderer>().setSharedMaterial(Ref<Material>(&grey));
      boxes.push_back(&b);
    }
  });
  float lift = 0;
  auto moveAll = [&] {
    lift += 0.01f;
    for (GameObject* b : boxes) {
      const Vec3 p = b->transform().position();
      b->transform().setPosition({p.x, 0.5f + lift, p.z});
    }
  };
  auto frame = [&](bool move) {
    if (move) moveAll();
    PixelImage img;
    client->step(1.0f / 60, &img);
    return img;
  };
  const Renderer& r = client->renderer();
  for (int i = 0; i < 4; ++i) frame(true);
  ASSERT_EQ(r.geometry().movingGroups().size(), 3u);
  frame(true);
  EXPECT_EQ(r.stats().movingWritten, 0) << "only their matrices change";
  auto reds = [](const PixelImage& img) {
    int n = 0;
    for (std::size_t i = 0; i + 2 < img.rgb.size(); i += 3)
      if (img.rgb[i] > 120 && img.rgb[i + 1] < 60 && img.rgb[i + 2] < 60) ++n;
    return n;
  };
  // One box of the last group painted red, one of the first gone.
  boxes[650]->getComponent<MeshRenderer>()->setSharedMaterial(Ref<Material>(red));
  boxes[10]->setActive(false);
  const PixelImage changed = frame(true);
  EXPECT_EQ(r.stats().movingWritten, 2);
  EXPECT_GT(reds(changed), 20);
  // Back again: into the first group's free place.
  boxes[10]->setActive(true);
  frame(true);
  EXPECT_EQ(r.stats().movingWritten, 1);
  auto asAfresh = [&](const PixelImage& kept) {
    h.engine.scene().createObject("Nothing");
    const PixelImage afresh = frame(false);
    EXPECT_GE(r.stats().movingWritten, 1);
    ASSERT_EQ(kept.rgb.size(), afresh.rgb.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < kept.rgb.size(); ++i) differ += kept.rgb[i] != afresh.rgb[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
  };
  const PixelImage kept = frame(true);
  EXPECT_EQ(r.stats().movingWritten, 0);
  asAfresh(kept);
  // Half of them gone: the rest are numbered again into as few groups as they fill.
  for (int i = 0; i < 350; ++i) boxes[static_cast<std::size_t>(i) * 2]->setActive(false);
  const PixelImage fewer = frame(true);
  EXPECT_EQ(r.geometry().movingGroups().size(), 2u);
  asAfresh(fewer);
}

// A box over the ground with the sun at 45 degrees: the ground beyond it, as far as it is high,
// is in its shadow once shadows are on, and lit at the lowest quality.
TEST_F(Window, ShadowsFallWhereTheSunIsBlocked) {
  h.load("Shadow", [](Scene& s) {
    auto& a = s.engine().assets();
    auto& grey = a.add<Material>("grey");
    grey.color = {0.8f, 0.8f, 0.8f, 1};
    GameObject& sun = s.createObject("Sun");
    sun.transform().setEulerAngles({45, 0, 0});
    auto& l = sun.addComponent<Light>();
    l.fogDensity = 0;
    GameObject& cam = s.createObject("Camera");
    cam.transform().setPosition({0, 60, 0});
    cam.transform().setEulerAngles({90, 0, 0});
    cam.addComponent<Camera>();
    GameObject& ground = s.createObject("Ground");
    ground.transform().setLocalScale({200, 1, 200});
    auto& g = ground.addComponent<MeshRenderer>();
    g.shape = MeshShape::Plane;
    g.setSharedMaterial(Ref<Material>(&grey));
    GameObject& block = s.createObject("Block");
    block.transform().setPosition({0, 10, 0});
    block.transform().setLocalScale({6, 6, 6});
    block.addComponent<MeshRenderer>().setSharedMaterial(Ref<Material>(&grey));
  });
  auto brightness = [&](int quality, float worldZ) {
    h.engine.setQualityLevel(quality, true);
    PixelImage img;
    client->step(1.0f / 60, &img);
    // Looking straight down with +Z up the screen.
    float k = static_cast<float>(img.height) * 0.5f / std::tan(30 * kDeg2Rad) / 60;
    int row = static_cast<int>(static_cast<float>(img.height) * 0.5f - worldZ * k);
    std::size_t i = (static_cast<std::size_t>(row) * img.width + img.width / 2) * 3;
    return img.rgb[i] + img.rgb[i + 1] + img.rgb[i + 2];
  };
  EXPECT_LT(brightness(5, 10), brightness(5, -10) * 0.8);
  EXPECT_LT(brightness(3, 10), brightness(3, -10) * 0.8);
  EXPECT_NEAR(brightness(0, 10), brightness(0, -10), 6);
}

TEST_F(Window, FocusLossStandsTheGameStillAndFocusBackShowsThePausePanel) {
  h.engine.registerScene("Other", [](Scene& s) { s.createObject("Nothing"); });
  h.open();
  step();
  auto* gm = GameManagerScript::Instance.tryGet();
  ASSERT_NE(gm, nullptr);
  // Covered: no game time passes, no pause, no advert, and keys do not reach the level.
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  step();
  const double t = h.engine.time().time();
  key(true, SDLK_w);
  step(30);
  EXPECT_TRUE(client->suspended());
  EXPECT_EQ(h.engine.time().time(), t);
  EXPECT_EQ(h.engine.time().timeScale(), 1);
  EXPECT_FALSE(gm->PausePanel->activeSelf());
  EXPECT_FALSE(h.engine.input().getKey(KeyCode::W));
  key(false, SDLK_w);
  // Back: the level waits on its pause panel, still with no advert asked for.
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  step();
  EXPECT_FALSE(client->suspended());
  EXPECT_EQ(h.engine.time().timeScale(), 0);
  EXPECT_TRUE(gm->PausePanel->activeSelf());
  EXPECT_TRUE(h.adverts.interstitials().empty());
  for (auto& c : h.adverts.calls) EXPECT_NE(c.kind, RecordingAdverts::Call::Kind::ShowBanner);
  // A hidden page goes through the same entry; back over a paused level nothing more happens.
  client->setSuspended(true);
  client->setSuspended(false);
  EXPECT_TRUE(h.adverts.interstitials().empty());

  key(true, SDLK_ESCAPE);
  step();
  EXPECT_EQ(h.engine.time().timeScale(), 1);
  EXPECT_FALSE(gm->PausePanel->activeSelf());
  EXPECT_TRUE(h.engine.input().getKeyDown(KeyCode::Escape));  // the game sees Escape too
  key(false, SDLK_ESCAPE);
  key(true, SDLK_ESCAPE);
  step();
  EXPECT_EQ(h.engine.time().timeScale(), 0);  // and pauses again, with the game's own advert
  EXPECT_EQ(h.adverts.interstitials(), (std::vector<int>{2}));
  key(false, SDLK_ESCAPE);
  key(true, SDLK_ESCAPE);
  step();
  EXPECT_EQ(h.engine.time().timeScale(), 1);

  // Over a result, Escape leaves the panel to its own buttons.
  key(false, SDLK_ESCAPE);
  gm->GameOverFunc();
  key(true, SDLK_ESCAPE);
  step();
  EXPECT_EQ(h.engine.time().timeScale(), 0);
  EXPECT_TRUE(gm->GameOver->activeSelf());

  // In another scene the last game manager is gone: focus coming back touches nothing.
  h.engine.time().setTimeScale(1);
  h.engine.loadSceneNow("Other");
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  step();
  EXPECT_EQ(h.engine.time().timeScale(), 1);
  EXPECT_EQ(h.errors(), 0);
}

// A virtual pad stands in for a real one: plugged in, its stick and triggers drive, its buttons
// are keys and Start pauses; unplugged, nothing of it stays held.
TEST_F(Window, AGamepadDrivesPausesAndLetsGoWhenUnplugged) {
  h.open();
  step();
  // SDL drops pad events while the window is not focused, and a virtual display gives focus
  // when it likes.
  struct BackgroundPadEvents {
    BackgroundPadEvents() { SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1"); }
    ~BackgroundPadEvents() { SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS); }
  } background;
  SDL_VirtualJoystickDesc d{};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  d.name = "Test Pad";
  const int index = SDL_JoystickAttachVirtualEx(&d);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  // Triggers read their full range as 0..1: at rest they are at the bottom.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  step(2);  // plugged in, and opened by the window
  Input& in = h.engine.input();
  EXPECT_EQ(in.gamepadThrottle, 0);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
  step();
  EXPECT_NEAR(in.gamepadSteer, 1, 0.01);
  EXPECT_NEAR(in.gamepadThrottle, 1, 0.01);
  EXPECT_EQ(in.gamepadBrake, 0);
  EXPECT_TRUE(in.getKey(KeyCode::Space));
  EXPECT_TRUE(in.getKey(KeyCode::LeftArrow));
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 2000);  // inside the dead zone
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_RELEASED);
  step();
  EXPECT_EQ(in.gamepadSteer, 0);
  EXPECT_FALSE(in.getKey(KeyCode::Space));

  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
  step();
  EXPECT_EQ(h.engine.time().timeScale(), 0);
  ASSERT_NE(GameManagerScript::Instance.tryGet(), nullptr);
  EXPECT_TRUE(GameManagerScript::Instance->PausePanel->activeSelf());
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_RELEASED);
  step();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
  step();
  EXPECT_EQ(h.engine.time().timeScale(), 1);  // and Start again resumes

  SDL_JoystickClose(pad);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  step(2);
  EXPECT_EQ(in.gamepadThrottle, 0);
  EXPECT_FALSE(in.getKey(KeyCode::LeftArrow));
}

TEST_F(Window, TheAdvertCardCoversTheGameUntilItsCloseButton) {
  HouseAdverts ads(&h.engine.log());
  client->setAdverts(&ads);
  Probe* probe = nullptr;
  Button* button = nullptr;
  h.load("UI", [&](Scene& s) {
    GameObject& c = s.createObject("HUD");
    c.addComponent<Canvas>();
    probe = &c.addComponent<Probe>();
    button = &add<Button>(s, "Button", &c.transform(), box({0.5f, 0.5f}, {0, 0}, {200, 90}));
    button->onClick.push_back({Ref<Behaviour>(probe), "Clicked", {}, false});
  });
  step();
  BannerView banner;
  ads.showBanner(2, banner);
  ads.showInterstitial(3);
  PixelImage shown;
  client->step(1.0f / 60, &shown);
  tap(centreOf(button->gameObject()));
  EXPECT_EQ(probe->clicks, 0);
  EXPECT_TRUE(ads.interstitialOpen());
  Rect x = HouseAdverts::closeRect(static_cast<float>(client->width()), static_cast<float>(client->height()));
  tap({x.x + x.w / 2, x.y + x.h / 2});
  EXPECT_FALSE(ads.interstitialOpen());
  tap(centreOf(button->gameObject()));
  EXPECT_EQ(probe->clicks, 1);
  // The card was drawn: the middle of the window is its light face, not the dark scene clear.
  std::size_t mid = (static_cast<std::size_t>(shown.height / 2) * shown.width + shown.width / 2) * 3;
  EXPECT_GT(shown.rgb[mid] + shown.rgb[mid + 1] + shown.rgb[mid + 2], 600);
  client->setAdverts(nullptr);
}

// A full-screen card stands the level still however long it stays open: the countdown and a
// moving body are where they were, held keys are let go, and closing it carries straight on.
TEST_F(Window, AnOpenAdvertCardFreezesTheLevelAndClosingItResumes) {
  HouseAdverts ads(&h.engine.log());
  client->setAdverts(&ads);
  Timer* timer = nullptr;
  Transform* body = nullptr;
  h.open([&](Scene& s) {
    GameObject& t = s.createObject("Timer", &s.find("HUD/Drive")->transform());
    t.addComponent<Text>();
    timer = &t.addComponent<Timer>();
    timer->minutes = 2;
    GameObject& b = s.createObject("Moving");
    b.addComponent<Mover>();
    body = &b.transform();
  });
  step(5);
  key(true, SDLK_UP);
  step();
  ads.showInterstitial(1);
  step();
  const float seconds = timer->seconds, minutes = timer->minutes;
  const Vec3 at = body->position();
  const double gameTime = h.engine.time().time();
  EXPECT_FALSE(h.engine.input().getKey(KeyCode::UpArrow));  // let go when the card came up
  step(600);                                                // ten seconds with the card up
  EXPECT_EQ(timer->seconds, seconds);
  EXPECT_EQ(timer->minutes, minutes);
  EXPECT_EQ(body->position().x, at.x);
  EXPECT_EQ(h.engine.time().time(), gameTime);
  EXPECT_EQ(h.engine.time().timeScale(), 1);  // not the game's pause
  EXPECT_TRUE(h.adverts.interstitials().empty());
  key(true, SDLK_ESCAPE);  // closes the card, and only that
  step();
  EXPECT_FALSE(ads.interstitialOpen());
  EXPECT_FALSE(GameManagerScript::Instance->PausePanel->activeSelf());
  step(30);
  EXPECT_NEAR(h.engine.time().time(), gameTime + 31.0 / 60, 1e-6);  // the closing frame runs too
  EXPECT_LT(timer->seconds, seconds);
  EXPECT_GT(body->position().x, at.x);
  client->setAdverts(nullptr);
}

// A banner has a strip of its own: widgets pinned to that edge move out of it while it shows.
TEST_F(Window, ABannerTakesItsOwnStripAndCoversNoWidget) {
  HouseAdverts ads(&h.engine.log());
  client->setAdverts(&ads);
  client->setWindowSize(844, 390);
  Button* top = nullptr;
  Button* bottom = nullptr;
  h.load("UI", [&](Scene& s) {
    GameObject& c = s.createObject("HUD");
    c.addComponent<Canvas>();
    top = &add<Button>(s, "Countdown", &c.transform(), box({0.5f, 1}, {0, -30}, {200, 60}));
    bottom = &add<Button>(s, "Pedal", &c.transform(), box({0.5f, 0}, {0, 30}, {200, 60}));
  });
  step();
  const Rect before = rectOf(top->gameObject());
  BannerView banner;
  const float w = static_cast<float>(client->width()), hgt = static_cast<float>(client->height());
  for (int placement : {2, 3}) {
    ads.showBanner(placement, banner);
    step();
    const Rect strip = HouseAdverts::bannerRect(placement, w, hgt);
    for (Button* b : {top, bottom}) {
      const Rect r = rectOf(b->gameObject());
      EXPECT_TRUE(r.y >= strip.y + strip.h - 0.5f || r.y + r.h <= strip.y + 0.5f)
          << b->gameObject().name() << " under the banner at " << placement;
    }
    ads.hideBanner(banner);
  }
  step();
  EXPECT_EQ(rectOf(top->gameObject()).y, before.y);  // the strip goes with the banner
  client->setAdverts(nullptr);
}

// The banners of the pause and result moments come up over a HUD frozen behind its panel: the
// HUD keeps its place under the banner's strip (nothing jumps behind the panel), the panel's
// dimmer still covers all of it, and the panel's card and buttons move beside the strip.
TEST_F(Window, UnderABannerTheHudBehindItsPanelKeepsItsPlaceAndThePanelMovesClear) {
  HouseAdverts ads(&h.engine.log());
  client->setAdverts(&ads);
  client->setWindowSize(844, 390);
  loadGameScene("City_Scene");
  step(2);
  GameObject& panel = *h.engine.scene().find("HUD/Drive/PausePanel");
  panel.setActive(true);
  step();
  const std::string panelPath = panel.path();
  auto under = [](const std::string& path, const std::string& root) { return path.rfind(root, 0) == 0; };
  std::map<std::string, Rect> hud;
  for (const UiNode& n : client->layout().nodes())
    if (n.parent >= 0 && under(n.object->path(), "HUD/Drive/") && !under(n.object->path(), panelPath))
      hud[n.object->path()] = n.rect;
  ASSERT_GT(hud.size(), 10u);
  BannerView banner;
  const float w = static_cast<float>(client->width()), hgt = static_cast<float>(client->height());
  for (int placement : {2, 3}) {
    SCOPED_TRACE(placement == 2 ? "a banner at the top" : "a banner at the bottom");
    ads.showBanner(placement, banner);
    step();
    const Rect strip = HouseAdverts::bannerRect(placement, w, hgt);
    int panelWidgets = 0;
    for (const UiNode& n : client->layout().nodes()) {
      const std::string path = n.object->path();
      if (n.parent < 0 || !n.widget) continue;
      if (path == panelPath) {
        // Its dimmer still covers everything, the strip included.
        EXPECT_TRUE(n.rect.x == 0 && n.rect.y == 0 && n.rect.w == w && n.rect.h == hgt) << "the dimmer";
      } else if (under(path, panelPath)) {
        ++panelWidgets;
        EXPECT_TRUE(n.rect.y >= strip.y + strip.h - 0.5f || n.rect.y + n.rect.h <= strip.y + 0.5f)
            << path << " under the banner";
      } else if (auto it = hud.find(path); it != hud.end()) {
        EXPECT_NEAR(n.rect.y, it->second.y, 0.01f) << path << " moved";
        EXPECT_NEAR(n.rect.h, it->second.h, 0.01f) << path << " changed size";
      }
    }
    EXPECT_GT(panelWidgets, 5);
    ads.hideBanner(banner);
  }
  client->setAdverts(nullptr);
}

TEST_F(Window, TheHudFollowsTheWindowSize) {
  loadGameScene("City_Scene");
  for (auto [w, hgt] : {std::pair{540, 960}, std::pair{1024, 768}}) {
    client->setWindowSize(w, hgt);
    step(2);
    ASSERT_EQ(client->width(), w);
    for (auto& n : client->layout().nodes()) {
      EXPECT_LE(n.rect.x + n.rect.w, static_cast<float>(w) + 0.5f) << n.object->path();
      EXPECT_LE(n.rect.y + n.rect.h, static_cast<float>(hgt) + 0.5f) << n.object->path();
    }
  }
}

// The font atlas starts with Latin-1 only; a character a text shows is baked before the frame
// that shows it is drawn, and one no text shows never is.
TEST_F(Window, TextCharactersBeyondLatinOneAreBakedWhenFirstShown) {
  Text* label = nullptr;
  h.load("UI", [&](Scene& s) {
    GameObject& c = s.createObject("HUD");
    c.addComponent<Canvas>();
    label = &add<Text>(s, "Label", &c.transform(), box({0.5f, 0.5f}, {0, 0}, {400, 80}));
    label->text = "Caf\xc3\xa9 \xc2\xb7 ok";  // Latin-1 only
  });
  auto baked = [](unsigned cp) {
    for (ImFont* f : ImGui::GetIO().Fonts->Fonts)
      if (!f->FindGlyphNoFallback(static_cast<ImWchar>(cp))) return false;
    return true;
  };
  step();
  EXPECT_TRUE(baked(0xE9));
  EXPECT_FALSE(baked(0x2605));
  label->text = "3 \xe2\x98\x85";  // a star
  step();
  EXPECT_TRUE(baked(0x2605));
  EXPECT_TRUE(baked('3'));
  EXPECT_FALSE(baked(0x2603));
}

// The UI is kept between frames and drawn again only where it changed: what comes out is the
// same picture as drawing it whole, and a label changing redraws only the squares around it.
TEST_F(Window, TheUiIsDrawnAgainOnlyWhereItChanged) {
  Text* label = nullptr;
  Button* button = nullptr;
  Image* bar = nullptr;
  h.load("UI", [&](Scene& s) {
    GameObject& c = s.createObject("HUD");
    c.addComponent<Canvas>();
    label = &add<Text>(s, "Label", &c.transform(), box({0.25f, 0.75f}, {0, 0}, {240, 60}));
    label->text = "12:34";
    button = &add<Button>(s, "Button", &c.transform(), box({0.75f, 0.25f}, {0, 0}, {200, 90}));
    button->label = "GO";
    bar = &add<Image>(s, "Bar", &c.transform(), box({0.5f, 0.5f}, {0, 0}, {600, 40}));
    bar->color = {1, 0.5f, 0, 1};
    bar->fill = Image::Fill::Horizontal;
    bar->setFillAmount(0.2f);
  });
  auto frame = [&] {
    PixelImage img;
    client->step(1.0f / 60, &img);
    return img;
  };
  const PixelImage direct = frame();  // the first frame draws it straight into the window
  frame();
  const PixelImage first = frame();
  EXPECT_EQ(client->uiTilesDrawn(), 0) << "nothing changed";
  ASSERT_EQ(direct.rgb.size(), first.rgb.size());
  int most = 0;
  for (std::size_t i = 0; i < first.rgb.size(); ++i) most = std::max(most, std::abs(direct.rgb[i] - first.rgb[i]));
  EXPECT_LE(most, 2) << "through the texture, only rounding differs";

  label->text = "12:35";
  const PixelImage changed = frame();
  const int tiles = ((client->width() + 31) / 32) * ((client->height() + 31) / 32);
  EXPECT_GT(client->uiTilesDrawn(), 0);
  EXPECT_LT(client->uiTilesDrawn(), tiles / 10);
  // Only pixels near the label differ.
  const Rect r = rectOf(label->gameObject());
  long near = 0, far = 0;
  for (int y = 0; y < first.height; ++y)
    for (int x = 0; x < first.width; ++x) {
      const std::size_t i =
          3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(first.width) + static_cast<std::size_t>(x));
      if (std::memcmp(&first.rgb[i], &changed.rgb[i], 3) == 0) continue;
      const bool inside = x >= r.x - 32 && x < r.x + r.w + 32 && y >= r.y - 32 && y < r.y + r.h + 32;
      ++(inside ? near : far);
    }
  EXPECT_GT(near, 20);
  EXPECT_EQ(far, 0);

  // Back as it was: the same picture as the whole drawing, to the bit.
  label->text = "12:34";
  const PixelImage back = frame();
  EXPECT_GT(client->uiTilesDrawn(), 0);
  EXPECT_EQ(back.rgb, first.rgb);

  // A bar that fills: only its end moves (the shape is the same, its clip grows), and the part it
  // has grown into is drawn, also when that is in the square its end was in.
  const Rect br = rectOf(bar->gameObject());
  auto filled = [&](const PixelImage& img, float at) {
    const std::size_t i = 3 * (static_cast<std::size_t>(br.y + br.h / 2) * static_cast<std::size_t>(img.width) +
                               static_cast<std::size_t>(br.x + br.w * at));
    return img.rgb[i] > 200 && img.rgb[i + 2] < 60;  // the bar's colour
  };
  bar->setFillAmount(0.7f);
  const PixelImage grown = frame();
  EXPECT_TRUE(filled(grown, 0.55f));
  EXPECT_FALSE(filled(grown, 0.71f));
  bar->setFillAmount(0.72f);
  EXPECT_TRUE(filled(frame(), 0.71f));

  // A resized window has it drawn whole at its new size, then kept again.
  client->setWindowSize(800, 450);
  frame();
  ASSERT_EQ(client->width(), 800);
  EXPECT_GT(client->uiTilesDrawn(), 0);
  frame();
  EXPECT_EQ(client->uiTilesDrawn(), 0);
}

// A level standing on its pause panel is drawn no more: the marker the rules keep turning through
// a pause turns on in the game but waits for play on screen. A button pressed on the panel draws
// again (over the kept view where there is one), play draws every frame, and a screen that stays
// still lets the loop rest between input.
TEST_F(Window, AStillScreenIsNotDrawnAgainUntilSomethingOnItChanges) {
  registerGameBehaviours(registry);
  std::vector<std::string> problems;
  ASSERT_TRUE(registerSceneFiles(h.engine, registry, assetsDir(), &problems)) << problems.front();
  h.engine.prefs().setInt("Level", 2);
  for (int quality : {0, 2}) {  // a view scaled up from its own target; one drawn straight to the window
    SCOPED_TRACE("quality " + std::to_string(quality));
    h.engine.setQualityLevel(quality, true);
    h.engine.loadSceneNow("City_Scene");
    step(20);
    const Ref<GameObject> marker = h.engine.scene().find("Levels/Level 2/Sheets 1/Mark/Arrow Spin");
    ASSERT_TRUE(marker.valid());
    long drawn = client->framesDrawn();
    step(5);
    EXPECT_EQ(client->framesDrawn(), drawn + 5) << "a level in play is drawn every frame";
    key(true, SDLK_ESCAPE);
    step();
    key(false, SDLK_ESCAPE);
    step();
    ASSERT_EQ(h.engine.time().timeScale(), 0);
    drawn = client->framesDrawn();
    const Quat spin = marker->transform().localRotation();
    step(30);
    EXPECT_EQ(client->framesDrawn(), drawn) << "the pause panel is drawn once";
    EXPECT_FALSE(marker->transform().localRotation() == spin) << "the marker still turns in the game";
    PixelImage img;
    client->step(1.0f / 60, &img);  // a picture asked for is always drawn
    EXPECT_EQ(client->framesDrawn(), drawn + 1);
    EXPECT_GT(pixelStats(img).distinctColours, 100);

    const Ref<GameObject> button = h.engine.scene().find("HUD/Drive/PausePanel/Resume");
    ASSERT_TRUE(button.valid());
    const Vec2 resume = centreOf(*button);
    drawn = client->framesDrawn();
    mouse(true, resume);
    step();
    EXPECT_EQ(client->framesDrawn(), drawn + 1) << "the pressed button";
    EXPECT_EQ(client->renderer().stats().drawn, quality != 0) << "the kept view shown again, not drawn";
    step(3);
    EXPECT_EQ(client->framesDrawn(), drawn + 1);
    mouse(false, resume);
    step(2);
    EXPECT_EQ(h.engine.time().timeScale(), 1);
    drawn = client->framesDrawn();
    step(5);
    EXPECT_EQ(client->framesDrawn(), drawn + 5);
  }

  // In real time: paused and still for half a second, the loop may rest; in play it may not.
  key(true, SDLK_ESCAPE);
  step();
  key(false, SDLK_ESCAPE);
  ASSERT_EQ(h.engine.time().timeScale(), 0);
  const Uint64 start = SDL_GetTicks64();
  while (!client->resting() && SDL_GetTicks64() - start < 3000) {
    client->step();
    SDL_Delay(10);
  }
  EXPECT_TRUE(client->resting());
  EXPECT_GE(SDL_GetTicks64() - start, 500u);
  key(true, SDLK_ESCAPE);
  client->step();
  key(false, SDLK_ESCAPE);
  EXPECT_EQ(h.engine.time().timeScale(), 1);
  for (int i = 0; i < 40; ++i) {
    client->step();
    EXPECT_FALSE(client->resting());
    SDL_Delay(20);
  }
  EXPECT_EQ(h.errors(), 0);
}

// The whole program's window run: start, a few frames of its first scene, a picture, exit 0.
TEST(Game, StartsAndWritesAScreenshot) {
  SC_REQUIRE_DISPLAY();
  const std::string dir = test::tempDir("game");
  Options o;
  o.dataDir = dir;
  o.screenshot = dir + "/shot.png";
  o.frames = 4;
  o.width = 640;
  o.height = 360;
  ASSERT_EQ(runWindow(o, dir), 0);
  PixelImage img;
  std::string err;
  ASSERT_TRUE(readPng(o.screenshot, img, err)) << err;
  EXPECT_EQ(img.width, 640);
  PixelStats st = pixelStats(img);
  EXPECT_GT(st.distinctColours, 20);
  EXPECT_LT(st.commonestShare, 0.95f);
  o.screenshot = dir + "/missing/shot.png";  // a folder that is not there: a clear failure
  EXPECT_EQ(runWindow(o, dir), 1);
  // No display to open a window on: a message and status 1, not a crash.
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  setenv("DISPLAY", ":9999", 1);
  o.screenshot = dir + "/shot.png";
  EXPECT_EQ(runWindow(o, dir), 1);
  setenv("DISPLAY", display.c_str(), 1);
  std::filesystem::remove_all(dir);
}

// Preferences that had to be recovered: the menu says so on its strip at the top, once.
TEST(Game, TheMenuSaysWhenProgressWasRestoredFromTheBackup) {
  SC_REQUIRE_DISPLAY();
  const std::string dir = test::tempDir("restored");
  {
    PrefsFile p(dir);
    p.setInt("jeepLevelCompleted", 6);
    p.setInt("jeepLevelCompleted", 7);  // the backup holds 6
  }
  std::ofstream(dir + "/prefs.json") << "{\"format\":\"sitecrew-pr";
  Options o;
  o.dataDir = dir;
  o.screenshot = dir + "/shot.png";
  o.frames = 4;
  o.width = 640;
  o.height = 360;
  // Pixels of the notice's deep red in the strip along the top.
  auto noticePixels = [&] {
    PixelImage img;
    std::string err;
    EXPECT_EQ(runWindow(o, dir), 0);
    EXPECT_TRUE(readPng(o.screenshot, img, err)) << err;
    int n = 0;
    for (int y = 0; y < img.height / 8; ++y)
      for (int x = 0; x < img.width; ++x) {
        const std::uint8_t* px = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
        n += std::abs(px[0] - 150) < 25 && px[1] < 60 && px[2] < 60;
      }
    return n;
  };
  EXPECT_GT(noticePixels(), 640 * 360 / 8 / 10);
  EXPECT_EQ(PrefsFile(dir).getInt("jeepLevelCompleted"), 6);
  EXPECT_LT(noticePixels(), 50);  // the next start has nothing to say
  std::filesystem::remove_all(dir);
}

// A save that fails while the window runs (here its temporary file cannot be made: a folder is
// in its place) is said on the strip at the top, as the store keeps trying.
TEST(Game, TheWindowSaysWhenASaveFails) {
  SC_REQUIRE_DISPLAY();
  const std::string dir = test::tempDir("failing");
  std::filesystem::create_directories(dir + "/prefs.json.tmp/in the way");
  Options o;
  o.dataDir = dir;
  o.screenshot = dir + "/shot.png";
  o.frames = 4;
  o.width = 640;
  o.height = 360;
  ASSERT_EQ(runWindow(o, dir), 0);
  PixelImage img;
  std::string err;
  ASSERT_TRUE(readPng(o.screenshot, img, err)) << err;
  int red = 0;
  for (int y = 0; y < img.height / 8; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* px = &img.rgb[(static_cast<std::size_t>(y) * img.width + x) * 3];
      red += std::abs(px[0] - 150) < 25 && px[1] < 60 && px[2] < 60;
    }
  EXPECT_GT(red, 640 * 360 / 8 / 10);
  EXPECT_FALSE(std::filesystem::exists(dir + "/prefs.json"));
  std::filesystem::remove_all(dir);
}

// A scenario in the window: the same commands as headless, and its pictures where it asks.
TEST(Game, PlaysAScriptInTheWindowAndTakesItsPictures) {
  SC_REQUIRE_DISPLAY();
  const std::string dir = test::tempDir("script");
  const std::string script = dir + "/watch.scn";
  {
    std::ofstream f(script);
    f << "load MainMenu\nwait 0.2\nscreenshot " << dir << "/menu.png\nwait 0.1\n"
      << "tap \"Menu Canvas/Main Menu/Buttons/Play\"\nwait 0.2\nexpect active \"Menu Canvas/Level Selection\"\n"
      << "screenshot " << dir << "/levels.png\n";  // the last line: still taken
  }
  Options o;
  o.script = script;
  o.width = 640;
  o.height = 360;
  ASSERT_EQ(runWindow(o, dir), 0);
  PixelImage img;
  std::string err;
  ASSERT_TRUE(readPng(dir + "/menu.png", img, err)) << err;
  EXPECT_EQ(img.width, 640);
  EXPECT_GT(pixelStats(img).distinctColours, 20);
  EXPECT_TRUE(readPng(dir + "/levels.png", img, err)) << err;
  {
    std::ofstream f(script);
    f << "load MainMenu\nexpect active \"Menu Canvas/Level Selection\"\n";
  }
  EXPECT_EQ(runWindow(o, dir), 1);  // a failed command fails the run, as headless
  std::filesystem::remove_all(dir);
}

// A car followed by the camera over a sand lot, a green post right in the way. The post is drawn
// see-through (the red car shows through it) and whole again once out of the way, and the frame
// rests when nothing eases; dust rises behind the rolling car and is gone once it has stood a while.
class FollowedCar : public Window {
 protected:
  GameObject* car = nullptr;
  GameObject* post = nullptr;
  void SetUp() override {
    Window::SetUp();
    h.load("Fade", [&](Scene& s) {
      auto& a = s.engine().assets();
      auto paint = [&](const char* name, Color c) {
        auto& m = a.add<Material>(name);
        m.color = c;
        return Ref<Material>(&m);
      };
      auto box = [&](const char* name, Transform* parent, Vec3 at, Vec3 size, Ref<Material> m) {
        GameObject& o = s.createObject(name, parent);
        o.transform().setLocalPosition(at);
        o.transform().setLocalScale(size);
        o.addComponent<MeshRenderer>().setSharedMaterial(m);
        return &o;
      };
      GameObject& sun = s.createObject("Sun");
      sun.transform().setEulerAngles({50, 30, 0});
      sun.addComponent<Light>().fogDensity = 0;
      GameObject& lot = s.createObject("Lot");
      lot.transform().setLocalScale({200, 1, 200});
      auto& g = lot.addComponent<MeshRenderer>();
      g.shape = MeshShape::Plane;
      g.setSharedMaterial(paint("Sand", {0.45f, 0.45f, 0.5f, 1}));
      car = &s.createObject("Car");
      auto& dc = car->addComponent<DrivingController>();
      dc.wheelRadius = 0.4f;
      dc.externalInput = true;
      box("Body", &car->transform(), {0, 1.2f, 0}, {2, 1.6f, 4}, paint("red", {0.9f, 0.1f, 0.1f, 1}));
      for (Vec3 w : {Vec3(-1, 0.4f, 1.5f), Vec3(1, 0.4f, 1.5f), Vec3(-1, 0.4f, -1.5f), Vec3(1, 0.4f, -1.5f)}) {
        GameObject& wheel = s.createObject("Wheel", &car->transform());
        wheel.transform().setLocalPosition(w);
        (w.z > 0 ? dc.frontWheels : dc.rearWheels).push_back(Ref<Transform>(&wheel.transform()));
      }
      GameObject& cam = s.createObject("Camera");
      cam.addComponent<Camera>();
      auto& follow = cam.addComponent<FollowCamera>();
      follow.target = Ref<Transform>(&car->transform());
      follow.distance = 14;
      follow.height = 4;
      follow.smoothing = 0;
      post = box("Post", nullptr, {-30, 3, -7}, {5, 6, 1}, paint("green", {0.1f, 0.8f, 0.1f, 1}));
    });
  }
  // Steps in real time (a fade eases on the time the screen is shown) until `done`, 3 s at most.
  bool until(const std::function<bool()>& done) {
    const Uint64 start = SDL_GetTicks64();
    while (!done() && SDL_GetTicks64() - start < 3000) {
      step();
      SDL_Delay(5);
    }
    return done();
  }
  std::array<int, 3> centre(PixelImage* keep = nullptr) {
    PixelImage img;
    client->step(1.0f / 60, &img);
    const std::size_t i = (static_cast<std::size_t>(img.height / 2) * img.width + img.width / 2) * 3;
    if (keep) *keep = img;
    return {img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
  }
};

TEST_F(FollowedCar, SceneryInTheWayFadesOutAndComesBackWhole) {
  step(3);
  post->transform().setPosition({0, 3, -7});
  const auto whole = centre();
  EXPECT_GT(whole[1], whole[0] + 60) << "the post covers the middle of the view, whole at first";
  const auto key = reinterpret_cast<ViewFade::Key>(post->getComponent<MeshRenderer>().tryGet());
  ASSERT_TRUE(until([&] { return client->renderer().viewFade().settled() && client->renderer().stats().faded == 1; }));
  EXPECT_LT(client->renderer().viewFade().opacity(key), 0.5f);
  const auto through = centre();
  EXPECT_GT(through[0], through[1]) << "the red car shows through the post";
  const long drawn = client->framesDrawn();
  step(10);
  EXPECT_EQ(client->framesDrawn(), drawn) << "settled: the kept frame stands";

  post->transform().setPosition({6, 3, -7});  // to one side, out of the way
  ASSERT_TRUE(until([&] { return client->renderer().viewFade().faded().empty(); }));
  step(3);
  EXPECT_EQ(client->renderer().stats().faded, 0);
  EXPECT_EQ(h.errors(), 0);
}

TEST_F(FollowedCar, DustRisesBehindTheRollingCarAndSettles) {
  step(3);
  for (int i = 0; i < 40; ++i) {
    car->transform().setPosition(car->transform().position() + Vec3(0, 0, 8.0f / 60));
    step();
  }
  EXPECT_GT(client->renderer().stats().particles, 10);
  PixelImage dusty, clear;
  centre(&dusty);
  for (int i = 0; i < 180; ++i) step();  // three seconds standing: the dust is gone
  EXPECT_EQ(client->renderer().stats().particles, 0);
  centre(&clear);
  ASSERT_EQ(dusty.rgb.size(), clear.rgb.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i + 2 < dusty.rgb.size(); i += 3)
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(int(dusty.rgb[i + c]) - int(clear.rgb[i + c])) > 8) {
        ++changed;
        break;
      }
  EXPECT_GT(changed, dusty.rgb.size() / 3 / 100) << "the dust shows over a hundredth of the view";
  const long drawn = client->framesDrawn();
  step(5);
  EXPECT_EQ(client->framesDrawn(), drawn) << "nothing in the air: the kept frame stands";
}

// SIGTERM (a service manager stopping the run, a timeout's kill) ends a script in a window at
// once, and the run fails on the line it stopped (the first wait, or the long one): it does not
// play on and pass.
TEST(Game, AScriptInAWindowStopsAtSigterm) {
  SC_REQUIRE_DISPLAY();
  const std::string dir = test::tempDir("script-term");
  const std::string script = dir + "/long.scn", shot = dir + "/started.png";
  {
    std::ofstream f(script);
    f << "load MainMenu\nscreenshot " << shot << "\nwait 0.1\nwait 30\n";
  }
  Options o;
  o.script = script;
  o.width = 320;
  o.height = 180;
  // Once the window has drawn, the process is told to stop, as `kill` would.
  std::thread stopper([shot] {
    std::error_code ec;
    while (!std::filesystem::exists(shot, ec)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(getpid(), SIGTERM);
  });
  testing::internal::CaptureStderr();
  const int status = runWindow(o, dir);
  const std::string err = testing::internal::GetCapturedStderr();
  stopper.join();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find(": stopped: the window was closed or the run was told to stop"), std::string::npos) << err;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sc::client
