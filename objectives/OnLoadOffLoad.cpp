#include "objectives/OnLoadOffLoad.h"

#include <array>
#include <charconv>
#include <string>

#include "gameplay/GameManagerScript.h"
#include "gameplay/PrefKeys.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "vehicle/DrivingController.h"

namespace sc {

bool OnLoadOffLoad::BusIsOnStop = false;

namespace {

// The vehicle's own collider: a collider on one of its child objects does not count.
bool carriesController(const Collider& c) {
  return static_cast<bool>(c.gameObject().getComponent<DrivingController>());
}

std::string number(float v) {
  std::array<char, 32> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), res.ptr);
}

// Below this speed value the vehicle counts as stopped.
constexpr float kStoppedSpeed = 2.0f;

}  // namespace

void OnLoadOffLoad::describe(Describe<OnLoadOffLoad>& d) {
  d.field("EnableBrake", &OnLoadOffLoad::EnableBrake);
  d.field("StartingPoint", &OnLoadOffLoad::StartingPoint);
  d.field("luggage", &OnLoadOffLoad::luggage);
  d.field("Fuel", &OnLoadOffLoad::Fuel);
  d.field("P1S", &OnLoadOffLoad::P1S);
  d.field("P1D", &OnLoadOffLoad::P1D);
}

void OnLoadOffLoad::start() {
  BusIsOnStop = false;
  levelNo = prefs().getInt(PrefKeys::Level, 0);
  if (isBarLevel(prefs().getInt(PrefKeys::Level, 0))) Fuel->gameObject().setActive(true);
}

// Hold and release always act on the player's current vehicle, not on what touched the stop.
void OnLoadOffLoad::hold() {
  DrivingController& car = DrivingController::current().get();
  car.handbrakeInput = 1.0f;
  car.brakeHold = true;
  BusIsOnStop = true;
}

void OnLoadOffLoad::release() {
  DrivingController& car = DrivingController::current().get();
  car.handbrakeInput = 0.0f;
  car.brakeHold = false;
}

void OnLoadOffLoad::onTriggerEnter(Collider& other) {
  if (StartingPoint && !carriesController(other)) return;
  hold();
  EnableBrake = true;
}

void OnLoadOffLoad::onTriggerStay(Collider& other) {
  if (!EnableBrake) {
    if (StartingPoint) log().info("Endpoint");
    release();
    return;
  }
  if (!carriesController(other)) return;
  if (StartingPoint) loadingStep();
  else unloadingStep();
}

void OnLoadOffLoad::loadingStep() {
  log().info("Start Point");
  hold();
  if (DrivingController::current()->speed() >= kStoppedSpeed) return;
  if (!isBarLevel(levelNo)) {
    luggage->setActive(true);
    P1D->setActive(true);
    invoke("DisableBrakeFunc", 0.1f, &OnLoadOffLoad::DisableBrakeFunc);
    P1S->transform().child(0).gameObject().setActive(false);
    return;
  }
  // One physics step's worth per stay; the slider clamps, so the last step lands exactly on the end.
  Slider& bar = Fuel.get();
  bar.setValue(bar.value() + time().deltaTime());
  log().info(number(bar.value()));
  if (bar.value() != bar.maxValue()) return;
  log().info(number(bar.value()));
  invoke("DisableBrakeFunc", 0.1f, &OnLoadOffLoad::DisableBrakeFunc);
  P1D->setActive(true);
  P1S->transform().child(0).gameObject().setActive(false);
}

void OnLoadOffLoad::unloadingStep() {
  hold();
  if (DrivingController::current()->speed() >= kStoppedSpeed) return;
  if (!isBarLevel(levelNo)) {
    luggage->setActive(false);
  } else {
    Slider& bar = Fuel.get();
    bar.setValue(bar.value() - time().deltaTime());
    if (bar.value() != bar.minValue()) return;
    log().info("Fuel unLoaded Successfully");
  }
  GameManagerScript::Instance->LevelCompleteFunc();
  time().setTimeScale(0);
  // Runs only once the game is unfrozen, so the vehicle stays held behind the result panel.
  invoke("DisableBrakeFunc", 0.1f, &OnLoadOffLoad::DisableBrakeFunc);
}

void OnLoadOffLoad::onTriggerExit(Collider& other) {
  if (!StartingPoint) return;
  // Whatever leaves, the loading stop is used up.
  P1S->getComponent<BoxCollider>()->setEnabled(false);
  if (!carriesController(other)) return;
  DrivingController& car = DrivingController::current().get();
  car.handbrakeInput = 0.0f;
  car.brakeHold = false;
  BusIsOnStop = false;
}

void OnLoadOffLoad::DisableBrakeFunc() { EnableBrake = false; }

}  // namespace sc
