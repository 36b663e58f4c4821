/*
 * Gives field kinds their readable names, turns field values into object references, and forwards
 * a behaviour's delayed calls, sequences and lookups to the engine of its game object. The engine
 * is handed the behaviour with each such call, so pending work is counted and cancelled per
 * behaviour.
 */
#include "platform/Behaviour.h"

#include "platform/Engine.h"

namespace sc {

const char* fieldKindName(FieldKind k) {
  switch (k) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::String: return "string";
    case FieldKind::Vec2: return "vector of 2 numbers";
    case FieldKind::Vec3: return "vector of 3 numbers";
    case FieldKind::Key: return "key name";
    case FieldKind::Object: return "object path";
    case FieldKind::Component: return "object path";
    case FieldKind::Asset: return "asset name";
  }
  return "?";
}

namespace detail {

// A null result has two meanings: with isNone true the value was deliberately empty and err is
// untouched; otherwise it held another type or a null pointer, and err says so.
GameObject* objectOf(const FieldValue& v, bool& isNone, std::string& err) {
  isNone = std::holds_alternative<std::monostate>(v);
  if (isNone) return nullptr;
  auto* o = std::get_if<GameObject*>(&v);
  if (!o || !*o) {
    err = "expected an object path";
    return nullptr;
  }
  return *o;
}

// An empty value clears the slot and counts as success; a bad one returns false and leaves the
// slot's old reference in place.
bool assignObject(Ref<GameObject>& slot, const FieldValue& v, std::string& err) {
  bool none = false;
  GameObject* o = objectOf(v, none, err);
  if (!o) {
    if (none) slot.reset();
    return none;
  }
  slot = Ref<GameObject>(o);
  return true;
}

}  // namespace detail

void Behaviour::schedule(const char* name, float delay, std::function<void()> fn) {
  engine().scheduleCall(*this, name, delay, std::move(fn));
}
void Behaviour::cancelInvokes() { engine().cancelCalls(*this); }
int Behaviour::pendingInvokes() const { return engine().pendingCalls(*this); }
void Behaviour::startSequence(Sequence seq) { engine().startSequence(*this, std::move(seq)); }
void Behaviour::stopAllSequences() { engine().stopSequences(*this); }
int Behaviour::runningSequences() const { return engine().runningSequences(*this); }

// The forwarding calls above and the accessors below all go through this lookup, made afresh on
// each call.
Engine& Behaviour::engine() const { return gameObject().engine(); }
Time& Behaviour::time() const { return engine().time(); }
Input& Behaviour::input() const { return engine().input(); }
Log& Behaviour::log() const { return engine().log(); }
Prefs& Behaviour::prefs() const { return engine().prefs(); }
Services& Behaviour::services() const { return engine().services(); }

}  // namespace sc
