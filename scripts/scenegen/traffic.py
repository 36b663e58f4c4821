"""City life: cars that drive loops of the roads (on the right, stopping for the player's vehicle
and for each other), people walking the pavements round the blocks and the paths of the park, and
the site workers at the crane bays. None of it collides or takes part in the physics: it cannot
touch a level's goals or a vehicle's run. Behaviours move it on game time (levels/CityTraffic,
levels/CityWalkers, levels/SiteWorker), seeded by the level played.

Every loop is checked here against what stands in the city and against each level's content: a
walk that meets a bench or a lamp, or a loop that comes near a level's goal, hazard or sign on
the road, fails the generation (a loop near one level's content only runs on the other levels).

Sections: geometry of the scene tree (world boxes) · the loops · prefabs · the objects.
"""

import math

import city
from common import add_prefab, behaviour, mesh, obj, prefab, rng, vec
import levels

COUNT = levels.COUNT

# ---- world boxes of the scene tree ------------------------------------------------------------

_FLAT = ("plane",)


def _euler_matrix(e):
    """Rotation matrix of Euler degrees applied Z, then X, then Y (the engine's order)."""
    ax, ay, az = (math.radians(v) for v in e)
    cx, sx, cy, sy, cz, sz = math.cos(ax), math.sin(ax), math.cos(ay), math.sin(ay), math.cos(az), math.sin(az)
    rz = [[cz, -sz, 0], [sz, cz, 0], [0, 0, 1]]
    rx = [[1, 0, 0], [0, cx, -sx], [0, sx, cx]]
    ry = [[cy, 0, sy], [0, 1, 0], [-sy, 0, cy]]
    return _mul(ry, _mul(rx, rz))


def _mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def _apply(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


class _Frame:
    """A world transform: rotation and scale as one 3x3 matrix (world = origin + M * local)."""

    def __init__(self, origin=(0, 0, 0), m=None):
        self.origin = list(origin)
        self.m = m or [[1, 0, 0], [0, 1, 0], [0, 0, 1]]

    def child(self, o):
        p = o.get("position", [0, 0, 0])
        e = o.get("euler", [0, 0, 0])
        s = o.get("scale", 1)
        s = [s, s, s] if isinstance(s, (int, float)) else s
        origin = [a + b for a, b in zip(self.origin, _apply(self.m, p))]
        r = _euler_matrix(e)
        m = _mul(self.m, [[r[i][j] * s[j] for j in range(3)] for i in range(3)])
        return _Frame(origin, m)

    def box(self, centre, size):
        """The world-axis box round a local box."""
        xs, ys, zs = [], [], []
        for dx in (-0.5, 0.5):
            for dy in (-0.5, 0.5):
                for dz in (-0.5, 0.5):
                    w = _apply(self.m, [centre[0] + dx * size[0], centre[1] + dy * size[1], centre[2] + dz * size[2]])
                    xs.append(self.origin[0] + w[0])
                    ys.append(self.origin[1] + w[1])
                    zs.append(self.origin[2] + w[2])
        return (min(xs), max(xs), min(ys), max(ys), min(zs), max(zs))


def world_boxes(o, frame=None, path="", out=None, prefabs=None):
    """(x0, x1, y0, y1, z0, z1, path, kind) of everything of `o` that takes room: meshes that are
    not flat, and colliders (kind "trigger" or "solid"); prefab uses are opened."""
    from common import PREFABS
    out = [] if out is None else out
    frame = frame or _Frame()
    if "prefab" in o:
        root = dict(PREFABS[o["prefab"]])
        for k in ("position", "euler", "scale", "name"):
            if k in o:
                root[k] = o[k]
        over = o.get("overrides", {})
        if "" in over:
            for comp, fields in over[""].items():
                for c in root.get("components", []):
                    if c.get("type") == comp and fields.get("enabled") is False:
                        root = dict(root, components=[x for x in root["components"] if x is not c])
        o = root
    f = frame.child(o)
    name = path + "/" + o.get("name", "")
    for c in o.get("components", []):
        t = c.get("type")
        if t == "MeshRenderer" and c.get("shape") not in _FLAT:
            out.append(f.box((0, 0, 0), (1, 1, 1)) + (name, "mesh"))
        elif t == "BoxCollider" and c.get("enabled", True):
            out.append(f.box(c.get("center", [0, 0, 0]), c.get("size", [1, 1, 1])) +
                       (name, "trigger" if c.get("isTrigger") else "solid"))
    for k in o.get("children", []):
        world_boxes(k, f, name, out)
    return out


def _dist_to_box(x, z, b):
    dx = max(b[0] - x, 0, x - b[1])
    dz = max(b[4] - z, 0, z - b[5])
    return math.hypot(dx, dz)


# ---- the loops ---------------------------------------------------------------------------------

G = city.GRID
LANE = city.LANE
CORNER = 5.0           # turning radius of a car at a right turn
# The walkers' line, from the road's centre line: along the kerb, inside the lamps (the furniture
# down the middle of the pavement leaves no room for a line of its own).
WALK_AT = city.ROAD_HALF + 0.55
WALK_CORNER = 1.0


def _rounded(corners, radius, step):
    """A closed loop through rectangle-like corners, each corner cut by an arc of `radius`,
    sampled about every `step` metres along the arcs (straight runs are two points)."""
    n = len(corners)
    pts = []
    for i in range(n):
        p, c, q = corners[i - 1], corners[i], corners[(i + 1) % n]
        a = (p[0] - c[0], p[1] - c[1])
        b = (q[0] - c[0], q[1] - c[1])
        la, lb = math.hypot(*a), math.hypot(*b)
        a, b = (a[0] / la, a[1] / la), (b[0] / lb, b[1] / lb)
        # The arc's ends on each side, `radius` from the corner (a right angle).
        s = (c[0] + a[0] * radius, c[1] + a[1] * radius)
        e = (c[0] + b[0] * radius, c[1] + b[1] * radius)
        centre = (c[0] + (a[0] + b[0]) * radius, c[1] + (a[1] + b[1]) * radius)
        a0 = math.atan2(s[1] - centre[1], s[0] - centre[0])
        a1 = math.atan2(e[1] - centre[1], e[0] - centre[0])
        d = (a1 - a0 + math.pi) % (2 * math.pi) - math.pi
        k = max(2, int(math.ceil(abs(d) * radius / step)))
        for j in range(k + 1):
            t = a0 + d * j / k
            pts.append((centre[0] + math.cos(t) * radius, centre[1] + math.sin(t) * radius))
    return pts


def car_loop(i0, j0, i1, j1):
    """Round the blocks from column i0 to i1 and row j0 to j1, on the right-hand lanes, turning
    right at every corner (clockwise from above: east along the north side, then south...)."""
    x0, x1, z0, z1 = G[i0], G[i1 + 1], G[j0], G[j1 + 1]
    corners = [(x0 + LANE, z1 - LANE), (x1 - LANE, z1 - LANE), (x1 - LANE, z0 + LANE), (x0 + LANE, z0 + LANE)]
    return _rounded(corners, CORNER, 1.5)


def walk_loop(i, j):
    """Round block (i, j) on its pavement, clockwise from above."""
    x0, x1, z0, z1 = G[i] + WALK_AT, G[i + 1] - WALK_AT, G[j] + WALK_AT, G[j + 1] - WALK_AT
    return _rounded([(x0, z1), (x1, z1), (x1, z0), (x0, z0)], WALK_CORNER, 0.8)


def ellipse_loop(cx, cz, ax, az, n=48):
    """Clockwise from above: +Z toward +X."""
    return [(cx + ax * math.sin(2 * math.pi * k / n), cz + az * math.cos(2 * math.pi * k / n)) for k in range(n)]


CAR_LOOPS = [
    # (name, loop, cars)
    ("Downtown", car_loop(1, 1, 2, 2), 9),
    ("Centre North", car_loop(1, 2, 1, 2), 5),
    ("Centre East", car_loop(2, 1, 2, 1), 5),
    ("Midtown", car_loop(3, 2, 3, 2), 4),
    ("Houses", car_loop(0, 3, 0, 3), 4),
    ("South", car_loop(1, 0, 1, 0), 4),
    ("West", car_loop(0, 1, 0, 2), 5),
    ("Ring", car_loop(0, 0, 3, 3), 12),
    ("East", car_loop(3, 0, 3, 1), 5),
    ("North", car_loop(1, 3, 2, 3), 5),
]

_LAWN_N = (city.PARK_ROAD_Z + city.PARK_ROAD_HALF, city.PARK["bounds"][3])
WALK_LOOPS = [
    # (name, loop, people)
    ("Block 1 1", walk_loop(1, 1), 7),
    ("Block 2 1", walk_loop(2, 1), 7),
    ("Block 1 2", walk_loop(1, 2), 7),
    ("Block 2 2", walk_loop(2, 2), 7),
    ("Block 1 0", walk_loop(1, 0), 5),
    ("Block 3 2", walk_loop(3, 2), 5),
    ("Houses", walk_loop(0, 3), 4),
    ("Yard 0 2", walk_loop(0, 2), 3),
    ("Yard 2 3", walk_loop(2, 3), 3),
    ("Yard 3 1", walk_loop(3, 1), 3),
    ("Yard 0 1", walk_loop(0, 1), 3),
    ("Lake", ellipse_loop(city.LAKE["centre"][0], city.LAKE["centre"][1], city.LAKE["radii"][0] + 5.2,
                          city.LAKE["radii"][1] + 4.6), 5),
    # Round the edge of the lawn north of the park road, outside its trees and benches.
    ("Lawn", _rounded([(12, _LAWN_N[1] - 10), (108, _LAWN_N[1] - 10), (108, _LAWN_N[0] + 4), (12, _LAWN_N[0] + 4)],
                      5.0, 1.0), 4),
]


def _samples(loop, step):
    """Points along a closed loop about `step` apart."""
    out = []
    n = len(loop)
    for i in range(n):
        a, b = loop[i], loop[(i + 1) % n]
        d = math.hypot(b[0] - a[0], b[1] - a[1])
        k = max(1, int(math.ceil(d / step)))
        for j in range(k):
            out.append((a[0] + (b[0] - a[0]) * j / k, a[1] + (b[1] - a[1]) * j / k))
    return out


def _clear(loop, boxes, clearance, step, low=0.12, high=1.9):
    """The first box a point of the loop comes within `clearance` of (counting only boxes that
    reach between `low` and `high` above the ground, or any trigger), or None."""
    # Paint on the ground (a thin mesh) is driven and walked over.
    near = [b for b in boxes if b[7] == "trigger" or (b[2] < high and b[3] > low and
                                                     (b[7] != "mesh" or b[3] - b[2] > 0.25))]
    for x, z in _samples(loop, step):
        for b in near:
            if _dist_to_box(x, z, b) < clearance:
                return (x, z, b)
    return None


def level_masks(loops, level_roots, clearance, step):
    """For each loop, the bits of the levels it may run on (bit L for level L): those whose
    content it keeps clear of."""
    masks = []
    for _name, loop, _n in loops:
        m = 0
        for n, root in enumerate(level_roots, 1):
            hit = _clear(loop, world_boxes(root, path="Levels"), clearance, step, low=0.0, high=50)
            if hit is None:
                m |= 1 << n
        masks.append(m)
    return masks


def check_walks(city_root):
    """Fails when a walk meets anything standing in the city."""
    boxes = world_boxes(city_root)
    for name, loop, _n in WALK_LOOPS:
        hit = _clear(loop, boxes, 0.45, 0.5)
        if hit:
            x, z, b = hit
            raise ValueError("the walk %r passes %.1f, %.1f, into %s (%s)" % (name, x, z, b[6], b[7]))
    roads = [b for b in boxes if b[7] == "solid"]
    for name, loop, _n in CAR_LOOPS:
        hit = _clear(loop, roads, 1.3, 1.0)
        if hit:
            x, z, b = hit
            raise ValueError("the car loop %r passes %.1f, %.1f, into %s" % (name, x, z, b[6]))


# ---- prefabs -----------------------------------------------------------------------------------

SHIRTS = ["ShirtBlue", "ShirtRed", "ShirtGreen", "ShirtWhite", "ShirtYellow", "ShirtPurple"]
TROUSERS = ["Trousers", "TrousersBlue", "TrousersKhaki"]
CARS = ["CarRed", "CarWhite", "CarBlue", "CarSilver", "CarGreen", "CarYellow", "CarBlack"]


def _person_parts(shirt="ShirtBlue", trousers="Trousers", head=None):
    """A person whose legs swing from the hips and arms from the shoulders: pivots named
    Leg L, Leg R, Arm L, Arm R, the meshes hanging below them. Boxes but for the head: there are
    many of them, and each is small on the screen."""
    kids = [
        mesh("Hips", "box", trousers, (0, 0.9, 0), (0.36, 0.18, 0.22)),
        mesh("Shirt", "box", shirt, (0, 1.27, 0), (0.42, 0.6, 0.26)),
        mesh("Head", "sphere", "Skin", (0, 1.72, 0), (0.24, 0.27, 0.25)),
        head or mesh("Hair", "box", "Hair", (0, 1.83, -0.02), (0.25, 0.08, 0.25)),
    ]
    for side, x in (("L", -0.1), ("R", 0.1)):
        kids.append(obj("Leg " + side, (x, 0.9, 0), children=[
            mesh("Leg", "box", trousers, (0, -0.43, 0), (0.15, 0.86, 0.18)),
            mesh("Shoe", "box", "DarkSteel", (0, -0.85, 0.05), (0.15, 0.08, 0.26)),
        ]))
    for side, x, roll in (("L", -0.26, -5), ("R", 0.26, 5)):
        kids.append(obj("Arm " + side, (x, 1.52, 0), euler=(0, 0, roll), children=[
            mesh("Arm", "box", shirt, (0, -0.25, 0), (0.12, 0.5, 0.14)),
            mesh("Hand", "box", "Skin", (0, -0.55, 0), (0.1, 0.12, 0.1)),
        ]))
    return kids


P = {}


def _prefabs():
    # A car of the traffic: a plainer hatchback on plain wheels, since many drive at once.
    import models
    kids = [mesh("Body", "box", "CarRed", (0, 0, 0), (1.8, 1.2, 4.0))]
    for name, x, z in (("Wheel FL", -0.76, 1.3), ("Wheel FR", 0.76, 1.3), ("Wheel RL", -0.76, -1.3),
                       ("Wheel RR", 0.76, -1.3)):
        kids.append(mesh(name, "wheel", "Rubber", (x, 0.32, z), (0.22, 0.64, 0.64), shadows=False))
    car = obj("Traffic Car", children=kids)
    models.traffic_car(car)
    P["car"] = add_prefab("prefabs/TrafficCar.json", car)
    P["walker"] = add_prefab("prefabs/Walker.json", obj("Walker", children=_person_parts()))
    hat = obj("Hard Hat", children=[
        mesh("Hat", "sphere", "SignYellow", (0, 1.81, 0), (0.29, 0.2, 0.31)),
        mesh("Brim", "box", "SignYellow", (0, 1.77, 0.03), (0.32, 0.03, 0.36)),
    ])
    worker = _person_parts("HiVis", "TrousersBlue", hat)
    worker.append(mesh("Vest Band", "box", "SignWhite", (0, 1.2, 0), (0.46, 0.05, 0.32), shadows=False))
    P["worker"] = add_prefab("prefabs/SiteWorker.json", obj("Site Worker", children=worker))


def walker(name, r):
    shirt, trousers = r.choice(SHIRTS), r.choice(TROUSERS)
    over = {"Shirt": {"MeshRenderer": {"material": shirt}}, "Hips": {"MeshRenderer": {"material": trousers}}}
    for side in ("L", "R"):
        over["Arm %s/Arm" % side] = {"MeshRenderer": {"material": shirt}}
        over["Leg %s/Leg" % side] = {"MeshRenderer": {"material": trousers}}
    if r.random() < 0.3:
        over["Hair"] = {"MeshRenderer": {"material": r.choice(["HairBlond", "HairGrey"])}}
    return prefab(P["walker"], name, overrides=over)


# Where the two workers of a crane bay may stand, (forward, right) metres from the bay's centre:
# beside the truck, clear of its way onto the bay; the first two clear of the job are taken.
WORKER_SPOTS = [(1.5, -5.2), (-7.0, 4.6), (-7.0, -4.6), (1.5, 5.2), (-3.0, -5.6), (-3.0, 5.6), (-9.5, 0.0)]


def _stand_of(root):
    """(x, z, yaw) of the level's crane bay, or None."""
    found = []

    def walk(o, ox, oz):
        p = o.get("position", [0, 0, 0])
        x, z = ox + p[0], oz + p[2]
        if o.get("name") == "Stand Mark":
            found.append((x, z, o.get("euler", [0, 0, 0])[1]))
        for c in o.get("children", []):
            walk(c, x, z)
    walk(root, 0, 0)
    return found[0] if found else None


def site_workers(root, city_root):
    """Two workers by the level's crane bay (none without one): the first signals (its right arm
    waves), the second watches. Each stands clear of the job's goals and loads, and of what stands
    in the yard."""
    from common import rotate_y
    stand = _stand_of(root)
    if stand is None:
        return None
    if not P:
        _prefabs()
    sx, sz, yaw = stand
    job = [b for b in world_boxes(root, path="Levels") if b[7] != "mesh" or b[3] - b[2] > 0.25]
    solid = [b for b in world_boxes(city_root) if b[7] == "solid" and b[3] > 0.12]  # not the ground
    kids = []
    for f, rt in WORKER_SPOTS:
        dx, dz = rotate_y(rt, f, yaw)
        x, z = sx + dx, sz + dz
        if any(_dist_to_box(x, z, b) < 1.2 for b in job) or any(_dist_to_box(x, z, b) < 0.8 for b in solid):
            continue
        n = len(kids)
        kids.append(prefab(P["worker"], "Worker %d" % (n + 1), (x, 0, z), (0, (yaw + (-20 if rt > 0 else 20)) % 360, 0),
                           comps=[behaviour("SiteWorker", wave="./Arm R" if n == 0 else None,
                                            phase=round((0.37 * (n + 1) + abs(sx) * 0.013) % 1, 3))]))
        if len(kids) == 2:
            break
    if len(kids) < 2:
        raise ValueError("%s: no room for two workers by the bay" % root.get("name"))
    return obj("Site Workers", children=kids)


# ---- the objects ---------------------------------------------------------------------------------

def build(city_root, level_roots):
    """The "City Life" object: traffic and walkers, with their loops and per-level masks."""
    if not P:
        _prefabs()
    check_walks(city_root)
    r = rng(2026)
    car_masks = level_masks(CAR_LOOPS, level_roots, 2.0, 1.0)
    walk_masks = level_masks(WALK_LOOPS, level_roots, 0.8, 0.5)
    for (name, _l, _n), m in zip(CAR_LOOPS, car_masks):
        if m == 0:
            raise ValueError("the car loop %r runs on no level" % name)

    def flat(loops):
        pts, ends = [], []
        for _name, loop, _n in loops:
            pts += [vec(x, 0, z) for x, z in loop]
            ends.append(len(pts))
        return pts, ends

    cars, car_loop_of = [], []
    car_objs = []
    for k, (name, _loop, n) in enumerate(CAR_LOOPS):
        for c in range(n):
            paint = CARS[(k * 3 + c) % len(CARS)]
            car_objs.append(prefab(P["car"], "Car %s %d" % (name, c + 1),
                                   overrides={"Body": {"MeshRenderer": {"material": paint}}}))
            cars.append("City Life/Traffic/Car %s %d" % (name, c + 1))
            car_loop_of.append(k)
    pts, ends = flat(CAR_LOOPS)
    traffic = obj("Traffic", comps=[behaviour(
        "CityTraffic", points=pts, loops=ends, levels=car_masks, cars=cars, carLoop=car_loop_of,
        crossings=[vec(x, z) for x in G for z in G] + [vec(x, city.PARK_ROAD_Z) for x in (0, 120)],
        crossingHalf=city.ROAD_HALF + 1.0, speed=8.5)], children=car_objs)

    people, person_loop = [], []
    walker_objs = []
    for k, (name, _loop, n) in enumerate(WALK_LOOPS):
        for c in range(n):
            walker_objs.append(walker("Walker %s %d" % (name, c + 1), r))
            people.append("City Life/Walkers/Walker %s %d" % (name, c + 1))
            person_loop.append(k)
    pts, ends = flat(WALK_LOOPS)
    walkers = obj("Walkers", comps=[behaviour(
        "CityWalkers", points=pts, loops=ends, levels=walk_masks, people=people, personLoop=person_loop,
        speed=1.35)], children=walker_objs)
    return obj("City Life", children=[traffic, walkers])
