"""Bonus 6: the quarry. The digger comes down the spur road into the pit and stands on the bay
between five heaps of dug sand and a tipper lorry. The bucket's front reaching a heap takes it
into the bucket a second later (MudScript); brought over the lorry's bed, the bucket tips it in
(MudDump), and the fourth load completes the job. The trench beside the way in is no place for
the digger: driving into it ends the job 4 s later (GameOverExcavator).
"""

import city
import vehicles
from common import behaviour, mesh, obj, prefab, trigger_box
from levels.bonus_common import BUCKET_MUD, DiggerStand, digger_bay, hint, root_path, spawn_y

N = 6
ROOT = root_path(N)
SITE = city.BONUS_SITES[N]
STAND = DiggerStand(-120, -334, 180)     # facing south, into the pit
HEAPS = [(-70, 10.5), (-35, 11.0), (0, 10.5), (35, 11.0), (70, 10.5)]   # bearing, radius
TIPPER = (112, 10.0)                     # the lorry's bed, bearing and radius
LOADS = 4
TRENCH = (-108, -96, -332, -306)         # x0, x1, z0, z1
MISSION = "Dig four loads of sand into the lorry."
HINT = "Stand on the bay, scoop a heap, then swing the bucket over the lorry"
TIP = "Tip: lift the bucket high before you swing it round, so it clears the other heaps."


def heap(n, bearing, radius):
    x, z = STAND.at(bearing, radius)
    return trigger_box("Heap %d" % n, (x, 0, z), (3.2, 1.6, 3.2), [behaviour("MudScript", craneMud=BUCKET_MUD),
                                                                   behaviour("CraneMark")],
                       children=[
        mesh("Sand", "cone", "Sand", (0, 0.8, 0), (3.4, 1.6, 3.0)),
        mesh("Foot", "sphere", "Sand", (0, 0, 0), (3.6, 0.8, 3.2)),
    ])


def tipper():
    bearing, radius = TIPPER
    x, z = STAND.at(bearing, radius)
    truck_y = city.GROUND_TOP + vehicles.TRUCK_REST
    loads = [mesh("Load %d" % (k + 1), "sphere", "Sand", (0, 0.15 + 0.12 * k, 0.6 - 0.3 * k),
                  (1.8, 0.5 + 0.2 * k, 2.0 + 0.3 * k), active=False) for k in range(LOADS)]
    # The lorry stands side on to the bay; the bed's volume is high over it, so a bucket brought
    # there has cleared every heap on the way.
    return obj("Lorry", (x, 0, z), (0, STAND.heading(bearing) + 90, 0), children=[
        prefab(vehicles.PREFAB["tipper_truck"], "Tipper", (0, truck_y, 0)),
        obj("Loads", (0, truck_y + 0.05, -0.95), children=loads),
        trigger_box("Bed", (0, 1.9, -0.95), (2.4, 1.8, 3.8), [
            behaviour("MudDump", craneMud=BUCKET_MUD, loads=[ROOT + "/Lorry/Loads/Load %d" % (k + 1)
                                                              for k in range(LOADS)], needed=LOADS),
            behaviour("CraneMark", drop=True, shows=".."),
        ]),
    ])


def trench():
    x0, x1, z0, z1 = TRENCH
    return trigger_box("Trench", ((x0 + x1) / 2, 0, (z0 + z1) / 2), (x1 - x0, 3, z1 - z0),
                       [behaviour("GameOverExcavator")], children=[
        mesh("Pit", "box", "Mud", (0, city.Y_MARK + 0.01, 0), (x1 - x0, 0.02, z1 - z0), shadows=False),
        mesh("Spoil", "sphere", "Dirt", ((x1 - x0) / 2 + 1.5, 0, 0), (2.5, 1.6, z1 - z0)),
        mesh("Tape", "box", "MarkerRed", (-(x1 - x0) / 2 - 0.3, 0.9, 0), (0.05, 0.12, z1 - z0), shadows=False),
    ])


def build():
    kids = [digger_bay("Stand Mark", STAND), tipper(), trench()]
    kids += [heap(k + 1, b, r) for k, (b, r) in enumerate(HEAPS)]
    kids.append(hint("Hint", HINT))
    root = obj("Bonus %d" % N, active=False, children=kids)
    return {"root": root, "pos": (-120 - city.LANE * 0.7, spawn_y("digger"), -284), "rot": (0, 180, 0),
            "timer": (3, 0), "vehicle": "digger", "mission": MISSION, "tip": TIP, "goals": ["Stand Mark"]}
