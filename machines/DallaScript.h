#pragma once
// Opens and closes the dump bed of the truck from its HUD buttons: the sound of this object,
// then a legacy clip of the truck itself.
#include "platform/Animation.h"
#include "platform/Audio.h"
#include "platform/Behaviour.h"

namespace sc {

class DallaScript : public Behaviour {
  SC_BEHAVIOUR(DallaScript)

 public:
  static void describe(Describe<DallaScript>& d);

  Ref<GameObject> DallaTruck;

  void start() override;
  void OpenDalla();
  void CloseDalla();

 private:
  Ref<LegacyAnimation> animm;
  Ref<AudioSource> audio;
};

}  // namespace sc
