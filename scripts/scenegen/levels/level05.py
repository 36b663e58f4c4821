"""Level 5: Load trash containers on the truck.

The crane truck starts on avenue -120 heading north and turns left into the market yard, where
it first stops at the fuel pump inside the gate: the fuel bar fills while it stands there, and
then the job shows. It drives on to the yellow bay, in front of a tipper parked across the yard;
two trash containers stand beside the bay. Each container lifted shows its place in the
tipper's bed (DP5), and the second one set down completes the level. The tipper's bed can be
tipped and lowered from two buttons of the operator HUD while the crane stands (DallaScript).
"""

import hud
from common import obj, prefab, ui
from levels import root_path, spawn_y
from levels.crane_common import (BED_FLOOR, DUMP_SLOTS, TRUCK_Y, Stand, drop, fuel_stop, hint, pickup, prefabs,
                                 stand_mark)

ROOT = root_path(5)
STAND = Stand(-178, -60, 270)
PUMP = (-144, -60)
BED = 11.0                          # the tipper's bed, forward of the turret pivot
TIPPER_RIGHT = 0.95                 # its origin, right of the pivot: the bed is centred ahead
BINS = ((5.5, -6.3), (5.5, 6.3))


DUMP_CONTROLS = "HUD/Operator/Dump Controls"


def operator_hud():
    """The tipper's two buttons, on the operator HUD: they show only while the crane truck stands
    at its bay and the operator works (not while it still drives there). Round HUD buttons in the
    top left row beside the pause button, each with its caption under it, clear of the pad."""
    truck = ROOT + "/Tipper"
    top_left = dict(anchor=(0, 1), pivot=(0, 1))

    def button(name, sprite, caption, handler, x):
        b = hud.icon_button(name, sprite, handler, pos=(x, -20), target=truck, **top_left)
        b["children"] = [hud.label("Caption", caption, (0.5, 0), (0.5, 1), (0, -4), (100, 30), font=24)]
        return b
    return ui("Dump Controls", [], [
        button("Tip", "TipBedIcon", "TIP", "OpenDalla", 124),
        button("Lower", "LowerBedIcon", "LOWER", "CloseDalla", 224),
    ], active=False)


def build():
    job = obj("Job", active=False, children=[
        stand_mark("Stand Mark", STAND),
        hint("Hint", "Stand on the yellow bay; load both trash containers into the tipper"),
    ])
    tx, tz = STAND.at(BED, TIPPER_RIGHT)
    tipper = prefab(prefabs()["dump"], "Tipper", (tx, TRUCK_Y, tz), (0, STAND.yaw + 90, 0),
                    comps=[{"type": "DallaScript", "DallaTruck": ROOT + "/Tipper"}])
    kids = [fuel_stop("Fuel Stop", ROOT, PUMP[0], PUMP[1], STAND.yaw, ROOT + "/Job",
                      "Stop at the fuel pump until the bar is full"), job, tipper]
    for n, slot in enumerate(DUMP_SLOTS):
        x, z = STAND.at(BED, TIPPER_RIGHT + slot)
        place = ROOT + "/Tipper/Bed Pivot/Slot %s" % ("Back" if n == 0 else "Front")
        kids.append(drop("Bed Place %d" % (n + 1), STAND, "DP5", x, z, place, y=TRUCK_Y + BED_FLOOR,
                         size=(1.6, 2.2, 2.6), yaw=STAND.yaw))
        bx, bz = STAND.at(*BINS[n])
        kids.append(pickup("Container %d" % (n + 1), STAND, bx, bz, ROOT + "/Bed Place %d" % (n + 1),
                           visual=[prefab(prefabs()["bin"], "Bin", euler=(0, STAND.yaw, 0))], size=(2.6, 2.2, 2.6)))
    root = obj("Level 5", active=False, comps=[{"type": "PanelSwitch", "atStart": True, "hide": [],
                                                  "show": [DUMP_CONTROLS]}], children=kids)
    return {"root": root, "operator_hud": [operator_hud()], "pos": (-116.5, spawn_y("crane"), -80), "rot": (0, 0, 0), "timer": (1, 30)}
