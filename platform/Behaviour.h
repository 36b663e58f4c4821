#pragma once
// Behaviours: the game's code attached to scene objects. The engine calls them in the order of the
// frame (see engine/Engine.h); every call is guarded, so a missing reference ends only that call.
#include <coroutine>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/Describe.h"
#include "platform/GameObject.h"
#include "platform/Time.h"

namespace sc {

class Collider;
struct Collision;
class Engine;
class Input;
class Log;
class Prefs;
struct Services;

// A timed sequence: a coroutine the engine resumes. `co_await WaitSeconds{0.1f}` waits that many
// seconds of game time (standing still at time scale 0). A new sequence does not run until it is
// started with Behaviour::startSequence.
class Sequence {
 public:
  struct promise_type {
    const Time* clock = nullptr;
    double resumeAt = 0;
    std::exception_ptr error;
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = {};
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  ~Sequence() {
    if (h_) h_.destroy();
  }
  bool valid() const { return static_cast<bool>(h_); }
  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }

 private:
  Handle h_;
};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    // A negative or not-a-number wait is no wait: the sequence goes on next frame.
    p.resumeAt = (p.clock ? p.clock->time() : 0.0) + (seconds > 0 ? seconds : 0.0f);
  }
  void await_resume() const noexcept {}
};

class Behaviour : public Component {
 public:
  Behaviour() { isBehaviour_ = true; }
  // The class name used in scene files and logs, and the reflection of the class.
  virtual const TypeInfo& typeInfo() const = 0;
  std::string typeName() const override { return typeInfo().name; }

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The per-frame calls a class does not override are seen as such on their first call and
  // then no longer made.
  virtual void update() { noOps_ |= kNoUpdate; }
  virtual void fixedUpdate() { noOps_ |= kNoFixedUpdate; }
  virtual void lateUpdate() { noOps_ |= kNoLateUpdate; }
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Physics events a class does not override are, likewise, no longer delivered to it.
  virtual void onTriggerEnter(Collider& /*other*/) { noOps_ |= kNoTriggerEnter; }
  virtual void onTriggerStay(Collider& /*other*/) { noOps_ |= kNoTriggerStay; }
  virtual void onTriggerExit(Collider& /*other*/) { noOps_ |= kNoTriggerExit; }
  virtual void onCollisionEnter(Collision& /*collision*/) { noOps_ |= kNoCollisionEnter; }

  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

  // Runs `fn`, a member of this behaviour's own class, after `delay` seconds of game time. It
  // still runs when the object has been deactivated, and is dropped when it is destroyed.
  template <class T>
  void invoke(const char* name, float delay, void (T::*fn)()) {
    static_assert(std::is_base_of_v<Behaviour, T>, "invoke takes a member of a behaviour");
    T* self = dynamic_cast<T*>(this);
    if (!self) throw std::logic_error(std::string("invoke '") + name + "' names a member of another class");
    schedule(name, delay, [self, fn] { (self->*fn)(); });
  }
  void cancelInvokes();
  int pendingInvokes() const;

  // Starts a sequence: its first step runs inside this call.
  void startSequence(Sequence seq);
  void stopAllSequences();
  int runningSequences() const;

  Engine& engine() const;
  Time& time() const;
  Input& input() const;
  Log& log() const;
  Prefs& prefs() const;
  Services& services() const;

 private:
  friend class Engine;
  friend class Scene;
  void schedule(const char* name, float delay, std::function<void()> fn);
  enum : unsigned char {
    kNoUpdate = 1,
    kNoFixedUpdate = 2,
    kNoLateUpdate = 4,
    kNoTriggerEnter = 8,
    kNoTriggerStay = 16,
    kNoTriggerExit = 32,
    kNoCollisionEnter = 64
  };
  unsigned char noOps_ = 0;
  bool awoken_ = false;
  bool started_ = false;
  bool enableSent_ = false;
  long wakeOrder_ = 0;
  long order_ = 0;  // place in the scene's order of behaviours
};

namespace detail {
template <class T>
bool FieldTraits<Ref<T>>::assign(Ref<T>& slot, const FieldValue& v, std::string& err) {
  if (std::holds_alternative<std::monostate>(v)) {
    slot.reset();
    return true;
  }
  if constexpr (std::is_same_v<T, GameObject>) {
    return assignObject(slot, v, err);
  } else if constexpr (std::is_base_of_v<Asset, T>) {
    auto* a = std::get_if<Asset*>(&v);
    if (!a || !*a) {
      err = "expected an asset name";
      return false;
    }
    auto* t = dynamic_cast<T*>(*a);
    if (!t) {
      err = "asset '" + (*a)->name() + "' is not a " + typeName<T>();
      return false;
    }
    slot = Ref<T>(t);
    return true;
  } else {
    bool none = false;
    GameObject* o = objectOf(v, none, err);
    if (!o) return none;
    auto c = o->getComponent<T>();
    if (!c) {
      err = "object '" + o->path() + "' has no " + typeName<T>();
      return false;
    }
    slot = c;
    return true;
  }
}
}  // namespace detail

}  // namespace sc

// Declares a behaviour's class name and reflection; the class adds
// `static void describe(sc::Describe<Class>& d)`.
#define SC_BEHAVIOUR(Class)                         \
 public:                                            \
  static constexpr const char* kClassName = #Class; \
  const sc::TypeInfo& typeInfo() const override { return sc::typeInfoOf<Class>(); }
