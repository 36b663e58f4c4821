#pragma once
// An unlock badge: keeps its locked look until the string stored under its parent object's name
// is exactly "Unlocked", then shows the unlocked look and removes itself. Read once per start.
#include "platform/Behaviour.h"

namespace sc {

class UnlockWeapons : public Behaviour {
  SC_BEHAVIOUR(UnlockWeapons)

 public:
  static void describe(Describe<UnlockWeapons>& d);

  Ref<GameObject> select;       // carries the image of the unlocked look
  Ref<GameObject> weaponMoney;  // shown while locked

  void start() override;
};

}  // namespace sc
