#include "frontend/TypeWriterEffect.h"

#include "platform/Audio.h"

namespace sc {

Ref<TypeWriterEffect> TypeWriterEffect::Instance;

namespace {
// Length in bytes of the UTF-8 sequence starting at s[i] and its 16-bit units; a byte that does
// not start a well-formed sequence counts as one character of its own.
void nextChar(const std::string& s, std::size_t i, std::size_t& bytes, std::size_t& units) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + len > s.size()) len = 1;
  for (std::size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) len = 1;
  bytes = len;
  units = len == 4 ? 2 : 1;  // characters beyond the basic plane take a surrogate pair
}
}  // namespace

void TypeWriterEffect::describe(Describe<TypeWriterEffect>& d) {
  d.field("delay", &TypeWriterEffect::delay);
  d.field("fullText", &TypeWriterEffect::fullText);
  d.field("Text", &TypeWriterEffect::Text);
}

std::size_t TypeWriterEffect::textUnits(const std::string& utf8) {
  std::size_t n = 0;
  for (std::size_t i = 0, bytes = 0, units = 0; i < utf8.size(); i += bytes) {
    nextChar(utf8, i, bytes, units);
    n += units;
  }
  return n;
}

std::string TypeWriterEffect::prefixUnits(const std::string& utf8, std::size_t want) {
  std::size_t i = 0, n = 0;
  while (i < utf8.size()) {
    std::size_t bytes = 0, units = 0;
    nextChar(utf8, i, bytes, units);
    if (n + units > want) break;
    n += units;
    i += bytes;
  }
  return utf8.substr(0, i);
}

void TypeWriterEffect::awake() { Instance = Ref<TypeWriterEffect>(this); }

void TypeWriterEffect::ShowText(const std::string& text, Ref<sc::Text> TextObj) {
  Text = TextObj;
  reveal = ShowTextFunc();
  // A reveal in progress stops where it is, its label keeping the part it showed.
  stopAllSequences();
  fullText = text;
  currentText.clear();
  typingSound(true);
  startSequence(std::move(reveal));
}

Sequence TypeWriterEffect::ShowTextFunc() {
  for (std::size_t i = 0;; ++i) {
    if (i >= textUnits(fullText)) break;
    currentText = prefixUnits(fullText, i);
    Text->text = currentText;
    co_await WaitSeconds{delay};
  }
  // The loop shows at most all but the last character; end on the whole text so the player can
  // read it. An empty text leaves the label as it was.
  if (!fullText.empty()) {
    currentText = fullText;
    Text->text = currentText;
  }
  typingSound(false);
}

void TypeWriterEffect::typingSound(bool on) {
  if (Ref<AudioSource> audio = gameObject().getComponent<AudioSource>()) audio->setEnabled(on);
}

}  // namespace sc
