"""Level 8: Complete hut building with the help of crane.

The crane truck starts on the street at z 120, turns into the house lot through its south gate
and stands on the yellow bay at the lot's far end. A site hut stands there half built: its floor
and front wall are up, the back wall, both end walls and the roof are drawn in ghost outline.
Four panels wait on pallets beside the bay; each one lifted shows its place (DP8), where the
ghost piece takes on its real look. Four pieces finish the hut.
"""

from common import mesh, obj, prefab
from levels import root_path, spawn_y
from levels.crane_common import Stand, drop, hint, pickup, prefabs, stand_mark

ROOT = root_path(8)
STAND = Stand(60, 172, 0)
HUT = (11.0, 0.0)                  # the hut's centre: forward, right of the turret pivot
LENGTH, DEPTH, WALL = 6.0, 2.6, 2.6
FLOOR = 0.2
# The pieces: name, (forward, right) of the piece's centre, its size (across, up, along the view)
# and height of its base, its look once placed, and where its pallet lies.
PIECES = [
    ("Wall Back", (HUT[0] + DEPTH / 2, 0.0), (LENGTH, WALL, 0.16), FLOOR, "Hut", (5.0, -6.3)),
    ("Wall West", (HUT[0], -LENGTH / 2), (0.16, WALL, DEPTH), FLOOR, "Hut", (5.0, 6.3)),
    ("Wall East", (HUT[0], LENGTH / 2), (0.16, WALL, DEPTH), FLOOR, "Hut", (8.5, 6.9)),
    ("Roof", HUT, (LENGTH + 0.4, 0.14, DEPTH + 0.5), FLOOR + WALL, "DarkSteel", (8.5, -6.9)),
]


def hut():
    """The floor, the front wall with its door and window, and the ghost pieces."""
    cx, cz = STAND.at(*HUT)
    fx, fz = STAND.at(HUT[0] - DEPTH / 2, 0)
    kids = [
        mesh("Floor", "box", "Concrete", (cx, FLOOR / 2, cz), (LENGTH + 0.4, FLOOR, DEPTH + 0.4),
             euler=(0, STAND.yaw, 0)),
        obj("Front", (fx, FLOOR, fz), (0, STAND.yaw, 0), children=[
            mesh("Wall", "box", "Hut", (0, WALL / 2, 0), (LENGTH, WALL, 0.16)),
            mesh("Door", "box", "SignBlue", (-1.8, 1.0, -0.09), (0.9, 2.0, 0.03), shadows=False),
            mesh("Window", "box", "Glass", (1.0, 1.5, -0.09), (2.2, 0.8, 0.03), shadows=False),
            mesh("Steps", "box", "Steel", (-1.8, -0.1, -0.5), (1.2, 0.2, 0.6)),
        ]),
    ]
    for name, (f, r), size, base, _, _ in PIECES:
        x, z = STAND.at(f, r)
        kids.append(mesh(name, "box", "CraneGhost", (x, base + size[1] / 2, z), size, euler=(0, STAND.yaw, 0),
                         shadows=False))
    return obj("Hut", children=kids)


def build():
    kids = [stand_mark("Stand Mark", STAND), hut()]
    for name, (f, r), size, base, skin, (pf, pr) in PIECES:
        px, pz = STAND.at(pf, pr)
        look = prefab(prefabs()["panel"], "Panel", euler=(0, STAND.yaw, 0),
                      overrides={"Panel": {"MeshRenderer": {"material": skin}}})
        kids.append(pickup("Pick %s" % name, STAND, px, pz, ROOT + "/Place %s" % name, visual=[look],
                           size=(2.8, 2.2, 3.2), yaw=STAND.yaw))
        x, z = STAND.at(f, r)
        if name == "Roof":
            kids.append(drop("Place Roof", STAND, "DP8", x, z, ROOT + "/Hut/Roof", skin=skin, y=base + 0.1,
                             size=(3.2, 2.4, 3.2)))
        else:
            kids.append(drop("Place %s" % name, STAND, "DP8", x, z, ROOT + "/Hut/" + name, skin=skin, y=FLOOR,
                             size=(2.6, 2.8, 2.6), column=2.8))
    kids.append(hint("Hint", "Stand on the yellow bay; lift the walls and the roof into the outline"))
    root = obj("Level 8", active=False, children=kids)
    return {"root": root, "pos": (40, spawn_y("crane"), 116.5), "rot": (0, 90, 0), "timer": (1, 45)}
