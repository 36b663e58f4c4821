"""Helpers shared by the scene generator: objects, meshes, colliders, prefab uses, widgets,
and a JSON writer that keeps the files readable and byte-for-byte repeatable.

Objects are plain dicts in the scene file's own shape (assets/FORMAT.md), so a module can
build them by hand where a helper does not fit.
"""

import json
import math
import os
import random

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# Layer of the trucks, the excavator and the ground: what ends a barrel or a loose brick.
LAYER_HAZARD = 10


def rng(seed):
    """A random source of its own for each use, so one module's changes never move another's."""
    return random.Random(seed)


def num(v):
    """Numbers as the files write them: whole numbers without a point, others to 4 places."""
    if isinstance(v, bool):
        return v
    if isinstance(v, int):
        return v
    r = round(float(v), 4)
    if r == 0:
        return 0
    if r == int(r) and abs(r) < 1e9:
        return int(r)
    return r


def vec(*v):
    if len(v) == 1 and isinstance(v[0], (list, tuple)):
        v = v[0]
    return [num(x) for x in v]


# ---- objects -------------------------------------------------------------------------------

def obj(name, pos=None, euler=None, scale=None, comps=None, children=None, tag=None, layer=None,
        active=None):
    o = {"name": name}
    if tag is not None and tag != "Untagged":
        o["tag"] = tag
    if layer:
        o["layer"] = layer
    if active is False:
        o["active"] = False
    if pos is not None and any(abs(x) > 1e-9 for x in pos):
        o["position"] = vec(pos)
    if euler is not None and any(abs(x) > 1e-9 for x in euler):
        o["euler"] = vec(euler)
    if scale is not None:
        if isinstance(scale, (int, float)):
            if scale != 1:
                o["scale"] = num(scale)
        elif any(abs(x - 1) > 1e-9 for x in scale):
            o["scale"] = vec(scale)
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def renderer(material, shape="box", shadows=True):
    c = {"type": "MeshRenderer", "shape": shape, "material": material}
    if not shadows:
        c["castShadows"] = False
    return c


def mesh(name, shape, material, pos=(0, 0, 0), scale=(1, 1, 1), euler=None, shadows=True, extra=None,
         children=None, **kw):
    """A visible part: a scaled leaf with one renderer."""
    comps = [renderer(material, shape, shadows)]
    if extra:
        comps += extra
    return obj(name, pos, euler, scale, comps, children, **kw)


def box_collider(size=(1, 1, 1), center=(0, 0, 0), trigger=False):
    c = {"type": "BoxCollider"}
    if trigger:
        c["isTrigger"] = True
    if any(abs(x) > 1e-9 for x in center):
        c["center"] = vec(center)
    c["size"] = vec(size)
    return c


def solid_box(name, material, pos, size, euler=None, shape="box", layer=None, shadows=True):
    """A static box that is seen and collides: a unit box scaled to `size`."""
    return obj(name, pos, euler, size, [renderer(material, shape, shadows), box_collider()], layer=layer)


def trigger_box(name, pos, size, comps=None, euler=None, children=None, active=None, tag=None):
    """An invisible volume: a box trigger of `size` (not scaled, so children keep metres)."""
    return obj(name, pos, euler, None, [box_collider(size, (0, size[1] / 2, 0), True)] + (comps or []),
               children, active=active, tag=tag)


def behaviour(cls, **fields):
    c = {"type": cls}
    for k in fields:
        c[k] = fields[k]
    return c


def prefab(path, name=None, pos=None, euler=None, scale=None, overrides=None, comps=None, children=None,
           tag=None, layer=None, active=None):
    o = {"prefab": path}
    if name:
        o["name"] = name
    if tag is not None:
        o["tag"] = tag
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    if pos is not None:
        o["position"] = vec(pos)
    if euler is not None and any(abs(x) > 1e-9 for x in euler):
        o["euler"] = vec(euler)
    if scale is not None:
        o["scale"] = num(scale) if isinstance(scale, (int, float)) else vec(scale)
    if overrides:
        o["overrides"] = overrides
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def yaw_of(dx, dz):
    """Heading in degrees of a direction on the ground: 0 is +Z, 90 is +X."""
    return math.degrees(math.atan2(dx, dz)) % 360


def rotate_y(x, z, deg):
    """(x, z) turned by `deg` about +Y the way the engine turns (+Z toward +X)."""
    a = math.radians(deg)
    return x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)


# ---- widgets -------------------------------------------------------------------------------

def rect(anchor=None, pivot=None, pos=None, size=None, anchor_min=None, anchor_max=None, color=None,
         raycast=None):
    """Layout keys of a widget, in the order the files write them."""
    r = {}
    if anchor is not None:
        r["anchor"] = vec(anchor)
    if anchor_min is not None:
        r["anchorMin"] = vec(anchor_min)
    if anchor_max is not None:
        r["anchorMax"] = vec(anchor_max)
    if pivot is not None:
        r["pivot"] = vec(pivot)
    if pos is not None:
        r["position"] = vec(pos)
    if size is not None:
        r["size"] = vec(size)
    if color is not None:
        r["color"] = color
    if raycast is not None:
        r["raycastTarget"] = raycast
    return r


STRETCH = {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}


def widget(cls, layout=None, **props):
    c = {"type": cls}
    if layout:
        c.update(layout)
    c.update(props)
    return c


def ui(name, comps, children=None, active=None):
    return obj(name, comps=comps, children=children, active=active)


def bind(target, handler, arg=None, component=None):
    b = {"target": target}
    if component:
        b["component"] = component
    b["handler"] = handler
    if arg is not None:
        b["arg"] = arg
    return b


# ---- files ---------------------------------------------------------------------------------

WIDTH = 110


def _inline(v):
    return json.dumps(v, ensure_ascii=False, separators=(", ", ": "))


def dumps(v, indent=0):
    """JSON with two-space indents where a value does not fit on its line, and on one line
    where it does: vectors, components and small objects stay readable at a glance."""
    pad = "  " * indent
    flat = _inline(v)
    if len(flat) + len(pad) <= WIDTH or not isinstance(v, (dict, list)) or not v:
        return flat
    inner = "  " * (indent + 1)
    if isinstance(v, list):
        # Lists of numbers wrap as text does, a few to a line.
        if all(isinstance(x, (int, float)) and not isinstance(x, bool) for x in v):
            lines, line = [], ""
            for x in v:
                s = _inline(x)
                if line and len(inner) + len(line) + len(s) + 2 > WIDTH:
                    lines.append(line.rstrip())
                    line = ""
                line += s + ", "
            lines.append(line.rstrip().rstrip(","))
            return "[\n" + ",\n".join(inner + l.rstrip(",") for l in lines) + "\n" + pad + "]"
        return "[\n" + ",\n".join(inner + dumps(x, indent + 1) for x in v) + "\n" + pad + "]"
    items = []
    for k, x in v.items():
        items.append(inner + json.dumps(k) + ": " + dumps(x, indent + 1).lstrip())
    return "{\n" + ",\n".join(items) + "\n" + pad + "}"


def file_text(doc, header=None):
    """A generated file's whole text: the header as // lines, then the JSON."""
    text = ""
    if header:
        text += "".join("// " + line + "\n" for line in header.splitlines())
    return text + dumps(doc) + "\n"


def is_current(relpath, doc, header=None):
    """Whether the file under assets/ already holds exactly this text."""
    try:
        with open(os.path.join(ASSETS, relpath), encoding="utf-8") as f:
            return f.read() == file_text(doc, header)
    except FileNotFoundError:
        return False


def write(relpath, doc, header=None):
    """Writes a file under assets/ if its text changed; returns True when it did."""
    text = file_text(doc, header)
    path = os.path.join(ASSETS, relpath)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


# Prefab files made by any module: relative path -> root object. gen.py writes them all.
PREFABS = {}


def add_prefab(relpath, root):
    if relpath in PREFABS and PREFABS[relpath] != root:
        raise ValueError("prefab %s is made twice, differently" % relpath)
    PREFABS[relpath] = root
    return relpath
