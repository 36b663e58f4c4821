"""The glTF models of the bonus jobs' machines (machines.py): the forklift, the road roller and the
digger. Built as models.py builds the others: one mesh a part, in metres, "paint" drawn with the
object's own material.
"""

import math

import models
from gltf import rect
from models import _hull, arch, dress, lamp, mirror, own, wheel

# ---- the forklift ---------------------------------------------------------------------------


def forklift(root):
    def chassis(m, F):
        # The side profile across X: a low nose under the mast, the step, the hood over the engine.
        prof = [(-0.45, -1.0), (-0.45, 1.15), (-0.2, 1.2), (0.05, 1.2), (0.1, 0.9), (0.35, 0.1), (0.35, -0.95),
                (0.2, -1.0)]
        m.prism("paint", models.gltf.ccw(_hull(prof)), "x", -0.65, 0.65, 0.05)
        for s in (-1, 1):
            x0, x1 = sorted((s * 0.46, s * 0.7))
            arch(m, "dark", 0.72, -0.3, 0.37, x0, x1, 0.05)
            arch(m, "dark", -0.78, -0.3, 0.37, x0, x1, 0.05)
            m.box("dark", (s * 0.66, 0.05, 0.0), (0.03, 0.06, 1.6))  # the step's edge
        m.box("dark", (0, 0.36, -0.5), (1.1, 0.02, 0.9))  # the hood's grille
        m.box("hazard", (0, -0.3, 1.18), (1.25, 0.12, 0.03))

    def guard(m, F):
        for sx in (-0.55, 0.55):
            for z, lean in ((0.55, -0.06), (-0.7, 0.0)):
                m.box("dark", (sx, 0.6, z + lean / 2), (0.07, 1.1, 0.07), bevel=0.015)
        m.box("dark", (0, 1.15, -0.05), (1.2, 0.05, 1.4), bevel=0.015)
        for k in range(5):
            m.box("black", (0, 1.18, -0.6 + k * 0.28), (1.1, 0.03, 0.06))

    def counterweight(m, F):
        prof = [(-0.33, -0.95), (-0.33, -1.3), (-0.15, -1.38), (0.3, -1.38), (0.42, -1.25), (0.42, -0.95)]
        m.prism("paint", prof, "x", -0.66, 0.66, 0.06)
        m.box("black", (0, 0.1, -1.385), (0.7, 0.12, 0.02))
        for s in (-1, 1):
            m.box("taillight", (s * 0.5, 0.25, -1.39), (0.16, 0.1, 0.03), bevel=0.01)

    def seat(m, F):
        m.box("seat", (0, 0.4, -0.3), (0.48, 0.1, 0.45), bevel=0.04)
        m.box("seat", (0, 0.68, -0.53), (0.46, 0.5, 0.1), bevel=0.04)

    @own
    def steering(m, F):
        m.cylinder("black", (0, 0, 0), 0.18, 0.03, "y", 14, bevel=0.01)
        m.cylinder("dark", (0, -0.25, 0), 0.03, 0.5, "y", 6)

    @own
    def mast(m, F):
        # Two channel uprights and their cross ties; the carriage runs between them.
        for s in (-1, 1):
            m.box("steel", (s * 0.42, 1.05, -0.05), (0.1, 2.4, 0.16), bevel=0.015)
            m.box("dark", (s * 0.36, 1.05, -0.05), (0.04, 2.4, 0.12))
        for y in (-0.05, 1.2, 2.2):
            m.box("steel", (0, y, -0.1), (0.9, 0.08, 0.08))
        m.cylinder("chrome", (0, 0.9, -0.1), 0.05, 1.9, "y", 8)  # the lift ram
        m.box("dark", (0, -0.1, -0.2), (0.3, 0.2, 0.2), bevel=0.02)

    @own
    def backrest(m, F):
        m.box("dark", (0, 0.1, 0.0), (1.0, 0.2, 0.07), bevel=0.015)
        for x in (-0.42, -0.14, 0.14, 0.42):
            m.box("dark", (x, 0.55, 0.0), (0.05, 0.8, 0.04))
        m.box("dark", (0, 0.92, 0.0), (1.0, 0.06, 0.05))

    @own
    def fork(m, F):
        m.box("dark", (0, -0.005, 0.02), (0.12, 0.05, 1.15), bevel=0.01, taper=0.8)
        m.box("dark", (0, 0.3, -0.56), (0.12, 0.65, 0.05))

    @own
    def beacon(m, F):
        m.cylinder("dark", (0, -0.05, 0), 0.08, 0.04, "y", 10)
        m.cylinder("amber", (0, 0.02, 0), 0.065, 0.1, "y", 10, bevel=0.03)

    parts = {
        "Body/Chassis": ("Chassis", chassis),
        "Body/Overhead Guard": ("Overhead Guard", guard),
        "Body/Counterweight": ("Counterweight", counterweight),
        "Body/Seat": ("Seat", seat),
        "Body/Steering": ("Steering", steering),
        "Body/Mast": ("Mast", mast),
        "Body/Mast/Carriage/Backrest": ("Backrest", backrest),
        "Body/Mast/Carriage/Fork L": ("Fork", fork),
        "Body/Mast/Carriage/Fork R": ("Fork", fork),
        "Body/Lights/Headlight L": ("Headlight", lamp("paint", 0.16, 0.12)),
        "Body/Lights/Headlight R": ("Headlight", lamp("paint", 0.16, 0.12)),
        "Body/Lights/Beacon": ("Beacon", beacon),
    }
    parts.update(models._wheel_parts(root, 0.33, 0.3))
    return dress(root, "Forklift", parts)


# ---- the roller -----------------------------------------------------------------------------


def roller(root):
    dz = root["children"][0]["children"][1]["position"][2]  # the drum yoke sits over the drum

    def frame(m, F):
        m.prism("paint", [(-0.45, -1.9), (-0.45, 1.5), (0.25, 1.5), (0.25, -1.9)], "x", -0.95, 0.95, 0.06)
        for s in (-1, 1):
            x0, x1 = sorted((s * 0.6, s * 1.0))
            arch(m, "paint", -1.0, -0.62, 0.84, x0, x1, 0.07)
        m.box("hazard", (0, -0.3, -1.92), (1.8, 0.14, 0.03))
        m.cylinder("dark", (0, -0.1, 1.55), 0.22, 0.5, "y", 10)  # the articulation joint

    def yoke(m, F):
        # A frame over the drum: two side plates and a cross beam with the scraper bar.
        for s in (-1, 1):
            m.prism("paint", [(-0.2, dz - 0.8), (0.4, dz - 0.6), (0.4, dz + 0.6), (-0.2, dz + 0.85)], "x",
                    s * 1.2 - 0.06, s * 1.2 + 0.06, 0.02)
            m.cylinder("dark", (s * 1.2, -0.62 + 0.0, dz), 0.18, 0.16, "x", 10)
        m.box("paint", (0, 0.32, dz), (2.5, 0.18, 1.3), bevel=0.04)
        m.box("dark", (0, -0.1, dz + 0.9), (2.3, 0.08, 0.08))
        m.box("hazard", (0, 0.35, dz + 0.66), (2.4, 0.1, 0.02))

    def hood(m, F):
        m.prism("paint", [(0.15, -2.1), (0.15, -0.25), (0.85, -0.3), (0.95, -0.6), (0.95, -1.9), (0.7, -2.15)], "x",
                -0.9, 0.9, 0.07)
        for k in range(6):
            m.box("dark", (0.91, 0.55, -1.7 + k * 0.2), (0.02, 0.45, 0.07))
        m.cylinder("dark", (0.6, 1.2, -0.6), 0.06, 0.6, "y", 8)  # exhaust

    def cab(m, F):
        # A ROPS cab: four posts and a roof over the seat, glass between them.
        for sx in (-0.8, 0.8):
            for sz in (-0.35, 1.05):
                m.box("paint", (sx, 1.3, sz), (0.1, 1.6, 0.1), bevel=0.02)
        m.box("paint", (0, 2.12, 0.35), (1.8, 0.1, 1.6), bevel=0.04)
        m.box("seat", (0, 0.75, 0.2), (0.55, 0.12, 0.5), bevel=0.04)
        m.box("seat", (0, 1.05, -0.05), (0.55, 0.55, 0.1), bevel=0.04)
        m.cylinder("black", (0, 1.05, 0.75), 0.2, 0.03, "y", 14, bevel=0.01)
        mirror(m, -1, -0.85, 1.7, 1.0)
        mirror(m, 1, 0.85, 1.7, 1.0)

    def glass(m, F):
        g = 0.01
        for sx in (-1, 1):
            x = sx * (0.85 + g)
            m.quad("glass", (x, 0.75, -0.3), (x, 0.75, 1.0), (x, 2.05, 1.0), (x, 2.05, -0.3), (sx, 0, 0))
        for z, f in ((1.1 + g, 1), (-0.4 - g, -1)):
            m.quad("glass", (-0.75, 0.75, z), (0.75, 0.75, z), (0.75, 2.05, z), (-0.75, 2.05, z), (0, 0, f))

    @own
    def drum(m, F):
        # Half of the steel drum (its axle along X), with the end plate on the outside.
        m.cylinder("steel", (0, 0, 0), 0.8, 1.15, "x", 20, bevel=0.03)
        for x in (-0.58, 0.58):
            m.cylinder("dark", (x, 0, 0), 0.55, 0.02, "x", 16)
        m.cylinder("dark", (0, 0, 0), 0.14, 1.2, "x", 8)

    @own
    def beacon(m, F):
        m.cylinder("dark", (0, -0.05, 0), 0.09, 0.04, "y", 10)
        m.cylinder("amber", (0, 0.02, 0), 0.075, 0.11, "y", 10, bevel=0.03)

    parts = {
        "Body/Frame": ("Frame", frame),
        "Body/Drum Yoke": ("Drum Yoke", yoke),
        "Body/Engine Hood": ("Engine Hood", hood),
        "Body/Cab": ("Cab", cab),
        "Body/Cab Glass": ("Cab Glass", glass),
        "Body/Headlight L": ("Headlight", lamp("paint", 0.22, 0.14)),
        "Body/Headlight R": ("Headlight", lamp("paint", 0.22, 0.14)),
        "Body/Beacon": ("Beacon", beacon),
    }
    for c in root.get("children", []):
        if c["name"].startswith("Wheel F"):
            parts[c["name"]] = ("Drum", drum)
        elif c["name"].startswith("Wheel R"):
            parts[c["name"]] = ("Wheel", wheel(0.8, 0.5))
    return dress(root, "Roller", parts)


# ---- the digger -----------------------------------------------------------------------------

ARM = "Body/Turret/BoomMount/MainPipe"
INNER = ARM + "/SlideFrame/InnerPipe"
HEAD = INNER + "/HeadFrame/PipeHead"


def digger(root, outriggers):
    def undercarriage(m, F):
        m.prism("paint", [(-0.65, -2.45), (-0.65, 2.45), (-0.15, 2.45), (-0.05, 2.2), (-0.05, -2.2), (-0.15, -2.45)],
                "x", -1.1, 1.1, 0.05)
        for s in (-1, 1):
            x0, x1 = sorted((s * 0.72, s * 1.3))
            for z in (1.6, -1.6):
                arch(m, "dark", z, -0.55, 0.62, x0, x1, 0.06)
        m.box("hazard", (0, -0.45, 2.46), (2.0, 0.14, 0.03))
        m.box("hazard", (0, -0.45, -2.46), (2.0, 0.14, 0.03))

    def ring(m, F):
        m.cylinder("dark", (0, 0.1, -0.4), 0.95, 0.25, "y", 16, bevel=0.03)

    def house(m, F):
        m.frame(F("Body/Turret"))
        m.prism("paint", [(0.0, -1.9), (0.0, 0.7), (1.1, 0.7), (1.1, -1.5), (0.85, -1.9)], "x", -0.35, 1.3, 0.06)
        for k in range(6):
            m.box("dark", (1.31, 0.55, -1.4 + k * 0.2), (0.02, 0.6, 0.07))
        m.cylinder("dark", (1.0, 1.4, -1.0), 0.06, 0.6, "y", 8)

    def cab(m, F):
        m.frame(F("Body/Turret"))
        x0, x1, y0, y1, z0, z1 = -1.12, -0.18, 0.35, 1.85, 0.05, 1.35
        m.prism("paint", [(y0, z0), (y0, z1), (y1 - 0.1, z1 - 0.15), (y1, z1 - 0.3), (y1, z0)], "x", x0, x1, 0.05)
        m.box("dark", ((x0 + x1) / 2, y1 + 0.03, 0.7), (1.0, 0.05, 1.2), bevel=0.02)

    def cab_glass(m, F):
        m.frame(F("Body/Turret"))
        x0, x1, y0, y1, z0, z1 = -1.12, -0.18, 0.35, 1.85, 0.05, 1.35
        g = 0.012
        m.face("glass", [(x0 + 0.08, y0 + 0.35, z1 + g), (x1 - 0.08, y0 + 0.35, z1 + g),
                         (x1 - 0.08, y1 - 0.15, z1 - 0.2 + g), (x0 + 0.08, y1 - 0.15, z1 - 0.2 + g)], (-0.65, 1.1, 0.7))
        for xs in (x0 - g, x1 + g):
            m.face("glass", [(xs, y0 + 0.4, z0 + 0.12), (xs, y0 + 0.4, z1 - 0.1), (xs, y1 - 0.15, z1 - 0.35),
                             (xs, y1 - 0.15, z0 + 0.12)], (-0.65, 1.1, 0.7))

    def counterweight(m, F):
        m.frame(F("Body/Turret"))
        m.prism("dark", [(0.0, -1.85), (0.0, -2.2), (0.35, -2.35), (0.8, -2.35), (0.9, -2.2), (0.9, -1.85)], "x",
                -1.05, 1.25, 0.06)

    def pivot(m, F):
        m.frame(F("Body/Turret"))
        m.cylinder("dark", (0.35, 0.9, 0.3), 0.2, 0.95, "x", 10, bevel=0.02)
        for s in (-1, 1):
            m.prism("paint", [(0.45, -0.2), (0.45, 0.7), (0.95, 0.5), (1.1, 0.3), (0.95, 0.05)], "x",
                    0.35 + s * 0.36 - 0.05, 0.35 + s * 0.36 + 0.05, 0.015)

    def boom(m, F):
        m.frame(F(ARM))
        # Along Z; X is the boom's top: a box section with a knee, then straight to the tip.
        m.prism("paint", rect(0.76, 0.66), "z", -1.0, 7.3, 0.06, scale1=0.85)
        m.cylinder("dark", (-0.45, 0, 2.25), 0.09, 0.5, "y", 8)
        for z in (1.5, 4.0):
            m.box("hazard", (0.385, 0, z), (0.02, 0.5, 0.3))

    @own
    def lift_ram(m, F):
        m.cylinder("dark", (0, -0.45, 0), 0.13, 1.5, "y", 8, bevel=0.02)
        m.cylinder("chrome", (0, 0.6, 0), 0.07, 1.3, "y", 8)

    def stick(m, F):
        m.frame(F(INNER))
        m.prism("paint", rect(0.5, 0.44), "x", 0.0, 7.6, 0.04)
        m.box("dark", (7.55, 0, 0.235), (0.1, 0.3, 0.03))

    def stick_head(m, F):
        m.frame(F(INNER))
        for s in (-1, 1):
            m.prism("paint", [(-0.3, -0.95), (0.12, -0.95), (0.12, 0.3), (-0.1, 0.3), (-0.32, 0.0)], "y",
                    s * 0.2 - 0.04, s * 0.2 + 0.04, 0.015)
        m.cylinder("dark", (-0.16, 0, -0.68), 0.18, 0.3, "y", 12, bevel=0.02)

    def dipper(m, F):
        m.frame(F(HEAD))
        m.box("paint", (0, 0, 1.7), (0.3, 0.34, 3.2), bevel=0.03)
        m.cylinder("chrome", (0, 0.22, 1.4), 0.05, 2.4, "z", 6)

    def bucket(m, F):
        m.frame(F(HEAD + "/Bucket"))
        # A scoop in the bucket's X-Z plane (X runs back toward the turret, Z up), open to -X: a
        # curved back of plates between two side plates, teeth along the lip.
        pts = [(0.1 + 0.5 * math.cos(math.radians(a)), 0.45 + 0.5 * math.sin(math.radians(a)))
               for a in range(90, -91, -30)]
        for (x0, z0), (x1, z1) in zip(pts, pts[1:]):
            L = math.hypot(x1 - x0, z1 - z0)
            nx, nz = -(z1 - z0) / L * 0.05, (x1 - x0) / L * 0.05
            m.prism("paint", [(x0, z0), (x1, z1), (x1 + nx, z1 + nz), (x0 + nx, z0 + nz)], "y", -0.5, 0.5)
        lip = (-0.5, 0.0)
        m.prism("paint", [pts[-1], lip, (lip[0], lip[1] + 0.05), (pts[-1][0], pts[-1][1] + 0.05)], "y", -0.5, 0.5)
        prof = pts + [lip]
        for s in (-1, 1):
            y0, y1 = sorted((s * 0.5, s * 0.55))
            m.prism("paint", models.gltf.ccw(_hull(prof)), "y", y0, y1)
        for k in range(5):
            y = -0.4 + k * 0.2
            m.prism("dark", [(-0.48, -0.01), (-0.48, 0.07), (-0.68, 0.02)], "y", y - 0.045, y + 0.045)
        m.box("dark", (0.15, 0, 0.98), (0.35, 0.4, 0.12), bevel=0.02)  # the lugs under the dipper

    def outrigger(path, side):
        def beam(m, F):
            m.frame(F(path))
            x0, x1 = sorted((-side * 0.65, side * 0.72))
            m.box("paint", ((x0 + x1) / 2, 0, 0), (x1 - x0, 0.28, 0.3), bevel=0.03)
            m.box("hazard", (side * 0.62, 0, 0.152), (0.2, 0.24, 0.01))
        return beam

    def foot(path):
        def build(m, F):
            m.frame(F(path))
            m.box("paint", (0, 0.22, 0), (0.3, 0.2, 0.28), bevel=0.03)
            m.cylinder("dark", (0, 0.0, 0), 0.1, 0.45, "y", 8)
            m.cylinder("dark", (0, -0.29, 0), 0.26, 0.07, "y", 10, bevel=0.02, radius1=0.22)
        return build

    @own
    def beacon(m, F):
        m.cylinder("dark", (0, -0.05, 0), 0.09, 0.04, "y", 10)
        m.cylinder("amber", (0, 0.02, 0), 0.075, 0.11, "y", 10, bevel=0.03)

    parts = {
        "Body/Undercarriage": ("Undercarriage", undercarriage),
        "Body/Slewing Ring": ("Slewing Ring", ring),
        "Body/Turret/House": ("House", house),
        "Body/Turret/Cab": ("Cab", cab),
        "Body/Turret/Cab Glass": ("Cab Glass", cab_glass),
        "Body/Turret/Counterweight": ("Counterweight", counterweight),
        "Body/Turret/BoomMount/Pivot": ("Boom Pivot", pivot),
        ARM + "/Boom": ("Boom", boom),
        ARM + "/Lift Ram": ("Lift Ram", lift_ram),
        INNER + "/Stick": ("Stick", stick),
        INNER + "/Stick Head": ("Stick Head", stick_head),
        HEAD + "/Dipper": ("Dipper", dipper),
        HEAD + "/Bucket/Shell": ("Bucket", bucket),
        "Body/Headlight L": ("Headlight", lamp("paint", 0.3, 0.18)),
        "Body/Headlight R": ("Headlight", lamp("paint", 0.3, 0.18)),
        "Body/Beacon": ("Beacon", beacon),
    }
    for o in outriggers:
        name, side = o[0], o[2]
        parts["Body/" + name] = ("Jack Beam " + name.split()[-1], outrigger("Body/" + name, side))
        parts["Body/" + name + "/Foot"] = ("Jack Foot " + name.split()[-1], foot("Body/" + name + "/Foot"))
    parts.update(models._wheel_parts(root, 0.55, 0.5))
    return dress(root, "Digger", parts)
