"""Low-poly geometry and a glTF 2.0 writer, pure Python.

Geometry is built in the game's frame (left-handed: +X right, +Y up, +Z forward) in metres, as flat
shaded convex pieces with bevelled edges. A glTF file is right-handed, so the writer mirrors X
(and turns each triangle round, which keeps faces pointing out); the game's reader mirrors back.

    m = Mesh(scale=(2.2, 1.6, 1.6))          # the object that draws it is scaled so
    m.box("paint", (0, 0, 0), (2.2, 1.6, 1.6), bevel=0.06)
    m.prism("glass", [(u, v), ...], "x", -1.1, 1.1)

A mesh's positions are divided by its `scale`: the scene object that draws it keeps its authored
scale, and the part still comes out the size it was built in metres.
"""

import base64
import json
import math
import struct

# ---- small vector helpers -------------------------------------------------------------------


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, k):
    return (a[0] * k, a[1] * k, a[2] * k)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    l = math.sqrt(dot(a, a))
    return (a[0] / l, a[1] / l, a[2] / l) if l > 1e-12 else (0.0, 1.0, 0.0)


def centroid(pts):
    n = float(len(pts))
    return (sum(p[0] for p in pts) / n, sum(p[1] for p in pts) / n, sum(p[2] for p in pts) / n)


def newell(pts):
    n = [0.0, 0.0, 0.0]
    for i, a in enumerate(pts):
        b = pts[(i + 1) % len(pts)]
        n[0] += (a[1] - b[1]) * (a[2] + b[2])
        n[1] += (a[2] - b[2]) * (a[0] + b[0])
        n[2] += (a[0] - b[0]) * (a[1] + b[1])
    return tuple(n)


# ---- 2D profiles ---------------------------------------------------------------------------


def poly_area(p):
    return 0.5 * sum(p[i][0] * p[(i + 1) % len(p)][1] - p[(i + 1) % len(p)][0] * p[i][1] for i in range(len(p)))


def ccw(p):
    return list(p) if poly_area(p) >= 0 else list(reversed(p))


def chamfer2d(p, d):
    """Each corner of a convex polygon cut back by `d` along both its edges (less on short edges)."""
    if d <= 0:
        return list(p)
    out = []
    n = len(p)
    for i in range(n):
        a, b, c = p[i - 1], p[i], p[(i + 1) % n]
        la = math.hypot(b[0] - a[0], b[1] - a[1])
        lc = math.hypot(c[0] - b[0], c[1] - b[1])
        k = min(d, la * 0.45, lc * 0.45)
        out.append((b[0] + (a[0] - b[0]) * k / la, b[1] + (a[1] - b[1]) * k / la))
        out.append((b[0] + (c[0] - b[0]) * k / lc, b[1] + (c[1] - b[1]) * k / lc))
    return out


def inset2d(p, d):
    """A convex counter-clockwise polygon with every edge moved in by `d`."""
    n = len(p)
    lines = []
    for i in range(n):
        a, b = p[i], p[(i + 1) % n]
        ex, ey = b[0] - a[0], b[1] - a[1]
        l = math.hypot(ex, ey)
        if l < 1e-9:
            continue
        nx, ny = -ey / l, ex / l  # inward for a counter-clockwise polygon
        lines.append(((a[0] + nx * d, a[1] + ny * d), (ex / l, ey / l)))
    out = []
    for i in range(len(lines)):
        (p0, d0), (p1, d1) = lines[i - 1], lines[i]
        den = d0[0] * d1[1] - d0[1] * d1[0]
        if abs(den) < 1e-9:
            out.append(p1)
            continue
        t = ((p1[0] - p0[0]) * d1[1] - (p1[1] - p0[1]) * d1[0]) / den
        out.append((p0[0] + d0[0] * t, p0[1] + d0[1] * t))
    return out


def circle(r, sides, start=0.0, cx=0.0, cy=0.0):
    return [(cx + r * math.cos(start + 2 * math.pi * i / sides), cy + r * math.sin(start + 2 * math.pi * i / sides))
            for i in range(sides)]


def rect(w, h, cx=0.0, cy=0.0):
    return [(cx - w / 2, cy - h / 2), (cx + w / 2, cy - h / 2), (cx + w / 2, cy + h / 2), (cx - w / 2, cy + h / 2)]


def _to3(axis, u, v, c):
    if axis == "x":
        return (c, u, v)   # u: y, v: z
    if axis == "y":
        return (u, c, v)   # u: x, v: z
    return (u, v, c)       # u: x, v: y


# ---- meshes --------------------------------------------------------------------------------


class Mesh:
    """Triangles by material name, flat shaded; `scale` divides every position (see above)."""

    def __init__(self, scale=(1, 1, 1)):
        if isinstance(scale, (int, float)):
            scale = (scale, scale, scale)
        self.scale = tuple(float(s) for s in scale)
        self.prims = {}  # material -> (positions, normals, indices)
        self.offset = (0.0, 0.0, 0.0)

    def _local(self, p):
        p = add(p, self.offset)
        return (p[0] / self.scale[0], p[1] / self.scale[1], p[2] / self.scale[2])

    def face(self, mat, pts, inside=None):
        """A flat convex polygon (metres). `inside` is a point it must face away from."""
        if len(pts) < 3:
            return
        loc = [self._local(p) for p in pts]
        n = newell(loc)
        if dot(n, n) < 1e-14:
            return
        if inside is not None:
            c = centroid(loc)
            if dot(n, sub(c, self._local(inside))) < 0:
                loc.reverse()
                n = mul(n, -1)
        n = norm(n)
        pos, nrm, idx = self.prims.setdefault(mat, ([], [], []))
        base = len(pos)
        for p in loc:
            pos.append(p)
            nrm.append(n)
        for i in range(1, len(loc) - 1):
            idx.extend((base, base + i, base + i + 1))

    def triangles(self):
        return sum(len(p[2]) // 3 for p in self.prims.values())

    # -- solids ---------------------------------------------------------------------------

    def prism(self, mat, profile, axis, c0, c1, bevel=0.0, scale1=1.0, shift1=(0.0, 0.0), caps=True, round=False):
        """A convex 2D profile (u, v) pushed along `axis` from c0 to c1, every edge bevelled. The
        far end may be scaled about the profile's centre (a taper) and shifted in (u, v)."""
        prof = ccw(profile)
        cu = sum(p[0] for p in prof) / len(prof)
        cv = sum(p[1] for p in prof) / len(prof)
        ext = min(max(p[0] for p in prof) - min(p[0] for p in prof), max(p[1] for p in prof) - min(p[1] for p in prof))
        b = min(bevel, ext * 0.3, abs(c1 - c0) * 0.3)
        if b < 0.012:
            b = 0.0  # too small to see: not worth its triangles
        # A round profile has corners enough already: only its ends are bevelled.
        outer = prof if round else chamfer2d(prof, b)
        inner = inset2d(outer, b) if b > 0 else outer

        def far(p):
            return (cu + (p[0] - cu) * scale1 + shift1[0], cv + (p[1] - cv) * scale1 + shift1[1])

        lo, hi = (c0, c1) if c0 < c1 else (c1, c0)
        rings = []
        if b > 0:
            rings.append(([(p[0], p[1]) for p in inner], lo))
        rings.append(([(p[0], p[1]) for p in outer], lo + b))
        rings.append(([far(p) for p in outer], hi - b))
        if b > 0:
            rings.append(([far(p) for p in inner], hi))
        mid = _to3(axis, cu + shift1[0] * 0.5, cv + shift1[1] * 0.5, (lo + hi) / 2)
        n = len(outer)
        loops = [[_to3(axis, u, v, c) for (u, v) in ring] for ring, c in rings]
        for k in range(len(loops) - 1):
            a, bb = loops[k], loops[k + 1]
            for i in range(n):
                j = (i + 1) % n
                self.face(mat, [a[i], a[j], bb[j], bb[i]], mid)
        if caps:
            self.face(mat, loops[0], mid)
            self.face(mat, loops[-1], mid)

    def box(self, mat, centre, size, bevel=0.0, taper=1.0):
        """A box of `size` round `centre`, along Z (a taper narrows its +Z end)."""
        cx, cy, cz = centre
        sx, sy, sz = size
        self.prism(mat, rect(sx, sy, cx, cy), "z", cz - sz / 2, cz + sz / 2, bevel, taper)

    def cylinder(self, mat, centre, radius, length, axis="y", sides=10, bevel=0.0, radius1=None):
        u0, v0, c = {"x": (centre[1], centre[2], centre[0]), "y": (centre[0], centre[2], centre[1]),
                     "z": (centre[0], centre[1], centre[2])}[axis]
        scale1 = 1.0 if radius1 is None else radius1 / radius
        self.prism(mat, circle(radius, sides, math.pi / sides, u0, v0), axis, c - length / 2, c + length / 2, bevel,
                   scale1, round=True)

    def quad(self, mat, a, b, c, d, facing):
        """A one-sided flat quad facing along `facing`."""
        ctr = centroid([a, b, c, d])
        self.face(mat, [a, b, c, d], sub(ctr, facing))


# ---- the file ------------------------------------------------------------------------------


def _quat_euler(d):
    """The game's Euler angles (degrees; Z, then X, then Y) as a quaternion (x, y, z, w)."""
    def axis(ax, deg):
        h = math.radians(deg) / 2
        s = math.sin(h)
        return (s * ax[0], s * ax[1], s * ax[2], math.cos(h))

    def qmul(a, b):
        ax, ay, az, aw = a
        bx, by, bz, bw = b
        return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
                aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)

    return qmul(qmul(axis((0, 1, 0), d[1]), axis((1, 0, 0), d[0])), axis((0, 0, 1), d[2]))


def _f(v):
    """Floats as written: short and repeatable."""
    r = round(float(v), 6)
    return 0.0 if r == 0 else r


class Document:
    """One glTF file: named meshes, and nodes that place them as the prefab does."""

    def __init__(self, palette):
        self.palette = palette  # material name -> dict(color, emission, transparent, slot)
        self.meshes = {}        # name -> Mesh
        self.mesh_order = []
        self.nodes = []
        self.roots = []

    def mesh(self, name, m):
        if name in self.meshes:
            if self.meshes[name] is not m:
                raise ValueError("model mesh %r is made twice" % name)
            return name
        self.meshes[name] = m
        self.mesh_order.append(name)
        return name

    def node(self, name, pos=None, euler=None, scale=None, mesh=None, parent=None):
        n = {"name": name}
        if pos and any(abs(x) > 1e-9 for x in pos):
            n["translation"] = [_f(-pos[0]), _f(pos[1]), _f(pos[2])]
        if euler and any(abs(x) > 1e-9 for x in euler):
            x, y, z, w = _quat_euler(euler)
            n["rotation"] = [_f(x), _f(-y), _f(-z), _f(w)]
        if scale is not None:
            if isinstance(scale, (int, float)):
                scale = (scale, scale, scale)
            if any(abs(s - 1) > 1e-9 for s in scale):
                n["scale"] = [_f(s) for s in scale]
        if mesh is not None:
            n["mesh"] = self.mesh_order.index(mesh)
        self.nodes.append(n)
        i = len(self.nodes) - 1
        if parent is None:
            self.roots.append(i)
        else:
            self.nodes[parent].setdefault("children", []).append(i)
        return i

    def triangles(self):
        return sum(self.meshes[n].triangles() for n in self.mesh_order)

    def to_json(self):
        used = []
        for name in self.mesh_order:
            for mat in sorted(self.meshes[name].prims):
                if mat not in used:
                    used.append(mat)
        used.sort()
        materials = []
        for mat in used:
            p = self.palette[mat]
            r, g, b, a = p["color"]
            m = {"name": mat, "pbrMetallicRoughness": {"baseColorFactor": [_f(r), _f(g), _f(b), _f(a)],
                                                       "metallicFactor": _f(p.get("metal", 0)),
                                                       "roughnessFactor": _f(p.get("rough", 0.7))}}
            if p.get("emission"):
                m["emissiveFactor"] = [_f(x) for x in p["emission"]]
            if a < 1:
                m["alphaMode"] = "BLEND"
            if "slot" in p:
                # Drawn with the material the scene object names in that slot, so a repaint shows.
                m["extras"] = {"slot": p["slot"]}
            materials.append(m)

        blob = bytearray()
        views, accessors, meshes = [], [], []

        def view(data, target):
            while len(blob) % 4:
                blob.append(0)
            views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data), "target": target})
            blob.extend(data)
            return len(views) - 1

        for name in self.mesh_order:
            m = self.meshes[name]
            prims = []
            for mat in sorted(m.prims):
                pos, nrm, idx = m.prims[mat]
                # Mirrored X; each triangle turned round so it still faces out.
                mp = [(-p[0], p[1], p[2]) for p in pos]
                mn = [(-n[0], n[1], n[2]) for n in nrm]
                tri = []
                for i in range(0, len(idx), 3):
                    tri.extend((idx[i], idx[i + 2], idx[i + 1]))
                pdata = b"".join(struct.pack("<3f", *p) for p in mp)
                ndata = b"".join(struct.pack("<3f", *n) for n in mn)
                big = len(mp) > 65535
                idata = b"".join(struct.pack("<I" if big else "<H", i) for i in tri)
                # min and max of the float32 values actually stored
                fp = [struct.unpack("<3f", pdata[k * 12:k * 12 + 12]) for k in range(len(mp))]
                lo = [min(p[k] for p in fp) for k in range(3)]
                hi = [max(p[k] for p in fp) for k in range(3)]
                a_pos = len(accessors)
                accessors.append({"bufferView": view(pdata, 34962), "componentType": 5126, "count": len(mp),
                                  "type": "VEC3", "min": [float(x) for x in lo], "max": [float(x) for x in hi]})
                accessors.append({"bufferView": view(ndata, 34962), "componentType": 5126, "count": len(mn),
                                  "type": "VEC3"})
                accessors.append({"bufferView": view(idata, 34963), "componentType": 5125 if big else 5123,
                                  "count": len(tri), "type": "SCALAR"})
                prims.append({"attributes": {"POSITION": a_pos, "NORMAL": a_pos + 1}, "indices": a_pos + 2,
                              "material": used.index(mat), "mode": 4})
            meshes.append({"name": name, "primitives": prims})

        doc = {
            "asset": {"version": "2.0", "generator": "scripts/scenegen/models.py"},
            "scene": 0,
            "scenes": [{"nodes": self.roots}],
            "nodes": self.nodes,
            "meshes": meshes,
            "materials": materials,
            "buffers": [{"byteLength": len(blob),
                         "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}],
            "bufferViews": views,
            "accessors": accessors,
        }
        return json.dumps(doc, separators=(",", ":"), sort_keys=False) + "\n"
