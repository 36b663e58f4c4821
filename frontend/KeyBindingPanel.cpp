/*
 * Turns a tap on an action into a new key for it. Listen notes the action in waiting_ and raises
 * the static KeyBindings::listening; update then polls KeyBindings::heard each frame until a key
 * arrives, binds it and reports the outcome. Because listening and heard are shared outside the
 * panel, update and ResetKeys both end a wait through onDisable, which clears them along with
 * waiting_.
 */
#include "frontend/KeyBindingPanel.h"

#include "platform/Engine.h"
#include "platform/Prefs.h"

namespace sc {

void KeyBindingPanel::describe(Describe<KeyBindingPanel>& d) {
  d.field("keys", &KeyBindingPanel::keys);
  d.field("message", &KeyBindingPanel::message);
  d.handler("Listen", &KeyBindingPanel::Listen);
  d.handler("ResetKeys", &KeyBindingPanel::ResetKeys);
}

void KeyBindingPanel::onEnable() {
  bindings_.load(prefs(), &log());
  waiting_ = -1;
  show();
  say(kHelp);
}

void KeyBindingPanel::onDisable() {
  // A panel closed while waiting gives the keyboard back to the game.
  waiting_ = -1;
  KeyBindings::listening = false;
  KeyBindings::heard = KeyCode::None;
}

void KeyBindingPanel::Listen(int action) {
  // The index is used unchecked in actions() below and later in update, so a bad one must stop
  // here.
  if (action < 0 || action >= KeyBindings::kCount) return;
  waiting_ = action;
  KeyBindings::listening = true;
  // Drops a key heard earlier, which update would otherwise take as the answer.
  KeyBindings::heard = KeyCode::None;
  show();
  say(std::string("Press a key for ") + KeyBindings::actions()[static_cast<std::size_t>(action)].caption +
      " (Esc keeps " + KeyBindings::displayName(bindings_.key(action)) + ")");
}

void KeyBindingPanel::ResetKeys() {
  onDisable();
  bindings_.reset();
  bindings_.save(prefs());
  show();
  say("Every key is back on its default.");
}

void KeyBindingPanel::update() {
  if (waiting_ < 0 || KeyBindings::heard == KeyCode::None) return;
  // Key and action are copied first because onDisable clears both.
  const KeyCode k = KeyBindings::heard;
  const int action = waiting_;
  onDisable();
  const std::string caption = KeyBindings::actions()[static_cast<std::size_t>(action)].caption;
  const std::string name = KeyBindings::displayName(k);
  if (k == KeyCode::Escape) {
    say(caption + " stays on " + KeyBindings::displayName(bindings_.key(action)) + ".");
  } else {
    const KeyBindings::Result r = bindings_.bind(action, k);
    switch (r.outcome) {
      case KeyBindings::Outcome::Refused: say(name + " is kept for the menus and driving: pick another key."); break;
      case KeyBindings::Outcome::Unchanged: say(caption + " is already on " + name + "."); break;
      case KeyBindings::Outcome::Bound: say(caption + " is now on " + name + "."); break;
      case KeyBindings::Outcome::Swapped:
        // bind has already moved the keys, so r.other's new key can be read from bindings_.
        say(caption + " is now on " + name + "; " + KeyBindings::actions()[static_cast<std::size_t>(r.other)].caption +
            " took " + KeyBindings::displayName(bindings_.key(r.other)) + ".");
        break;
    }
    // Only these two outcomes are stored; a refused or unchanged key skips the save.
    if (r.outcome == KeyBindings::Outcome::Bound || r.outcome == KeyBindings::Outcome::Swapped) bindings_.save(prefs());
  }
  show();
}

void KeyBindingPanel::show() {
  // Bounded by both counts, so a scene may supply fewer labels than there are actions.
  for (int a = 0; a < KeyBindings::kCount && a < static_cast<int>(keys.size()); ++a) {
    Ref<Text>& t = keys[static_cast<std::size_t>(a)];
    if (!t) continue;
    t->text = a == waiting_ ? "?" : KeyBindings::displayName(bindings_.key(a));
  }
}

void KeyBindingPanel::say(const std::string& text) {
  if (message) message->text = text;
}

}  // namespace sc
