#include "gameplay/GameManagerScript.h"

#include <algorithm>
#include <limits>
#include <string>

#include "gameplay/ArmRig.h"
#include "gameplay/BonusJobs.h"
#include "gameplay/GameSettings.h"
#include "gameplay/PrefKeys.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "vehicle/DrivingController.h"

namespace sc {

// Built by a lambda so that the empty reference already carries a name before any manager has
// started.
Ref<GameManagerScript> GameManagerScript::Instance = [] {
  Ref<GameManagerScript> r;
  r.setName("GameManagerScript.Instance");
  return r;
}();
// True in operator mode: set by StandJeckButton, cleared by SitJeckButton and by start.
bool GameManagerScript::checkBool = false;
bool GameManagerScript::nextPressed = false;
// Written by Next (true) and MainMenu (false) just before the menu scene loads; being static, it
// survives the load.
bool GameManagerScript::menuOpensLevelPanel = false;
// Start leaves these three alone, so the rotation in countedInterstitial runs on from one level to
// the next.
int GameManagerScript::ad_pause = 0;
int GameManagerScript::ad_complete = 0;
int GameManagerScript::ad_gameOver = 0;

void GameManagerScript::resetStatics() {
  Instance.reset();
  checkBool = false;
  nextPressed = false;
  ad_pause = ad_complete = ad_gameOver = 0;
}

GameManagerScript::GameManagerScript() {
  // Found at start rather than authored; named so a missing one is readable in the log.
  anim1.setName("anim1");
  anim2.setName("anim2");
  anim3.setName("anim3");
  anim4.setName("anim4");
  jeckAudioSource.setName("jeckAudioSource");
}

void GameManagerScript::describe(Describe<GameManagerScript>& d) {
  d.field("GameOver", &GameManagerScript::GameOver);
  d.field("LevelComplete", &GameManagerScript::LevelComplete);
  d.field("PausePanel", &GameManagerScript::PausePanel);
  d.field("GameOver_Operator", &GameManagerScript::GameOver_Operator);
  d.field("LevelComplete_Operator", &GameManagerScript::LevelComplete_Operator);
  d.field("PausePanel_Operator", &GameManagerScript::PausePanel_Operator);
  d.field("Music_Source", &GameManagerScript::Music_Source);
  d.field("s1", &GameManagerScript::s1);
  d.field("s2", &GameManagerScript::s2);
  d.field("Music_btn", &GameManagerScript::Music_btn);
  d.field("ResultText", &GameManagerScript::ResultText);

  d.field("driveCanvas", &GameManagerScript::driveCanvas);
  d.field("driveEventSys", &GameManagerScript::driveEventSys);
  d.field("operatorCanvas", &GameManagerScript::operatorCanvas);
  d.field("operatorEventSys", &GameManagerScript::operatorEventSys);
  d.field("operatorPad", &GameManagerScript::operatorPad);
  d.field("driveCamera", &GameManagerScript::driveCamera);
  d.field("otherCamera", &GameManagerScript::otherCamera);
  d.field("mainVehicle", &GameManagerScript::mainVehicle);
  d.field("jeck", &GameManagerScript::jeck);

  d.field("rotateLeft", &GameManagerScript::rotateLeft);
  d.field("rotateRight", &GameManagerScript::rotateRight);
  d.field("rotateUp", &GameManagerScript::rotateUp);
  d.field("rotateDown", &GameManagerScript::rotateDown);
  d.field("forwardpipe", &GameManagerScript::forwardpipe);
  d.field("backwardpipe", &GameManagerScript::backwardpipe);
  d.field("pipeHeadDown", &GameManagerScript::pipeHeadDown);
  d.field("pipeHeadUp", &GameManagerScript::pipeHeadUp);
  d.field("cockPit", &GameManagerScript::cockPit);
  d.field("mainPipe", &GameManagerScript::mainPipe);
  d.field("innerPipe", &GameManagerScript::innerPipe);
  d.field("pipeHead", &GameManagerScript::pipeHead);
  d.field("impact", &GameManagerScript::impact);

  d.handler("LevelCompleteFunc", &GameManagerScript::LevelCompleteFunc);
  d.handler("GameOverFunc", &GameManagerScript::GameOverFunc);
  d.handler("Pause", &GameManagerScript::Pause);
  d.handler("Resume", &GameManagerScript::Resume);
  d.handler("Restart", &GameManagerScript::Restart);
  d.handler("MainMenu", &GameManagerScript::MainMenu);
  d.handler("Next", &GameManagerScript::Next);
  d.handler("RateUs", &GameManagerScript::RateUs);
  d.handler("Music", &GameManagerScript::Music);
  d.handler("StandJeckButton", &GameManagerScript::StandJeckButton);
  d.handler("SitJeckButton", &GameManagerScript::SitJeckButton);
  d.handler("Camera", &GameManagerScript::Camera);
  d.handler("GearUp", &GameManagerScript::GearUp);
  d.handler("GearDown", &GameManagerScript::GearDown);
  d.handler("RequestRewardBasedVideo", &GameManagerScript::RequestRewardBasedVideo);
  d.handler("ShowRewardedVideoAds", &GameManagerScript::ShowRewardedVideoAds);
}

// ---- helpers ----

void GameManagerScript::setTimeScale(float s) {
  // Methods here change the clock through this helper rather than directly, so the optional
  // listener hears of each change.
  time().setTimeScale(s);
  if (engine().onTimeScaleChanged) engine().onTimeScaleChanged(s);
}

// Runs every frame the music is on or off: the image is looked up once and written only when
// it shows another sprite.
void GameManagerScript::setMusicImage(const Ref<Sprite>& sprite) {
  Image* image = musicImage_.tryGet();
  // Looks again when nothing is cached yet, when the cached image is gone, or when Music_btn now
  // sits on another object.
  if (!image || &image->gameObject() != &Music_btn->gameObject()) {
    musicImage_ = Music_btn->gameObject().getComponent<Image>();
    musicImage_.setName("image of Music_btn");
    image = &*musicImage_;
  }
  if (image->sprite.tryGet() != sprite.tryGet()) image->sprite = sprite;
}

// A run without an advert service (or analytics) simply has none; the counters and guards
// still advance so the placements stay the same whichever service is plugged in.
void GameManagerScript::countedInterstitial(Adverts* adverts, int& counter, int placement) {
  // Each third call uses placement 5: with placement 2, calls 1 to 6 show 2, 2, 5, 2, 2, 5. The
  // count is raised first, so the very first call sees 1 and not 0.
  ++counter;
  if (adverts) adverts->showInterstitial(counter % 3 != 0 ? placement : 5);
}

void GameManagerScript::showBanner(int placement) {
  if (Adverts* a = services().adverts) a->showBanner(placement, bannerView);
}

void GameManagerScript::hideBanner() {
  if (Adverts* a = services().adverts) a->hideBanner(bannerView);
}

// ---- lifecycle ----

// A vehicle with an arm of its own (a bonus job's machine) is the one the pad works, stands and
// frees; the authored crane truck's parts are left alone.
void GameManagerScript::takeArmOfCurrentVehicle() {
  DrivingController* car = DrivingController::current().tryGet();
  ArmRig* rig = car ? car->gameObject().getComponent<ArmRig>().tryGet() : nullptr;
  if (!rig) return;
  mainVehicle = Ref<GameObject>(car->gameObject());
  jeck = rig->jeck;
  cockPit = rig->cockPit;
  mainPipe = rig->mainPipe;
  innerPipe = rig->innerPipe;
  pipeHead = rig->pipeHead;
  otherCamera = rig->camera;
}

void GameManagerScript::start() {
  nextPressed = false;
  checkBool = false;
  takeArmOfCurrentVehicle();
  ResultText->gameObject().setActive(false);

  anim1 = jeck[0]->getComponent<Animator>();
  anim2 = jeck[1]->getComponent<Animator>();
  anim3 = jeck[2]->getComponent<Animator>();
  anim4 = jeck[3]->getComponent<Animator>();
  jeckAudioSource = gameObject().getComponent<AudioSource>();

  Prefs& p = prefs();
  float v = p.getFloat(PrefKeys::Volume, PrefKeys::DefaultVolume);
  if (v <= 0.01f) {
    setMusicImage(s2);
    engine().setListenerVolume(0);
  } else {
    setMusicImage(s1);
    engine().setListenerVolume(p.getFloat(PrefKeys::Volume, PrefKeys::DefaultVolume));
    Music_Source->volume = p.getFloat(PrefKeys::Volume, PrefKeys::DefaultVolume);
  }
  MusicCounter = 0;
  Instance = Ref<GameManagerScript>(this);

  n = p.getInt(PrefKeys::JeepLevelCompleted, PrefKeys::DefaultLevelCompleted);
  i = p.getInt(PrefKeys::Level, PrefKeys::DefaultLevel);
  bonus = BonusJobs::played(engine());
  once = false;

  if (Analytics* a = services().analytics) {
    if (bonus > 0) a->logEvent(Analytics::kEventLevelStart, {{"bonus", std::int64_t{bonus}}});
    else a->logEvent(Analytics::kEventLevelStart, {{Analytics::kParameterLevel, std::int64_t{i}}});
  }
}

void GameManagerScript::update() {
  armControls();
  musicStep();
}

void GameManagerScript::musicStep() {
  // The counter is the switch: 0 is on, 1 is off. A press takes 0 to 1, and the next press takes 1
  // to 2, which the last line here folds back to 0.
  if (MusicCounter == 1) {
    Music_Source->volume = 0;
    setMusicImage(s2);
  } else if (MusicCounter == 0) {
    // Reapplied every frame, so the music follows the stored volume while it is on.
    Music_Source->volume = prefs().getFloat(PrefKeys::Volume, PrefKeys::DefaultVolume);
    setMusicImage(s1);
  }
  // In the frame that sees 2 neither branch above has run, so the music comes back on in the
  // following update.
  if (MusicCounter >= 2) MusicCounter = 0;
}

void GameManagerScript::Music() { ++MusicCounter; }

// ---- results ----

void GameManagerScript::LevelCompleteFunc() {
  setTimeScale(0);
  // A bonus job keeps its own best results (the result card's); the levels' progress is untouched.
  if (bonus == 0 && i >= n && !once) {
    if (i < std::numeric_limits<int>::max()) ++i;
    prefs().setInt(PrefKeys::JeepLevelCompleted, i);
    if (Analytics* a = services().analytics) {
      std::int64_t level = prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel);
      a->logEvent(Analytics::kEventLevelUp, {{Analytics::kParameterLevel, level}});
    }
    once = true;
    openedNextLevel = true;
  }
  AD_Complete();
  if (checkBool) LevelComplete_Operator->setActive(true);
  else LevelComplete->setActive(true);
}

void GameManagerScript::GameOverFunc(const std::string& reason) {
  // The first reason is kept; later calls cannot replace it.
  if (gameOverReason.empty()) gameOverReason = reason;
  GameOverFunc();
}

void GameManagerScript::GameOverFunc() {
  setTimeScale(0);
  if (checkBool) GameOver_Operator->setActive(true);
  else GameOver->setActive(true);
  AD_GameOver();
  if (Analytics* a = services().analytics)
    a->logEvent("GameOver", "Level",
                bonus > 0 ? "Bonus " + std::to_string(bonus)
                          : std::to_string(prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel)));
}

// ---- pause and navigation ----

void GameManagerScript::Pause() {
  setTimeScale(0);
  if (checkBool) PausePanel_Operator->setActive(true);
  else PausePanel->setActive(true);
  AD_Paused();
}

// Same freeze and panel as Pause, without the banner or interstitial, so ad_pause does not
// advance.
void GameManagerScript::PauseQuietly() {
  setTimeScale(0);
  if (checkBool) PausePanel_Operator->setActive(true);
  else PausePanel->setActive(true);
}

// Returns the manager only if it lives in this engine's active scene and is not about to be
// destroyed; otherwise null, so callers must test the result. Instance alone could still point at
// a manager from another scene.
GameManagerScript* GameManagerScript::of(Engine& engine) {
  GameManagerScript* gm = Instance.tryGet();
  if (!gm || !engine.hasActiveScene() || &gm->gameObject().scene() != &engine.scene()) return nullptr;
  return gm->gameObject().destroyPending() ? nullptr : gm;
}

// One key toggles the pause, going by the clock: while it runs the key pauses, and while it stands
// still the key may resume.
void GameManagerScript::PauseKey() {
  if (time().timeScale() > 0) {
    Pause();
    return;
  }
  auto showing = [](const Ref<GameObject>& p) { return p.valid() && p->activeSelf(); };
  // The clock is also stopped by the result panels. Requiring a visible pause panel keeps the key
  // from restarting a level that has ended.
  if (showing(PausePanel) || showing(PausePanel_Operator)) Resume();
}

void GameManagerScript::Resume() {
  bool operating = checkBool;
  setTimeScale(1);
  if (operating) PausePanel_Operator->setActive(false);
  else PausePanel->setActive(false);
  hideBanner();
}

void GameManagerScript::Restart() {
  setTimeScale(1);
  hideBanner();
  // "Level" is unchanged: the same level again (a bonus job: the same job, in its own scene).
  engine().loadScene(bonus > 0 ? BonusJobs::kScene : "City_Scene");
}

void GameManagerScript::MainMenu() {
  setTimeScale(1);
  menuOpensLevelPanel = false;
  hideBanner();
  engine().loadScene("MainMenu");
}

void GameManagerScript::Next() {
  setTimeScale(1);
  menuOpensLevelPanel = true;
  hideBanner();
  // Stays set only until the next manager starts, as start clears it.
  nextPressed = true;
  engine().loadScene("MainMenu");
}

void GameManagerScript::RateUs() {
  hideBanner();
  // The engine refuses anything but an http(s) link and never goes through a shell.
  engine().openUrl(GameSettings::current(&log()).storeUrl);
}

// ---- adverts ----

void GameManagerScript::AD_Paused() {
  // No guard as in the other two placements: each Pause shows the banner and counts towards the
  // rotation.
  showBanner(2);
  countedInterstitial(services().adverts, ad_pause, 2);
}

void GameManagerScript::AD_Complete() {
  // The level-complete method may be called more than once; the guard keeps that from advancing
  // the counter again.
  if (onceComplete) return;
  showBanner(3);
  countedInterstitial(services().adverts, ad_complete, 3);
  onceComplete = true;
}

void GameManagerScript::AD_GameOver() {
  if (onceOver) return;
  showBanner(4);
  countedInterstitial(services().adverts, ad_gameOver, 4);
  onceOver = true;
}

// ---- operator mode and driving aids ----

void GameManagerScript::StandJeckButton() {
  driveCanvas->setActive(false);
  driveEventSys->setActive(false);
  operatorCanvas->setActive(true);
  operatorEventSys->setActive(true);
  operatorPad->setActive(true);
  // From here on pause and result calls open the operator panels, matching the canvas just
  // switched on.
  checkBool = true;
  // Freeze the body once the jacks are down; pressing again leaves a second switch pending.
  invoke("IsKinematicFunc", 3.0f, &GameManagerScript::IsKinematicFunc);
  otherCamera->setActive(true);
  driveCamera->gameObject().setActive(false);
  anim1->setBool("Reverse", false);
  anim2->setBool("Reverse", false);
  anim3->setBool("Reverse", false);
  anim4->setBool("Reverse", false);
  anim1->play("StandAnimation");
  anim2->play("StandAnimation2");
  anim3->play("StandAnimation3");
  anim4->play("StandAnimation4");
}

void GameManagerScript::IsKinematicFunc() {
  // Reached through the delayed call in StandJeckButton; the body is looked up at that moment, not
  // when the button was pressed.
  Ref<RigidBody> body = mainVehicle->getComponent<RigidBody>();
  body.setName("rigid body of mainVehicle");
  body->setKinematic(true);
}

void GameManagerScript::SitJeckButton() {
  operatorCanvas->setActive(false);
  operatorEventSys->setActive(false);
  operatorPad->setActive(false);
  driveCanvas->setActive(true);
  driveEventSys->setActive(true);
  checkBool = false;
  Ref<RigidBody> body = mainVehicle->getComponent<RigidBody>();
  body.setName("rigid body of mainVehicle");
  // Forces do not move a kinematic body, so it has to be released before the vehicle can drive
  // again.
  body->setKinematic(false);
  otherCamera->setActive(false);
  driveCamera->gameObject().setActive(true);
  anim1->play("StandAnimation_Rev");
  anim2->play("StandAnimation2_Rev2");
  anim3->play("StandAnimation3_Rev3");
  anim4->play("StandAnimation4_Rev4");
}

void GameManagerScript::Camera() {
  // Toggles between two views: cameraCount is true while the nearer one (30 away, 15 up) is set,
  // and the next press then gives 35 and 17.
  if (cameraCount) {
    driveCamera->distance = 35;
    driveCamera->height = 17;
    cameraCount = false;
  } else {
    driveCamera->distance = 30;
    driveCamera->height = 15;
    cameraCount = true;
  }
}

void GameManagerScript::GearUp() {
  // Looked up on each press, so the gear change goes to whichever controller is current then.
  Ref<DrivingController> c = DrivingController::current();
  c.setName("current driving controller");
  c->gearUp();
}

void GameManagerScript::GearDown() {
  Ref<DrivingController> c = DrivingController::current();
  c.setName("current driving controller");
  c->gearDown();
}

// ---- arm and cockpit ----

// Runs every frame in both modes and reacts to whatever the pad reports. Limits are tested on
// the pose before the move, so a part can pass its limit by one step. Turns follow the game
// clock and stand still while the game is frozen. Slides are authored as fixed steps of a frame
// at 60 frames a second: they move that much per 1/60 s of unscaled time whatever the frame rate
// (a slow phone works the same job as a fast one), and, unscaled, still move while the game is
// frozen. A long frame's slide stops one authored step past its limit, as a frame at 60 would.
// Read from -180 to 180: a boom just below level reads just below 0, not near 360, so it can
// always be raised again.
float GameManagerScript::tilt() const {
  const float y = mainPipe->transform().localEulerAngles().y;
  return y > 180 ? y - 360 : y;
}

void GameManagerScript::armControls() {
  const Input& in = input();
  const float dt = time().deltaTime();
  const float step = kSlideStep * slideFrames(time().unscaledDeltaTime());
  const Vec3 up(0, 1, 0);
  auto sound = [this] { jeckAudioSource->playOneShot(impact, 0.5f); };

  if (in.getKey(rotateLeft)) {
    sound();
    cockPit->transform().rotate(up, 10 * dt, Space::World);
  }
  // Letting go of any control silences the arm, including the turn sound just started above.
  if (in.getKeyUp(rotateLeft) || in.getKeyUp(rotateRight) || in.getKeyUp(rotateUp) || in.getKeyUp(rotateDown) ||
      in.getKeyUp(forwardpipe) || in.getKeyUp(backwardpipe) || in.getKeyUp(pipeHeadDown) || in.getKeyUp(pipeHeadUp))
    jeckAudioSource->stop();
  if (in.getKey(rotateRight)) {
    sound();
    cockPit->transform().rotate(up, -10 * dt, Space::World);
  }
  if (in.getKey(rotateUp) && tilt() <= kTiltMax) {
    sound();
    mainPipe->transform().rotate(up, 10 * dt, Space::Self);
  }
  if (in.getKey(rotateDown)) {
    const float now = tilt();
    if (now >= kTiltMin) {
      sound();
      // A long frame stops at level rather than carrying the boom into the ground.
      mainPipe->transform().rotate(up, -std::min(10 * dt, now), Space::Self);
    }
  }
  if (in.getKey(forwardpipe)) {
    Transform& t = innerPipe->transform();
    Vec3 p = t.localPosition();
    if (p.x > kSlideOutLimit) {
      sound();
      p.x = std::max(p.x - step, kSlideOutLimit - kSlideStep);
      t.setLocalPosition(p);
    }
  }
  if (in.getKey(backwardpipe)) {
    Transform& t = innerPipe->transform();
    Vec3 p = t.localPosition();
    if (p.x < kSlideInLimit) {
      sound();
      p.x = std::min(p.x + step, kSlideInLimit + kSlideStep);
      t.setLocalPosition(p);
    }
  }
  if (in.getKey(pipeHeadDown)) {
    Transform& t = pipeHead->transform();
    Vec3 p = t.localPosition();
    if (p.z > kHeadDownLimit) {
      sound();
      p.z = std::max(p.z - step, kHeadDownLimit - kSlideStep);
      t.setLocalPosition(p);
    }
  }
  if (in.getKey(pipeHeadUp)) {
    sound();  // even at the limit
    Transform& t = pipeHead->transform();
    Vec3 p = t.localPosition();
    if (p.z < kHeadUpLimit) {
      p.z = std::min(p.z + step, kHeadUpLimit + kSlideStep);
      t.setLocalPosition(p);
    }
  }
}

}  // namespace sc
