#pragma once
// The keys panel: one button an action showing its key. A tap on one waits for the next key
// pressed and binds it (a key another action has is swapped; a kept key is refused, Esc cancels);
// "Reset keys" puts every action back on its default. Every change is stored at once.
#include <string>

#include "gameplay/KeyBindings.h"
#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class KeyBindingPanel : public Behaviour {
  SC_BEHAVIOUR(KeyBindingPanel)

 public:
  static void describe(Describe<KeyBindingPanel>& d);

  List<Ref<Text>> keys;  // the key shown on each action's button, in the order of KeyBindings
  Ref<Text> message;     // what the last choice did, or how to choose

  void onEnable() override;
  void onDisable() override;
  void update() override;

  void Listen(int action);
  void ResetKeys();

  int waitingFor() const { return waiting_; }
  const KeyBindings& bindings() const { return bindings_; }
  static constexpr const char* kHelp = "Tap an action, then press its new key. Arrows always drive; Esc pauses.";

 private:
  void show();
  void say(const std::string& text);
  KeyBindings bindings_;
  int waiting_ = -1;
};

}  // namespace sc
