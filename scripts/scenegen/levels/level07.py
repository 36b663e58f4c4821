"""Level 7: Off-load trash container from the truck

The crane truck starts on avenue -120 heading north and first stops at the fuel pump on the
avenue: the fuel bar fills while it stands there, and then the job shows. It turns left into the
market yard and stands on the yellow bay in front of a lorry parked across the yard with two
trash containers on its bed. Each container lifted shows its place on the ground (DP5), and the
second one set down completes the level.
"""

from common import obj, prefab
import city
import vehicles
from levels import root_path, spawn_y
from levels.crane_common import DUMP_SLOTS, TRUCK_Y, Stand, drop, fuel_stop, hint, pickup, prefabs, stand_mark

ROOT = root_path(7)
STAND = Stand(-170, -60, 270)
PUMP = (-120 + city.LANE, -82)       # in the avenue's northbound lane
BED = 11.0                           # the lorry's bed, forward of the turret pivot
LORRY_RIGHT = 0.95                   # its origin, right of the pivot: the bed is centred ahead
BED_TOP = TRUCK_Y - 0.1              # the lorry's bed floor, from the ground
GROUND_PLACES = ((6.0, -6.6), (6.0, 6.6))


def build():
    job = obj("Job", active=False, children=[
        stand_mark("Stand Mark", STAND),
        hint("Hint", "Stand on the yellow bay; lift both containers down onto the lit places"),
    ])
    lx, lz = STAND.at(BED, LORRY_RIGHT)
    kids = [fuel_stop("Fuel Stop", ROOT, PUMP[0], PUMP[1], 0, ROOT + "/Job",
                      "Stop at the fuel pump until the bar is full"), job,
            prefab(vehicles.PREFAB["parked_truck"], "Lorry", (lx, TRUCK_Y, lz), (0, STAND.yaw + 90, 0))]
    for n, slot in enumerate(DUMP_SLOTS):
        x, z = STAND.at(BED, LORRY_RIGHT + slot)
        kids.append(pickup("Container %d" % (n + 1), STAND, x, z, ROOT + "/Ground Place %d" % (n + 1),
                           visual=[prefab(prefabs()["bin"], "Bin")], y=BED_TOP, size=(1.7, 2.2, 2.6), yaw=STAND.yaw))
        gx, gz = STAND.at(*GROUND_PLACES[n])
        kids.append(prefab(prefabs()["bin"], "Off-loaded %d" % (n + 1), (gx, 0, gz), (0, STAND.yaw, 0), active=False))
        kids.append(drop("Ground Place %d" % (n + 1), STAND, "DP5", gx, gz, ROOT + "/Off-loaded %d" % (n + 1),
                         size=(2.6, 2.2, 2.6)))
    root = obj("Level 7", active=False, children=kids)
    return {"root": root, "pos": (PUMP[0], spawn_y("crane"), -100), "rot": (0, 0, 0), "timer": (1, 30)}
