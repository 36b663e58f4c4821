#include "platform/Engine.h"

#include <algorithm>
#include <cmath>

#include "engine/MemoryPrefs.h"
#include "engine/SystemApp.h"
#include "platform/Animation.h"
#include "platform/Assert.h"
#include "platform/Behaviour.h"
#include "platform/Physics.h"
#include "platform/Render.h"

namespace sc {

namespace {
bool isHttpUrl(const std::string& url) { return SystemApp::acceptableUrl(url); }
}  // namespace

Engine::Engine() : fallbackPrefs_(std::make_unique<MemoryPrefs>()) {}

Engine::~Engine() {
  for (auto& s : seqs_) destroySeq(s);
  seqs_.clear();
  calls_.clear();
  scene_.reset();
}

Prefs& Engine::prefs() { return prefs_ ? *prefs_ : *fallbackPrefs_; }

Scene& Engine::scene() {
  if (!scene_) throw MissingReference("no scene is loaded");
  return *scene_;
}

void Engine::registerScene(const std::string& name, SceneBuilder build) { builders_[name] = std::move(build); }

void Engine::loadScene(const std::string& name) {
  if (!hasScene(name)) {
    log_.error("load of unknown scene '" + name + "' refused");
    return;
  }
  pendingScene_ = name;
}

void Engine::loadSceneNow(const std::string& name) {
  if (!hasScene(name)) {
    log_.error("load of unknown scene '" + name + "' refused");
    return;
  }
  if (inFrame_ || loading_) {  // tearing the scene down under a running callback is not safe
    pendingScene_ = name;
    return;
  }
  doLoad(std::string(name));
}

void Engine::doLoad(const std::string& name) {
  pendingScene_.clear();
  if (onSceneLoading) onSceneLoading(name);
  for (auto& s : seqs_) destroySeq(s);
  seqs_.clear();
  calls_.clear();
  toStart_.clear();
  physicsAccumulator_ = 0;
  scene_.reset();
  audio_.clear();
  scene_ = std::make_unique<Scene>(*this, name);
  if (physicsFactory_) scene_->setPhysics(physicsFactory_(*scene_));
  scene_->building_ = true;
  loading_ = true;  // a load asked for by a builder or an awake waits for the end of a frame
  try {
    builders_[name](*scene_);
  } catch (const std::exception& e) {
    log_.error("building scene '" + name + "' failed: " + e.what());
  } catch (...) {
    log_.error("building scene '" + name + "' failed: unknown exception");
  }
  scene_->building_ = false;
  wakeScene();
  loading_ = false;
  sceneFresh_ = true;
  log_.info("scene loaded: " + name);
  if (onSceneLoaded) onSceneLoaded(name);
}

// Every active object wakes before any behaviour starts.
void Engine::wakeScene() {
  Scene& s = *scene_;
  for (std::size_t i = 0; i < s.objects_.size(); ++i) {
    GameObject* o = s.objects_[i].get();
    if (!o->alive() || !o->activeInHierarchy()) continue;
    std::vector<Component*> comps;
    for (auto& c : o->components()) comps.push_back(c.get());
    for (Component* c : comps) {
      if (!c->alive()) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c)) {
        behaviourActivated(*b);
      } else if (o->activeInHierarchy()) {
        c->sendActivated();
      }
    }
  }
}

void Engine::behaviourActivated(Behaviour& b) {
  if (!b.gameObject().activeInHierarchy()) return;
  if (!b.awoken_) {
    b.awoken_ = true;
    b.wakeOrder_ = ++wakeCounter_;
    guard(b, "awake", [&b] { b.awake(); });
    if (!b.alive() || !b.gameObject().activeInHierarchy()) return;
  }
  if (b.enabled() && !b.enableSent_) {
    b.enableSent_ = true;
    guard(b, "onEnable", [&b] { b.onEnable(); });
    if (!b.started_) toStart_.push_back(Ref<Behaviour>(&b));
  }
}

void Engine::behaviourDeactivated(Behaviour& b) {
  if (b.enableSent_) {
    b.enableSent_ = false;
    guard(b, "onDisable", [&b] { b.onDisable(); });
  }
  stopSequences(b);
}

void Engine::logGuardedFailure(Component& c, const char* callback) {
  const std::string where = c.alive() ? c.gameObject().path() : std::string("?");
  try {
    throw;
  } catch (const MissingReference& e) {
    log_.error("MissingReference in " + c.typeName() + "." + callback + " on '" + where + "': " + e.what());
  } catch (const std::exception& e) {
    log_.error("exception in " + c.typeName() + "." + callback + " on '" + where + "': " + e.what());
  } catch (...) {
    log_.error("exception in " + c.typeName() + "." + callback + " on '" + where + "': unknown exception");
  }
}

void Engine::callHandler(const Ref<Behaviour>& target, const std::string& handler, const HandlerArg& arg) {
  Behaviour* b = target.tryGet();
  if (!b) {
    log_.error("MissingReference: UI binding to '" + handler + "' has no target");
    return;
  }
  const HandlerInfo* h = b->typeInfo().handler(handler);
  if (!h) {
    log_.error(b->typeName() + " has no handler '" + handler + "'");
    return;
  }
  guard(*b, handler.c_str(), [&] { h->call(*b, arg); });
}

// ---- the frame ----

void Engine::frame(float unscaledDelta) {
  SC_ASSERT(!inFrame_,
            "Engine::frame ran inside a frame: act at the end of this one with loadScene, invoke or "
            "postToMainThread instead");
  inFrame_ = true;
  if (!scene_) {  // nothing to run yet, but a load asked for by a posted call still happens
    runPosted();
    inFrame_ = false;
    endOfFrame();
    return;
  }
  sceneFresh_ = false;
  // 2. clock
  if (!(unscaledDelta >= 0)) unscaledDelta = 0;
  unscaledDelta = std::min(unscaledDelta, Time::kMaxUnscaledDelta);
  const double timeBefore = time_.time_;
  time_.unscaledDelta_ = unscaledDelta;
  time_.delta_ = unscaledDelta * time_.timeScale_;
  time_.time_ += time_.delta_;
  time_.unscaledTime_ += unscaledDelta;
  ++time_.frame_;
  Scene* s = scene_.get();
  // 3..7; the calls posted to the main thread (taps among them) after the starts, so a tap in a
  // scene's first frame meets behaviours that have started, not a start that undoes it
  runStarts();
  runPosted();
  runStarts();  // what a posted call switched on starts before the physics step
  // A freeze made so far (a Pause tap, the pause key) holds this very frame: it gives its delta
  // back and stands still, as every later frozen frame does. A thaw moves the game from the next
  // frame, so a scene being left (Restart, Next) is not stepped once more.
  if (time_.timeScale_ <= 0 && time_.delta_ > 0) {
    time_.delta_ = 0;
    time_.time_ = timeBefore;
  }
  physicsStep();
  runStarts();  // objects activated by physics events start before their first update
  runUpdates();
  runTimers();
  runLate();
  // 8. end of frame
  if (scene_.get() == s) s->collectGarbage();
  inFrame_ = false;
  endOfFrame();
}

void Engine::runFrames(int count, float dt) {
  for (int i = 0; i < count; ++i) {
    input_.beginFrame();
    frame(dt);
  }
}

void Engine::runSeconds(float seconds, float dt) {
  int n = static_cast<int>(std::lround(seconds / dt));
  runFrames(n, dt);
}

void Engine::runStarts() {
  // Starts may activate further objects; those start in this pass too.
  for (int guardPass = 0; guardPass < 64 && !toStart_.empty(); ++guardPass) {
    std::vector<Ref<Behaviour>> batch;
    batch.swap(toStart_);
    std::stable_sort(batch.begin(), batch.end(), [](const Ref<Behaviour>& a, const Ref<Behaviour>& b) {
      long wa = a ? a->wakeOrder_ : 0, wb = b ? b->wakeOrder_ : 0;
      return wa < wb;
    });
    for (auto& r : batch) {
      Behaviour* b = r.tryGet();
      if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
      b->started_ = true;
      guard(*b, "start", [b] { b->start(); });
    }
  }
}

namespace {}  // namespace

// Behaviours added while this runs wait for the next pass; nothing is freed before the end of
// the frame, so the pointers stay valid. The pass goes in scene order over the call's list
// (see Scene::perFrame_); when a callback makes the lists stale they are made again and the
// pass goes on after the behaviour it just called.
// `skip`: behaviours known not to override this call are passed over, and leave its list.
template <class F>
void Engine::forEachBehaviour(Scene& s, unsigned char skip, F&& f) {
  const int k = skip == Behaviour::kNoUpdate ? 0 : skip == Behaviour::kNoFixedUpdate ? 1 : 2;
  if (s.perFrameStale_) s.refreshPerFrame();
  const long limit = s.nextBehaviourOrder_;
  bool drop = false;
  for (std::size_t i = 0; i < s.perFrame_[k].size(); ++i) {
    Behaviour* b = s.perFrame_[k][i];
    if (b->order_ >= limit) break;
    if ((b->noOps_ & skip) || !b->alive() || !b->isActiveAndEnabled()) {
      drop = true;
      continue;
    }
    if (!b->started()) continue;
    f(*b);
    if (s.perFrameStale_) {
      const long done = b->order_;
      s.refreshPerFrame();
      const auto& list = s.perFrame_[k];
      auto next = std::upper_bound(list.begin(), list.end(), done,
                                   [](long order, const Behaviour* x) { return order < x->order_; });
      i = static_cast<std::size_t>(next - list.begin()) - 1;  // the loop's ++i lands on next
      drop = false;
    }
  }
  if (drop)
    std::erase_if(s.perFrame_[k],
                  [skip](const Behaviour* b) { return (b->noOps_ & skip) || !b->alive() || !b->isActiveAndEnabled(); });
}

void Engine::physicsStep() {
  if (time_.delta_ <= 0) return;
  physicsAccumulator_ += time_.delta_;
  const double step = Time::kFixedDelta;
  Scene* s = scene_.get();
  while (physicsAccumulator_ + 1e-7 >= step) {
    physicsAccumulator_ -= step;
    time_.inFixedStep_ = true;
    forEachBehaviour(*s, Behaviour::kNoFixedUpdate,
                     [this](Behaviour& b) { guard(b, "fixedUpdate", [&b] { b.fixedUpdate(); }); });
    if (s->physics()) s->physics()->step(Time::kFixedDelta);
    time_.inFixedStep_ = false;
    if (time_.timeScale_ <= 0) {  // a result froze the game inside this step
      physicsAccumulator_ = 0;
      break;
    }
  }
  time_.inFixedStep_ = false;
}

void Engine::runUpdates() {
  forEachBehaviour(*scene_, Behaviour::kNoUpdate, [this](Behaviour& b) { guard(b, "update", [&b] { b.update(); }); });
}

void Engine::runTimers() {
  const double now = time_.time_;
  const long limit = callSeq_;
  // Delayed calls: due ones in due order, then scheduling order. Calls scheduled while these
  // run wait for a later frame.
  std::vector<Call> due;
  for (auto it = calls_.begin(); it != calls_.end();) {
    if (!it->owner) {
      it = calls_.erase(it);  // its object was destroyed
    } else if (it->due <= now && it->seq < limit) {
      due.push_back(std::move(*it));
      it = calls_.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const Call& a, const Call& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (auto& c : due) {
    // A frozen clock holds every call, also those a result that froze it this frame left due.
    if (time_.timeScale_ <= 0) {
      calls_.push_back(std::move(c));
      continue;
    }
    Behaviour* b = c.owner.tryGet();
    if (!b) continue;  // destroyed by an earlier call of this frame
    guard(*b, c.name.c_str(), c.fn);
  }
  // Sequences whose wait is over.
  std::size_t n = seqs_.size();
  for (std::size_t i = 0; i < n && i < seqs_.size(); ++i) {
    Seq& s = seqs_[i];
    if (!s.handle) continue;
    if (!s.owner) {
      destroySeq(s);
      continue;
    }
    if (s.handle.promise().resumeAt <= time_.time_) resumeSequence(seqs_[i]);
  }
  std::erase_if(seqs_, [](const Seq& s) { return !s.handle; });
}

void Engine::runLate() {
  Scene& s = *scene_;
  float dt = time_.delta_;
  for (std::size_t i = 0, n = s.animated_.size(); i < n; ++i) {
    auto [c, animator] = s.animated_[i];
    if (!c->alive() || !c->isActiveAndEnabled()) continue;
    if (animator) static_cast<Animator*>(c)->advance(dt);
    else static_cast<LegacyAnimation*>(c)->advance(dt);
  }
  forEachBehaviour(s, Behaviour::kNoLateUpdate,
                   [this](Behaviour& b) { guard(b, "lateUpdate", [&b] { b.lateUpdate(); }); });
  for (std::size_t i = 0, n = s.trails_.size(); i < n; ++i) {
    Component* c = s.trails_[i];
    if (c->alive() && c->isActiveAndEnabled()) static_cast<TrailRenderer*>(c)->sample();
  }
}

void Engine::endOfFrame() {
  // A copy: doLoad clears the request before it builds the scene.
  if (!pendingScene_.empty()) doLoad(std::string(pendingScene_));
}

// ---- delayed calls and sequences ----

void Engine::scheduleCall(Behaviour& owner, const char* name, float delay, std::function<void()> fn) {
  calls_.push_back(Call{time_.time_ + std::max(0.0f, delay), callSeq_++, Ref<Behaviour>(&owner), name, std::move(fn)});
}

void Engine::cancelCalls(const Behaviour& owner) {
  std::erase_if(calls_, [&](const Call& c) { return c.owner.tryGet() == &owner; });
}

int Engine::pendingCalls(const Behaviour& owner) const {
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.owner.tryGet() == &owner; }));
}

void Engine::destroySeq(Seq& s) {
  if (!s.handle) return;
  // A sequence that is running right now (it stopped itself) goes once it has suspended.
  if (std::find(running_.begin(), running_.end(), s.handle) != running_.end()) deferred_.push_back(s.handle);
  else s.handle.destroy();
  s.handle = {};
}

void Engine::startSequence(Behaviour& owner, Sequence seq) {
  if (!seq.valid()) return;
  Sequence::Handle h = seq.release();
  h.promise().clock = &time_;
  h.promise().resumeAt = time_.time_;
  seqs_.push_back(Seq{Ref<Behaviour>(&owner), h});
  resumeSequence(seqs_.back());
}

void Engine::resumeSequence(Seq& s) {
  Sequence::Handle h = s.handle;
  Behaviour* b = s.owner.tryGet();
  if (!b) {
    destroySeq(s);
    return;
  }
  running_.push_back(h);
  guard(*b, "sequence", [h]() mutable {
    h.resume();
    if (h.promise().error) {
      auto e = h.promise().error;
      h.promise().error = nullptr;
      std::rethrow_exception(e);
    }
  });
  running_.pop_back();
  for (auto it = deferred_.begin(); it != deferred_.end();) {
    if (std::find(running_.begin(), running_.end(), *it) == running_.end()) {
      it->destroy();
      it = deferred_.erase(it);
    } else {
      ++it;
    }
  }
  // The step may have stopped this very sequence, or started others (seqs_ may have grown).
  for (auto& x : seqs_)
    if (x.handle == h && h.done()) destroySeq(x);
}

void Engine::stopSequences(const Behaviour& owner) {
  for (auto& s : seqs_)
    if (s.handle && s.owner.tryGet() == &owner) {
      // A sequence cannot be destroyed while it runs; a stopped running one ends at its next wait.
      destroySeq(s);
    }
}

int Engine::runningSequences(const Behaviour& owner) const {
  return static_cast<int>(
      std::count_if(seqs_.begin(), seqs_.end(), [&](const Seq& s) { return s.handle && s.owner.tryGet() == &owner; }));
}

// ---- services ----

void Engine::setQualityLevel(int level, bool applyExpensiveChanges) {
  (void)applyExpensiveChanges;  // every change is applied at once
  quality_ = std::clamp(level, 0, 5);
  if (onQualityChanged) onQualityChanged(quality_);
}

void Engine::quit() {
  quit_ = true;
  log_.info("quit requested");
  if (services_.app) services_.app->quit();
}

bool Engine::openUrl(const std::string& url) {
  if (!isHttpUrl(url)) {
    log_.warn("refused to open a link that is not http(s): " + Log::quote(url, 200));
    return false;
  }
  if (!services_.app) {
    log_.info("open link: " + url);
    return true;
  }
  return services_.app->openUrl(url);
}

void Engine::postToMainThread(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(postMutex_);
  posted_.push_back(std::move(fn));
}

// Work handed over by other threads runs first in the frame, guarded like any callback.
void Engine::runPosted() {
  std::vector<std::function<void()>> posted;
  {
    std::lock_guard<std::mutex> lock(postMutex_);
    posted.swap(posted_);
  }
  for (auto& f : posted) {
    try {
      f();
    } catch (const MissingReference& e) {
      log_.error(std::string("MissingReference in a call posted to the main thread: ") + e.what());
    } catch (const std::exception& e) {
      log_.error(std::string("exception in a call posted to the main thread: ") + e.what());
    } catch (...) {
      log_.error("exception in a call posted to the main thread: unknown exception");
    }
  }
}

// ---- physics events ----

// The receivers of one event, without a heap allocation for the usual handful. Events nest (a
// receiver that switches a collider off delivers that collider's exits at once), so each
// delivery has its own.
struct Engine::EventTargets {
  static constexpr std::size_t kFixed = 8;
  Behaviour* fixed[kFixed];
  std::size_t n = 0;
  std::vector<Behaviour*> more;
  void add(Behaviour* b) {
    if (n < kFixed) fixed[n++] = b;
    else more.push_back(b);
  }
  template <class F>
  void each(F&& f) {
    for (std::size_t i = 0; i < n; ++i) f(fixed[i]);
    for (Behaviour* b : more) f(b);
  }
};

// Behaviours of self's object, then of its body's object; those that do not override the
// event's callback (`skip`) are left out.
void Engine::collectTargets(Collider& self, GameObject* selfBody, unsigned char skip, EventTargets& out) {
  auto add = [&](GameObject& o) {
    for (auto& c : o.components()) {
      if (!c->isBehaviour_) continue;
      auto* b = static_cast<Behaviour*>(c.get());
      if (!(b->noOps_ & skip) && b->alive() && b->isActiveAndEnabled()) out.add(b);
    }
  };
  add(self.gameObject());
  if (selfBody && selfBody != &self.gameObject()) add(*selfBody);
}

namespace {
GameObject* bodyObjectOf(const Collider& c) {
  auto body = c.attachedRigidbody();
  return body ? &body->gameObject() : nullptr;
}
}  // namespace

void Engine::dispatchTrigger(TriggerPhase phase, Collider& self, Collider& other) {
  dispatchTrigger(phase, self, bodyObjectOf(self), other);
}

void Engine::dispatchTrigger(TriggerPhase phase, Collider& self, GameObject* selfBody, Collider& other) {
  const unsigned char skip = phase == TriggerPhase::Enter  ? Behaviour::kNoTriggerEnter
                             : phase == TriggerPhase::Stay ? Behaviour::kNoTriggerStay
                                                           : Behaviour::kNoTriggerExit;
  EventTargets targets;
  collectTargets(self, selfBody, skip, targets);
  if (targets.n == 0) return;
  Ref<Collider> otherRef(&other);
  targets.each([&](Behaviour* b) {
    // An earlier receiver may have switched this one off.
    if (!b->alive() || !b->isActiveAndEnabled() || !otherRef) return;
    switch (phase) {
      case TriggerPhase::Enter: guard(*b, "onTriggerEnter", [&] { b->onTriggerEnter(*otherRef); }); break;
      case TriggerPhase::Stay: guard(*b, "onTriggerStay", [&] { b->onTriggerStay(*otherRef); }); break;
      case TriggerPhase::Exit: guard(*b, "onTriggerExit", [&] { b->onTriggerExit(*otherRef); }); break;
    }
  });
}

void Engine::dispatchCollision(Collider& self, Collision& collision) {
  dispatchCollision(self, bodyObjectOf(self), collision);
}

void Engine::dispatchCollision(Collider& self, GameObject* selfBody, Collision& collision) {
  EventTargets targets;
  collectTargets(self, selfBody, Behaviour::kNoCollisionEnter, targets);
  targets.each([&](Behaviour* b) {
    if (!b->alive() || !b->isActiveAndEnabled()) return;
    guard(*b, "onCollisionEnter", [&] { b->onCollisionEnter(collision); });
  });
}

}  // namespace sc
