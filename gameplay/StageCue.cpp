#include "gameplay/StageCue.h"

namespace sc {

void StageCue::describe(Describe<StageCue>& d) {
  d.field("tag", &StageCue::tag);
  d.field("clock", &StageCue::clock);
  d.field("crane", &StageCue::crane);
  d.field("plate", &StageCue::plate);
  d.field("text", &StageCue::text);
  d.field("mission", &StageCue::mission);
  d.field("sound", &StageCue::sound);
  d.field("seconds", &StageCue::seconds);
}

std::string StageCue::stageName() const {
  const GameObject* c = crane.tryGet();
  return c && c->activeInHierarchy() ? "CRANE" : "DIGGER";
}

void StageCue::onEnable() {
  shownAt_ = time().unscaledTime();
  cueing_ = true;
  if (GameObject* p = plate.tryGet()) p->setActive(true);
  if (GameObject* m = mission.tryGet()) m->setActive(false);
  if (AudioSource* s = sound.tryGet()) s->play();
}

// The name is read each frame: the pad comes up after the operator HUD when the crane stands.
void StageCue::update() {
  const std::string name = stageName();
  if (Text* t = tag.tryGet(); t && t->text != name) t->text = name;
  if (!cueing_) return;
  if (time().unscaledTime() - shownAt_ >= seconds) {
    cueing_ = false;
    if (GameObject* p = plate.tryGet()) p->setActive(false);
    if (GameObject* m = mission.tryGet()) m->setActive(true);
    return;
  }
  const std::string line = name + " STAGE: its own clock, " + (clock.tryGet() ? clock->text : std::string());
  if (Text* t = text.tryGet(); t && t->text != line) t->text = line;
}

}  // namespace sc
