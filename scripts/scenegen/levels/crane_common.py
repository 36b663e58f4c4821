"""What the crane levels share: where the arm reaches from a standing spot, the standing spot's
mark, pickups and drop places with their glowing marks, the fuel stop of levels 5 and 7, a hint
line, and the furniture prefabs of the crane jobs (assets/prefabs/crane_*.json).

A job is laid out from the spot where the crane truck stands (`Stand`): places are given as
(forward, right) metres from the turret pivot, which is what the arm turns about, and every pickup
and drop place is checked against the arm's reach when the scene is generated.

Reach, measured on the standing crane truck (the jack's centre; tilt in degrees):
    turret pivot   2.6 m behind the truck's origin, 2.5 m above the ground
    boom mount     1.75 m above the pivot, 0.35 m to its right, 0.55 m behind it
    along the boom 6.85 m (arm in) .. 13.9 m (arm out) from the mount
    below the boom 1.0 m (head up) .. 4.0 m (head down); the load hangs 1.05 m under the jack
    tilt           1 .. 35
which gives a radius of 6.3 .. 13.4 m at tilt 1 and a jack height of 0.1 .. 11.9 m.
"""

import math

import assets
import city
import vehicles
from common import add_prefab, behaviour, box_collider, mesh, obj, prefab, rect, trigger_box, ui, widget
import levels
from levels import spawn_y

CRANE = "Vehicles/Crane Truck/"
LOAD = CRANE + vehicles.CRANE_PATHS["load"]
JACK = CRANE + vehicles.CRANE_PATHS["jack"]

# ---- the arm's reach ------------------------------------------------------------------------

PIVOT_BACK = 2.6
PIVOT_Y = 2.5
MOUNT_UP, MOUNT_SIDE, MOUNT_BACK = 1.75, 0.35, 0.55
LOAD_BELOW = 1.05
# The working range kept for places: the measured range less a margin, so a truck that stands a
# little off its mark still reaches everything.
TILT = (2.0, 33.0)
ALONG = (7.2, 13.5)
BELOW = (1.2, 3.9)


def arm_pose(radius, height, load=False):
    """A tilt that brings the jack (or the hanging load) to `radius` metres from the pivot and
    `height` above the ground inside the working range, or None. Returns (tilt, along, below)."""
    if radius <= MOUNT_SIDE:
        return None
    f = math.sqrt(radius * radius - MOUNT_SIDE * MOUNT_SIDE) + MOUNT_BACK
    v = height - PIVOT_Y - MOUNT_UP
    best = None
    t = TILT[0]
    while t <= TILT[1] + 1e-9:
        a = math.radians(t)
        along = f * math.cos(a) + v * math.sin(a)
        below = f * math.sin(a) - v * math.cos(a) - (LOAD_BELOW if load else 0)
        if ALONG[0] <= along <= ALONG[1] and BELOW[0] <= below <= BELOW[1]:
            # Prefer the pose furthest from every limit.
            slack = min(along - ALONG[0], ALONG[1] - along, below - BELOW[0], BELOW[1] - below)
            if best is None or slack > best[0]:
                best = (slack, t, along, below)
        t += 0.5
    return None if best is None else best[1:]


class Stand:
    """The spot the crane truck stands on: its origin (x, z) and heading."""

    def __init__(self, x, z, yaw):
        self.x, self.z, self.yaw = x, z, yaw
        a = math.radians(yaw)
        self.fwd = (math.sin(a), math.cos(a))
        self.right = (math.cos(a), -math.sin(a))
        self.px = x - PIVOT_BACK * self.fwd[0]
        self.pz = z - PIVOT_BACK * self.fwd[1]

    def at(self, fwd, right):
        """World (x, z) of a point `fwd` ahead of the turret pivot and `right` to its right."""
        return (self.px + fwd * self.fwd[0] + right * self.right[0],
                self.pz + fwd * self.fwd[1] + right * self.right[1])

    def check(self, name, x, z, height, load=False):
        """Fails the generation when the arm cannot bring the jack (or the load) to (x, height, z)."""
        r = math.hypot(x - self.px, z - self.pz)
        if arm_pose(r, height, load) is None:
            raise ValueError("%s at (%.1f, %.1f, %.1f) is out of the crane's reach from the stand at (%.1f, %.1f): "
                             "radius %.1f m" % (name, x, height, z, self.x, self.z, r))


# ---- assets --------------------------------------------------------------------------------

assets.texture("CraneSheetTex", "stripes", "#9fb1bf", "#7d8e9b", 0.35)
assets.texture("CraneRoofPanelTex", "stripes", "#2f7d4f", "#24613d", 0.5)
assets.texture("CraneBinTex", "panels", "#2e8b57", "#1f6b41", 0.8)
assets.material("CraneSheet", "#ffffff", "CraneSheetTex")
assets.material("CraneRoofPanel", "#ffffff", "CraneRoofPanelTex")
assets.material("CraneBin", "#ffffff", "CraneBinTex")
# What the pieces of a build look like before they are placed: see-through, faintly lit.
assets.material("CraneGhost", "#8fd8ff55", emission="#10506a", transparent=True)
# A drop place's glowing column and a pickup's glowing ring.
assets.material("CraneDropGlow", "#ffd21f40", emission="#8a6a00", transparent=True)
assets.material("CranePickGlow", "#22d36a60", emission="#0f7a3a", transparent=True)
assets.material("CranePickArrow", "#3ee07a", emission="#147a3c")
# A drop place with the hanging load inside it: lit up green.
assets.material("CraneDropLit", "#3ee07a70", emission="#1fb04f", transparent=True)


# ---- prefabs -------------------------------------------------------------------------------

# Parked lorries (their origin at the chassis centre, which rests TRUCK_Y above the ground).
TRUCK_Y = spawn_y("truck") - 0.05
DECK_TOP = TRUCK_Y - 0.1              # the flatbed's deck, from the ground
DUMP_PIVOT = (0, -0.1, -2.75)         # the tipper's bed hinge, from the truck's origin
BED_FLOOR = DUMP_PIVOT[1] + 0.08      # top of the tipper's bed floor, from the truck's origin
DUMP_SLOTS = (-1.85, 0.0)             # the two containers' places on the bed (truck z)


def _spinner(name, y, material, size=1.0):
    """An arrow pointing down that turns about the vertical, `y` above its parent."""
    return obj(name, (0, y, 0), comps=[behaviour("RotateVehicle")], children=[
        mesh("Arrow", "arrow", material, (0, 0, 0), (1.1 * size, 0.2, 1.5 * size), euler=(90, 0, 0), shadows=False),
    ])


def _prefabs():
    p = {}
    # A drop place: a glowing pad, a faint column over it and an arrow turning above it; 2.8 m
    # square, 2.4 m tall. Levels scale "Column" when the place is taller.
    p["drop"] = add_prefab("prefabs/crane_DropMark.json", obj("Drop Mark", children=[
        mesh("Pad", "box", "MarkerYellow", (0, 0.1, 0), (2.8, 0.06, 2.8), shadows=False),
        mesh("Column", "box", "CraneDropGlow", (0, 1.2, 0), (2.7, 2.4, 2.7), shadows=False),
    ] + [mesh("Corner %d" % n, "box", "Hazard", (x, 0.35, z), (0.14, 0.7, 0.14), shadows=False)
         for n, (x, z) in enumerate([(-1.4, -1.4), (1.4, -1.4), (-1.4, 1.4), (1.4, 1.4)])]
        + [_spinner("Arrow Spin", 3.3, "GuideArrow")]))
    # A pickup's mark: a green ring round the load and an arrow turning over it.
    p["pick"] = add_prefab("prefabs/crane_PickMark.json", obj("Pick Mark", children=[
        mesh("Ring", "cylinder", "CranePickGlow", (0, 0.1, 0), (3.0, 0.06, 3.0), shadows=False),
        _spinner("Arrow Spin", 3.2, "CranePickArrow", 0.8),
    ]))
    # Where the crane truck stands: a yellow bay the size of the truck and its jacks, with cones.
    p["stand"] = add_prefab("prefabs/crane_StandMark.json", obj("Stand Mark", children=[
        mesh("Bay", "box", "MarkerYellow", (0, 0.09, 0), (5.0, 0.04, 10.5), shadows=False),
        mesh("Stop Line", "box", "SignWhite", (0, 0.115, 5.1), (5.0, 0.02, 0.3), shadows=False),
    ] + [prefab(city.P["bay_cone"], "Cone %d" % n, (x, 0, z)) for n, (x, z) in
         enumerate([(-2.9, -5.2), (2.9, -5.2), (-2.9, 5.2), (2.9, 5.2)])]))
    # A pallet of corrugated roof sheets.
    p["sheets"] = add_prefab("prefabs/crane_SheetStack.json", obj("Sheet Stack", comps=[
        box_collider((2.4, 0.9, 3.6), (0, 0.45, 0))], children=[
        mesh("Pallet", "box", "Wood", (0, 0.08, 0), (2.3, 0.16, 3.4)),
        mesh("Sheets", "box", "CraneSheet", (0, 0.5, 0), (2.4, 0.66, 3.6)),
        mesh("Band", "box", "DarkSteel", (0, 0.5, 0), (2.44, 0.7, 0.08), shadows=False),
    ]))
    # A concrete pillar lying on two bearers (2.6 m long along X), and one standing.
    p["pillar"] = add_prefab("prefabs/crane_PillarLying.json", obj("Pillar", comps=[
        box_collider((2.7, 0.9, 0.8), (0, 0.45, 0))], children=[
        mesh("Bearer L", "box", "Wood", (-0.9, 0.08, 0), (0.2, 0.16, 0.9)),
        mesh("Bearer R", "box", "Wood", (0.9, 0.08, 0), (0.2, 0.16, 0.9)),
        mesh("Shaft", "box", "Concrete", (0, 0.49, 0), (2.6, 0.66, 0.66)),
        mesh("Lifting Eye", "box", "DarkSteel", (0, 0.86, 0), (0.12, 0.1, 0.3), shadows=False),
    ]))
    p["pillar_up"] = add_prefab("prefabs/crane_PillarStanding.json", obj("Pillar", comps=[
        box_collider((0.7, 3.0, 0.7), (0, 1.5, 0))], children=[
        mesh("Footing", "box", "Concrete", (0, 0.1, 0), (1.2, 0.2, 1.2)),
        mesh("Shaft", "box", "Concrete", (0, 1.6, 0), (0.66, 2.8, 0.66)),
    ]))
    # A trash container: a green bin with a dark lid, 1.6 x 1.6 and 1.1 tall (the load's size).
    p["bin"] = add_prefab("prefabs/crane_TrashContainer.json", obj("Trash Container", comps=[
        box_collider((1.6, 1.1, 1.6), (0, 0.55, 0))], children=[
        mesh("Body", "box", "CraneBin", (0, 0.5, 0), (1.5, 1.0, 1.6)),
        mesh("Lid", "box", "DarkSteel", (0, 1.04, 0), (1.6, 0.08, 1.66)),
        mesh("Rim", "box", "Steel", (0, 0.16, 0), (1.56, 0.12, 1.62), shadows=False),
    ]))
    # A wall or roof panel lying flat on a pallet, 2.6 x 3.2; levels paint "Panel" as they need.
    p["panel"] = add_prefab("prefabs/crane_PanelPallet.json", obj("Panel Pallet", comps=[
        box_collider((2.6, 0.5, 3.2), (0, 0.25, 0))], children=[
        mesh("Pallet", "box", "Wood", (0, 0.08, 0), (2.4, 0.16, 3.0)),
        mesh("Panel", "box", "Hut", (0, 0.3, 0), (2.6, 0.24, 3.2)),
        mesh("Strap", "box", "DarkSteel", (0, 0.3, 0), (2.64, 0.26, 0.08), shadows=False),
    ]))
    # A block of chimney brickwork, 1.3 m square and 1 m tall, with its flue showing on top.
    p["chimney"] = add_prefab("prefabs/crane_ChimneyBlock.json", obj("Chimney Block", children=[
        mesh("Bricks", "box", "Brick", (0, 0.5, 0), (1.3, 1.0, 1.3)),
        mesh("Flue", "box", "DarkSteel", (0, 1.0, 0), (0.7, 0.02, 0.7), shadows=False),
        mesh("Course", "box", "Concrete", (0, 0.95, 0), (1.36, 0.1, 1.36)),
    ]))
    # A parked flatbed lorry (its front along +Z): a cab and a bare deck whose top is DECK_TOP.
    wheels, _, _ = vehicles._wheels(vehicles.ROAD_TRUCK)
    body = [m for m in vehicles.truck_body("TruckPaint") if not m["name"].startswith(("Bed", "Tailgate"))]
    p["flatbed"] = add_prefab("prefabs/crane_Flatbed.json", obj("Flatbed", comps=[
        box_collider(vehicles.ROAD_TRUCK["chassis"])], children=body + [
        mesh("Deck", "box", "Wood", (0, -0.18, -0.95), (2.4, 0.16, 3.7)),
        mesh("Deck Edge L", "box", "DarkSteel", (-1.2, -0.14, -0.95), (0.06, 0.2, 3.7)),
        mesh("Deck Edge R", "box", "DarkSteel", (1.2, -0.14, -0.95), (0.06, 0.2, 3.7)),
        mesh("Headboard", "box", "DarkSteel", (0, 0.35, 0.88), (2.3, 0.9, 0.1)),
    ] + wheels))
    # A parked tipper whose bed (with whatever was set down in it, "Bed Pivot/Slot Front" and
    # "Slot Back", hidden until then) tips back on DallaOpen and comes down on DallaClose.
    dump_body = [m for m in vehicles.truck_body("MachinePaint") if not m["name"].startswith(("Bed", "Tailgate"))]
    slot_y = BED_FLOOR - DUMP_PIVOT[1]
    p["dump"] = add_prefab("prefabs/crane_DumpTruck.json", obj("Dump Truck", comps=[
        box_collider(vehicles.ROAD_TRUCK["chassis"]),
        {"type": "LegacyAnimation", "clips": ["DallaOpen", "DallaClose"], "clip": "DallaOpen"},
        {"type": "AudioSource", "clip": "Hydraulic", "volume": 0.6, "spatial": True},
    ], children=dump_body + [obj("Bed Pivot", DUMP_PIVOT, children=[
        mesh("Bed Floor", "box", "Steel", (0, 0, 1.8), (2.2, 0.16, 3.6)),
        mesh("Bed Side L", "box", "MachinePaint", (-1.05, 0.45, 1.8), (0.1, 0.9, 3.6)),
        mesh("Bed Side R", "box", "MachinePaint", (1.05, 0.45, 1.8), (0.1, 0.9, 3.6)),
        mesh("Bed Front", "box", "MachinePaint", (0, 0.5, 3.55), (2.2, 1.0, 0.1)),
        mesh("Tailgate", "box", "MachinePaint", (0, 0.45, 0.04), (2.2, 0.9, 0.08)),
        prefab(p["bin"], "Slot Back", (0, slot_y, DUMP_SLOTS[0] - DUMP_PIVOT[2]), active=False),
        prefab(p["bin"], "Slot Front", (0, slot_y, DUMP_SLOTS[1] - DUMP_PIVOT[2]), active=False),
    ])] + wheels))
    # A fuel pump on its island, with a price board: the fuel stop of the crane levels.
    p["pump"] = add_prefab("prefabs/crane_FuelPump.json", obj("Fuel Pump", comps=[
        box_collider((1.6, 2.2, 4.0), (0, 1.1, 0))], children=[
        mesh("Island", "box", "Concrete", (0, 0.1, 0), (1.6, 0.2, 4.0)),
        mesh("Pump", "box", "SignRed", (0, 1.05, 0), (0.8, 1.7, 1.1)),
        mesh("Screen", "box", "Glass", (0.41, 1.45, 0), (0.02, 0.4, 0.6), shadows=False),
        mesh("Hose", "cylinder", "DarkSteel", (0.45, 0.9, 0.45), (0.08, 1.0, 0.08)),
        mesh("Board Post", "cylinder", "Pole", (0, 1.9, -1.6), (0.12, 3.4, 0.12)),
        mesh("Board", "box", "SignGreen", (0, 3.3, -1.6), (0.1, 0.9, 1.6)),
        mesh("Board Band", "box", "SignYellow", (0.06, 3.05, -1.6), (0.02, 0.2, 1.6), shadows=False),
    ]))
    return p


P = {}


def _ensure():
    if not P:
        P.update(_prefabs())
    return P


def prefabs():
    """The crane jobs' prefab paths by kind (made on first use, after the city's)."""
    return _ensure()


# ---- the standing spot, pickups and drop places --------------------------------------------

def stand_mark(name, stand, active=None):
    """The yellow bay where the truck is to stand, centred on its origin."""
    return prefab(prefabs()["stand"], name, (stand.x, 0, stand.z), (0, stand.yaw, 0), active=active)


def pickup(name, stand, x, z, luggage_dest, visual=None, size=(2.6, 2.4, 2.6), y=0, four=False, yaw=0,
           mark_y=None):
    """A load waiting for the crane: a trigger from `y` up (the jack's way in), the load itself
    (`visual`, children of the pickup, so they go when it is taken) and a green mark.
    `luggage_dest` is the drop place (CraneTriggered) or the list of them (CraneTriggered4)."""
    stand.check(name, x, z, y + min(size[1] * 0.5, 1.5))
    cls = behaviour("CraneTriggered4" if four else "CraneTriggered", craneLuggage=LOAD,
                    destinationPoint=luggage_dest)
    mark = behaviour("CraneMark", drop=False)
    kids = list(visual or [])
    kids.append(prefab(prefabs()["pick"], "Mark", (0, 0, 0) if mark_y is None else (0, mark_y, 0)))
    return trigger_box(name, (x, y, z), size, [cls, mark], euler=(0, yaw, 0), children=kids)


def drop(name, stand, cls, x, z, placed, y=0, size=(2.8, 2.4, 2.8), skin=None, yaw=0, column=None):
    """A drop place of class `cls` (DP2 ... DP11), inactive until its pickup shows it: a trigger
    from `y` up that the hanging load is brought into, with its glowing mark. `placed` is the
    path of the load at its placed spot."""
    stand.check(name, x, z, y + min(size[1] * 0.5, 1.5), load=True)
    fields = {"destinaitonLuggage": placed, "craneLuggage": LOAD}
    if skin is not None:
        fields["skin"] = skin
    over = None
    if column is not None:
        over = {"Column": {"position": [0, column / 2, 0], "scale": [2.7, column, 2.7]},
                "Arrow Spin": {"position": [0, column + 0.9, 0]}}
    mark = behaviour("CraneMark", drop=True, glow=["./Mark/Pad", "./Mark/Column"], lit="CraneDropLit")
    return trigger_box(name, (x, y, z), size, [behaviour(cls, **fields), mark], euler=(0, yaw, 0), active=False,
                       children=[prefab(prefabs()["drop"], "Mark", overrides=over)])


def fuel_stop(name, root, x, z, yaw, job, text=None):
    """A loading stop beside a fuel pump: the truck stands in it while the fuel bar (the driving
    HUD's slider) fills, then `job` (the standing spot's mark and the job's hints) appears and the
    stop's own marks (its bay, and `text` as a hint) go. Lower than the truck's hanging jack, so
    only the chassis counts for entering and leaving."""
    marks = [mesh("Bay", "box", "MarkerYellow", (0, city.Y_MARK + 0.02, 0), (4.2, 0.04, 13.5), shadows=False)]
    if text:
        marks.append(hint("Hint", text))
    return trigger_box(name, (x, 0, z), (4.6, 2.4, 14), [
        behaviour("OnLoadOffLoad", StartingPoint=True, luggage=None, Fuel="HUD/Drive/Fuel", P1S=root + "/" + name,
                  P1D=job),
    ], euler=(0, yaw, 0), children=[
        obj("Marks", children=marks),
        prefab(prefabs()["pump"], "Pump", (3.6, 0, 0)),
    ])


def hint(name, text, active=None):
    """The levels' one hint strip (see levels.hint)."""
    return levels.hint(name, text, active)