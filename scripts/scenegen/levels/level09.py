"""Level 9: Load concrete pillars on the truck.

The crane truck starts on avenue 120 heading south, turns left into the east yard and stands on
the yellow bay. A flatbed lorry is parked across the bay's end; three concrete pillars lie on
bearers beside the bay. Whichever pillar is lifted, the next place on the flatbed's deck lights
up (CraneTriggered4 hands out the DP4 places from one side of the deck to the other), and the
third pillar loaded completes the level.
"""

from common import obj, prefab
from levels import root_path, spawn_y
from levels.crane_common import DECK_TOP, TRUCK_Y, Stand, drop, hint, pickup, prefabs, stand_mark

ROOT = root_path(9)
STAND = Stand(162, -56, 90)
DECK = 11.2                        # the deck's centre line, forward of the turret pivot
SLOTS = (-1.2, 0.0, 1.2)           # the pillars' places along the deck (right of the pivot)
PILLARS = ((5.0, -6.3), (5.0, 6.3), (8.5, 6.9))


def build():
    kids = [stand_mark("Stand Mark", STAND)]
    # The flatbed faces the truck's right; its deck (0.95 behind its origin) is centred ahead.
    fx, fz = STAND.at(DECK, 0.95)
    kids.append(prefab(prefabs()["flatbed"], "Flatbed", (fx, TRUCK_Y, fz), (0, STAND.yaw + 90, 0)))
    places = [ROOT + "/Deck Place %d" % (n + 1) for n in range(3)]
    for n, r in enumerate(SLOTS):
        x, z = STAND.at(DECK, r)
        kids.append(prefab(prefabs()["pillar"], "Loaded Pillar %d" % (n + 1), (x, DECK_TOP, z), (0, STAND.yaw - 90, 0),
                           active=False))
        kids.append(drop("Deck Place %d" % (n + 1), STAND, "DP4", x, z, ROOT + "/Loaded Pillar %d" % (n + 1),
                         y=DECK_TOP, size=(1.4, 2.0, 2.8), yaw=STAND.yaw))
    for n, (f, r) in enumerate(PILLARS):
        x, z = STAND.at(f, r)
        look = [prefab(prefabs()["pillar"], "Pillar", euler=(0, STAND.yaw - 90, 0))]
        kids.append(pickup("Pillar %d" % (n + 1), STAND, x, z, places, visual=look, size=(2.8, 2.2, 2.8), four=True))
    kids.append(hint("Hint", "Stand on the yellow bay; load the pillars onto the flatbed's lit places"))
    root = obj("Level 9", active=False, children=kids)
    return {"root": root, "pos": (116.5, spawn_y("crane"), -40), "rot": (0, 180, 0), "timer": (1, 30)}
