"""Each crane job's yard dressed its own way: the ground it is worked on, a hoarding over the
yard's fence, and a few props along the yard's edges. Two jobs in one yard look like two sites.

The dressing is a child of the level's root ("Yard Dressing"), so it shows only while its level
is played: it hides the city's ground of that yard at start (PanelSwitch) and lays its own. It is
only looked at: no colliders, so no vehicle, load or arm meets it, and nothing the level places
moves. Every prop is checked when the scene is generated: clear of the job (goals, loads, the bay,
the workers), of the arm's reach, of the way the level's bot drives and of what stands in the yard.
"""

import math
import os
import re

import city
from common import behaviour, mesh, obj, rng
import traffic

HERE = os.path.dirname(os.path.abspath(__file__))
BOTS = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "bots"))

# Which yard each crane job is in: (the city's object for it, its bounds and gate).
YARD_OF = {
    2: ("House Lot", city.LOTS["house"]), 8: ("House Lot", city.LOTS["house"]),
    3: ("West Yard", city.LOTS["west"]), 12: ("West Yard", city.LOTS["west"]),
    4: ("East Yard", city.LOTS["east_yard"]), 9: ("East Yard", city.LOTS["east_yard"]),
    5: ("Market Yard", city.LOTS["market"]), 7: ("Market Yard", city.LOTS["market"]),
    11: ("Site B", city.SITE_B),
}

# Per job: the ground, the hoarding's boards and band, and the props, in the order they are tried.
THEMES = {
    2: ("SiteSand", "HoardingBlue", "SignWhite", ["mixer", "sand", "blocks", "barrow", "sand", "blocks"]),
    8: ("Concrete", "HoardingTimber", "DarkSteel", ["cabin", "timber", "drum", "drum", "timber", "barrow"]),
    3: ("Dirt", "HoardingOrange", "SignWhite", ["beams", "generator", "floodlight", "beams", "rubble"]),
    12: ("SiteClay", "HoardingWhite", "SignRed", ["container", "tank", "blocks", "floodlight", "tank"]),
    4: ("Tarmac", "HoardingGreen", "SignYellow", ["skip", "scaffold", "barriers", "skip", "scaffold"]),
    9: ("SiteSand", "HoardingYellow", "DarkSteel", ["van", "sand", "cones", "sand", "cones", "barrow"]),
    5: ("Concrete", "HoardingRed", "SignWhite", ["bins", "recycling", "blocks", "bins", "recycling"]),
    7: ("Dirt", "HoardingTimber", "SignYellow", ["rubble", "skip", "rubble", "drum", "generator"]),
    11: ("Concrete", "HoardingBlue", "SignYellow", ["rebar", "formwork", "mixer", "rebar", "formwork"]),
}

REACH = 16.5      # metres from the turret pivot the arm and its load can sweep
ROUTE_CLEAR = 6.0  # from the way the bot drives
JOB_CLEAR = 2.5


# ---- props: (children, footprint radius) ---------------------------------------------------------

def _mixer():
    return [
        mesh("Frame", "box", "DarkSteel", (0, 0.45, 0), (1.0, 0.12, 1.6)),
        mesh("Drum", "cylinder", "BarrelOrange", (0, 1.1, 0.1), (1.1, 1.2, 1.1), euler=(60, 0, 0)),
        mesh("Mouth", "cylinder", "DarkSteel", (0, 1.55, 0.55), (0.6, 0.12, 0.6), euler=(60, 0, 0)),
        mesh("Wheel L", "wheel", "Rubber", (-0.55, 0.25, -0.4), (0.14, 0.5, 0.5)),
        mesh("Wheel R", "wheel", "Rubber", (0.55, 0.25, -0.4), (0.14, 0.5, 0.5)),
    ], 1.3


def _pile(material, r, h):
    return lambda: ([mesh("Pile", "sphere", material, (0, 0, 0), (2 * r, 2 * h, 2 * r * 0.85)),
                     mesh("Top", "sphere", material, (0.3, h * 0.55, -0.2), (r, h, r * 0.8))], r)


def _blocks():
    kids = []
    for n, (x, z) in enumerate([(-0.75, 0), (0.75, 0)]):
        kids.append(mesh("Pallet %d" % n, "box", "Wood", (x, 0.07, z), (1.2, 0.14, 1.2)))
        kids.append(mesh("Blocks %d" % n, "box", "Concrete", (x, 0.55, z), (1.1, 0.82, 1.1)))
    return kids, 1.8


def _barrow():
    return [
        mesh("Tray", "box", "SignGreen", (0, 0.55, 0.1), (0.6, 0.3, 0.9)),
        mesh("Wheel", "wheel", "Rubber", (0, 0.2, 0.6), (0.1, 0.4, 0.4)),
        mesh("Handles", "box", "DarkSteel", (0, 0.5, -0.55), (0.55, 0.05, 0.5)),
    ], 0.8


def _cabin():
    return [
        mesh("Box", "box", "CabinBlue", (0, 1.3, 0), (2.4, 2.6, 6)),
        mesh("Roof", "box", "DarkSteel", (0, 2.65, 0), (2.5, 0.1, 6.1)),
        mesh("Door", "box", "SignWhite", (1.21, 1.0, -1.6), (0.03, 2.0, 0.9), shadows=False),
        mesh("Window", "box", "Glass", (1.21, 1.6, 1.0), (0.03, 0.8, 2.0), shadows=False),
    ], 3.3


def _timber():
    return [
        mesh("Bearers", "box", "DarkSteel", (0, 0.06, 0), (1.2, 0.12, 4)),
        mesh("Timber", "box", "Wood", (0, 0.45, 0), (1.3, 0.66, 4.2)),
        mesh("Band", "box", "DarkSteel", (0, 0.45, 1.0), (1.34, 0.7, 0.06), shadows=False),
    ], 2.2


def _drum():
    return [
        mesh("Drum", "cylinder", "Wood", (0, 0.75, 0), (1.5, 0.9, 1.5), euler=(0, 0, 90)),
        mesh("Core", "cylinder", "DarkSteel", (0, 0.75, 0), (0.6, 1.0, 0.6), euler=(0, 0, 90)),
    ], 0.9


def _beams():
    kids = [mesh("Bearer %d" % n, "box", "Wood", (0, 0.08, z), (1.6, 0.16, 0.25)) for n, z in enumerate((-1.8, 1.8))]
    for n in range(3):
        for k in range(2 - n // 2):
            kids.append(mesh("Beam %d %d" % (n, k), "box", "SteelRed", (-0.45 + k * 0.9, 0.3 + n * 0.32, 0),
                             (0.35, 0.3, 5.0)))
    return kids, 2.6


def _generator():
    return [
        mesh("Body", "box", "SignGreen", (0, 0.7, 0), (1.2, 1.2, 2.2)),
        mesh("Skid", "box", "DarkSteel", (0, 0.06, 0), (1.3, 0.12, 2.4)),
        mesh("Exhaust", "cylinder", "DarkSteel", (0.3, 1.55, -0.6), (0.12, 0.5, 0.12)),
    ], 1.3


def _floodlight():
    return [
        mesh("Trailer", "box", "SignYellow", (0, 0.5, 0), (1.2, 0.7, 2.0)),
        mesh("Mast", "cylinder", "Pole", (0, 3.6, 0), (0.14, 5.6, 0.14)),
        mesh("Lamps", "box", "Lamp", (0, 6.4, 0.1), (1.4, 0.4, 0.3)),
    ], 1.2


def _container():
    return [
        mesh("Box", "box", "ContainerBlue", (0, 1.3, 0), (2.4, 2.6, 6)),
        mesh("Doors", "box", "DarkSteel", (0, 1.3, 3.01), (2.3, 2.4, 0.03), shadows=False),
    ], 3.3


def _tank():
    return [
        mesh("Pallet", "box", "DarkSteel", (0, 0.08, 0), (1.1, 0.16, 1.3)),
        mesh("Tank", "box", "SignWhite", (0, 0.65, 0), (1.0, 1.0, 1.2)),
        mesh("Cage", "box", "Pole", (0, 1.17, 0), (1.06, 0.05, 1.26)),
    ], 0.9


def _skip():
    return [
        mesh("Body", "box", "SignYellow", (0, 0.7, 0), (1.8, 1.2, 3.4), ),
        mesh("Rim", "box", "DarkSteel", (0, 1.32, 0), (1.9, 0.06, 3.5)),
        mesh("Rubble", "sphere", "Concrete", (0, 1.2, 0), (1.5, 0.6, 2.8)),
    ], 1.9


def _scaffold():
    kids = [mesh("Tube %d" % n, "cylinder", "Pole", (-0.5 + (n % 4) * 0.33, 0.15 + (n // 4) * 0.22, 0),
                 (0.1, 5.5, 0.1), euler=(90, 0, 0)) for n in range(12)]
    kids.append(mesh("Boards", "box", "Wood", (0, 0.85, 0), (1.2, 0.25, 3.0)))
    return kids, 2.8


def _barriers():
    kids = []
    for n in range(3):
        x = -3.2 + n * 3.2
        kids += [mesh("Board %d" % n, "box", "Hazard", (x, 0.85, 0), (3, 0.35, 0.06)),
                 mesh("Leg %d" % n, "box", "SignWhite", (x, 0.45, 0), (0.1, 0.9, 0.5))]
    return kids, 4.8


def _van():
    return [
        mesh("Body", "box", "SignWhite", (0, 1.2, -0.3), (1.9, 1.9, 4.2)),
        mesh("Cab", "box", "SignWhite", (0, 0.9, 2.1), (1.9, 1.3, 0.9)),
        mesh("Screen", "box", "Glass", (0, 1.3, 2.2), (1.7, 0.5, 0.72), euler=(-25, 0, 0), shadows=False),
        mesh("Stripe", "box", "SignBlue", (0, 1.0, -0.3), (1.92, 0.2, 4.0), shadows=False),
    ] + [mesh("Wheel %d" % n, "wheel", "Rubber", (x, 0.34, z), (0.24, 0.68, 0.68))
         for n, (x, z) in enumerate([(-0.85, 1.6), (0.85, 1.6), (-0.85, -1.6), (0.85, -1.6)])], 2.6


def _cones():
    return [mesh("Cone %d" % n, "cone", "BarrelOrange", (x, 0.38, z), (0.45, 0.75, 0.45))
            for n, (x, z) in enumerate([(-1.2, 0), (0, 0.3), (1.2, 0), (0.6, -0.9)])], 1.6


def _bins():
    return [mesh("Bin %d" % n, "box", "BinGreen" if n % 2 else "SignBlue", (-1.2 + n * 0.8, 0.55, 0),
                 (0.65, 1.1, 0.75)) for n in range(4)], 1.8


def _recycling():
    return [
        mesh("Bank", "box", "SignGreen", (0, 0.9, 0), (3.0, 1.8, 1.4)),
        mesh("Lid", "box", "DarkSteel", (0, 1.83, 0), (3.05, 0.08, 1.45)),
        mesh("Slots", "box", "DarkSteel", (0, 1.3, 0.71), (2.6, 0.18, 0.02), shadows=False),
    ], 1.7


def _rebar():
    kids = [mesh("Bearer %d" % n, "box", "Wood", (0, 0.07, z), (1.4, 0.14, 0.2)) for n, z in enumerate((-2, 2))]
    kids += [mesh("Bars %d" % n, "box", "SteelRed", (-0.4 + n * 0.4, 0.24 + (n % 2) * 0.12, 0), (0.3, 0.18, 6))
             for n in range(3)]
    return kids, 3.1


def _formwork():
    return [mesh("Panel %d" % n, "box", "Wood", (0, 0.07 + n * 0.12, 0), (2.4, 0.1, 1.2)) for n in range(6)] + [
        mesh("Frame", "box", "SignYellow", (0, 0.4, 0), (2.5, 0.06, 1.3))], 1.4


PROPS = {
    "mixer": _mixer, "sand": _pile("Sand", 1.8, 0.9), "rubble": _pile("Concrete", 1.7, 0.8), "blocks": _blocks,
    "barrow": _barrow, "cabin": _cabin, "timber": _timber, "drum": _drum, "beams": _beams,
    "generator": _generator, "floodlight": _floodlight, "container": _container, "tank": _tank, "skip": _skip,
    "scaffold": _scaffold, "barriers": _barriers, "van": _van, "cones": _cones, "bins": _bins,
    "recycling": _recycling, "rebar": _rebar, "formwork": _formwork,
}


# ---- where they go ---------------------------------------------------------------------------------

def bot_route(level, spawn):
    """The way the level's bot drives: its spawn, then every point it drives to, in order."""
    pts = [(spawn[0], spawn[2])]
    path = os.path.join(BOTS, "level%02d.scn" % level)
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\s*drive_to\s+(-?[\d.]+)\s+(-?[\d.]+)", line)
            if m:
                pts.append((float(m.group(1)), float(m.group(2))))
    return pts


def _to_segment(px, pz, a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    l2 = dx * dx + dz * dz
    t = 0 if l2 == 0 else max(0.0, min(1.0, ((px - a[0]) * dx + (pz - a[1]) * dz) / l2))
    return math.hypot(px - (a[0] + t * dx), pz - (a[1] + t * dz))


def _spots(bounds, inset, step):
    """Candidate places along the inside of a yard's fence: (x, z, yaw along the fence)."""
    x0, x1, z0, z1 = bounds
    out = []
    x = x0 + inset
    while x <= x1 - inset:
        out.append((x, z0 + inset, 90))
        out.append((x, z1 - inset, 90))
        x += step
    z = z0 + inset + step
    while z <= z1 - inset - step:
        out.append((x0 + inset, z, 0))
        out.append((x1 - inset, z, 0))
        z += step
    return out


def dressing(level, lv, city_root):
    """The "Yard Dressing" of a crane level (None for the others)."""
    if level not in THEMES:
        return None
    lot_name, lot = YARD_OF[level]
    ground, boards, band, props = THEMES[level]
    root = lv["root"]
    bounds = lot["bounds"]
    x0, x1, z0, z1 = bounds
    # The job's own room: the level's boxes (paint on the ground aside), the bay's workers.
    job = [b for b in traffic.world_boxes(root, path="Levels") if b[7] != "mesh" or b[3] - b[2] > 0.25]
    solid = [b for b in traffic.world_boxes(city_root) if b[7] == "solid" and b[3] > 0.12]
    stand = traffic._stand_of(root)
    a = math.radians(stand[2])
    pivot = (stand[0] - 2.6 * math.sin(a), stand[1] - 2.6 * math.cos(a))
    route = bot_route(level, lv["pos"]) + [(stand[0], stand[1])]

    r = rng(700 + level)
    spots = _spots(bounds, 3.2, 4.0)
    r.shuffle(spots)
    kids = []
    placed = []
    want = list(props)
    def fits(kind, x, z):
        children, radius = PROPS[kind]()
        # Set in from the fence by its own size.
        fx = min(max(x, x0 + radius + 1.0), x1 - radius - 1.0)
        fz = min(max(z, z0 + radius + 1.0), z1 - radius - 1.0)
        if math.hypot(fx - pivot[0], fz - pivot[1]) < REACH + radius:
            return None
        if any(_to_segment(fx, fz, p, q) < ROUTE_CLEAR + radius for p, q in zip(route, route[1:])):
            return None
        if any(traffic._dist_to_box(fx, fz, b) < JOB_CLEAR + radius for b in job):
            return None
        if any(traffic._dist_to_box(fx, fz, b) < 0.8 + radius for b in solid):
            return None
        if any(math.hypot(fx - px, fz - pz) < radius + pr + 1.5 for px, pz, pr in placed):
            return None
        return children, radius, fx, fz

    for x, z, yaw in spots:
        for kind in want:
            got = fits(kind, x, z)
            if got is None:
                continue
            children, radius, fx, fz = got
            want.remove(kind)
            placed.append((fx, fz, radius))
            kids.append(obj("%s %d" % (kind.title(), len(kids) + 1), (fx, 0, fz), (0, yaw + r.choice([0, 180]), 0),
                            children=children))
            break
        if not want:
            break
    if len(kids) < 3:
        raise ValueError("level %d: room for %d props only in %s" % (level, len(kids), lot_name))

    ground_path = "City/%s/%s Ground" % (lot_name, lot_name)
    out = [mesh("Ground", "plane", ground, ((x0 + x1) / 2, city.Y_LAWN, (z0 + z1) / 2), (x1 - x0, 1, z1 - z0),
                shadows=False),
           obj("Hoarding", children=hoarding(lot, boards, band)),
           obj("Props", children=kids)]
    return obj("Yard Dressing", comps=[behaviour("PanelSwitch", atStart=True, hide=[ground_path], show=[])],
               children=out)


def hoarding(lot, boards, band):
    """Boards over the yard's fence, a little taller and thicker so the fence is inside them, with
    a band along the top; the gate's posts stay as they are."""
    out = []
    height = 2.2 if lot is city.SITE_B else 2.0  # as city.py builds each fence
    for piece in city.fence("Hoarding", lot["bounds"], lot["gate"], height=height):
        if "Gate Post" in piece["name"]:
            continue
        (px, py, pz), (sx, sy, sz) = piece["position"], piece["scale"]
        along_x = sx > sz
        size = (sx + 0.04, sy + 0.4, 0.3) if along_x else (0.3, sy + 0.4, sz + 0.04)
        out.append(mesh(piece["name"].replace("Hoarding ", "Boards "), "box", boards, (px, (sy + 0.4) / 2, pz), size))
        bsize = (size[0] + 0.02, 0.22, size[2] + 0.02)
        out.append(mesh(piece["name"].replace("Hoarding ", "Band "), "box", band, (px, sy + 0.29, pz), bsize,
                        shadows=False))
    return out
