/*
 * Drives a raycast vehicle from the player's controls or from inputs a bot has written. Enabling
 * builds the vehicle from the wheel transforms. Each frame then reads the inputs and poses the
 * wheels, while each physics step reads them again, eases the steering, settles direction and
 * gear, and hands each wheel its engine force, brake impulse and steering angle. Wheels are
 * matched by index: the front ones that resolve come first, then the rear ones, and the rest
 * poses, the vehicle's wheels and the cached poses share that numbering. Direction, gear and eased
 * steering carry over from step to step.
 */
#include "vehicle/DrivingController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "vehicle/DriveControls.h"

namespace sc {

Ref<DrivingController> DrivingController::current_;

namespace {
constexpr float kStandstill = 0.5f;     // m/s: below this, braking engages reverse
constexpr float kReverseDrift = 0.01f;  // m/s backward that counts as reversing
constexpr float kTiltDeadzone = 0.03f;
constexpr float kMsToKmh = 3.6f;
}  // namespace

void DrivingController::describe(Describe<DrivingController>& d) {
  d.field("steeringWheel", &DrivingController::steeringWheel);
  d.field("tilt", &DrivingController::tilt);
  d.field("onScreenDriving", &DrivingController::onScreenDriving);
  d.field("brakeHold", &DrivingController::brakeHold);
  d.field("externalInput", &DrivingController::externalInput);
  d.field("frontWheels", &DrivingController::frontWheels);
  d.field("rearWheels", &DrivingController::rearWheels);
  d.field("wheelRadius", &DrivingController::wheelRadius);
  d.field("suspensionRestLength", &DrivingController::suspensionRestLength);
  d.field("suspensionStiffness", &DrivingController::suspensionStiffness);
  d.field("suspensionDamping", &DrivingController::suspensionDamping);
  d.field("suspensionCompression", &DrivingController::suspensionCompression);
  d.field("maxSuspensionTravel", &DrivingController::maxSuspensionTravel);
  d.field("frictionSlip", &DrivingController::frictionSlip);
  d.field("rollInfluence", &DrivingController::rollInfluence);
  d.field("engineForce", &DrivingController::engineForce);
  d.field("brakeForce", &DrivingController::brakeForce);
  d.field("handbrakeForce", &DrivingController::handbrakeForce);
  d.field("coastBrakeForce", &DrivingController::coastBrakeForce);
  d.field("engineBrakeForce", &DrivingController::engineBrakeForce);
  d.field("maxSteerAngle", &DrivingController::maxSteerAngle);
  d.field("highSpeedSteer", &DrivingController::highSpeedSteer);
  d.field("steerSpeed", &DrivingController::steerSpeed);
  d.field("keySteerSpeed", &DrivingController::keySteerSpeed);
  d.field("tiltRange", &DrivingController::tiltRange);
  d.field("topSpeed", &DrivingController::topSpeed);
  d.field("reverseSpeed", &DrivingController::reverseSpeed);
  d.field("gearSpeeds", &DrivingController::gearSpeeds);
  d.field("automaticGears", &DrivingController::automaticGears);
  d.field("fourWheelDrive", &DrivingController::fourWheelDrive);
  d.field("driveControls", &DrivingController::driveControls);
  d.handler("gearUp", &DrivingController::gearUp);
  d.handler("gearDown", &DrivingController::gearDown);
}

const Ref<DrivingController>& DrivingController::current() { return current_; }
void DrivingController::resetStatics() { current_.reset(); }

RigidBody* DrivingController::body() const {
  if (RigidBody* rb = body_.tryGet()) return rb;
  body_ = gameObject().getComponent<RigidBody>();
  return body_.tryGet();
}

float DrivingController::speed() const {
  RigidBody* rb = body();
  // Not km/h: 10 m/s gives 30 here and 36 from speedKmh().
  return rb ? glm::length(rb->velocity()) * 3.0f : 0.0f;
}

bool DrivingController::reversing() const {
  RigidBody* rb = body();
  // Judged by motion, not by the engaged gear: rolling backward in a forward gear counts, reverse
  // engaged while still creeping forward does not.
  return rb && glm::dot(rb->velocity(), transform().forward()) < -kReverseDrift;
}

int DrivingController::gearCount() const { return std::max(1, static_cast<int>(gearSpeeds.size())); }
void DrivingController::gearUp() {
  // Set even when the gear is already the highest, so a shift at the limit also ends automatic
  // shifting.
  manual_ = true;
  gear_ = std::min(gear_ + 1, gearCount());
}
void DrivingController::gearDown() {
  manual_ = true;
  gear_ = std::max(gear_ - 1, 1);
}

float DrivingController::speedKmh() const {
  RigidBody* rb = body();
  return rb ? glm::length(rb->velocity()) * kMsToKmh : 0.0f;
}

std::string DrivingController::gearLabel() const {
  // Tested before the standstill case, so a truck standing with reverse still engaged reads R, not
  // N.
  if (reverse_) return "R";
  const bool pedal = throttleInput > 0 || brakeInput > 0;
  if (!pedal && speedKmh() < 1.0f) return "N";
  return std::to_string(gear_);
}

float DrivingController::gearTop(int gear) const {
  // A topSpeed of 0 or less means no limit.
  float top = topSpeed > 0 ? topSpeed : 1e9f;
  if (gearSpeeds.empty()) return top;
  int i = std::clamp(gear, 1, static_cast<int>(gearSpeeds.size())) - 1;
  // With topSpeed 60, a gear listed at 80 tops out at 60.
  return std::min(top, gearSpeeds.items()[i]);
}

// ---- lifecycle ----

void DrivingController::onEnable() {
  // Set before the early returns, so a controller without physics or a body still becomes the
  // current one and can answer for its speed.
  current_ = Ref<DrivingController>(this);
  if (!gameObject().scene().physics() || vehicle_.valid()) return;
  RigidBody* rb = body();
  if (!rb) {
    log().warn("DrivingController on '" + gameObject().path() + "' has no RigidBody on its object; it cannot drive");
    return;
  }
  gear_ = std::clamp(gear_, 1, gearCount());
  VehicleSetup setup;
  // The wheels' authored poses are taken once: later they are where the suspension put them.
  const bool firstTime = wheelRest_.empty();
  Transform& chassis = transform();
  Quat inv = glm::inverse(chassis.rotation());
  auto addWheels = [&](List<Ref<Transform>>& list, bool front) {
    for (auto& w : list) {
      Transform* t = w.tryGet();
      if (!t) {
        log().warn("DrivingController on '" + gameObject().path() + "': a wheel of '" +
                   (front ? "frontWheels" : "rearWheels") + "' is missing");
        continue;
      }
      // The index counts only wheels that resolve, so a missing one leaves no gap in the
      // numbering.
      std::size_t i = setup.wheels.size();
      if (firstTime) {
        wheelRest_.push_back(chassis.inverseTransformPoint(t->position()));
        // Taken relative to the chassis, so placeWheels() can put spin, steering and the chassis
        // rotation on top of it.
        wheelBase_.push_back(inv * t->rotation());
      }
      // On a later enable, wheels beyond the recorded rest poses are left out; they have no pose
      // to be built from.
      if (i >= wheelRest_.size()) break;
      WheelSetup ws;
      ws.position = wheelRest_[i];
      ws.radius = wheelRadius;
      ws.suspensionRestLength = suspensionRestLength;
      ws.front = front;
      setup.wheels.push_back(ws);
    }
  };
  // The front wheels must go first: fixedUpdate() and placeWheels() tell the wheels apart by
  // index.
  addWheels(frontWheels, true);
  addWheels(rearWheels, false);
  setup.suspensionStiffness = suspensionStiffness;
  setup.suspensionDamping = suspensionDamping;
  setup.suspensionCompression = suspensionCompression;
  setup.maxSuspensionTravel = maxSuspensionTravel;
  setup.frictionSlip = frictionSlip;
  setup.rollInfluence = rollInfluence;
  vehicle_ = VehicleHandle::add(*rb, setup);
}

// The rest poses are kept, so enabling again builds the same layout rather than the one the
// suspension last left.
void DrivingController::onDisable() { vehicle_.remove(); }

void DrivingController::start() {
  // A positive value set on the controller wins over the preference. A stored number that is not
  // finite or not above 0 gives way to steerSpeed.
  if (keySteerSpeed <= 0) {
    const float chosen = prefs().getFloat("sc.keySteerSpeed", steerSpeed);
    keySteerSpeed = std::isfinite(chosen) && chosen > 0 ? chosen : steerSpeed;
  }
  collectControls();
  showControls();
}

// ---- controls ----

void DrivingController::collectControls() {
  // Set even if nothing is found, so update() does not search the scene again every frame.
  collected_ = true;
  buttons_.clear();
  wheels_.clear();
  auto take = [this](GameObject& o) {
    for (auto& b : o.getComponents<DriveButton>()) buttons_.push_back(b);
    for (auto& w : o.getComponents<SteeringWheel>()) wheels_.push_back(w);
  };
  if (GameObject* root = driveControls.tryGet()) {
    std::function<void(Transform&)> walk = [&](Transform& t) {
      take(t.gameObject());
      for (Transform* c : t.children()) walk(*c);
    };
    walk(root->transform());
  } else {
    for (auto& o : gameObject().scene().objects())
      if (o->alive() && !o->destroyPending()) take(*o);
  }
}

// 0: no on-screen controls, 1: arrows, 2: steering wheel, 3: tilt.
void DrivingController::showControls() {
  // Tilt wins when steeringWheel is set as well; readControls() chooses in the same order.
  int mode = !onScreenDriving ? 0 : tilt ? 3 : steeringWheel ? 2 : 1;
  // Starting from -1, the first call goes through. After that the objects are touched only when
  // the mode changes, so a control hidden by something else stays hidden until then.
  if (mode == shownMode_) return;
  shownMode_ = mode;
  if (GameObject* root = driveControls.tryGet()) root->setActive(mode != 0);
  for (auto& r : buttons_) {
    DriveButton* b = r.tryGet();
    if (!b) continue;
    bool steers = b->role == DriveButton::Role::Left || b->role == DriveButton::Role::Right;
    b->gameObject().setActive(steers ? mode == 1 : mode != 0);
  }
  for (auto& r : wheels_)
    if (SteeringWheel* w = r.tryGet()) w->gameObject().setActive(mode == 2);
}

// Runs in both update() and fixedUpdate(). Each call builds the inputs from zero, so calling it
// twice adds nothing up.
void DrivingController::readControls() {
  if (!externalInput) {
    const Input& in = input();
    auto key = [&](KeyCode a, KeyCode b) { return in.getKey(a) || in.getKey(b); };
    // Key and gamepad do not add up, the stronger one counts: W with the gamepad at 0.4 gives 1.
    float throttle = std::max(key(KeyCode::UpArrow, KeyCode::W) ? 1.0f : 0.0f, clamp01(in.gamepadThrottle));
    float brake = std::max(key(KeyCode::DownArrow, KeyCode::S) ? 1.0f : 0.0f, clamp01(in.gamepadBrake));
    float steer =
        (key(KeyCode::RightArrow, KeyCode::D) ? 1.0f : 0.0f) - (key(KeyCode::LeftArrow, KeyCode::A) ? 1.0f : 0.0f);
    const float keys = steer;
    // Steering sources do add up and are clamped at the end: the right key with the stick at -0.4
    // gives 0.6.
    if (std::isfinite(in.gamepadSteer)) steer += std::clamp(in.gamepadSteer, -1.0f, 1.0f);
    float hand = in.getKey(KeyCode::Space) ? 1.0f : 0.0f;
    if (onScreenDriving) {
      float arrows = 0;
      for (auto& r : buttons_) {
        DriveButton* b = r.tryGet();
        if (!b || !b->pressed()) continue;
        switch (b->role) {
          case DriveButton::Role::Throttle: throttle = 1; break;
          case DriveButton::Role::Brake: brake = 1; break;
          case DriveButton::Role::Handbrake: hand = 1; break;
          case DriveButton::Role::Left: arrows -= 1; break;
          case DriveButton::Role::Right: arrows += 1; break;
        }
      }
      if (tilt) {
        float x = in.acceleration().x;
        // Past the dead zone the whole tilt counts, not just the excess: with tiltRange 0.4, a
        // reading of 0.02 steers nothing and 0.1 steers 0.25. A tiltRange of 0 or less turns tilt
        // off and avoids the division.
        if (std::isfinite(x) && std::abs(x) > kTiltDeadzone && tiltRange > 0)
          steer += std::clamp(x / tiltRange, -1.0f, 1.0f);
      } else if (steeringWheel) {
        for (auto& r : wheels_)
          if (SteeringWheel* w = r.tryGet(); w && w->isActiveAndEnabled()) steer += w->value();
      } else {
        // Left and right held together cancel out.
        steer += arrows;
      }
    }
    throttleInput = throttle;
    brakeInput = brake;
    // True while a steering key is down and no other source has shifted the sum. Letting go of the
    // keys makes it false, so the return to centre runs at steerSpeed.
    keySteering_ = keys != 0 && steer == keys;
    steerInput = std::clamp(steer, -1.0f, 1.0f);
    handbrakeInput = hand;
  }
  // Outside the block above, so the hold also overrides a bot's inputs.
  if (brakeHold) {
    brakeInput = 1;
    handbrakeInput = 1;
  }
}

void DrivingController::update() {
  if (!collected_) collectControls();
  showControls();
  // Advanced before readControls(), so the steering read below is this frame's. Unscaled time lets
  // the wheel centre itself even while game time is slowed.
  for (auto& r : wheels_)
    if (SteeringWheel* w = r.tryGet(); w && w->isActiveAndEnabled()) w->advance(time().unscaledDeltaTime());
  readControls();
  placeWheels();
}

// ---- driving ----

void DrivingController::fixedUpdate() {
  readControls();
  // Recorded as read, before the clamping below, and also when no vehicle is built.
  stepInput_ = driveInput();
  stepFrame_ = time().frameCount();
  RigidBody* rb = body();
  if (!vehicle_.built() || !rb) return;
  const float dt = Time::kFixedDelta;
  Vec3 vel = rb->velocity();
  float forward = glm::dot(vel, transform().forward());
  float kmh = glm::length(vel) * kMsToKmh;

  // A bot's inputs arrive unchecked, and a NaN let into the easing below would stay in steer_ from
  // step to step.
  float target = std::isfinite(steerInput) ? std::clamp(steerInput, -1.0f, 1.0f) : 0.0f;
  const float rate = keySteering_ && keySteerSpeed > 0 ? keySteerSpeed : steerSpeed;
  // The steering moves by at most rate * dt per step: at a rate of 4, centre to full lock takes a
  // quarter of a second.
  if (rate <= 0) steer_ = target;
  else steer_ += std::clamp(target - steer_, -rate * dt, rate * dt);
  float speedShare = clamp01(kmh / std::max(1.0f, topSpeed));
  // With maxSteerAngle 35, highSpeedSteer 0.35 and topSpeed 60, full lock is 35 degrees standing,
  // about 23.6 at 30 km/h and 12.25 from 60 km/h up.
  steerAngle_ = steer_ * maxSteerAngle * lerp(1.0f, clamp01(highSpeedSteer), speedShare);

  auto pedal = [](float v) { return std::isfinite(v) ? clamp01(v) : 0.0f; };
  float throttle = pedal(throttleInput), brake = pedal(brakeInput), hand = pedal(handbrakeInput);
  float drive = 0, stop = 0;
  // drive stays 0, which cuts the engine; reverse_ keeps its state for when the hold ends.
  if (brakeHold) {
    stop = 1;
    hand = 1;
  } else {
    // Braking from 5 m/s first only slows the truck; once its forward speed is under 0.5 m/s, the
    // same held pedal engages reverse, provided the throttle is up. Throttle in reverse likewise
    // brakes first and changes direction near standstill.
    if (!reverse_ && brake > 0 && throttle <= 0 && forward < kStandstill) reverse_ = true;
    else if (reverse_ && throttle > 0 && forward > -kStandstill) reverse_ = false;
    // In reverse the pedals swap roles: the brake drives, with a negative sign, and the throttle
    // stops.
    drive = reverse_ ? -brake : throttle;
    stop = reverse_ ? throttle : brake;
  }

  const int gears = gearCount();
  // At most one shift per step. With gear tops of 20 and 40 km/h, first shifts up above 18.4 and
  // second shifts down below 14; the gap between the two keeps the box from flipping back and
  // forth.
  if (automaticGears && !manual_ && !reverse_ && gears > 1) {
    if (gear_ < gears && kmh > 0.92f * gearTop(gear_)) ++gear_;
    else if (gear_ > 1 && kmh < 0.7f * gearTop(gear_ - 1)) --gear_;
  }
  gear_ = std::clamp(gear_, 1, gears);
  float cap = reverse_ ? reverseSpeed : gearTop(gear_);
  // The engine fades out over the last few km/h below the gear's top speed.
  float taper = clamp01((cap - kmh) / std::max(1.0f, 0.08f * cap));
  // Lower gears pull harder, by the square root of the speed ratio: a gear topping out at 20 in a
  // box that reaches 45 pulls 1.5 times as hard. The highest gear gets 1, and no gear more than 2.
  float pull = reverse_ ? 1.0f : std::clamp(std::sqrt(gearTop(gears) / std::max(1.0f, gearTop(gear_))), 1.0f, 2.0f);
  // With a cap of 50, taper is 1 up to 46 km/h, 0.5 at 48 and 0 from 50 on.
  float force = drive * engineForce * pull * taper;
  // The engine holds the truck back when the pedal is up, and when a lower gear was chosen than
  // the speed allows.
  const bool overTop = !reverse_ && kmh > cap + 1.0f;
  const float engineBrake = (drive == 0 || overTop) && kmh > 1.0f ? engineBrakeForce : 0.0f;

  const int n = vehicle_.wheelCount();
  // Counts the front wheels that resolve, matching the numbering onEnable() gave them.
  const int nFront = std::min(n, static_cast<int>(std::count_if(frontWheels.begin(), frontWheels.end(),
                                                                [](const Ref<Transform>& t) { return t.valid(); })));
  // The rear wheels drive, unless the vehicle has none; then the front ones do.
  const bool rearDrive = n > nFront;
  int driven = 0;
  // The force is shared evenly among the driven wheels: 9000 N over two gives 4500 each.
  for (int i = 0; i < n; ++i) driven += fourWheelDrive || (i >= nFront) == rearDrive;
  for (int i = 0; i < n; ++i) {
    bool front = i < nFront;
    // The same test as in the count above, as it must be for the shares to add up to the whole
    // force.
    bool isDriven = fourWheelDrive || !front == rearDrive;
    // The stronger brake counts, not the sum: at full pedal and handbrake with forces 6000 and
    // 9000, a rear wheel gets 9000 and a front wheel 6000.
    float pedalBrake = std::max(stop * brakeForce, front ? 0.0f : hand * handbrakeForce);
    bool braked = pedalBrake > 0;
    // The raycast vehicle ignores a wheel's brake while it has engine force, so a braked wheel gets none.
    float engine = isDriven && !braked && driven > 0 ? force / static_cast<float>(driven) : 0.0f;
    float brakeN = braked ? pedalBrake : drive == 0 ? coastBrakeForce : 0.0f;
    // With the pedals up, a driven wheel gets this on top of coastBrakeForce; a wheel already
    // braked by pedal or handbrake gets neither.
    if (!braked && isDriven) brakeN += engineBrake;
    if (overTop && isDriven) engine = 0;
    // The world's brake is an impulse per step.
    vehicle_.drive(i, {engine, brakeN * dt, front ? steerAngle_ * kDeg2Rad : 0.0f});
  }
}

namespace {
// Bit for bit: a pose that reads equal but differs in its bits (-0 against 0) is written again.
template <class T>
bool sameBits(const T& a, const T& b) {
  // Compares raw bytes, so T must have no padding.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
bool samePose(const WheelPose& a, const WheelPose& b) {
  return sameBits(a.travel, b.travel) && sameBits(a.steering, b.steering) && sameBits(a.rotation, b.rotation);
}
}  // namespace

void DrivingController::placeWheels() {
  const int n = vehicle_.wheelCount();
  if (n == 0) return;
  Transform& chassis = transform();
  // One record per rest pose; the range check below then covers both arrays.
  if (placed_.size() < wheelRest_.size()) placed_.resize(wheelRest_.size());
  int i = 0;
  auto place = [&](List<Ref<Transform>>& list) {
    for (auto& w : list) {
      Transform* t = w.tryGet();
      // Skipped without counting, as in onEnable(), so i keeps pointing at the same wheel.
      if (!t) continue;
      if (i >= n || i >= static_cast<int>(wheelRest_.size())) return;
      const WheelPose pose = vehicle_.pose(i);
      Placed& last = placed_[i];
      const bool inChassis = t->parent() == &chassis;
      // A wheel at rest in the chassis (the truck standing, or the wheel neither spun nor
      // steered nor sprung since) keeps what it was given.
      if (inChassis && last.valid && samePose(pose, last.pose) && sameBits(t->localPosition(), last.position) &&
          sameBits(t->localRotation(), last.rotation)) {
        ++i;
        continue;
      }
      if (!last.steerValid || !sameBits(pose.steering, last.steering)) {
        last.steer = angleAxis(pose.steering * kRad2Deg, Vec3(0, 1, 0));
        last.steering = pose.steering;
        last.steerValid = true;
      }
      // Whole turns are dropped to keep the angle small: 765 degrees becomes 45.
      float spinDeg = std::fmod(pose.rotation * kRad2Deg, 360.0f);
      // Applied right to left: the authored rotation, then spin about the axle, then steering
      // about the vertical. In this order a steered wheel rolls about its turned axle.
      Quat turn = last.steer * angleAxis(spinDeg, Vec3(1, 0, 0)) * wheelBase_[i];
      if (inChassis) {  // the usual case: the pose in the chassis is the pose
        t->setLocalPosition(wheelRest_[i] + Vec3(0, pose.travel, 0));
        t->setLocalRotation(turn);
        last.pose = pose;
        // Read back rather than copied from the values passed in, since the check above compares
        // bits with what the transform reports.
        last.position = t->localPosition();
        last.rotation = t->localRotation();
        last.valid = true;
      } else {  // its world pose follows the chassis too: written every frame
        t->setPosition(chassis.transformPoint(wheelRest_[i] + Vec3(0, pose.travel, 0)));
        t->setRotation(chassis.rotation() * turn);
        // Forces a fresh write should the wheel become a direct child of the chassis again.
        last.valid = false;
      }
      ++i;
    }
  };
  place(frontWheels);
  place(rearWheels);
}

}  // namespace sc
