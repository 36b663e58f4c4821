/*
 * Takes a snapshot of the game's static fields into one heap object and writes it back later, so
 * that two runs can take turns with the same statics. Building a Values reads the fields it lists,
 * and putBack() writes those same fields again. A snapshot doesn't follow the live fields: changes
 * made after it was taken are kept only by taking another with now(). Callers therefore capture
 * the outgoing run's state before they put another's in place.
 */
#include "app/GameStatics.h"

#include "frontend/Loadiing.h"
#include "frontend/MainMenuScript.h"
#include "frontend/TypeWriterEffect.h"
#include "gameplay/GameManagerScript.h"
#include "gameplay/GameRegistry.h"
#include "gameplay/GameSettings.h"
#include "gameplay/KeyBindings.h"
#include "objectives/BoxDestinationScript.h"
#include "objectives/CraneTriggered4.h"
#include "objectives/DP11.h"
#include "objectives/DP2.h"
#include "objectives/DP3.h"
#include "objectives/DP4.h"
#include "objectives/DP5.h"
#include "objectives/DP8.h"
#include "objectives/OnLoadOffLoad.h"
#include "objectives/TextureTriggered.h"
#include "platform/Services.h"
#include "vehicle/DrivingController.h"

namespace sc {

// The initializers do the capture: default-constructing a Values reads the live statics at that
// moment, while copying one copies the stored values and leaves the statics unread. A field added
// here needs its line in putBack() too, or it is captured and never restored.
struct GameStatics::Values {
  Ref<GameManagerScript> instance = GameManagerScript::Instance;
  bool checkBool = GameManagerScript::checkBool;
  bool nextPressed = GameManagerScript::nextPressed;
  bool menuOpensLevelPanel = GameManagerScript::menuOpensLevelPanel;
  int adPause = GameManagerScript::ad_pause, adComplete = GameManagerScript::ad_complete,
      adGameOver = GameManagerScript::ad_gameOver;
  int adLoading = Loadiing::ad_Loading;
  bool levelPanelOn = MainMenuScript::LevelPanelOn;
  Ref<TypeWriterEffect> typewriter = TypeWriterEffect::Instance;
  Ref<DrivingController> vehicle = DrivingController::current();
  int dp2 = DP2::co, dp3 = DP3::co, dp4 = DP4::co, dp5 = DP5::co, dp8 = DP8::co, dp11 = DP11::co;
  int crane4 = CraneTriggered4::count, boxes = BoxDestinationScript::count, patches = TextureTriggered::count;
  bool busOnStop = OnLoadOffLoad::BusIsOnStop;
  bool keysListening = KeyBindings::listening;
  KeyCode keyHeard = KeyBindings::heard;
  int keyChanges = KeyBindings::changes;
  GameSettings settings = GameSettings::current();
  int bannerId = BannerView::nextId();
};

GameStatics::GameStatics() {
  // resetGameStatics() works on the live statics, so they are saved first and put back last; the
  // caller sees no change, and v_ holds the reset values.
  const GameStatics kept = now();
  resetGameStatics();
  v_ = std::make_unique<Values>();
  kept.putBack();
}

// Leaves v_ null, which copying and putBack() would dereference; now() fills it before the object
// leaves its hands.
GameStatics::GameStatics(Empty) {}
GameStatics::~GameStatics() = default;
GameStatics::GameStatics(const GameStatics& o) : v_(std::make_unique<Values>(*o.v_)) {}
GameStatics& GameStatics::operator=(const GameStatics& o) {
  if (this != &o) *v_ = *o.v_;
  return *this;
}

GameStatics GameStatics::now() {
  GameStatics s{Empty{}};
  s.v_ = std::make_unique<Values>();
  return s;
}

void GameStatics::putBack() const {
  const Values& v = *v_;
  GameManagerScript::Instance = v.instance;
  GameManagerScript::checkBool = v.checkBool;
  GameManagerScript::nextPressed = v.nextPressed;
  GameManagerScript::menuOpensLevelPanel = v.menuOpensLevelPanel;
  GameManagerScript::ad_pause = v.adPause;
  GameManagerScript::ad_complete = v.adComplete;
  GameManagerScript::ad_gameOver = v.adGameOver;
  Loadiing::ad_Loading = v.adLoading;
  MainMenuScript::LevelPanelOn = v.levelPanelOn;
  TypeWriterEffect::Instance = v.typewriter;
  DrivingController::restoreCurrent(v.vehicle);
  DP2::co = v.dp2, DP3::co = v.dp3, DP4::co = v.dp4, DP5::co = v.dp5, DP8::co = v.dp8, DP11::co = v.dp11;
  CraneTriggered4::count = v.crane4, BoxDestinationScript::count = v.boxes, TextureTriggered::count = v.patches;
  OnLoadOffLoad::BusIsOnStop = v.busOnStop;
  KeyBindings::listening = v.keysListening;
  KeyBindings::heard = v.keyHeard;
  KeyBindings::changes = v.keyChanges;
  GameSettings::setCurrent(v.settings);
  BannerView::setNextId(v.bannerId);
}

}  // namespace sc
