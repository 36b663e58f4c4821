#pragma once
// Reveals a text on a label one character at a time, with the object's audio source (the typing
// sound) enabled while the reveal runs.
#include <string>

#include "platform/Behaviour.h"
#include "platform/Ui.h"

namespace sc {

class TypeWriterEffect : public Behaviour {
  SC_BEHAVIOUR(TypeWriterEffect)

 public:
  static void describe(Describe<TypeWriterEffect>& d);

  float delay = 0.1f;  // seconds of game time between characters
  std::string fullText;
  Ref<sc::Text> Text;

  // The component that woke last.
  static Ref<TypeWriterEffect> Instance;
  static void resetStatics() { Instance.reset(); }

  void awake() override;

  // Starts revealing `text` on `TextObj`, replacing any reveal in progress on this component.
  void ShowText(const std::string& text, Ref<sc::Text> TextObj);

  // Characters are counted in 16-bit text units, as the label's font engine counts them.
  static std::size_t textUnits(const std::string& utf8);
  // The longest prefix of at most `units` 16-bit units that does not split a character.
  static std::string prefixUnits(const std::string& utf8, std::size_t units);

 private:
  Sequence ShowTextFunc();
  void typingSound(bool on);

  std::string currentText;
  Sequence reveal;
};

}  // namespace sc
