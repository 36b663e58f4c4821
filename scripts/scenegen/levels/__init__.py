"""One module per level: levelNN.build() returns the level's root object (authored inactive; the
level setup activates it), the vehicle's spawn pose and the time limit:

    {"root": obj("Level 2", active=False, children=[...]),
     "pos": (x, y, z), "rot": (0, yaw, 0), "timer": (minutes, seconds)}

and, where a level adds to the operator HUD, "operator_hud": [widgets] (authored inactive; the
level's root shows them when it starts).

Paths inside a level's content are scene paths ("Levels/Level 2/Drop Place 1"). The helpers here
are shared by the levels: spawn heights, route signs, arrows painted on the road, goal markers,
hint labels. A countdown of m minutes and s seconds (s > 0) runs out after s + 59 m seconds, and
each of the two countdowns only runs while its HUD is showing.
"""

import importlib

import city
import vehicles
from common import mesh, obj, prefab, widget, rect, ui

COUNT = 12
BONUS_COUNT = 6

# What hangs on the crane on each crane level (vehicles.LOAD_LOOKS); the crate elsewhere.
LOAD_LOOK = {2: "Look Sheets", 3: "Look Beam", 4: "Look Bricks", 5: "Look Bin", 7: "Look Bin",
             8: "Look Panel", 9: "Look Pillar", 11: "Look Pillar", 12: "Look Roof"}


def root_path(n):
    return "Levels/Level %d" % n


def spawn_y(kind):
    """Spawn height of a vehicle's origin: resting on the ground, dropped from 5 cm."""
    rest = {"truck": vehicles.TRUCK_REST, "crane": vehicles.CRANE_REST, "excavator": vehicles.EXCAVATOR_REST}[kind]
    return city.GROUND_TOP + rest + 0.05


def route_sign(name, x, z, facing_yaw, turn):
    """A blue sign standing at (x, z) whose face looks along `facing_yaw` (toward the driver who
    reads it); turn: "ahead", "right" or "left" as that driver sees it."""
    roll = {"ahead": 0, "right": 90, "left": -90}[turn]
    return prefab(city.P["route_sign"], name, (x, 0, z), (0, facing_yaw, 0),
                  overrides={"Arrow Pivot": {"euler": [0, 0, roll]}})


def road_arrow(name, x, z, yaw, material="RouteArrow"):
    """An arrow painted on the road, pointing along `yaw`."""
    return mesh(name, "arrow", material, (x, city.Y_MARK + 0.01, z), (2.6, 0.2, 4.2), euler=(0, yaw, 0), shadows=False)


def marker(name, x, z, sx, sz, material="Marker", y=None):
    """A glowing patch on the ground that shows where a goal is."""
    return mesh(name, "box", material, (x, city.Y_MARK + 0.02 if y is None else y, z), (sx, 0.04, sz), shadows=False)


def flag(name, x, z, material="SignGreen"):
    return obj(name, (x, 0, z), children=[
        mesh("Pole", "cylinder", "Pole", (0, 2, 0), (0.1, 4, 0.1)),
        mesh("Cloth", "box", material, (0.5, 3.5, 0), (1.0, 0.6, 0.04), shadows=False),
    ])


def hint(name, text, active=None):
    """A line of help on its own canvas, shown while its object is active: a strip under the
    mission line (the top of the view, clear of the work in the middle and of the buttons) that
    folds after a few seconds into a "?" chip beside the countdown; the chip opens it again."""
    r = rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -172), size=(860, 50))
    plate = dict(r)
    plate["raycastTarget"] = False
    chip = rect(anchor=(0.5, 1), pivot=(0, 1), pos=(112, -12), size=(90, 90))
    return ui(name, [widget("Canvas", None, referenceSize=[1280, 720], stayUnderBanners=True),
                     {"type": "HintStrip", "full": "./Text", "chip": "./Chip", "fullSeconds": 6}], [
        ui("Text", [
            widget("Image", plate, sprite="HudPanel", cornerRadius=20),
            widget("Text", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -172), size=(860, 50), raycast=False),
                   text=text, fontSize=24, bold=True),
        ]),
        ui("Chip", [
            widget("Image", dict(chip), sprite="HudPanel", cornerRadius=45),
            widget("Button", dict(chip), label="?", onClick=[{"target": "..", "handler": "Show"}]),
        ], active=False),
    ], active)


def crane_placeholder(n, x, z, yaw, timer=(3, 0)):
    """A crane level before its job is built: an empty root, the crane truck's spawn on the road
    by a yard (see city.LOTS) and a time limit."""
    return {"root": obj("Level %d" % n, active=False), "pos": (x, spawn_y("crane"), z), "rot": (0, yaw, 0),
            "timer": timer}


def build_bonus():
    """The bonus jobs (levels/bonusNN.py), bonus 1 first; each as a level, with the extra keys of
    levels/bonus_common.py."""
    out = []
    for n in range(1, BONUS_COUNT + 1):
        mod = importlib.import_module("levels.bonus%02d" % n)
        out.append(mod.build())
    return out


# The places a level's job is done at, when it has no drop places: its last stops.
_GOAL_NAMES = ("Hand Over", "Final Point", "Destination", "Unload Stop")


def job_centre(root):
    """Where a level's job is, for the camera that turns round it when the level is won: between
    the crane's bay and its drop places, or the middle of the truck's last stops."""
    stands, drops, goals = [], [], []

    def walk(o, ox, oz):
        p = o.get("position", [0, 0, 0])
        x, z = ox + p[0], oz + p[2]
        types = [c.get("type", "") for c in o.get("components", [])]
        name = o.get("name", "")
        if name == "Stand Mark":
            stands.append((x, z))
        elif any(t.startswith("DP") for t in types):
            drops.append((x, z))
        elif name in _GOAL_NAMES:
            goals.append((x, z))
        for c in o.get("children", []):
            walk(c, x, z)

    for c in root.get("children", []):
        walk(c, 0, 0)

    def mean(ps):
        return (sum(p[0] for p in ps) / len(ps), sum(p[1] for p in ps) / len(ps))
    if stands and drops:
        (sx, sz), (dx, dz) = mean(stands), mean(drops)
        return ((sx + dx) / 2, 0, (sz + dz) / 2)
    pts = goals or stands
    if not pts:
        raise ValueError("%s has no job to turn the win camera round" % root.get("name"))
    x, z = mean(pts)
    return (x, 0, z)


def build_all():
    out = []
    for n in range(1, COUNT + 1):
        mod = importlib.import_module("levels.level%02d" % n)
        lv = mod.build()
        rest = {k: v for k, v in lv["root"].items() if k not in ("name", "active")}
        look = LOAD_LOOK.get(n)
        if look:
            load = "Vehicles/Crane Truck/" + vehicles.CRANE_PATHS["load"]
            rest["components"] = rest.get("components", []) + [{
                "type": "PanelSwitch", "atStart": True,
                "hide": [load + "/Load Crate", load + "/Load Straps"], "show": [load + "/" + look]}]
        lv["root"] = dict({"name": "Level %d" % n, "active": False}, **rest)
        out.append(lv)
    return out
