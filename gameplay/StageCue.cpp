#include "gameplay/StageCue.h"

#include "gameplay/BonusJobs.h"

namespace sc {

void StageCue::describe(Describe<StageCue>& d) {
  d.field("tag", &StageCue::tag);
  d.field("crane", &StageCue::crane);
  d.field("plate", &StageCue::plate);
  d.field("text", &StageCue::text);
  d.field("sound", &StageCue::sound);
  d.field("seconds", &StageCue::seconds);
}

std::string StageCue::stageName() const {
  const GameObject* c = crane.tryGet();
  // The pad works a bonus job's digger as it works the crane.
  const bool pad = c && c->activeInHierarchy();
  return pad && BonusJobs::played(engine()) == 0 ? "CRANE" : "DIGGER";
}

void StageCue::cue(bool on) {
  cueing_ = on;
  if (GameObject* p = plate.tryGet()) p->setActive(on);
  if (Text* t = tag.tryGet()) t->gameObject().setActive(!on);
}

void StageCue::onEnable() {
  shownAt_ = time().unscaledTime();
  cue(true);
  if (AudioSource* s = sound.tryGet()) s->play();
}

// The name is read each frame: the pad comes up after the operator HUD when the crane stands.
void StageCue::update() {
  const std::string name = stageName();
  if (Text* t = tag.tryGet(); t && t->text != name) t->text = name;
  const std::string line = name + " STAGE";
  if (Text* t = text.tryGet(); t && t->text != line) t->text = line;
  if (cueing_ && time().unscaledTime() - shownAt_ >= seconds) cue(false);
}

}  // namespace sc
