"""Bonus 1: the warehouse yard. The forklift comes up the spur road from the ring road, through
the yard's gate, and carries crates one by one from the yard to the warehouse's loading dock: the
fork driven into a crate lifts it a second later (BoxScript); driven onto the dock with a crate on,
the fork lowers and the crate is set down in the next free slot (BoxDestinationScript). The sixth
crate set down completes the job. Eight crates wait, so a crate knocked about is no loss; the
barrels either side of the dock are: a barrel knocked off its pallet ends the job.
"""

import city
import machines
from common import behaviour, box_collider, mesh, obj, trigger_box
from levels.bonus_common import FORK_PATH, barrel, drop_arrow, hint, root_path, spawn_y

N = 1
ROOT = root_path(N)
SITE = city.BONUS_SITES[N]
DOCK = (-120, 349)        # the loading dock's middle, before the warehouse's middle door
SLOTS = [(-122.6, 350.5), (-120, 350.5), (-117.4, 350.5), (-122.6, 347.8), (-120, 347.8), (-117.4, 347.8)]
CRATES = [(-132, 335), (-108, 335), (-126, 324), (-114, 324), (-141, 327), (-99, 327), (-150, 338), (-90, 338)]
MISSION = "Move six crates from the yard to the loading dock."
HINT = "Drive the fork into a crate: it lifts itself. Set it down on the green dock"
TIP = "Tip: drive the fork straight into a crate and wait a second: it lifts itself onto the fork."


def crate_pickup(n, x, z):
    """A crate on the ground: a trigger round it for the fork, and the crate itself, solid."""
    return trigger_box("Crate %d" % n, (x, 0, z), (2.4, 1.6, 2.4), [
        behaviour("BoxScript", jeckBox=FORK_PATH["box"], forklift="Vehicles/Forklift"),
    ], children=[
        machines.crate("Look", pos=(0, machines.BOX_SIZE[1] / 2, 0)),
        obj("Solid", comps=[box_collider(machines.BOX_SIZE, (0, machines.BOX_SIZE[1] / 2, 0))]),
        mesh("Ring", "cylinder", "CranePickGlow", (0, 0.1, 0), (2.2, 0.04, 2.2), shadows=False),
    ])


def dock():
    """The loading dock: a green pad the fork is brought onto; the crates set down stand on it."""
    boxes = [machines.crate("Slot %d" % (k + 1), pos=(x - DOCK[0], machines.BOX_SIZE[1] / 2, z - DOCK[1]), active=False)
             for k, (x, z) in enumerate(SLOTS)]
    return trigger_box("Loading Dock", (DOCK[0], 0, DOCK[1]), (9, 2.4, 6), [
        behaviour("BoxDestinationScript", jeck=FORK_PATH["mast"], jeckBox=FORK_PATH["box"],
                  boxes=[ROOT + "/Loading Dock/Slot %d" % (k + 1) for k in range(len(SLOTS))]),
        behaviour("ShowWhile", source=FORK_PATH["box"], target=ROOT + "/Loading Dock/Goal"),
    ], children=[
        mesh("Pad", "box", "Marker", (0, city.Y_MARK + 0.02, 0), (8.6, 0.04, 5.6), shadows=False),
        mesh("Edge", "box", "Hazard", (0, city.Y_MARK + 0.03, -2.9), (8.6, 0.04, 0.25), shadows=False),
        obj("Goal", active=False, children=[drop_arrow("Arrow Spin", 3.2)]),
    ] + boxes)


def build():
    kids = [dock()]
    kids += [crate_pickup(n + 1, x, z) for n, (x, z) in enumerate(CRATES)]
    kids += [barrel("Barrel %d" % n, x, z) for n, (x, z) in enumerate(((-128, 352), (-112, 352), (-128, 345),
                                                                       (-112, 345)))]
    kids.append(hint("Hint", HINT))
    root = obj("Bonus %d" % N, active=False, children=kids)
    goals = ["Loading Dock/Goal"] + ["Crate %d" % (n + 1) for n in range(len(CRATES))]
    return {"root": root, "pos": (-120 + city.LANE * 0.7, spawn_y("forklift"), 280), "rot": (0, 0, 0),
            "timer": (3, 30), "vehicle": "forklift", "mission": MISSION, "tip": TIP, "goals": goals}
