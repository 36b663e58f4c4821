/*
 * Puts a number into a text element's wording. onEnable picks the bonus job or the stored level,
 * and textFor fills the matching format without touching any state.
 */
#include "gameplay/LevelLabel.h"

#include "gameplay/BonusJobs.h"
#include "gameplay/PrefKeys.h"
#include "platform/Prefs.h"

namespace sc {

void LevelLabel::describe(Describe<LevelLabel>& d) {
  d.field("format", &LevelLabel::format);
  d.field("bonusFormat", &LevelLabel::bonusFormat);
}

std::string LevelLabel::textFor(const std::string& format, int level) {
  std::string out = format;
  const std::string n = std::to_string(level);
  // The search resumes behind the digits just written; "{n}/{n}" with 12 gives "12/12".
  for (std::size_t at = out.find("{n}"); at != std::string::npos; at = out.find("{n}", at + n.size()))
    out.replace(at, 3, n);
  return out;
}

void LevelLabel::onEnable() {
  Ref<Text> label = gameObject().getComponent<Text>();
  label.setName("Text on the level label");
  if (const int bonus = BonusJobs::played(engine()); bonus > 0) label->text = textFor(bonusFormat, bonus);
  else label->text = textFor(format, prefs().getInt(PrefKeys::Level, PrefKeys::DefaultLevel));
}

}  // namespace sc
