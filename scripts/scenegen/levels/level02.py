"""Level 2: Complete house by putting sheets on the roof.

The crane truck starts on the street at z 120, turns into the house lot through its south gate
and stands on the yellow bay facing a house whose roof is only a frame. Three pallets of roof
sheets wait beside the bay; each one taken shows its strip of the roof (DP2), and the third sheet
laid completes the level.
"""

from common import box_collider, mesh, obj, prefab
from levels import root_path, spawn_y
from levels.crane_common import Stand, drop, hint, pickup, prefabs, stand_mark

ROOT = root_path(2)
STAND = Stand(60, 150, 0)
HOUSE_FWD = 8.5                 # the house's front wall, ahead of the turret pivot
WIDTH, DEPTH, WALL = 10.2, 6.0, 3.6
ROOF_Y = WALL + 0.2             # top of the roof frame, where the sheets lie
STRIPS = (-3.4, 0.0, 3.4)       # the sheets' centres across the roof (right of the pivot)
# Pallets of sheets: (forward, right) of the pivot, and which strip each one is for.
PALLETS = ((5.5, -6.0), (5.5, 6.0), (9.5, 7.5))
PALLET_STRIP = (0, 2, 1)


def house():
    """Brick walls, a door and windows, the roof frame, and the three sheets (laid by the crane)."""
    cx, cz = STAND.at(HOUSE_FWD + DEPTH / 2, 0)
    w, d, h = WIDTH, DEPTH, WALL
    t = 0.3
    kids = [
        mesh("Wall Front", "box", "Brick", (0, h / 2, -d / 2 + t / 2), (w, h, t)),
        mesh("Wall Back", "box", "Brick", (0, h / 2, d / 2 - t / 2), (w, h, t)),
        mesh("Wall West", "box", "Brick", (-w / 2 + t / 2, h / 2, 0), (t, h, d - 2 * t)),
        mesh("Wall East", "box", "Brick", (w / 2 - t / 2, h / 2, 0), (t, h, d - 2 * t)),
        mesh("Door", "box", "Wood", (1.6, 1.05, -d / 2 - 0.01), (1.1, 2.1, 0.04), shadows=False),
        mesh("Window W", "box", "Glass", (-2.8, 1.9, -d / 2 - 0.01), (1.6, 1.1, 0.04), shadows=False),
        mesh("Window E", "box", "Glass", (3.6, 1.9, -d / 2 - 0.01), (1.2, 1.1, 0.04), shadows=False),
        mesh("Wall Plate", "box", "Wood", (0, h + 0.05, 0), (w + 0.1, 0.1, d + 0.1)),
    ]
    # Rafters across the house, front to back, and a ridge board along it.
    for n, x in enumerate((-5.0, -3.4, -1.7, 0.0, 1.7, 3.4, 5.0)):
        kids.append(mesh("Rafter %d" % n, "box", "Wood", (x, h + 0.15, 0), (0.12, 0.12, d + 0.5)))
    kids.append(mesh("Purlin Front", "box", "Wood", (0, h + 0.15, -d / 2 + 0.6), (w + 0.2, 0.1, 0.12)))
    kids.append(mesh("Purlin Back", "box", "Wood", (0, h + 0.15, d / 2 - 0.6), (w + 0.2, 0.1, 0.12)))
    for n, r in enumerate(STRIPS):
        kids.append(mesh("Roof Sheet %d" % (n + 1), "box", "CraneSheet", (r, ROOF_Y + 0.05, 0), (3.38, 0.1, d + 0.6),
                         active=False))
    return obj("House", (cx, 0, cz), comps=[box_collider((w, h + 0.3, d), (0, (h + 0.3) / 2, 0))], children=kids)


def build():
    kids = [stand_mark("Stand Mark", STAND), house()]
    for n, ((f, r), strip) in enumerate(zip(PALLETS, PALLET_STRIP)):
        x, z = STAND.at(f, r)
        kids.append(pickup("Sheets %d" % (n + 1), STAND, x, z, ROOT + "/Roof Place %d" % (n + 1),
                           visual=[prefab(prefabs()["sheets"], "Stack")], size=(3.0, 2.4, 3.0)))
    for n, strip in enumerate(PALLET_STRIP):
        x, z = STAND.at(HOUSE_FWD + 2.6, STRIPS[strip])
        kids.append(drop("Roof Place %d" % (n + 1), STAND, "DP2", x, z, ROOT + "/House/Roof Sheet %d" % (strip + 1),
                         y=ROOF_Y + 0.1, size=(3.0, 2.4, 3.0)))
    kids.append(hint("Hint", "Stand on the yellow bay, then lift each pallet of sheets onto the roof"))
    root = obj("Level 2", active=False, children=kids)
    return {"root": root, "pos": (40, spawn_y("crane"), 116.5), "rot": (0, 90, 0), "timer": (1, 30)}

