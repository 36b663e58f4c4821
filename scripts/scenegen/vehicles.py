"""The vehicles: the road truck (entry 0), the crane truck (entry 1) with its arm rig, the level-1
excavator, and parked copies for the scenery. Chassis, wheels and tunings live here only: the
game, its tests, benchmarks and bots all drive the prefabs made from them.

Crane reach, measured on the built crane truck standing on its jacks on flat ground (the test
CityScene.TheArmReachesSeveralMetresOutAndFromTheGroundUp in tests/scenes prints these figures):
the jack's centre, from the turret pivot, the same whichever way the cockpit is turned.
    radius (horizontal) from the pivot:    6.3 .. 14.3 m
        tilt 1:   7.1 (arm in) .. 14.2 m (arm out)      tilt 35:  6.3 .. 14.0 m
    jack height above the ground:         0.1 .. 11.8 m
        tilt 1:   0.1 (head down) .. 3.4 m (head up)    tilt 35:  5.1 .. 11.8 m
    slide travel 7.1 m, head travel 3.25 m (each limit lets one step past)
    turret pivot: on the truck's centre line 2.6 m behind its origin, 2.46 m above the ground
    at rest (arm in, tilt 2, head near up) the jack hangs 7.1 m ahead of the pivot, 3.2 m up:
    0.5 m ahead of the front bumper
Pickups and drop places go within that ring, on the side the truck will face the site from.
"""

from common import (LAYER_HAZARD, add_prefab, behaviour, box_collider, mesh, obj, renderer, vec)
import assets
import models

# ---- tunings ----------------------------------------------------------------------------------

ROAD_TRUCK = {
    "chassis": (2.2, 1.4, 5.5), "com": (0, -0.5, 0), "mass": 2000, "drag": 0.05, "angularDrag": 0.5,
    "wheelY": -0.7, "track": 2.0, "front": [1.8], "rear": [-1.8],
    "tuning": {
        "wheelRadius": 0.5, "suspensionRestLength": 0.3, "suspensionStiffness": 35, "suspensionDamping": 4.0,
        "suspensionCompression": 4.5, "maxSuspensionTravel": 0.25, "frictionSlip": 1.3, "rollInfluence": 0.45,
        "engineForce": 5900, "brakeForce": 4300, "handbrakeForce": 9000, "coastBrakeForce": 250,
        "engineBrakeForce": 600,
        "maxSteerAngle": 35, "highSpeedSteer": 0.3, "steerSpeed": 4, "topSpeed": 62, "reverseSpeed": 18,
        "gearSpeeds": [22, 38, 52, 62],
    },
}

# The crane truck's tall, heavy body sits on stiff springs (the jacks and the boom want a steady
# base): its side forces act well below the contact (rollInfluence over 1) so it still leans like
# a loaded truck in a hard turn, about 5 degrees at 35 km/h and 11 at full lock flat out, and stays
# on its wheels.
CRANE_TRUCK = {
    "chassis": (2.5, 1.6, 8.0), "com": (0, -0.7, 0), "mass": 6000, "drag": 0.05, "angularDrag": 0.8,
    "wheelY": -0.7, "track": 2.2, "front": [2.8], "rear": [-1.6, -3.0],
    "tuning": {
        "wheelRadius": 0.6, "suspensionRestLength": 0.3, "suspensionStiffness": 30, "suspensionDamping": 4.5,
        "suspensionCompression": 5.0, "maxSuspensionTravel": 0.25, "frictionSlip": 1.2, "rollInfluence": 2.5,
        "engineForce": 18500, "brakeForce": 9600, "handbrakeForce": 16000, "coastBrakeForce": 500,
        "engineBrakeForce": 1200,
        "maxSteerAngle": 30, "highSpeedSteer": 0.35, "steerSpeed": 3, "topSpeed": 52, "reverseSpeed": 12,
        "gearSpeeds": [16, 30, 42, 52],
    },
}

# A wheeled excavator: slow, short, with its bucket out in front.
EXCAVATOR = {
    "chassis": (2.4, 1.2, 4.4), "com": (0, -0.6, 0.3), "mass": 4500, "drag": 0.05, "angularDrag": 0.8,
    "wheelY": -0.55, "track": 2.1, "front": [1.45], "rear": [-1.45],
    "tuning": {
        "wheelRadius": 0.55, "suspensionRestLength": 0.3, "suspensionStiffness": 32, "suspensionDamping": 4.5,
        "suspensionCompression": 5.0, "maxSuspensionTravel": 0.25, "frictionSlip": 1.4, "rollInfluence": 0.04,
        "engineForce": 16000, "brakeForce": 9000, "handbrakeForce": 12000, "coastBrakeForce": 600,
        "maxSteerAngle": 32, "highSpeedSteer": 0.5, "steerSpeed": 3, "topSpeed": 22, "reverseSpeed": 10,
        "gearSpeeds": [12, 22], "onScreenDriving": True,
    },
}


def rest_height(kind):
    """Height of the vehicle's origin above flat ground at rest (as restHeight() in the code)."""
    t = kind["tuning"]
    wheels = 2 * (len(kind["front"]) + len(kind["rear"]))
    sag = 9.81 / (wheels * t["suspensionStiffness"])
    return t["wheelRadius"] - kind["wheelY"] - sag


TRUCK_REST = rest_height(ROAD_TRUCK)
CRANE_REST = rest_height(CRANE_TRUCK)
EXCAVATOR_REST = rest_height(EXCAVATOR)


def _wheels(kind):
    """Wheel children named as the code names them, and the controller's two wheel lists."""
    r = kind["tuning"]["wheelRadius"]
    half = kind["track"] / 2
    out, front, rear = [], [], []
    for axles, tag, lst in ((kind["front"], "F", front), (kind["rear"], "R", rear)):
        for n, z in enumerate(axles):
            for side in ("L", "R"):
                name = "Wheel %s%s%s" % (tag, "2" if n else "", side)
                x = -half if side == "L" else half
                out.append(mesh(name, "wheel", "Rubber", (x, kind["wheelY"], z), (0.5, 2 * r, 2 * r)))
                lst.append("./" + name)
    return out, front, rear


def _physics(kind, controls=None, extra_tuning=None):
    t = dict(kind["tuning"])
    if extra_tuning:
        t.update(extra_tuning)
    comps = [
        box_collider(kind["chassis"]),
        {"type": "RigidBody", "mass": kind["mass"], "drag": kind["drag"], "angularDrag": kind["angularDrag"],
         "centerOfMass": vec(kind["com"])},
    ]
    wheels, front, rear = _wheels(kind)
    ctl = {"type": "DrivingController"}
    ctl.update(t)
    ctl["frontWheels"] = front
    ctl["rearWheels"] = rear
    ctl["driveControls"] = controls
    comps.append(ctl)
    return comps, wheels


def _engine_sound(volume=0.35):
    return {"type": "AudioSource", "clip": "Engine", "volume": volume, "loop": True, "playOnAwake": True,
            "spatial": True}


# ---- the road truck -------------------------------------------------------------------------

def truck_body(paint="TruckPaint"):
    """The truck's look, shared by the driven truck and its parked copies (origin = chassis centre)."""
    return [
        mesh("Frame", "box", "DarkSteel", (0, -0.45, 0), (1.6, 0.3, 5.4)),
        mesh("Cab", "box", paint, (0, 0.3, 1.9), (2.2, 1.6, 1.6)),
        mesh("Cab Roof", "box", paint, (0, 1.15, 1.85), (2.05, 0.12, 1.45)),
        mesh("Windscreen", "box", "Glass", (0, 0.55, 2.71), (1.9, 0.7, 0.04), shadows=False),
        mesh("Side Windows", "box", "Glass", (0, 0.62, 2.1), (2.24, 0.52, 0.9), shadows=False),
        mesh("Grille", "box", "DarkSteel", (0, -0.05, 2.71), (1.5, 0.45, 0.04)),
        mesh("Bumper", "box", "Chrome", (0, -0.5, 2.78), (2.2, 0.22, 0.18)),
        mesh("Headlight L", "box", "Headlight", (-0.78, -0.12, 2.72), (0.32, 0.18, 0.05), shadows=False),
        mesh("Headlight R", "box", "Headlight", (0.78, -0.12, 2.72), (0.32, 0.18, 0.05), shadows=False),
        mesh("Bed", "box", "Steel", (0, -0.18, -0.95), (2.2, 0.16, 3.6)),
        mesh("Bed Side L", "box", paint, (-1.05, 0.17, -0.95), (0.1, 0.55, 3.6)),
        mesh("Bed Side R", "box", paint, (1.05, 0.17, -0.95), (0.1, 0.55, 3.6)),
        mesh("Bed Front", "box", paint, (0, 0.3, 0.9), (2.2, 0.8, 0.1)),
        mesh("Tailgate", "box", paint, (0, 0.17, -2.72), (2.2, 0.55, 0.08)),
        mesh("Tail Light L", "box", "TailLight", (-0.85, -0.35, -2.77), (0.3, 0.14, 0.04), shadows=False),
        mesh("Tail Light R", "box", "TailLight", (0.85, -0.35, -2.77), (0.3, 0.14, 0.04), shadows=False),
        mesh("Exhaust", "cylinder", "Chrome", (0.98, 0.95, 1.05), (0.12, 1.3, 0.12)),
        mesh("Fender F", "box", "DarkSteel", (0, -0.12, 1.8), (2.5, 0.08, 1.2)),
        mesh("Fender R", "box", "DarkSteel", (0, -0.12, -1.8), (2.5, 0.08, 1.2)),
        mesh("Fuel Tank", "cylinder", "Chrome", (-0.95, -0.55, 0.45), (0.45, 0.9, 0.45), euler=(90, 0, 0)),
    ]


def truck_cargo():
    return obj("Cargo", active=False, children=[
        mesh("Crate 1", "box", "Wood", (0, 0.35, -0.25), (1.8, 0.9, 1.3)),
        mesh("Crate 2", "box", "Wood", (-0.45, 0.3, -1.75), (0.9, 0.8, 1.3)),
        mesh("Crate 3", "box", "ContainerRed", (0.45, 0.3, -1.75), (0.9, 0.8, 1.3)),
        mesh("Strap", "box", "DarkSteel", (0, 0.82, -0.25), (1.86, 0.03, 0.12), shadows=False),
    ])


def truck():
    comps, wheels = _physics(ROAD_TRUCK)
    comps.append(_engine_sound())
    root = obj("Truck", comps=comps, tag="Truck", layer=LAYER_HAZARD,
               children=truck_body() + [truck_cargo()] + wheels)
    models.truck(root)
    return add_prefab("prefabs/Truck.json", root)


def parked_truck():
    """The truck's look standing still: one static box, no controller (it must never be the
    current vehicle). Its origin is where the driven truck's origin is at rest."""
    wheels, _, _ = _wheels(ROAD_TRUCK)
    root = obj("Parked Truck", comps=[box_collider(ROAD_TRUCK["chassis"])], children=truck_body() + wheels)
    models.truck(root)
    return add_prefab("prefabs/ParkedTruck.json", root)


def tipper_truck():
    """A parked tipper lorry whose bed tips (DallaOpen) and comes back (DallaClose); the bed pivots
    on its rear edge. For the levels that load containers onto a truck."""
    assets.animation("DallaOpen", [assets.track("Bed Pivot", "euler", [(0, (0, 0, 0)), (1.6, (-38, 0, 0))])])
    assets.animation("DallaClose", [assets.track("Bed Pivot", "euler", [(0, (-38, 0, 0)), (1.6, (0, 0, 0))])])
    wheels, _, _ = _wheels(ROAD_TRUCK)
    body = [m for m in truck_body("MachinePaint") if not m["name"].startswith(("Bed", "Tailgate"))]
    bed = obj("Bed Pivot", (0, -0.1, -2.75), children=[
        mesh("Bed Floor", "box", "Steel", (0, 0, 1.8), (2.2, 0.16, 3.6)),
        mesh("Bed Side L", "box", "MachinePaint", (-1.05, 0.45, 1.8), (0.1, 0.9, 3.6)),
        mesh("Bed Side R", "box", "MachinePaint", (1.05, 0.45, 1.8), (0.1, 0.9, 3.6)),
        mesh("Bed Front", "box", "MachinePaint", (0, 0.5, 3.55), (2.2, 1.0, 0.1)),
        mesh("Tailgate", "box", "MachinePaint", (0, 0.45, 0.04), (2.2, 0.9, 0.08)),
    ])
    root = obj("Tipper Truck", comps=[
        box_collider(ROAD_TRUCK["chassis"]),
        {"type": "LegacyAnimation", "clips": ["DallaOpen", "DallaClose"], "clip": "DallaOpen"},
        {"type": "AudioSource", "clip": "Hydraulic", "volume": 0.6, "spatial": True},
    ], children=body + [bed] + wheels)
    models.tipper(root)
    return add_prefab("prefabs/TipperTruck.json", root)


# ---- the crane truck -----------------------------------------------------------------------

# The arm rig, as the arm controls move it (limits in gameplay/GameManagerScript.cpp):
#   MainPipe    local euler (0, tilt, 0), tilt 1..35
#   InnerPipe   local x -0.09 (in) .. -1.5 (out), under a frame of scale 5: 0.45 .. 7.5 m out
#   PipeHead    local z 0.0999 (up) .. -0.02 (down), under frames of scale 25: 3 m of travel
TURRET_POS = (0, 1.2, -2.6)        # on the body
BOOM_MOUNT = (0.35, 1.75, -0.55)   # on the turret
SLIDE_AT = 7.2                     # the slide frame's distance along the boom: the jack hangs clear of the cab
HEAD_DROP = -0.7                   # head frame below the boom tip, in the inner pipe's units (x5)
START_TILT = 2
START_SLIDE = -0.09
START_HEAD = 0.09

OUTRIGGERS = [
    # name, beam position on the body, direction out (-1 left, +1 right), animator states
    ("Outrigger FL", (-0.75, -0.45, 1.75), -1, ("StandAnimation", "StandAnimation_Rev")),
    ("Outrigger FR", (0.75, -0.45, 1.75), 1, ("StandAnimation2", "StandAnimation2_Rev2")),
    ("Outrigger RL", (-0.75, -0.45, -3.82), -1, ("StandAnimation3", "StandAnimation3_Rev3")),
    ("Outrigger RR", (0.75, -0.45, -3.82), 1, ("StandAnimation4", "StandAnimation4_Rev4")),
]
BEAM_SCALE = (1.3, 0.28, 0.3)
BEAM_TRAVEL = 1.0    # metres out
FOOT_DROP = 0.5      # metres down
FOOT_LENGTH = 0.6


def _outrigger(name, pos, side, states):
    tag = name.split()[-1]
    out_clip, in_clip = "Outrigger%sOut" % tag, "Outrigger%sIn" % tag
    x0, y0, z0 = pos
    x1 = x0 + side * BEAM_TRAVEL
    # The foot hangs at the beam's outer end; its positions are in the beam's scaled units.
    fx = side * 0.42
    fy_up, fy_down = 0.0, -FOOT_DROP / BEAM_SCALE[1]
    assets.animation(out_clip, [
        assets.track("", "position", [(0, (x0, y0, z0)), (0.8, (x1, y0, z0)), (1.6, (x1, y0, z0))]),
        assets.track("Foot", "position", [(0, (fx, fy_up, 0)), (0.8, (fx, fy_up, 0)), (1.6, (fx, fy_down, 0))]),
    ])
    assets.animation(in_clip, [
        assets.track("", "position", [(0, (x1, y0, z0)), (0.8, (x1, y0, z0)), (1.6, (x0, y0, z0))]),
        assets.track("Foot", "position", [(0, (fx, fy_down, 0)), (0.8, (fx, fy_up, 0)), (1.6, (fx, fy_up, 0))]),
    ])
    foot = mesh("Foot", "box", "DarkSteel", (fx, fy_up, 0), (0.26 / BEAM_SCALE[0], FOOT_LENGTH / BEAM_SCALE[1], 0.8))
    return mesh(name, "box", "CranePaint", pos, BEAM_SCALE, extra=[
        {"type": "Animator", "states": {states[0]: out_clip, states[1]: in_clip}},
    ], children=[foot])


# The cargo a level hangs on the crane instead of the crate (levels switch them at start): name,
# shape, material and size in metres (x, y across, z up), the bottom level with the crate's.
LOAD_LOOKS = {
    "Look Sheets": ("box", "CraneSheet", (1.7, 1.3, 0.35)),
    "Look Beam": ("box", "CraneRoofPanel", (1.8, 0.4, 0.4)),
    "Look Bricks": ("box", "Brick", (1.4, 0.6, 0.9)),
    "Look Bin": ("box", "CraneBin", (1.5, 1.2, 1.1)),
    "Look Panel": ("box", "Hut", (1.8, 0.25, 1.1)),
    "Look Pillar": ("cylinder", "Concrete", (0.55, 0.55, 1.1)),
    "Look Roof": ("box", "CraneRoofPanel", (1.8, 1.8, 0.25)),
}


def load_looks(k):
    out = []
    for name, (shape, material, (sx, sy, sz)) in sorted(LOAD_LOOKS.items()):
        z = (-0.55 + sz / 2) * k
        if shape == "cylinder":  # a cylinder stands along its own Y: turn it upright in Z
            out.append(obj(name, (0, 0, z), active=False, children=[
                mesh("Mesh", shape, material, (0, 0, 0), (sx * k, sz * k, sy * k), euler=(90, 0, 0))]))
        else:
            out.append(obj(name, (0, 0, z), active=False, children=[
                mesh("Mesh", shape, material, (0, 0, 0), (sx * k, sy * k, sz * k))]))
    return out


# The drop line under the hook and the spot where it lands.
assets.material("DropLine", "#ffd21fd0", emission="#8a6a00", transparent=True)
assets.material("DropSpot", "#05070a70", transparent=True)


def crane_truck():
    assets.animation("CraneUp", [assets.track("Boom Rest", "position", [(0, (0, 0.5, 0.42)), (1.0, (0, -0.6, 0.42))])])
    assets.animation("CraneDown", [assets.track("Boom Rest", "position", [(0, (0, -0.6, 0.42)), (1.0, (0, 0.5, 0.42))])])

    # 1/25 of a metre under the head frames: the jack, its load and the ram are built in metres
    # and divided here.
    k = 1 / 25.0
    load = obj("Load", (0, 0, -1.05 * k), tag="luggage", active=False,
               comps=[box_collider((1.6 * k, 1.6 * k, 1.1 * k))],
               children=[mesh("Load Crate", "box", "ContainerRed", (0, 0, 0), (1.6 * k, 1.6 * k, 1.1 * k)),
                         mesh("Load Straps", "box", "DarkSteel", (0, 0, 0.35 * k), (0.1 * k, 1.64 * k, 0.6 * k),
                              shadows=False)] + load_looks(k))
    jack = obj("Jack", tag="jeck", comps=[box_collider((0.7 * k, 0.7 * k, 0.5 * k))], children=[
        mesh("Hook Block", "box", "Hazard", (0, 0, 0), (0.7 * k, 0.7 * k, 0.5 * k)),
        mesh("Hook", "cylinder", "DarkSteel", (0, 0, -0.4 * k), (0.22 * k, 0.3 * k, 0.22 * k), euler=(90, 0, 0)),
        load,
    ])
    pipe_head = obj("PipeHead", (0, 0, START_HEAD), children=[
        mesh("Ram", "cylinder", "Chrome", (0, 0, 1.7 * k), (0.24 * k, 3.2 * k, 0.24 * k), euler=(90, 0, 0)),
        jack,
    ])
    head_frame = obj("HeadFrame", (0, 0, HEAD_DROP), scale=5, children=[pipe_head])
    m = 1 / 5.0  # metres under the slide frame
    inner = obj("InnerPipe", (START_SLIDE, 0, 0), children=[
        mesh("Inner Boom", "box", "BoomSteel", (3.8 * m, 0, 0), (7.6 * m, 0.46 * m, 0.42 * m)),
        mesh("Tip Sleeve", "box", "BoomSteel", (-0.1 * m, 0, -0.35 * m), (0.45 * m, 0.5 * m, 1.3 * m)),
        mesh("Tip Light", "box", "TailLight", (-0.34 * m, 0, 0.2 * m), (0.04 * m, 0.2 * m, 0.12 * m), shadows=False),
        head_frame,
    ])
    slide = obj("SlideFrame", (0, 0, SLIDE_AT), euler=(0, 90, 0), scale=5, children=[inner])
    # Main pipe axes: +Z along the boom, +X the boom's up, +Y across it.
    main_pipe = obj("MainPipe", euler=(0, START_TILT, 0), children=[
        mesh("Boom", "box", "BoomSteel", (0, 0, 2.85), (0.72, 0.62, 8.9)),
        mesh("Boom Stripe", "box", "Hazard", (0.37, 0, 6.9), (0.02, 0.64, 0.8), shadows=False),
        mesh("Lift Ram", "cylinder", "Chrome", (-0.75, 0, 1.2), (0.22, 2.4, 0.22), euler=(-60, 0, 0)),
        slide,
    ])
    boom_mount = obj("BoomMount", BOOM_MOUNT, euler=(0, 0, 90), children=[
        mesh("Pivot", "cylinder", "DarkSteel", (0, 0, 0), (0.5, 0.8, 0.5)),
        main_pipe,
    ])
    housing = mesh("Housing", "box", "CranePaint", (0, 0.85, -0.3), (2.2, 1.2, 2.8), children=[
        mesh("Window", "box", "CraneGlass", (-0.3, 0.12, 0.2), (0.42, 0.55, 0.64), shadows=False),
    ])
    # The operator's view (placed every frame by OperatorView, whichever way the cockpit turns):
    # it keeps one heading while the crane stands and frames the cab, the hook, the load and its
    # place between the pad's clusters (the HUD's work area, set where the truck is placed).
    op_camera = obj("Operator Camera", (-3.2, 7.2, -8.5), euler=(24, 6, 0), active=False,
                    comps=[{"type": "Camera", "fieldOfView": 60, "nearClip": 0.3, "farClip": 900},
                           {"type": "OperatorView", "pivot": "..", "side": 65, "elevation": 40,
                            "hook": "../BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack",
                            "load": "../BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack/Load",
                            "cab": "../../Cab", "house": "../Housing"}])
    turret = obj("Turret", TURRET_POS, comps=[renderer("CranePaint", "cylinder")],
                 children=[housing, boom_mount, op_camera])

    body_children = [
        mesh("Cab", "box", "CranePaint", (0, 0.45, 3.2), (2.5, 1.9, 1.6), children=[
            mesh("Cab Glass", "box", "Glass", (0, 0.16, 0.02), (0.9, 0.36, 1.02), shadows=False),
        ]),
        mesh("Deck", "box", "CranePaint", (0, 0.65, -1.0), (2.5, 0.3, 6.0), extra=[
            {"type": "Animator", "states": {"craneUp": "CraneUp", "craneDown": "CraneDown"}},
        ], children=[mesh("Boom Rest", "box", "DarkSteel", (0, 0.5, 0.42), (0.16, 2.0, 0.03))]),
        turret,
    ]
    body_children += [_outrigger(*o) for o in OUTRIGGERS]
    body_children += [
        mesh("Front Fenders", "box", "CranePaint", (0, -0.02, 2.8), (2.9, 0.1, 1.5)),
        mesh("Rear Fenders", "box", "CranePaint", (0, -0.02, -2.3), (2.9, 0.1, 2.8)),
        mesh("Tank", "cylinder", "CranePaint", (1.18, -0.45, 0.6), (0.55, 1.3, 0.55), euler=(90, 0, 0)),
        mesh("Ladder", "box", "CranePaint", (-0.9, 0.15, -4.03), (0.5, 1.1, 0.06)),
        mesh("Exhaust", "cylinder", "CranePaint", (1.1, 1.45, 2.25), (0.15, 1.4, 0.15)),
        obj("Lights", children=[
            mesh("Headlight L", "box", "Headlight", (-0.85, -0.2, 4.02), (0.36, 0.2, 0.05), shadows=False),
            mesh("Headlight R", "box", "Headlight", (0.85, -0.2, 4.02), (0.36, 0.2, 0.05), shadows=False),
            mesh("Tail Light L", "box", "TailLight", (-0.95, -0.4, -4.02), (0.3, 0.14, 0.05), shadows=False),
            mesh("Tail Light R", "box", "TailLight", (0.95, -0.4, -4.02), (0.3, 0.14, 0.05), shadows=False),
            mesh("Beacon", "cylinder", "TailLight", (0.8, 1.5, 2.9), (0.18, 0.14, 0.18), shadows=False),
        ]),
        mesh("Frame", "box", "DarkSteel", (0, -0.45, 0), (1.8, 0.5, 7.9)),
    ]
    body = obj("Body", children=body_children)

    # The drop line and shadow spot under the hook while the crane is worked.
    jack_path = "Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack"
    drop_guide = obj("Drop Guide", comps=[{
        "type": "HookGuide", "hook": "../" + jack_path, "load": "../" + jack_path + "/Load",
        "view": "../Body/Turret/Operator Camera", "line": "./Line", "spot": "./Spot", "body": ".."}], children=[
        mesh("Line", "box", "DropLine", (0, 0, 0), (0.06, 1, 0.06), shadows=False, active=False),
        mesh("Spot", "cylinder", "DropSpot", (0, 0, 0), (1.4, 0.02, 1.4), shadows=False, active=False),
    ])
    comps, wheels = _physics(CRANE_TRUCK)
    comps.append(_engine_sound(0.4))
    root = obj("Crane Truck", comps=comps, tag="Truck", layer=LAYER_HAZARD, children=[body, drop_guide] + wheels)
    models.crane(root, OUTRIGGERS)
    return add_prefab("prefabs/CraneTruck.json", root)


# Paths inside the crane truck that the game manager works (from the truck's root).
CRANE_PATHS = {
    "cockPit": "Body/Turret",
    "mainPipe": "Body/Turret/BoomMount/MainPipe",
    "innerPipe": "Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe",
    "pipeHead": "Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead",
    "jack": "Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack",
    "load": "Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Jack/Load",
    "camera": "Body/Turret/Operator Camera",
    "outriggers": ["Body/" + o[0] for o in OUTRIGGERS],
}


# ---- the excavator -------------------------------------------------------------------------

BUCKET_PIN = (0, 0.3, -0.1)  # in the bucket: where the stick holds it, what it curls about


def excavator():
    """The level-1 machine: tagged "Player", drives on its own controls; the bucket in front
    ("craneFront") scoops a heap of mud, which then shows in the bucket."""
    comps, wheels = _physics(EXCAVATOR)
    comps.append(_engine_sound(0.4))
    # The bucket's collider scoops and never moves; its plates ("Curl", about the pin where the
    # stick holds it) curl in once mud is in, and the mud with them (BucketCurl).
    px, py, pz = BUCKET_PIN
    bucket = obj("Bucket", (0, -0.35, 4.05), tag="craneFront",
                 comps=[box_collider((1.5, 0.7, 0.9))], children=[
        obj("Curl", BUCKET_PIN, comps=[behaviour("BucketCurl", load="../Mud")], children=[
            mesh("Bucket Shell", "box", "MachinePaint", (-px, -py, -pz), (1.5, 0.7, 0.9)),
            mesh("Bucket Lip", "wedge", "DarkSteel", (-px, -0.3 - py, 0.55 - pz), (1.5, 0.2, 0.35)),
            mesh("Teeth", "box", "DarkSteel", (-px, -0.38 - py, 0.75 - pz), (1.4, 0.06, 0.12)),
        ]),
        mesh("Mud", "sphere", "Mud", (0, 0.38, -0.05), (1.3, 0.55, 0.85), active=False),
    ])
    children = [
        mesh("Undercarriage", "box", "DarkSteel", (0, -0.35, 0), (2.2, 0.5, 4.2)),
        mesh("Slewing Ring", "cylinder", "DarkSteel", (0, 0.0, -0.3), (1.8, 0.25, 1.8)),
        mesh("House", "box", "MachinePaint", (0, 0.55, -0.7), (2.3, 1.1, 2.8)),
        mesh("Counterweight", "box", "DarkSteel", (0, 0.45, -2.15), (2.3, 0.9, 0.5)),
        mesh("Cab", "box", "MachinePaint", (-0.6, 1.45, 0.25), (1.0, 1.3, 1.3)),
        mesh("Cab Glass", "box", "Glass", (-0.6, 1.5, 0.32), (1.04, 0.9, 1.2), shadows=False),
        # The boom rises forward from the house; the stick comes down to the bucket.
        mesh("Boom", "box", "MachinePaint", (0.45, 1.55, 1.55), (0.45, 0.5, 3.0), euler=(-22, 0, 0)),
        mesh("Stick", "box", "MachinePaint", (0.45, 0.9, 3.55), (0.35, 0.4, 2.2), euler=(62, 0, 0)),
        mesh("Boom Ram", "cylinder", "Chrome", (0.45, 0.85, 1.2), (0.18, 1.8, 0.18), euler=(-55, 0, 0)),
        mesh("Beacon", "cylinder", "TailLight", (-0.9, 2.15, 0.25), (0.16, 0.12, 0.16), shadows=False),
        mesh("Headlight L", "box", "Headlight", (-0.8, -0.2, 2.12), (0.3, 0.18, 0.05), shadows=False),
        mesh("Headlight R", "box", "Headlight", (0.8, -0.2, 2.12), (0.3, 0.18, 0.05), shadows=False),
        bucket,
    ]
    root = obj("Excavator", comps=comps, tag="Player", layer=LAYER_HAZARD, children=children + wheels)
    models.excavator(root)
    return add_prefab("prefabs/Excavator.json", root)


PREFAB = {
    "truck": "prefabs/Truck.json",
    "crane": "prefabs/CraneTruck.json",
    "excavator": "prefabs/Excavator.json",
    "parked_truck": "prefabs/ParkedTruck.json",
    "tipper_truck": "prefabs/TipperTruck.json",
}


def build():
    """Makes every vehicle prefab (their paths are PREFAB)."""
    made = {"truck": truck(), "crane": crane_truck(), "excavator": excavator(), "parked_truck": parked_truck(),
            "tipper_truck": tipper_truck()}
    assert made == PREFAB
