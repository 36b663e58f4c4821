"""The vehicles' models: one glTF file each under assets/models, made here from code.

A model is a set of named meshes, one per moving or separately painted part. `dress(root, name,
parts)` takes a prefab's object tree (as vehicles.py builds it), gives each object named in
`parts` its model mesh (the object keeps its position, rotation, scale, colliders and behaviours:
the rig the game moves is untouched), and writes the model with a node tree that places every
part as the prefab does, so the file opens whole in any glTF viewer.

Parts are built in metres in the prefab's own frame (the vehicle at rest), or in the frame of one
of its objects (`F(path)`), whichever reads easier; the writer brings each into the frame of the
object that draws it. Materials: "paint" is drawn with the object's own material (so a level's
repaint shows), the others are fixed colours of PALETTE.
"""

import math

import assets
import gltf
from gltf import Mesh, circle, rect

MODEL_DIR = "models"

PALETTE = {
    "paint": {"color": (1, 1, 1, 1), "slot": 0},
    "glass": {"color": (0.16, 0.24, 0.31, 1), "emission": (0.05, 0.08, 0.11), "rough": 0.1},
    "rubber": {"color": (0.11, 0.11, 0.12, 1), "rough": 0.9},
    "rim": {"color": (0.80, 0.81, 0.83, 1), "metal": 1, "rough": 0.35},
    "chrome": {"color": (0.86, 0.88, 0.9, 1), "metal": 1, "rough": 0.2},
    "dark": {"color": (0.19, 0.2, 0.22, 1), "rough": 0.8},
    "steel": {"color": (0.55, 0.57, 0.6, 1), "metal": 1, "rough": 0.5},
    "headlight": {"color": (1, 0.97, 0.85, 1), "emission": (0.9, 0.85, 0.6)},
    "taillight": {"color": (0.82, 0.1, 0.08, 1), "emission": (0.5, 0.05, 0.03)},
    "amber": {"color": (1, 0.6, 0.08, 1), "emission": (0.6, 0.3, 0.0)},
    "hazard": {"color": (0.95, 0.76, 0.0, 1)},
    "black": {"color": (0.07, 0.07, 0.08, 1)},
    "seat": {"color": (0.25, 0.25, 0.27, 1)},
}

FILES = {}        # relative path under assets/ -> file text
TRIANGLES = {}    # model name -> triangle count


# ---- transforms ----------------------------------------------------------------------------

def _mat(pos=(0, 0, 0), euler=(0, 0, 0), scale=(1, 1, 1)):
    x, y, z, w = gltf._quat_euler(euler)
    r = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
         [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
         [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    m = [[r[i][j] * scale[j] for j in range(3)] + [pos[i]] for i in range(3)]
    return m + [[0, 0, 0, 1]]


def _mmul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def _inv(m):
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(4)] for i, row in enumerate(m)]
    for c in range(4):
        p = max(range(c, 4), key=lambda r: abs(a[r][c]))
        a[c], a[p] = a[p], a[c]
        d = a[c][c]
        a[c] = [v / d for v in a[c]]
        for r in range(4):
            if r != c:
                f = a[r][c]
                a[r] = [a[r][j] - f * a[c][j] for j in range(8)]
    return [row[4:] for row in a]


def _apply(m, p):
    return tuple(m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3] for i in range(3))


class Part(Mesh):
    """A mesh built in metres through `pre` (design frame to prefab frame) into `inv` (prefab frame
    to the drawing object's scaled frame)."""

    def __init__(self, inv):
        super().__init__()
        self.inv = inv
        self.pre = _mat()
        self._m = inv

    def frame(self, pre):
        self.pre = pre
        self._m = _mmul(self.inv, pre)
        return self

    def _local(self, p):
        return _apply(self._m, p)


def _tuple3(v, default):
    if v is None:
        return default
    if isinstance(v, (int, float)):
        return (float(v),) * 3
    return tuple(float(x) for x in v)


def _walk(o, path, chain, rigid, out):
    pos = _tuple3(o.get("position"), (0.0, 0.0, 0.0))
    eul = _tuple3(o.get("euler"), (0.0, 0.0, 0.0))
    sc = _tuple3(o.get("scale"), (1.0, 1.0, 1.0))
    m = _mmul(chain, _mat(pos, eul, sc))
    # The rigid frame: the object's origin and turn, in metres.
    origin = _apply(chain, pos)
    r = _mmul(rigid, _mat((0, 0, 0), eul))
    rig = [[r[i][0], r[i][1], r[i][2], origin[i]] for i in range(3)] + [[0, 0, 0, 1]]
    out[path] = (o, m, rig)
    for c in o.get("children", []):
        _walk(c, (path + "/" if path else "") + c["name"], m, rig, out)


def _renderer(o):
    for c in o.get("components", []):
        if c.get("type") == "MeshRenderer":
            return c
    return None


def dress(root, name, parts):
    """Gives the objects of `parts` ({path: (mesh name, builder)}, paths from the root; a builder
    takes (part, F) and draws into part) their meshes of model `name`, and makes the model file.
    Objects sharing a mesh name share one mesh: build it in the object's own frame."""
    objs = {}
    ident = _mat()
    # The root's own transform is where the prefab is used: the model is built about its origin.
    top = dict(root)
    top.pop("position", None)
    top.pop("euler", None)
    top.pop("scale", None)
    _walk(top, "", ident, ident, objs)
    objs[""] = (root, objs[""][1], objs[""][2])

    def F(path):
        if path not in objs:
            raise KeyError("model %s: no object %r" % (name, path))
        return objs[path][2]

    doc = gltf.Document(PALETTE)
    built = {}
    for path in parts:
        if path not in objs:
            raise KeyError("model %s: no object %r to dress" % (name, path))
        mesh_name, fn = parts[path]
        o, m, _ = objs[path]
        r = _renderer(o)
        if r is None:
            raise ValueError("model %s: %r has no MeshRenderer" % (name, path))
        if mesh_name not in built:
            p = Part(_inv(m))
            p.frame(objs[path][2]) if getattr(fn, "own_frame", False) else None
            fn(p, F)
            if not p.prims:
                raise ValueError("model %s: mesh %r is empty" % (name, mesh_name))
            built[mesh_name] = p
            doc.mesh(mesh_name, p)
        r["model"] = name
        r["mesh"] = mesh_name

    by_obj = {id(objs[p][0]): parts[p][0] for p in parts}

    def nodes(o, parent):
        i = doc.node(o["name"], o.get("position") if parent is not None else None,
                     o.get("euler") if parent is not None else None,
                     o.get("scale") if parent is not None else None, by_obj.get(id(o)), parent)
        for c in o.get("children", []):
            nodes(c, i)

    rel = "%s/%s.gltf" % (MODEL_DIR, name)
    if rel not in FILES:  # a second prefab drawn with the same model (a parked copy) only uses it
        nodes(root, None)
        FILES[rel] = doc.to_json()
        TRIANGLES[name] = doc.triangles()
        assets.add(assets.MODELS, name, {"file": rel})
    return rel


def own(fn):
    """Marks a builder that draws in its object's own frame (metres, unscaled)."""
    fn.own_frame = True
    return fn


# ---- shared pieces -------------------------------------------------------------------------

def wheel(radius, width, dual=False, holes=6):
    """A wheel in its own frame (axle along X): tyre with rounded shoulders, rim, hub and nuts."""
    @own
    def build(m, F):
        r, w = radius, width
        m.cylinder("rubber", (0, 0, 0), r, w, "x", 14, bevel=w * 0.22)
        if dual:
            m.cylinder("black", (0, 0, 0), r * 0.97, w * 0.08, "x", 14)
        m.cylinder("rim", (0, 0, 0), r * 0.62, w + 0.02, "x", 12)
        m.cylinder("chrome", (0, 0, 0), r * 0.24, w + 0.1, "x", 8, bevel=0.025)
        for side in (-1, 1):
            x = side * (w / 2 + 0.016)
            for k in range(holes):
                a = 2 * math.pi * k / holes
                cy, cz = math.cos(a) * r * 0.41, math.sin(a) * r * 0.41
                h = r * 0.07
                m.quad("black", (x, cy - h, cz - h), (x, cy + h, cz - h), (x, cy + h, cz + h), (x, cy - h, cz + h),
                       (side, 0, 0))
    return build


def lamp(mat, w, h, bezel=0.035, depth=0.05):
    """A lamp lens in its frame, facing +Z, in a dark bezel (for a lamp object of size w x h)."""
    @own
    def build(m, F):
        m.box("dark", (0, 0, -0.005), (w + bezel * 2, h + bezel * 2, depth), bevel=0.012)
        m.box("paint", (0, 0, 0.012), (w, h, depth), bevel=0.01)
    return build


def facing_back(fn):
    """A builder turned to face -Z (tail lights)."""
    @own
    def build(m, F):
        m.frame(gltf_mul(m.pre, _mat((0, 0, 0), (0, 180, 0))))
        fn(m, F)
    return build


def gltf_mul(a, b):
    return _mmul(a, b)


def arch(m, mat, cz, cy, radius, x0, x1, thick=0.08, a0=8, a1=172, pieces=6):
    """A wheel arch (mudguard) over a wheel whose centre is (cy, cz), from x0 to x1."""
    for i in range(pieces):
        t0 = math.radians(a0 + (a1 - a0) * i / pieces)
        t1 = math.radians(a0 + (a1 - a0) * (i + 1) / pieces)
        ri, ro = radius, radius + thick
        prof = [(cy + ri * math.sin(t0), cz + ri * math.cos(t0)), (cy + ro * math.sin(t0), cz + ro * math.cos(t0)),
                (cy + ro * math.sin(t1), cz + ro * math.cos(t1)), (cy + ri * math.sin(t1), cz + ri * math.cos(t1))]
        m.prism(mat, prof, "x", x0, x1)


def rails(m, mat, width, y, height, z0, z1, rail=0.18, members=4):
    """A ladder frame: two rails and cross members."""
    for s in (-1, 1):
        m.box(mat, (s * (width / 2 - rail / 2), y, (z0 + z1) / 2), (rail, height, z1 - z0), bevel=0.025)
    for k in range(members):
        z = z0 + 0.3 + (z1 - z0 - 0.6) * k / max(1, members - 1)
        m.box(mat, (0, y, z), (width - 2 * rail, height * 0.6, 0.12), bevel=0.02)


def mirror(m, side, x, y, z, reach=0.28):
    """A wing mirror on an arm, out from a cab side at x (side -1 left, +1 right)."""
    m.box("dark", (x + side * reach / 2, y, z), (reach, 0.04, 0.04))
    m.box("dark", (x + side * (reach + 0.03), y - 0.08, z - 0.02), (0.07, 0.34, 0.2), bevel=0.02)
    m.quad("glass", (x + side * (reach + 0.03) - 0.03, y - 0.22, z - 0.125), (x + side * (reach + 0.03) + 0.03, y - 0.22, z - 0.125),
           (x + side * (reach + 0.03) + 0.03, y + 0.06, z - 0.125), (x + side * (reach + 0.03) - 0.03, y + 0.06, z - 0.125),
           (0, 0, -1))


def cab_shell(m, x, y0, y1, z0, z1, nose, slope, bevel=0.07):
    """A cab: a box whose front top edge is cut back by `slope` (the windscreen's rake), with its
    front lower part `nose` high before the rake starts."""
    prof = [(y0, z0), (y0, z1), (y0 + nose, z1), (y1, z1 - slope), (y1, z0)]
    m.prism("paint", prof, "x", -x, x, bevel)


def windscreen(m, x, y0, y1, z0, z1, nose, slope, inset=0.09, out=0.012):
    """The glass on a cab_shell's raked front, and the side windows."""
    ya, za = y0 + nose, z1
    yb, zb = y1, z1 - slope
    ln = math.hypot(yb - ya, zb - za)
    ny, nz = (zb - za) / ln * -1, (yb - ya) / ln  # outward normal in (y, z)
    if nz < 0:
        ny, nz = -ny, -nz

    def at(t, dx):
        return (dx, ya + (yb - ya) * t + ny * out, za + (zb - za) * t + nz * out)

    t0, t1 = inset / ln + 0.04, 1 - inset / ln
    w = x - inset
    m.quad("glass", at(t0, -w), at(t0, w), at(t1, w), at(t1, -w), (0, ny, nz))
    # Side windows: up to the rake line.
    for s in (-1, 1):
        xs = s * (x + out)
        top = y1 - inset
        bot = ya + 0.12
        zr = za - (top - ya) / (yb - ya) * (za - zb) - inset if yb != ya else z1 - inset
        zr = min(zr, z1 - inset)
        zf = z0 + (z1 - z0) * 0.35
        m.face("glass", [(xs, bot, zf), (xs, bot, z1 - inset * 1.2), (xs, top - (top - bot) * 0.0, zr), (xs, top, zf)],
               (0, (y0 + y1) / 2, (z0 + z1) / 2))


# ---- the road truck and the tipper ---------------------------------------------------------

TRUCK_CAB = dict(x=1.1, y0=-0.5, y1=1.08, z0=1.1, z1=2.71, nose=0.72, slope=0.3)


def _truck_parts(with_bed=True, bed_paint=True):
    c = TRUCK_CAB

    def cab(m, F):
        cab_shell(m, c["x"], c["y0"], c["y1"], c["z0"], c["z1"], c["nose"], c["slope"])
        # Door seams, handles and a step under each door.
        for s in (-1, 1):
            x = s * (c["x"] + 0.004)
            m.quad("dark", (x, -0.45, 2.32), (x, -0.45, 2.34), (x, 0.95, 2.34), (x, 0.95, 2.32), (s, 0, 0))
            m.quad("dark", (x, -0.45, 1.2), (x, -0.45, 1.22), (x, 0.95, 1.22), (x, 0.95, 1.2), (s, 0, 0))
            m.box("chrome", (s * (c["x"] + 0.02), 0.2, 1.45), (0.04, 0.05, 0.22), bevel=0.01)
            m.box("dark", (s * (c["x"] - 0.05), -0.62, 1.75), (0.3, 0.06, 0.6), bevel=0.015)
            mirror(m, s, s * c["x"], 0.55, 2.55)
        # Sun visor over the windscreen.
        m.box("dark", (0, 1.02, 2.45), (2.0, 0.05, 0.25), bevel=0.015)

    def roof(m, F):
        m.box("paint", (0, 1.15, 1.85), (2.05, 0.12, 1.45), bevel=0.04)
        for k, x in enumerate((-0.5, 0, 0.5)):
            m.box("amber" if k != 1 else "dark", (x, 1.26, 2.3), (0.3 if k != 1 else 0.5, 0.1, 0.14), bevel=0.02)

    def screen(m, F):
        windscreen(m, c["x"], c["y0"], c["y1"], c["z0"], c["z1"], c["nose"], c["slope"])

    def side_windows(m, F):
        # The side glass is part of the windscreen's mesh; here the quarter windows behind the doors.
        for s in (-1, 1):
            x = s * (c["x"] + 0.012)
            m.quad("glass", (x, 0.45, 1.22), (x, 0.45, 1.32), (x, 0.92, 1.32), (x, 0.92, 1.22), (s, 0, 0))

    def grille(m, F):
        m.box("dark", (0, -0.05, 2.71), (1.5, 0.45, 0.05), bevel=0.015)
        for k in range(4):
            m.box("chrome", (0, -0.22 + k * 0.11, 2.74), (1.4, 0.035, 0.03))
        m.box("chrome", (0, -0.05, 2.745), (0.22, 0.12, 0.03), bevel=0.01)

    def bumper(m, F):
        m.box("paint", (0, -0.5, 2.78), (2.2, 0.22, 0.18), bevel=0.05)
        m.box("dark", (0, -0.5, 2.875), (0.5, 0.12, 0.02))
        for s in (-1, 1):
            m.box("amber", (s * 0.95, -0.5, 2.875), (0.16, 0.08, 0.02))

    def frame(m, F):
        rails(m, "paint", 1.3, -0.45, 0.26, -2.7, 2.7, members=5)

    def bed(m, F):
        m.box("paint", (0, -0.18, -0.95), (2.2, 0.16, 3.6), bevel=0.03)
        for k in range(4):
            m.box("dark", (0, -0.29, -2.55 + k * 1.07), (2.1, 0.08, 0.1))

    def bed_side(s):
        def build(m, F):
            m.box("paint", (s * 1.05, 0.17, -0.95), (0.1, 0.55, 3.6), bevel=0.025)
            m.box("dark", (s * 1.05, 0.46, -0.95), (0.13, 0.05, 3.62), bevel=0.01)
            for k in range(3):
                m.box("paint", (s * 1.11, 0.17, -2.3 + k * 1.35), (0.03, 0.5, 0.08))
        return build

    def bed_front(m, F):
        m.box("paint", (0, 0.3, 0.9), (2.2, 0.8, 0.1), bevel=0.025)
        m.box("dark", (0, 0.72, 0.9), (2.22, 0.05, 0.13), bevel=0.01)
        for x in (-0.6, 0, 0.6):
            m.box("dark", (x, 0.75, 1.0), (0.06, 0.7, 0.06))

    def tailgate(m, F):
        m.box("paint", (0, 0.17, -2.72), (2.2, 0.55, 0.08), bevel=0.02)
        m.box("dark", (0, 0.46, -2.72), (2.22, 0.05, 0.1), bevel=0.01)
        for x in (-0.55, 0.55):
            m.box("chrome", (x, 0.25, -2.77), (0.16, 0.05, 0.03))

    def exhaust(m, F):
        m.cylinder("paint", (0.98, 0.95, 1.05), 0.065, 1.3, "y", 8, bevel=0.01)
        m.cylinder("dark", (0.98, 1.55, 1.05), 0.075, 0.12, "y", 8)
        m.box("steel", (0.98, 0.85, 1.12), (0.18, 0.55, 0.04), bevel=0.01)

    def fender(z):
        def build(m, F):
            for s in (-1, 1):
                x0, x1 = sorted((s * 0.74, s * 1.27))
                arch(m, "paint", z, -0.7, 0.6, x0, x1, 0.07)
                m.box("black", (s * 1.0, -0.93, z - 0.66), (0.5, 0.42, 0.03))
        return build

    def fuel_tank(m, F):
        m.cylinder("paint", (-0.95, -0.55, 0.45), 0.22, 0.9, "z", 10, bevel=0.04)
        for z in (0.15, 0.75):
            m.cylinder("dark", (-0.95, -0.55, z), 0.235, 0.05, "z", 10)
        m.cylinder("dark", (-0.95, -0.33, 0.6), 0.05, 0.06, "y", 6)

    parts = {
        "Frame": ("Frame", frame),
        "Cab": ("Cab", cab),
        "Cab Roof": ("Cab Roof", roof),
        "Windscreen": ("Windscreen", screen),
        "Side Windows": ("Side Windows", side_windows),
        "Grille": ("Grille", grille),
        "Bumper": ("Bumper", bumper),
        "Headlight L": ("Headlight", lamp("paint", 0.32, 0.18)),
        "Headlight R": ("Headlight", lamp("paint", 0.32, 0.18)),
        "Tail Light L": ("Tail Light", facing_back(lamp("paint", 0.3, 0.14))),
        "Tail Light R": ("Tail Light", facing_back(lamp("paint", 0.3, 0.14))),
        "Exhaust": ("Exhaust", exhaust),
        "Fender F": ("Fender F", fender(1.8)),
        "Fender R": ("Fender R", fender(-1.8)),
        "Fuel Tank": ("Fuel Tank", fuel_tank),
    }
    if with_bed:
        parts.update({
            "Bed": ("Bed", bed),
            "Bed Side L": ("Bed Side L", bed_side(-1)),
            "Bed Side R": ("Bed Side R", bed_side(1)),
            "Bed Front": ("Bed Front", bed_front),
            "Tailgate": ("Tailgate", tailgate),
        })
    return parts


def _wheel_parts(root, radius, width, dual_rear=False):
    out = {}
    for c in root.get("children", []):
        if c["name"].startswith("Wheel "):
            rear = c["name"][6] == "R"
            mesh = "Wheel Rear" if (dual_rear and rear) else "Wheel"
            out[c["name"]] = (mesh, wheel(radius, width, dual=dual_rear and rear))
    return out


def truck(root, name="Truck"):
    parts = _truck_parts()
    parts.update(_wheel_parts(root, 0.5, 0.5))
    return dress(root, name, parts)


def tipper(root):
    parts = _truck_parts(with_bed=False)

    def floor(m, F):
        m.frame(F("Bed Pivot"))
        m.box("paint", (0, 0, 1.8), (2.2, 0.16, 3.6), bevel=0.03)
        for k in range(4):
            m.box("dark", (0, -0.12, 0.4 + k * 1.0), (2.1, 0.1, 0.12))
        m.box("dark", (0, -0.1, 0.05), (0.5, 0.14, 0.2))  # the hinge

    def side(s):
        def build(m, F):
            m.frame(F("Bed Pivot"))
            m.prism("paint", [(0.0, 0.0), (0.0, 3.6), (0.9, 3.6), (0.9, 0.25)], "x", s * 1.0, s * 1.1, bevel=0.02)
            m.box("dark", (s * 1.05, 0.92, 1.85), (0.16, 0.07, 3.5), bevel=0.015)
            for k in range(4):
                m.box("paint", (s * 1.13, 0.45, 0.5 + k * 0.9), (0.05, 0.82, 0.1), bevel=0.01)
        return build

    def front(m, F):
        m.frame(F("Bed Pivot"))
        m.box("paint", (0, 0.5, 3.55), (2.2, 1.0, 0.1), bevel=0.025)
        m.box("paint", (0, 1.05, 3.4), (2.2, 0.1, 0.45), bevel=0.02)  # the cab guard
        for x in (-0.7, 0, 0.7):
            m.box("dark", (x, 0.5, 3.62), (0.08, 0.95, 0.05))

    def gate(m, F):
        m.frame(F("Bed Pivot"))
        m.box("paint", (0, 0.45, 0.04), (2.2, 0.9, 0.08), bevel=0.02)
        for x in (-0.7, 0.7):
            m.box("dark", (x, 0.45, -0.01), (0.08, 0.85, 0.05))
        m.box("dark", (0, 0.88, -0.01), (2.1, 0.06, 0.06))

    parts.update({
        "Bed Pivot/Bed Floor": ("Bed Floor", floor),
        "Bed Pivot/Bed Side L": ("Bed Side L", side(-1)),
        "Bed Pivot/Bed Side R": ("Bed Side R", side(1)),
        "Bed Pivot/Bed Front": ("Bed Front", front),
        "Bed Pivot/Tailgate": ("Tailgate", gate),
    })
    parts.update(_wheel_parts(root, 0.5, 0.5))
    return dress(root, "Tipper", parts)


# ---- the crane truck -----------------------------------------------------------------------

CRANE_CAB = dict(x=1.25, y0=-0.5, y1=1.4, z0=2.4, z1=4.02, nose=0.85, slope=0.32)
ARM = "Body/Turret/BoomMount/MainPipe"
INNER = ARM + "/SlideFrame/InnerPipe"
HEAD = INNER + "/HeadFrame/PipeHead"


def crane(root, outriggers):
    c = CRANE_CAB

    def cab(m, F):
        cab_shell(m, c["x"], c["y0"], c["y1"], c["z0"], c["z1"], c["nose"], c["slope"], 0.08)
        for s in (-1, 1):
            x = s * (c["x"] + 0.004)
            m.quad("dark", (x, -0.45, 2.5), (x, -0.45, 2.52), (x, 1.3, 2.52), (x, 1.3, 2.5), (s, 0, 0))
            m.box("chrome", (s * (c["x"] + 0.02), 0.35, 2.7), (0.04, 0.05, 0.22), bevel=0.01)
            m.box("dark", (s * (c["x"] - 0.05), -0.62, 3.1), (0.35, 0.06, 0.7), bevel=0.015)
            mirror(m, s, s * c["x"], 0.8, 3.85, 0.32)
        m.box("dark", (0, -0.15, 4.04), (1.6, 0.4, 0.04), bevel=0.01)  # grille
        for k in range(3):
            m.box("chrome", (0, -0.28 + k * 0.13, 4.065), (1.5, 0.035, 0.03))
        m.box("paint", (0, -0.5, 4.08), (2.5, 0.22, 0.2), bevel=0.05)  # bumper
        m.box("dark", (0, 1.36, 3.78), (2.3, 0.05, 0.25), bevel=0.015)  # visor

    def cab_glass(m, F):
        windscreen(m, c["x"], c["y0"], c["y1"], c["z0"], c["z1"], c["nose"], c["slope"])

    def deck(m, F):
        m.box("paint", (0, 0.65, -1.0), (2.5, 0.3, 6.0), bevel=0.04)
        for s in (-1, 1):
            m.box("dark", (s * 1.22, 0.84, -1.0), (0.05, 0.07, 6.0))
        for k in range(5):
            m.box("steel", (0.7, 0.81, 0.6 - k * 0.5), (0.9, 0.02, 0.4))  # tread plates of the walkway

    def boom_rest(m, F):
        m.box("dark", (0, 1.1, 1.52), (0.14, 0.6, 0.14), bevel=0.02)
        m.prism("dark", [(-0.2, 1.1), (0.2, 1.1), (0.15, 1.18), (-0.15, 1.18)], "z", 1.45, 1.6)  # saddle

    def turret(m, F):
        m.frame(F("Body/Turret"))
        m.cylinder("dark", (0, -0.05, 0), 1.05, 0.25, "y", 16, bevel=0.03)
        m.cylinder("paint", (0, 0.2, 0), 0.95, 0.3, "y", 16, bevel=0.04)

    def housing(m, F):
        m.frame(F("Body/Turret"))
        # The superstructure: engine house with a sloped back, on the turret.
        m.prism("paint", [(0.25, -1.7), (0.25, 1.1), (1.45, 1.1), (1.45, -1.1), (1.2, -1.7)], "x", -0.2, 1.1, 0.06)
        m.box("paint", (-0.75, 0.45, -0.6), (0.9, 0.4, 2.2), bevel=0.05)
        m.box("dark", (0.45, 1.47, -0.9), (1.1, 0.06, 0.9))  # grille on top
        for k in range(5):
            m.box("dark", (1.105, 0.9, -1.3 + k * 0.22), (0.02, 0.6, 0.08))  # louvres
        m.box("hazard", (0, 0.3, -1.71), (2.1, 0.1, 0.02))

    def window(m, F):
        m.frame(F("Body/Turret"))
        # The operator's cab on the turret's left.
        x0, x1, y0, y1, z0, z1 = -1.1, -0.2, 0.25, 2.0, -1.1, 0.6
        m.prism("paint", [(y0, z0), (y0, z1), (y1 - 0.25, z1 + 0.1), (y1, z1 - 0.2), (y1, z0)], "x", x0, x1, 0.05)
        g = 0.012
        m.quad("glass", (x0 + 0.1, y0 + 0.45, z1 + g + 0.02), (x1 - 0.1, y0 + 0.45, z1 + g + 0.02),
               (x1 - 0.1, y1 - 0.3, z1 + 0.09 + g), (x0 + 0.1, y1 - 0.3, z1 + 0.09 + g), (0, 0, 1))
        m.quad("glass", (x0 - g, y0 + 0.5, z0 + 0.15), (x0 - g, y0 + 0.5, z1 - 0.1), (x0 - g, y1 - 0.15, z1 - 0.25),
               (x0 - g, y1 - 0.15, z0 + 0.15), (-1, 0, 0))
        m.box("dark", (x0 + 0.45, y1 + 0.04, (z0 + z1) / 2), (0.7, 0.06, 1.2), bevel=0.02)
        m.box("amber", (x0 + 0.2, y1 + 0.12, z0 + 0.2), (0.16, 0.12, 0.16), bevel=0.02)

    def pivot(m, F):
        m.frame(F("Body/Turret/BoomMount"))
        # The boom's hinge: a pin across the boom (the mount's X is the prefab's up).
        m.frame(F("Body/Turret"))
        m.cylinder("dark", (0.35, 1.75, -0.55), 0.2, 0.95, "x", 10, bevel=0.02)
        for s in (-1, 1):
            m.prism("paint", [(1.25, -1.1), (1.25, 0.0), (1.75, -0.3), (1.95, -0.55), (1.75, -0.8)], "x",
                    0.35 + s * 0.36 - 0.05, 0.35 + s * 0.36 + 0.05, 0.015)

    def boom(m, F):
        m.frame(F(ARM))
        # Along Z; X is the boom's top. A box section that narrows to the tip, with a heel.
        m.prism("paint", rect(0.72, 0.62), "z", -1.0, 7.3, 0.06, scale1=0.9)
        m.prism("paint", [(-0.36, -1.6), (0.36, -1.6), (0.36, -0.9), (-0.2, -0.9)], "y", -0.28, 0.28, 0.04)
        for z in (0.5, 2.5, 4.5):
            m.box("dark", (0.365, 0, z), (0.02, 0.5, 0.06))
        m.cylinder("dark", (-0.45, 0, 2.25), 0.09, 0.5, "y", 8)  # the ram's lug

    def boom_stripe(m, F):
        m.frame(F(ARM))
        for k in range(4):
            z = 6.55 + k * 0.2
            m.quad("hazard" if k % 2 == 0 else "black", (0.335, -0.3, z), (0.335, 0.3, z), (0.335, 0.3, z + 0.2),
                   (0.335, -0.3, z + 0.2), (1, 0, 0))

    @own
    def lift_ram(m, F):
        # Along its own Y: the barrel low, the rod out of it.
        m.cylinder("dark", (0, -0.45, 0), 0.13, 1.5, "y", 8, bevel=0.02)
        m.cylinder("paint", (0, 0.6, 0), 0.07, 1.3, "y", 8)
        m.cylinder("dark", (0, 1.22, 0), 0.1, 0.1, "y", 8)

    def inner_boom(m, F):
        m.frame(F(INNER))
        # Along -X toward the tip (X grows back toward the turret); Z is the boom's top.
        m.prism("paint", rect(0.46, 0.42), "x", 0.0, 7.6, 0.04)
        m.box("dark", (7.55, 0, 0.235), (0.1, 0.3, 0.03))

    def tip_sleeve(m, F):
        m.frame(F(INNER))
        # The boom head: cheek plates either side of a sheave.
        for s in (-1, 1):
            m.prism("paint", [(-0.3, -0.95), (0.12, -0.95), (0.12, 0.3), (-0.1, 0.3), (-0.32, 0.0)], "y",
                    s * 0.19 - 0.04, s * 0.19 + 0.04, 0.015)
        m.cylinder("dark", (-0.16, 0, -0.68), 0.22, 0.22, "y", 12, bevel=0.02)
        m.cylinder("chrome", (-0.16, 0, -0.68), 0.06, 0.46, "y", 6)

    @own
    def tip_light(m, F):
        m.box("amber", (0, 0, 0), (0.05, 0.2, 0.12), bevel=0.015)

    def ram(m, F):
        m.frame(F(HEAD))
        # The head's ram: a rod that slides down out of the boom head with the block.
        m.cylinder("paint", (0, 0, 1.7), 0.08, 3.2, "z", 8)
        m.cylinder("dark", (0, 0, 0.3), 0.11, 0.14, "z", 8)

    def hook_block(m, F):
        m.frame(F(HEAD + "/Jack"))
        m.prism("paint", [(-0.3, -0.25), (0.3, -0.25), (0.35, 0.1), (0.2, 0.25), (-0.2, 0.25), (-0.35, 0.1)], "y",
                -0.22, 0.22, 0.04)
        for s in (-1, 1):
            m.cylinder("dark", (0, s * 0.25, 0.05), 0.18, 0.06, "y", 10)
        m.cylinder("chrome", (0, 0, 0.05), 0.05, 0.6, "y", 6)

    def hook(m, F):
        m.frame(F(HEAD + "/Jack"))
        m.cylinder("dark", (0, 0, -0.32), 0.045, 0.16, "z", 6)
        # The hook: a J of short pieces round a bend, in the X-Z plane.
        r, t = 0.13, 0.055
        cx, cz = 0.0, -0.55
        pts = [(cx - r * math.cos(math.radians(a)), cz - r * math.sin(math.radians(a))) for a in range(-90, 200, 36)]
        for (x0, z0), (x1, z1) in zip(pts, pts[1:]):
            L = math.hypot(x1 - x0, z1 - z0)
            nx, nz = -(z1 - z0) / L * t / 2, (x1 - x0) / L * t / 2
            m.prism("chrome", [(x0 - nx, z0 - nz), (x1 - nx, z1 - nz), (x1 + nx, z1 + nz), (x0 + nx, z0 + nz)],
                    "y", -0.03, 0.03)
        m.prism("hazard", [(-0.02, -0.42), (0.1, -0.42), (0.02, -0.34)], "y", -0.02, 0.02)  # the latch

    def outrigger(path, side):
        def beam(m, F):
            m.frame(F(path))
            x0, x1 = sorted((-side * 0.65, side * 0.72))
            m.box("paint", ((x0 + x1) / 2, 0, 0), (x1 - x0, 0.28, 0.3), bevel=0.03)
            m.box("hazard", (side * 0.62, 0, 0.152), (0.2, 0.24, 0.01))
            m.box("black", (side * 0.62, 0, -0.152), (0.2, 0.24, 0.01))
        return beam

    def foot(path):
        def build(m, F):
            m.frame(F(path))
            m.box("paint", (0, 0.22, 0), (0.3, 0.2, 0.28), bevel=0.03)
            m.cylinder("dark", (0, 0.0, 0), 0.1, 0.45, "y", 8)
            m.cylinder("chrome", (0, -0.22, 0), 0.07, 0.1, "y", 8)
            m.cylinder("dark", (0, -0.29, 0), 0.26, 0.07, "y", 10, bevel=0.02, radius1=0.22)
        return build

    def fenders(zs):
        def build(m, F):
            for s in (-1, 1):
                x0, x1 = sorted((s * 0.8, s * 1.42))
                for z in zs:
                    arch(m, "paint", z, -0.7, 0.7, x0, x1, 0.08)
                if len(zs) > 1:
                    a, b = min(zs), max(zs)
                    m.box("paint", ((x0 + x1) / 2, 0.04, (a + b) / 2), (x1 - x0, 0.08, b - a), bevel=0.01)
        return build

    def tank(m, F):
        m.cylinder("paint", (1.18, -0.45, 0.6), 0.27, 1.3, "z", 10, bevel=0.05)
        for z in (0.1, 1.1):
            m.cylinder("dark", (1.18, -0.45, z), 0.285, 0.05, "z", 10)
        m.cylinder("dark", (1.18, -0.17, 0.9), 0.06, 0.06, "y", 6)

    def ladder(m, F):
        for x in (-1.1, -0.7):
            m.box("paint", (x, 0.15, -4.03), (0.05, 1.1, 0.05))
        for k in range(4):
            m.box("dark", (-0.9, -0.25 + k * 0.28, -4.03), (0.4, 0.04, 0.06))

    def exhaust(m, F):
        m.cylinder("paint", (1.1, 1.45, 2.25), 0.075, 1.4, "y", 8, bevel=0.01)
        m.cylinder("dark", (1.1, 2.1, 2.25), 0.085, 0.12, "y", 8)
        m.box("steel", (1.1, 1.35, 2.33), (0.2, 0.6, 0.04), bevel=0.01)

    @own
    def beacon(m, F):
        m.cylinder("dark", (0, -0.05, 0), 0.1, 0.04, "y", 10)
        m.cylinder("amber", (0, 0.02, 0), 0.085, 0.12, "y", 10, bevel=0.03)

    def frame(m, F):
        rails(m, "paint", 1.5, -0.45, 0.4, -3.95, 3.95, members=6)

    parts = {
        "Body/Cab": ("Cab", cab),
        "Body/Cab/Cab Glass": ("Cab Glass", cab_glass),
        "Body/Deck": ("Deck", deck),
        "Body/Deck/Boom Rest": ("Boom Rest", boom_rest),
        "Body/Turret": ("Turret", turret),
        "Body/Turret/Housing": ("Housing", housing),
        "Body/Turret/Housing/Window": ("Operator Cab", window),
        "Body/Turret/BoomMount/Pivot": ("Boom Pivot", pivot),
        ARM + "/Boom": ("Boom Base", boom),
        ARM + "/Boom Stripe": ("Boom Stripe", boom_stripe),
        ARM + "/Lift Ram": ("Lift Ram", lift_ram),
        INNER + "/Inner Boom": ("Boom Inner", inner_boom),
        INNER + "/Tip Sleeve": ("Boom Head", tip_sleeve),
        INNER + "/Tip Light": ("Tip Light", tip_light),
        HEAD + "/Ram": ("Head Ram", ram),
        HEAD + "/Jack/Hook Block": ("Hook Block", hook_block),
        HEAD + "/Jack/Hook": ("Hook", hook),
        "Body/Front Fenders": ("Front Fenders", fenders([2.8])),
        "Body/Rear Fenders": ("Rear Fenders", fenders([-1.6, -3.0])),
        "Body/Tank": ("Tank", tank),
        "Body/Ladder": ("Ladder", ladder),
        "Body/Exhaust": ("Exhaust", exhaust),
        "Body/Lights/Headlight L": ("Headlight", lamp("paint", 0.36, 0.2)),
        "Body/Lights/Headlight R": ("Headlight", lamp("paint", 0.36, 0.2)),
        "Body/Lights/Tail Light L": ("Tail Light", facing_back(lamp("paint", 0.3, 0.14))),
        "Body/Lights/Tail Light R": ("Tail Light", facing_back(lamp("paint", 0.3, 0.14))),
        "Body/Lights/Beacon": ("Beacon", beacon),
        "Body/Frame": ("Frame", frame),
    }
    for o in outriggers:
        name, side = o[0], o[2]
        parts["Body/" + name] = ("Jack Beam " + name.split()[-1], outrigger("Body/" + name, side))
        parts["Body/" + name + "/Foot"] = ("Jack Foot " + name.split()[-1], foot("Body/" + name + "/Foot"))
    parts.update(_wheel_parts(root, 0.6, 0.5, dual_rear=True))
    return dress(root, "CraneTruck", parts)


# ---- the excavator -------------------------------------------------------------------------

def excavator(root):
    def undercarriage(m, F):
        # Two crawler tracks round the wheels, on a centre frame.
        m.box("paint", (0, -0.45, 0), (1.3, 0.4, 3.0), bevel=0.05)
        for s in (-1, 1):
            x0, x1 = sorted((s * 0.72, s * 1.38))
            r, y = 0.6, -0.55
            prof = [(y + r * math.sin(a), z0 + r * math.cos(a))
                    for z0, a0 in ((1.45, -90), (-1.45, 90)) for a in
                    [math.radians(a0 + 180 * k / 6) for k in range(7)]]
            m.prism("rubber", prof, "x", x0, x1, 0.04)
            # The track frame showing on the outside, with its rollers.
            xs = s * 1.385
            m.face("dark", [(xs, -0.85, -1.3), (xs, -0.85, 1.3), (xs, -0.25, 1.3), (xs, -0.25, -1.3)], (0, -0.55, 0))
            for k in range(5):
                z = -1.2 + k * 0.6
                m.cylinder("steel", (s * 1.39, -0.95, z), 0.1, 0.03, "x", 8)
            for k in range(14):
                z = -1.45 + k * 2.9 / 13
                m.box("black", (s * 1.05, 0.06, z), (0.68, 0.03, 0.07))

    def ring(m, F):
        m.cylinder("dark", (0, 0.0, -0.3), 0.9, 0.25, "y", 16, bevel=0.03)

    def house(m, F):
        m.prism("paint", [(0.0, -2.1), (0.0, 0.7), (1.1, 0.7), (1.1, -1.6), (0.9, -2.1)], "x", -1.15, 1.15, 0.06)
        m.frame(_mat((0, 0.55, -0.7)))
        for k in range(6):
            m.box("dark", (1.16, 0.0, -0.9 + k * 0.2), (0.02, 0.6, 0.07))  # engine louvres
        m.box("dark", (0.5, 0.56, -0.9), (0.9, 0.04, 1.0))
        m.cylinder("dark", (0.9, 0.85, -1.4), 0.06, 0.6, "y", 8)  # exhaust
        m.box("black", (0, 0.56, 1.3), (2.2, 0.03, 0.2))

    def counterweight(m, F):
        m.prism("dark", [(0.0, -1.9), (0.0, -2.2), (0.35, -2.42), (0.75, -2.42), (0.9, -2.2), (0.9, -1.9)], "x",
                -1.15, 1.15, 0.06)

    def cab(m, F):
        x0, x1, y0, y1, z0, z1 = -1.1, -0.1, 0.8, 2.1, -0.4, 0.9
        m.prism("paint", [(y0, z0), (y0, z1), (y1 - 0.1, z1 - 0.15), (y1, z1 - 0.3), (y1, z0)], "x", x0, x1, 0.05)
        m.box("dark", ((x0 + x1) / 2, y1 + 0.03, 0.25), (1.0, 0.05, 1.2), bevel=0.02)
        m.box("paint", (x1 + 0.02, 1.2, 0.82), (0.06, 0.8, 0.06))  # handrail

    def cab_glass(m, F):
        x0, x1, y0, y1, z0, z1 = -1.1, -0.1, 0.8, 2.1, -0.4, 0.9
        g = 0.012
        m.face("glass", [(x0 + 0.08, y0 + 0.3, z1 + g), (x1 - 0.08, y0 + 0.3, z1 + g),
                         (x1 - 0.08, y1 - 0.15, z1 - 0.2 + g), (x0 + 0.08, y1 - 0.15, z1 - 0.2 + g)], (-0.6, 1.45, 0.25))
        for xs in (x0 - g, x1 + g):
            m.face("glass", [(xs, y0 + 0.35, z0 + 0.12), (xs, y0 + 0.35, z1 - 0.1), (xs, y1 - 0.15, z1 - 0.35),
                             (xs, y1 - 0.15, z0 + 0.12)], (-0.6, 1.45, 0.25))
        m.face("glass", [(x0 + 0.1, y0 + 0.4, z0 - g), (x1 - 0.1, y0 + 0.4, z0 - g), (x1 - 0.1, y1 - 0.15, z0 - g),
                         (x0 + 0.1, y1 - 0.15, z0 - g)], (-0.6, 1.45, 0.25))

    @own
    def boom(m, F):
        # Along its Z, 3 m: a box section with a bend at the top, narrowing to the stick's hinge.
        m.prism("paint", rect(0.42, 0.5), "z", -1.5, 0.9, 0.05, scale1=0.85)
        m.prism("paint", rect(0.36, 0.42), "z", 0.85, 1.5, 0.04, scale1=0.85, shift1=(0, -0.12))
        m.cylinder("dark", (0, 0, -1.45), 0.14, 0.56, "x", 8)
        m.cylinder("dark", (0, -0.05, 1.45), 0.12, 0.5, "x", 8)

    @own
    def stick(m, F):
        m.prism("paint", rect(0.34, 0.4), "z", -1.1, 1.1, 0.04, scale1=0.85)
        m.cylinder("dark", (0, 0, 1.05), 0.1, 0.45, "x", 8)
        m.cylinder("chrome", (0, 0.3, -0.2), 0.05, 1.3, "z", 6)  # the bucket ram's rod
        m.cylinder("dark", (0, 0.3, -0.85), 0.08, 0.5, "z", 6)

    @own
    def boom_ram(m, F):
        m.cylinder("dark", (0, -0.4, 0), 0.11, 1.0, "y", 8, bevel=0.02)
        m.cylinder("paint", (0, 0.45, 0), 0.06, 0.9, "y", 8)

    @own
    def beacon(m, F):
        m.cylinder("dark", (0, -0.05, 0), 0.09, 0.04, "y", 10)
        m.cylinder("amber", (0, 0.02, 0), 0.075, 0.11, "y", 10, bevel=0.03)

    def bucket_shell(m, F):
        m.frame(F("Bucket"))
        # A scoop open to the front: a curved back of plates between two side plates.
        r = 0.42
        pts = [(0.3 - r + r * math.cos(math.radians(a)), -0.05 - r * math.sin(math.radians(a)) * 0.9 + 0.0)
               for a in range(-100, 100, 25)]
        for (y0, z0), (y1, z1) in zip(pts, pts[1:]):
            L = math.hypot(y1 - y0, z1 - z0)
            ny, nz = (z1 - z0) / L * 0.05, -(y1 - y0) / L * 0.05
            m.prism("paint", [(y0, z0), (y1, z1), (y1 + ny, z1 + nz), (y0 + ny, z0 + nz)], "x", -0.72, 0.72)
        prof = [(y, z) for (y, z) in pts] + [(0.3, -0.05 + 0.45)]
        for s in (-1, 1):
            x0, x1 = sorted((s * 0.72, s * 0.77))
            m.prism("paint", gltf.ccw(_hull(prof)), "x", x0, x1)
        m.box("dark", (0, 0.38, -0.35), (0.5, 0.12, 0.2), bevel=0.02)  # the linkage lugs

    def lip(m, F):
        m.frame(F("Bucket"))
        m.prism("dark", [(-0.24, 0.28), (-0.16, 0.3), (-0.26, 0.56), (-0.33, 0.54)], "x", -0.75, 0.75)

    def teeth(m, F):
        m.frame(F("Bucket"))
        for k in range(5):
            x = -0.56 + k * 0.28
            m.prism("dark", [(-0.33, 0.52), (-0.25, 0.55), (-0.36, 0.7)], "x", x - 0.06, x + 0.06, 0.0)

    parts = {
        "Undercarriage": ("Undercarriage", undercarriage),
        "Slewing Ring": ("Slewing Ring", ring),
        "House": ("House", house),
        "Counterweight": ("Counterweight", counterweight),
        "Cab": ("Cab", cab),
        "Cab Glass": ("Cab Glass", cab_glass),
        "Boom": ("Boom", boom),
        "Stick": ("Stick", stick),
        "Boom Ram": ("Boom Ram", boom_ram),
        "Beacon": ("Beacon", beacon),
        "Headlight L": ("Headlight", lamp("paint", 0.3, 0.18)),
        "Headlight R": ("Headlight", lamp("paint", 0.3, 0.18)),
        "Bucket/Curl/Bucket Shell": ("Bucket", bucket_shell),
        "Bucket/Curl/Bucket Lip": ("Bucket Lip", lip),
        "Bucket/Curl/Teeth": ("Bucket Teeth", teeth),
    }
    # The wheels turn inside the tracks: what shows of them is the sprocket hub on each side.
    @own
    def sprocket(m, F):
        m.cylinder("dark", (0, 0, 0), 0.32, 0.72, "x", 10, bevel=0.03)
        m.cylinder("steel", (0, 0, 0), 0.14, 0.76, "x", 6)
        for side in (-1, 1):
            x = side * 0.361
            for k in range(5):
                a = 2 * math.pi * k / 5
                cy, cz = math.cos(a) * 0.21, math.sin(a) * 0.21
                m.quad("black", (x, cy - 0.04, cz - 0.04), (x, cy + 0.04, cz - 0.04), (x, cy + 0.04, cz + 0.04),
                       (x, cy - 0.04, cz + 0.04), (side, 0, 0))
    for c in root.get("children", []):
        if c["name"].startswith("Wheel "):
            parts[c["name"]] = ("Sprocket", sprocket)
    return dress(root, "Excavator", parts)


def _hull(pts):
    """Convex hull of 2D points, counter-clockwise."""
    pts = sorted(set(pts))
    if len(pts) < 3:
        return pts

    def turn(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
    lo, hi = [], []
    for p in pts:
        while len(lo) >= 2 and turn(lo[-2], lo[-1], p) <= 0:
            lo.pop()
        lo.append(p)
    for p in reversed(pts):
        while len(hi) >= 2 and turn(hi[-2], hi[-1], p) <= 0:
            hi.pop()
        hi.append(p)
    return lo[:-1] + hi[:-1]


# ---- a parked car --------------------------------------------------------------------------

def car(root):
    """A small hatchback for the streets (origin on the ground, front +Z)."""
    def body(m, F):
        # Side profile pushed across: bonnet, raked screen, roof, hatch.
        prof = [(0.28, -1.95), (0.28, 1.95), (0.62, 2.0), (0.82, 1.85), (0.9, 1.05), (1.42, 0.35), (1.45, -1.2),
                (1.05, -1.95), (0.5, -2.02)]
        m.prism("paint", prof, "x", -0.86, 0.86, 0.07)
        m.box("dark", (0, 0.3, 0), (1.6, 0.14, 3.7))
        for z in (1.3, -1.3):
            for sx in (-1, 1):
                arch(m, "dark", z, 0.32, 0.36, *sorted((sx * 0.72, sx * 0.88)), thick=0.04, pieces=4)
        # Glass: windscreen, rear and side windows.
        m.quad("glass", (-0.72, 0.96, 1.0), (0.72, 0.96, 1.0), (0.66, 1.38, 0.42), (-0.66, 1.38, 0.42), (0, 1, 1.2))
        m.quad("glass", (-0.7, 1.08, -1.9), (0.7, 1.08, -1.9), (0.66, 1.4, -1.25), (-0.66, 1.4, -1.25), (0, 0.8, -1))
        for sx in (-1, 1):
            x = sx * 0.875
            m.face("glass", [(x, 0.95, 0.95), (x, 1.36, 0.38), (x, 1.38, -1.15), (x, 0.98, -1.75)], (0, 0.9, 0))
            mirror(m, sx, sx * 0.86, 0.98, 0.9, 0.14)
        for sx in (-1, 1):
            m.box("headlight", (sx * 0.58, 0.7, 1.99), (0.36, 0.14, 0.04), bevel=0.015)
            m.box("taillight", (sx * 0.62, 0.86, -1.99), (0.22, 0.16, 0.04), bevel=0.015)
        m.box("black", (0, 0.45, 2.02), (1.5, 0.12, 0.06))
        m.box("black", (0, 0.45, -2.04), (1.5, 0.12, 0.06))

    parts = {"Body": ("Body", body)}
    for c in root.get("children", []):
        if c["name"].startswith("Wheel "):
            parts[c["name"]] = ("Wheel", wheel(0.32, 0.22, holes=5))
    return dress(root, "Car", parts)


def traffic_car(root):
    """The car of the traffic: the hatchback's shape with fewer faces (no arches, no mirrors,
    square edges), since many drive at once and are mostly seen from afar."""
    def body(m, F):
        prof = [(0.28, -1.95), (0.28, 1.95), (0.62, 2.0), (0.82, 1.85), (0.9, 1.05), (1.42, 0.35), (1.45, -1.2),
                (1.05, -1.95), (0.5, -2.02)]
        m.prism("paint", prof, "x", -0.86, 0.86)
        m.box("dark", (0, 0.3, 0), (1.6, 0.14, 3.7))
        m.quad("glass", (-0.72, 0.96, 1.0), (0.72, 0.96, 1.0), (0.66, 1.38, 0.42), (-0.66, 1.38, 0.42), (0, 1, 1.2))
        m.quad("glass", (-0.7, 1.08, -1.9), (0.7, 1.08, -1.9), (0.66, 1.4, -1.25), (-0.66, 1.4, -1.25), (0, 0.8, -1))
        for sx in (-1, 1):
            x = sx * 0.875
            m.face("glass", [(x, 0.95, 0.95), (x, 1.36, 0.38), (x, 1.38, -1.15), (x, 0.98, -1.75)], (0, 0.9, 0))
            m.box("headlight", (sx * 0.58, 0.7, 1.99), (0.36, 0.14, 0.04))
            m.box("taillight", (sx * 0.62, 0.86, -1.99), (0.22, 0.16, 0.04))
    return dress(root, "TrafficCar", {"Body": ("Body", body)})


# ---- the tower crane -------------------------------------------------------------------------

def beam(m, mat, a, b, w):
    """A square steel member `w` thick from point a to point b (no end caps: they meet others)."""
    d = gltf.sub(b, a)
    if gltf.dot(d, d) < 1e-12:
        return
    n = gltf.norm(d)
    up = (0.0, 1.0, 0.0) if abs(n[1]) < 0.9 else (1.0, 0.0, 0.0)
    u = gltf.mul(gltf.norm(gltf.cross(n, up)), w / 2)
    v = gltf.mul(gltf.norm(gltf.cross(n, u)), w / 2)
    corners = [gltf.add(gltf.add(u, v), (0, 0, 0)), gltf.sub(u, v), gltf.mul(gltf.add(u, v), -1), gltf.sub(v, u)]
    mid = gltf.mul(gltf.add(a, b), 0.5)
    for i in range(4):
        c0, c1 = corners[i], corners[(i + 1) % 4]
        m.face(mat, [gltf.add(a, c0), gltf.add(a, c1), gltf.add(b, c1), gltf.add(b, c0)], mid)


def tower_crane(root, height, jib):
    """A tower crane's steel: a square lattice mast of 2 m sections, a triangular lattice jib
    and a flat counter-jib, drawn in the crane's paint (`paint`)."""
    def mast(m, F):
        h, bay, w, chord = 1.0, 2.0, 1.0, 0.16
        top = height - 1.2
        corners = [(-h, -h), (h, -h), (h, h), (-h, h)]
        for x, z in corners:
            beam(m, "paint", (x, 1.0, z), (x, top, z), chord)
        y = 1.0
        k = 0
        while y < top - 0.01:
            y1 = min(top, y + bay)
            for i in range(4):
                (x0, z0), (x1, z1) = corners[i], corners[(i + 1) % 4]
                beam(m, "paint", (x0, y1, z0), (x1, y1, z1), 0.09)
                # One diagonal a face, the way turning each bay: a zigzag up the mast.
                if k % 2:
                    beam(m, "paint", (x0, y, z0), (x1, y1, z1), 0.08)
                else:
                    beam(m, "paint", (x1, y, z1), (x0, y1, z0), 0.08)
            y, k = y1, k + 1
        # The slewing ring and the tower top over it.
        m.box("dark", (0, top + 0.3, 0), (2.4, 0.6, 2.4))
        for x, z in corners:
            beam(m, "paint", (x * 0.9, top + 0.6, z * 0.9), (0, top + 6.5, 0), 0.14)

    def jib_steel(m, F):
        y0 = height + 0.1
        base, apex = 0.6, 1.25
        z0, z1 = -1.0, jib - 4.0

        def top(z):  # the top chord falls toward the jib's tip
            return y0 + apex - 0.45 * (z - z0) / (z1 - z0)
        for x in (-base, base):
            beam(m, "paint", (x, y0, z0), (x, y0, z1), 0.12)
        beam(m, "paint", (0, top(z0), z0), (0, top(z1), z1), 0.12)
        z, k = z0, 0
        while z < z1 - 0.01:
            za = min(z1, z + 2.5)
            beam(m, "paint", (-base, y0, za), (base, y0, za), 0.07)
            for x in (-base, base):
                if k % 2:
                    beam(m, "paint", (x, y0, z), (0, top(za), za), 0.07)
                else:
                    beam(m, "paint", (0, top(z), z), (x, y0, za), 0.07)
            z, k = za, k + 1
        # Ties from the tower top to the jib and to the counter-jib.
        beam(m, "dark", (0, height + 6.3, 0), (0, top(z1 * 0.6), z1 * 0.6), 0.06)
        beam(m, "dark", (0, height + 6.3, 0), (0, y0 + 0.6, -13.5), 0.06)
        # The counter-jib: a flat frame with a walkway.
        for x in (-0.6, 0.6):
            beam(m, "paint", (x, y0 + 0.3, 0), (x, y0 + 0.3, -14), 0.14)
        for zz in range(-2, -15, -2):
            beam(m, "paint", (-0.6, y0 + 0.3, zz), (0.6, y0 + 0.3, zz), 0.08)
        m.box("steel", (0, y0 + 0.42, -7), (1.2, 0.06, 14))

    return dress(root, "TowerCrane", {"Mast": ("Mast", own(mast)), "Jib": ("Jib", own(jib_steel))})
