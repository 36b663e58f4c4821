"""Bonus 3: the old mill's garden wall comes down. The digger drives in through the west gate and
stands on the bay facing the wall, which curves round the bay, so turning the arm at one reach
sweeps along it. A brick the bucket's front has touched is knocked loose by the bucket (BrickScript)
and falls through the footing (a look only) onto the yard, and 3 s after it lands it is cleared away and counted; the 33rd brick
cleared completes the job 2 s later. The wall has 60 big old bricks in six courses on a concrete
footing: a sweep of the bucket at one height takes about two courses.
"""

import math

import city
from common import box_collider, behaviour, mesh, obj, trigger_box
from levels.bonus_common import DiggerStand, aim, digger_bay, hint, root_path, spawn_y

N = 3
ROOT = root_path(N)
SITE = city.BONUS_SITES[N]
X0, X1, Z0, Z1 = SITE["bounds"]
STAND = DiggerStand(318, 120, 90)    # facing east, the wall ahead
RADIUS = 10.5                        # the wall's middle, from the turret's axis
SPAN = 36.0                          # degrees either side of straight ahead
COURSES = 6
BRICK = (1.4, 0.48, 0.45)            # along the wall, high, thick (courses 0.5 apart)
COURSE = 0.5
FOOTING = 0.5
PER_COURSE = 10
MISSION = "Knock down the old garden wall: 33 bricks."
HINT = "Stand on the bay, lower the bucket and swing it through the wall"
TIP = "Tip: sweep the bucket along the wall low down, then again higher up: 33 bricks to go."
FORCE = 1800


def brick(n, bearing, course):
    x, z = STAND.at(bearing, RADIUS)
    y = city.GROUND_TOP + FOOTING + COURSE * (course + 0.5)
    # Child 0 is the mortar on its top; it goes when the brick is knocked loose.
    return obj("Brick %d" % n, (x, y, z), (0, STAND.heading(bearing) + 90, 0), comps=[
        box_collider(BRICK),
        {"type": "RigidBody", "mass": 30, "isKinematic": True, "angularDrag": 0.3},
        behaviour("BrickScript", force=FORCE),
    ], children=[
        mesh("Mortar", "box", "Concrete", (0, BRICK[1] / 2 - 0.01, 0), (BRICK[0] * 0.98, 0.03, BRICK[2] * 0.9),
             shadows=False),
        mesh("Face", "box", "OldBrick", (0, 0, 0), (BRICK[0] * 0.98, BRICK[1] * 0.94, BRICK[2])),
    ])


def wall():
    kids = []
    n = 0
    step = 2 * SPAN / (PER_COURSE - 1)
    for course in range(COURSES):
        # Every other course is laid half a brick along, as a wall is.
        shift = step / 2 if course % 2 else 0
        for k in range(PER_COURSE):
            bearing = -SPAN + k * step + shift
            if bearing > SPAN + 1e-6:
                bearing -= 2 * SPAN + step
            n += 1
            kids.append(brick(n, bearing, course))
    # The footing under the wall: short straight pieces along the curve.
    for k in range(PER_COURSE + 1):
        bearing = -SPAN - step / 2 + k * step
        x, z = STAND.at(bearing, RADIUS)
        kids.append(mesh("Footing %d" % k, "box", "Concrete", (x, city.GROUND_TOP + FOOTING / 2, z),
                         (RADIUS * math.radians(step) + 0.1, FOOTING, 0.7), euler=(0, STAND.heading(bearing) + 90, 0)))
    return obj("Wall", children=kids)


def wall_mark():
    """Where the digger works: the wall's extent, footing to top course, for the operator's view
    (a mark's volume; its box is no collider)."""
    half = math.radians(SPAN) + BRICK[0] / 2 / RADIUS
    x = RADIUS * math.sin(half) + 0.2
    z0, z1 = RADIUS * math.cos(half) - BRICK[2], RADIUS + BRICK[2]
    top = city.GROUND_TOP + FOOTING + COURSE * COURSES
    box = box_collider((2 * x, top, z1 - z0), (0, top / 2, (z0 + z1) / 2))
    box["enabled"] = False
    return obj("Wall Mark", (STAND.px, 0, STAND.pz), (0, STAND.yaw, 0), comps=[box, behaviour("CraneMark")])


def build():
    # Where a fallen brick lands: the yard's ground, on the layer that ends a brick's fall, up to
    # just under the wall's lowest course.
    landing = trigger_box("Landing", ((X0 + X1) / 2, 0, (Z0 + Z1) / 2), (X1 - X0, FOOTING - 0.1, Z1 - Z0))
    landing["layer"] = 10
    low, high = STAND.at(-SPAN - 9, RADIUS), STAND.at(SPAN + 9, RADIUS)
    kids = [
        digger_bay("Stand Mark", STAND),
        wall(),
        wall_mark(),
        landing,
        aim("Aim Low", low[0], city.GROUND_TOP + 0.6, low[1]),
        aim("Aim Middle", high[0], city.GROUND_TOP + 1.6, high[1]),
        hint("Hint", HINT),
    ]
    root = obj("Bonus %d" % N, active=False, children=kids)
    return {"root": root, "pos": (284, spawn_y("digger"), 120 - city.LANE * 0.7), "rot": (0, 90, 0),
            "timer": (2, 0), "vehicle": "digger", "mission": MISSION, "tip": TIP, "goals": ["Stand Mark"]}
