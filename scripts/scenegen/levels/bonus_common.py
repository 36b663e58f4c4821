"""What the bonus jobs share: the machines' paths in the city scene, their spawn heights, the
digger's standing bay and its arm's reach, barrels as hazards, and the hint line.

A bonus module's build() returns, as a level module does, the job's root (authored inactive; the
level setup activates it), the machine's spawn pose and the time limit, and besides those: which
machine the job drives ("forklift", "roller", "digger"), the mission line, the loading screen's tip,
the follow camera's distance and height for that machine, and the goal arrow's targets (paths
inside the root, first active first).
"""

import math

import city
import machines
import assets
from common import behaviour, mesh, obj, prefab, trigger_box
from levels import hint  # noqa: F401  (the one hint strip, re-exported for the bonus modules)

assets.texture("OldBrickTex", "bricks", "#8a4a34", "#b9ad9a", 1.6)
assets.material("OldBrick", "#ffffff", "OldBrickTex")
assets.material("FreshAsphalt", "#2b2d31")
assets.texture("WornPatchTex", "noise", "#a39a86", "#6f685b", 0.6)
assets.material("WornPatch", "#ffffff", "WornPatchTex")

VEHICLE = {"forklift": "Vehicles/Forklift", "roller": "Vehicles/Roller", "digger": "Vehicles/Digger"}
REST = {"forklift": machines.FORKLIFT_REST, "roller": machines.ROLLER_REST, "digger": machines.DIGGER_REST}
# The follow camera for each machine: (distance, height), closer than the trucks' 30 and 15, and
# the goal arrow's height over the machine (lower than the trucks' 5.5, so it stays in the clear
# part of the view).
CAMERA = {"forklift": (14, 7, 3.2), "roller": (16, 8, 3.8), "digger": (20, 10, 4.5)}

DIGGER = VEHICLE["digger"] + "/"
BUCKET = DIGGER + machines.DIGGER_PATHS["bucket"]
BUCKET_MUD = DIGGER + machines.DIGGER_PATHS["mud"]
FORKLIFT = VEHICLE["forklift"]
FORK_PATH = {k: FORKLIFT + "/" + v for k, v in machines.FORKLIFT_PATHS.items()}


def root_path(n):
    return "Levels/Bonus %d" % n


def spawn_y(kind):
    """Spawn height of a machine's origin: resting on the ground, dropped from 5 cm."""
    return city.GROUND_TOP + REST[kind] + 0.05


# ---- the digger's stand ------------------------------------------------------------------------

PIVOT_BACK = -machines.TURRET_POS[2]   # the turret's axis, behind the digger's origin


class DiggerStand:
    """Where the digger stands to work: its origin (x, z) and heading; places around it are given
    by bearing (degrees clockwise from straight ahead) and radius from the turret's axis."""

    def __init__(self, x, z, yaw):
        self.x, self.z, self.yaw = x, z, yaw
        a = math.radians(yaw)
        self.px = x - PIVOT_BACK * math.sin(a)
        self.pz = z - PIVOT_BACK * math.cos(a)

    def at(self, bearing, radius):
        a = math.radians(self.yaw + bearing)
        return (self.px + radius * math.sin(a), self.pz + radius * math.cos(a))

    def heading(self, bearing):
        return (self.yaw + bearing) % 360


def digger_bay(name, stand):
    """The bay the digger stands on: a yellow outline the size of the digger on its jacks."""
    kids = [mesh("Bay", "box", "MarkerYellow", (0, city.Y_MARK + 0.02, 0), (4.6, 0.04, 6.4), shadows=False),
            mesh("Stop Line", "box", "SignWhite", (0, city.Y_MARK + 0.045, 3.1), (4.6, 0.02, 0.3), shadows=False)]
    kids += [prefab(city.P["bay_cone"], "Cone %d" % n, (x, 0, z))
             for n, (x, z) in enumerate([(-2.7, -3.4), (2.7, -3.4), (-2.7, 3.4), (2.7, 3.4)])]
    return obj(name, (stand.x, 0, stand.z), (0, stand.yaw, 0), children=kids)


# ---- hazards ------------------------------------------------------------------------------

def drop_arrow(name, y):
    """The drop place's sign: a yellow arrow turning over it, pointing down."""
    return obj(name, (0, y, 0), comps=[behaviour("RotateVehicle")], children=[
        mesh("Arrow", "arrow", "GuideArrow", (0, 0, 0), (1.4, 0.25, 1.9), euler=(90, 0, 0), shadows=False),
    ])


def barrel(name, x, z):
    """A barrel on its pallet: knocked off by the machine, the job is lost."""
    return prefab(city.P["barrel"], name, (x, city.GROUND_TOP, z))


def aim(name, x, y, z):
    """An empty mark in the air where a demo's arm goes first (nothing in the game reads it)."""
    # Tall enough that an arm moving in a slow phone's big steps still lands in it.
    return trigger_box(name, (x, y - 0.4, z), (0.6, 0.8, 0.6))
