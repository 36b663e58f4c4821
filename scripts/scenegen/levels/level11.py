"""Level 11: Put heavy pillars on highlighted area with crane.

The crane truck starts on avenue 0 heading north, turns left through site B's gate and stands on
the yellow bay. Ahead, a highlighted area marks the footings of a new frame; four heavy pillars
lie on bearers beside the bay. Each pillar lifted shows its footing (DP11), and the fourth pillar
stood up completes the level.
"""

from common import mesh, obj, prefab
from levels import root_path, spawn_y
from levels.crane_common import Stand, drop, hint, pickup, prefabs, stand_mark

ROOT = root_path(11)
STAND = Stand(-35, 180, 270)
AREA = (10.5, 0.0)                 # the area's centre: forward, right of the turret pivot
FOOTINGS = ((9.0, -2.2), (9.0, 2.2), (12.0, -2.2), (12.0, 2.2))
PILLARS = ((5.0, -6.3), (5.0, 6.3), (8.5, -6.9), (8.5, 6.9))


def area():
    """The highlighted area: a yellow patch with a striped border."""
    cx, cz = STAND.at(*AREA)
    w, d = 7.6, 6.4                 # across, along the view
    y = 0.09
    kids = [mesh("Patch", "box", "MarkerYellow", (0, y, 0), (w, 0.03, d), shadows=False)]
    for name, pos, size in (("Border Near", (0, y + 0.02, -d / 2), (w + 0.3, 0.04, 0.3)),
                            ("Border Far", (0, y + 0.02, d / 2), (w + 0.3, 0.04, 0.3)),
                            ("Border Left", (-w / 2, y + 0.02, 0), (0.3, 0.04, d)),
                            ("Border Right", (w / 2, y + 0.02, 0), (0.3, 0.04, d))):
        kids.append(mesh(name, "box", "Hazard", pos, size, shadows=False))
    return obj("Highlighted Area", (cx, 0, cz), (0, STAND.yaw, 0), children=kids)


def build():
    kids = [stand_mark("Stand Mark", STAND), area()]
    for n, (f, r) in enumerate(FOOTINGS):
        x, z = STAND.at(f, r)
        kids.append(prefab(prefabs()["pillar_up"], "Pillar Up %d" % (n + 1), (x, 0, z), active=False))
        kids.append(drop("Footing %d" % (n + 1), STAND, "DP11", x, z, ROOT + "/Pillar Up %d" % (n + 1),
                         size=(2.4, 3.2, 2.4), column=3.2))
    for n, (f, r) in enumerate(PILLARS):
        x, z = STAND.at(f, r)
        look = prefab(prefabs()["pillar"], "Pillar", euler=(0, STAND.yaw - 90, 0))
        kids.append(pickup("Pillar %d" % (n + 1), STAND, x, z, ROOT + "/Footing %d" % (n + 1), visual=[look],
                           size=(2.8, 2.2, 2.8)))
    kids.append(hint("Hint", "Stand on the yellow bay; stand each pillar on its lit footing"))
    root = obj("Level 11", active=False, children=kids)
    return {"root": root, "pos": (3.5, spawn_y("crane"), 160), "rot": (0, 0, 0), "timer": (1, 30)}
