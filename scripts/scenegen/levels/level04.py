"""Level 4: Put chimney walls to highlighted areas

The crane truck starts on avenue 120 heading south, turns left into the east yard and stands on
the yellow bay facing a house whose chimney is only a stub on the ridge. Three blocks of chimney
brickwork wait on pallets beside the bay; whichever is lifted, the highlighted place of the next
course shows (CraneTriggered4 hands out the DP4 places bottom first), and the third course laid
completes the chimney and the level.
"""

from common import mesh, obj, prefab
import city
from levels import root_path, spawn_y
from levels.crane_common import Stand, drop, hint, pickup, prefabs, stand_mark

ROOT = root_path(4)
STAND = Stand(160, -60, 90)
HOUSE = (12.0, 0.0)                  # the house's centre: forward, right of the turret pivot
WIDTH, WALL, DEPTH = 8.0, 3.5, 7.0   # across the truck's view, wall height, along it
RIDGE = 1.4 * WALL
CHIMNEY = (12.0, 2.0)
STUB_TOP = RIDGE + 0.4
COURSE = 1.0
PALLETS = ((5.0, -6.3), (5.0, 6.3), (8.5, 6.9))


def build():
    hx, hz = STAND.at(*HOUSE)
    cx, cz = STAND.at(*CHIMNEY)
    # The house faces the truck: its front (+Z) turned toward the bay, its ridge across the view.
    house = prefab(city.P["house"], "House", (hx, 0, hz), (0, STAND.yaw + 180, 0), (WIDTH, WALL, DEPTH))
    stub = mesh("Chimney Stub", "box", "Brick", (cx, RIDGE - 0.4 + 0.4, cz), (1.3, 0.8, 1.3))
    kids = [stand_mark("Stand Mark", STAND), house, stub]
    places = [ROOT + "/Course %d" % (n + 1) for n in range(3)]
    for n in range(3):
        y = STUB_TOP + n * COURSE
        kids.append(prefab(prefabs()["chimney"], "Chimney Wall %d" % (n + 1), (cx, y, cz), (0, STAND.yaw, 0),
                           active=False))
        kids.append(drop("Course %d" % (n + 1), STAND, "DP4", cx, cz, ROOT + "/Chimney Wall %d" % (n + 1), y=y,
                         size=(2.4, 2.0, 2.4)))
    for n, (f, r) in enumerate(PALLETS):
        x, z = STAND.at(f, r)
        look = [mesh("Pallet", "box", "Wood", (0, 0.08, 0), (1.5, 0.16, 1.5)),
                prefab(prefabs()["chimney"], "Block", (0, 0.16, 0))]
        kids.append(pickup("Bricks %d" % (n + 1), STAND, x, z, places, visual=look, size=(2.8, 2.2, 2.8), four=True))
    kids.append(hint("Hint", "Stand on the yellow bay; stack the chimney blocks on the lit places"))
    root = obj("Level 4", active=False, children=kids)
    return {"root": root, "pos": (116.5, spawn_y("crane"), -40), "rot": (0, 180, 0), "timer": (1, 30)}
