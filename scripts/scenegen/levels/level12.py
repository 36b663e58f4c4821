"""Level 12: Put shelters on the pillars to complete the level.

The crane truck starts on avenue -120 heading north, turns left into the west yard and stands on
the yellow bay. Ahead stand two sets of four concrete pillars; the two shelter roofs lie on
pallets beside the bay. Each roof lifted shows its place on top of its pillars (DP5), and the
second roof set down completes the level.
"""

from common import mesh, obj, prefab
from levels import root_path, spawn_y
from levels.crane_common import Stand, drop, hint, pickup, prefabs, stand_mark

ROOT = root_path(12)
STAND = Stand(-163, 64, 270)
SHELTERS = ((10.5, -3.3), (10.5, 3.3))     # centres: forward, right of the turret pivot
HALF = (1.3, 1.0)                          # pillars from a shelter's centre: forward, right
PILLAR_TOP = 3.0
ROOF = (3.0, 0.24, 3.8)                    # across, thick, along the view
PALLETS = ((5.5, -6.4), (5.5, 6.4))


def build():
    kids = [stand_mark("Stand Mark", STAND)]
    for s, (f, r) in enumerate(SHELTERS):
        n = s + 1
        pillars = []
        for k, (df, dr) in enumerate(((-1, -1), (-1, 1), (1, -1), (1, 1))):
            x, z = STAND.at(f + df * HALF[0], r + dr * HALF[1])
            pillars.append(prefab(prefabs()["pillar_up"], "Pillar %d" % (k + 1), (x, 0, z)))
        kids.append(obj("Pillars %d" % n, children=pillars))
        x, z = STAND.at(f, r)
        kids.append(mesh("Shelter Roof %d" % n, "box", "CraneRoofPanel", (x, PILLAR_TOP + ROOF[1] / 2, z), ROOF,
                         euler=(0, STAND.yaw, 0), active=False))
        kids.append(drop("Roof Place %d" % n, STAND, "DP5", x, z, ROOT + "/Shelter Roof %d" % n, y=PILLAR_TOP,
                         size=(3.0, 2.4, 3.6), yaw=STAND.yaw))
        px, pz = STAND.at(*PALLETS[s])
        look = prefab(prefabs()["panel"], "Roof Panel", euler=(0, STAND.yaw, 0),
                      overrides={"Panel": {"MeshRenderer": {"material": "CraneRoofPanel"}}})
        kids.append(pickup("Shelter %d" % n, STAND, px, pz, ROOT + "/Roof Place %d" % n, visual=[look],
                           size=(2.8, 2.2, 3.2), yaw=STAND.yaw))
    kids.append(hint("Hint", "Stand on the yellow bay; set each shelter roof on its four pillars"))
    root = obj("Level 12", active=False, children=kids)
    return {"root": root, "pos": (-116.5, spawn_y("crane"), 40), "rot": (0, 0, 0), "timer": (1, 15)}
