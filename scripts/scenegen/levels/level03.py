"""Level 3: Build roof shelter with heavy crane.

The crane truck starts on avenue -120 heading north, turns left into the west yard and stands
on the yellow bay facing a concrete base where the shelter is drawn in ghost outline: four posts
and two roof panels. Four steel posts and two roof panels lie beside the bay; each one lifted
shows its place (DP3), where the ghost piece takes on its real look. Six pieces finish it.
"""

from common import mesh, obj, prefab
from levels import root_path, spawn_y
from levels.crane_common import Stand, drop, hint, pickup, prefabs, stand_mark

ROOT = root_path(3)
STAND = Stand(-160, 60, 270)
CENTRE = (10.5, 0.0)            # the shelter's centre: forward, right of the turret pivot
HALF = (2.0, 2.6)               # half its size: forward, right
POST_H = 3.0
# The pieces: name, (forward, right) of the ghost piece, and where its pickup lies.
POSTS = [
    ("Post 1", (CENTRE[0] - HALF[0], -HALF[1]), (4.0, -6.3)),
    ("Post 2", (CENTRE[0] - HALF[0], HALF[1]), (4.0, 6.3)),
    ("Post 3", (CENTRE[0] + HALF[0], -HALF[1]), (7.2, -6.6)),
    ("Post 4", (CENTRE[0] + HALF[0], HALF[1]), (7.2, 6.6)),
]
ROOFS = [
    ("Roof 1", (CENTRE[0], -1.4), (10.0, -7.2)),
    ("Roof 2", (CENTRE[0], 1.4), (10.0, 7.2)),
]


def shelter():
    """The base slab, and the ghost pieces the crane makes real."""
    kids = []
    cx, cz = STAND.at(*CENTRE)
    kids.append(mesh("Base", "box", "Concrete", (cx, 0.08, cz), (2 * HALF[1] + 1.2, 0.16, 2 * HALF[0] + 1.2),
                     euler=(0, STAND.yaw, 0)))
    for name, (f, r), _ in POSTS:
        x, z = STAND.at(f, r)
        kids.append(mesh(name, "box", "CraneGhost", (x, 0.16 + POST_H / 2, z), (0.26, POST_H, 0.26), shadows=False))
    for name, (f, r), _ in ROOFS:
        x, z = STAND.at(f, r)
        kids.append(mesh(name, "box", "CraneGhost", (x, 0.16 + POST_H + 0.06, z), (2.9, 0.12, 2 * HALF[0] + 0.8),
                         euler=(0, STAND.yaw + 90, 0), shadows=False))
    return obj("Shelter", children=kids)


def build():
    kids = [stand_mark("Stand Mark", STAND), shelter()]
    pieces = [(n, at, pick, "Steel", "post") for n, at, pick in POSTS] + \
             [(n, at, pick, "CraneRoofPanel", "roof") for n, at, pick in ROOFS]
    for k, (name, (f, r), (pf, pr), skin, kind) in enumerate(pieces):
        px, pz = STAND.at(pf, pr)
        if kind == "post":
            look = prefab(prefabs()["pillar"], "Piece", euler=(0, STAND.yaw, 0),
                          overrides={"Shaft": {"position": [0, 0.29, 0], "scale": [2.6, 0.26, 0.26],
                                                  "MeshRenderer": {"material": "Steel"}}})
        else:
            look = prefab(prefabs()["panel"], "Piece", euler=(0, STAND.yaw, 0),
                          overrides={"Panel": {"MeshRenderer": {"material": "CraneRoofPanel"}}})
        kids.append(pickup("Pick %s" % name, STAND, px, pz, ROOT + "/Place %s" % name, visual=[look],
                           size=(2.8, 2.4, 2.8)))
        x, z = STAND.at(f, r)
        if kind == "post":
            kids.append(drop("Place %s" % name, STAND, "DP3", x, z, ROOT + "/Shelter/" + name, skin=skin,
                             y=0.16, size=(2.4, 3.2, 2.4)))
        else:
            kids.append(drop("Place %s" % name, STAND, "DP3", x, z, ROOT + "/Shelter/" + name, skin=skin,
                             y=0.16 + POST_H, size=(2.8, 2.4, 3.4)))
    kids.append(hint("Hint", "Stand on the yellow bay; lift the posts, then the roof, into the outline"))
    root = obj("Level 3", active=False, children=kids)
    return {"root": root, "pos": (-116.5, spawn_y("crane"), 40), "rot": (0, 0, 0), "timer": (2, 15)}
