"""The bonus jobs' machines: the forklift, the road roller and the digger (a wheeled excavator with a
telescopic arm). Like the vehicles of vehicles.py they are prefabs with a glTF model each
(machine_models.py), driven with the same driving HUD; the digger stands on its jacks and works its
arm from the operator pad, as the crane truck does.

The forklift (tag "Lifter"): the box and the container it carries are objects on its fork, switched
on when they are picked up. The fork's carriage goes up ("JeckUp") and down ("JeckDown"): played on
the forklift's own animator, and on the mast's, which sits at child path 0/5 of the forklift.
The carriage carries the jack's collider (tag "jeck").

The roller (tag "rollar"): the trail layer reads its speed; a marker under its drum (tag "CarCube")
counts paving patches. Its origin stands 1.36 m over the ground, so the trail the trail layer hangs
1.332 m under it lies on the road, under the drum.

The digger (tag "Player"): the crane truck's arm rig (the same parts, limits and reach, see
vehicles.py) ending in a bucket instead of a hook. The bucket's solid box is the arm (tag "crane")
and a trigger round it a little larger is its front (tag "craneFront"), so a brick the bucket
meets is always armed before it is hit. The boom's foot is 1.2 m lower than the crane's, so at
the lowest tilt the bucket reaches from 1.1 m into the ground up to 2.2 m over it (radius about
7 .. 14 m from the turret's axis); it is a body of its own, so it digs in without lifting the
digger.
"""

import assets
import machine_models
import vehicles
from common import LAYER_HAZARD, add_prefab, behaviour, box_collider, mesh, obj

# ---- tunings ----------------------------------------------------------------------------------

FORKLIFT = {
    "chassis": (1.3, 0.9, 2.4), "com": (0, -0.35, -0.35), "mass": 2600, "drag": 0.05, "angularDrag": 0.9,
    "wheelY": -0.3, "track": 1.05, "front": [0.72], "rear": [-0.78],
    "tuning": {
        "wheelRadius": 0.33, "suspensionRestLength": 0.2, "suspensionStiffness": 40, "suspensionDamping": 4.5,
        "suspensionCompression": 5.0, "maxSuspensionTravel": 0.15, "frictionSlip": 1.5, "rollInfluence": 0.1,
        "engineForce": 6500, "brakeForce": 4200, "handbrakeForce": 8000, "coastBrakeForce": 400,
        "engineBrakeForce": 700,
        "maxSteerAngle": 40, "highSpeedSteer": 0.6, "steerSpeed": 3.5, "topSpeed": 20, "reverseSpeed": 12,
        "gearSpeeds": [10, 20],
    },
}

ROLLER = {
    "chassis": (2.0, 1.2, 4.8), "com": (0, -0.55, 0.4), "mass": 5000, "drag": 0.05, "angularDrag": 1.0,
    "wheelY": -0.62, "track": 1.2, "front": [2.34], "rear": [-1.0],
    "tuning": {
        "wheelRadius": 0.8, "suspensionRestLength": 0.25, "suspensionStiffness": 40, "suspensionDamping": 5.0,
        "suspensionCompression": 5.5, "maxSuspensionTravel": 0.15, "frictionSlip": 1.4, "rollInfluence": 0.1,
        "engineForce": 15000, "brakeForce": 9000, "handbrakeForce": 14000, "coastBrakeForce": 900,
        "engineBrakeForce": 1500,
        "maxSteerAngle": 38, "highSpeedSteer": 0.7, "steerSpeed": 2.5, "topSpeed": 13, "reverseSpeed": 8,
        "gearSpeeds": [7, 13],
    },
}

DIGGER = {
    "chassis": (2.4, 1.2, 5.0), "com": (0, -0.6, 0), "mass": 7000, "drag": 0.05, "angularDrag": 0.8,
    "wheelY": -0.55, "track": 2.0, "front": [1.6], "rear": [-1.6],
    "tuning": {
        "wheelRadius": 0.55, "suspensionRestLength": 0.3, "suspensionStiffness": 32, "suspensionDamping": 4.5,
        "suspensionCompression": 5.0, "maxSuspensionTravel": 0.25, "frictionSlip": 1.4, "rollInfluence": 0.3,
        "engineForce": 19000, "brakeForce": 11000, "handbrakeForce": 15000, "coastBrakeForce": 700,
        "engineBrakeForce": 1300,
        "maxSteerAngle": 32, "highSpeedSteer": 0.5, "steerSpeed": 3, "topSpeed": 24, "reverseSpeed": 10,
        "gearSpeeds": [12, 24],
    },
}

FORKLIFT_REST = vehicles.rest_height(FORKLIFT)
ROLLER_REST = vehicles.rest_height(ROLLER)
DIGGER_REST = vehicles.rest_height(DIGGER)

# ---- the forklift ---------------------------------------------------------------------------

MAST_AT = (0, -0.12, 1.3)         # on the body: the mast's foot, ahead of the front axle
CARRIAGE_LOW = (0, -0.36, 0.12)   # in the mast: the fork 8 cm off the ground
CARRIAGE_HIGH = (0, 0.72, 0.12)   # raised with its load
FORK_SECONDS = 0.9
# What the fork carries, in the carriage's frame (the tines run along +Z from it).
FORK_BOX = (0, 0.4, 0.62)
FORK_CONTAINER = (0, 0.62, 0.95)
BOX_SIZE = (0.9, 0.72, 0.9)
CONTAINER_SIZE = (1.5, 1.1, 2.0)


def _fork_clips():
    """JeckUp / JeckDown for the forklift's animator (the carriage below it) and the mast's."""
    def keys(a, b):
        return [(0, a), (FORK_SECONDS, b)]
    assets.animation("ForkliftJeckUp", [assets.track("Body/Mast/Carriage", "position",
                                                     keys(CARRIAGE_LOW, CARRIAGE_HIGH))])
    assets.animation("ForkliftJeckDown", [assets.track("Body/Mast/Carriage", "position",
                                                       keys(CARRIAGE_HIGH, CARRIAGE_LOW))])
    assets.animation("ForkMastJeckUp", [assets.track("Carriage", "position", keys(CARRIAGE_LOW, CARRIAGE_HIGH))])
    assets.animation("ForkMastJeckDown", [assets.track("Carriage", "position", keys(CARRIAGE_HIGH, CARRIAGE_LOW))])


def crate(name, size=BOX_SIZE, pos=(0, 0, 0), active=None):
    """A crate of goods on a pallet (its centre at `pos`): the look of every box of the box job."""
    w, h, d = size
    return obj(name, pos, active=active, children=[
        mesh("Pallet", "box", "Wood", (0, -h / 2 + 0.06, 0), (w, 0.12, d)),
        mesh("Crate", "box", "Crate", (0, 0.06, 0), (w * 0.94, h - 0.12, d * 0.94)),
        mesh("Band", "box", "DarkSteel", (0, 0.06, 0), (w * 0.96, 0.06, d * 0.96), shadows=False),
    ])


def site_container(name, size=CONTAINER_SIZE, pos=(0, 0, 0), material="ContainerBlue", active=None):
    """A small site container (its centre at `pos`), long along Z, with its doors at the back."""
    w, h, d = size
    return obj(name, pos, active=active, children=[
        mesh("Shell", "box", material, (0, 0, 0), (w, h, d)),
        mesh("Rails", "box", "DarkSteel", (0, -h / 2 + 0.05, 0), (w + 0.04, 0.1, d + 0.04)),
        mesh("Doors", "box", "DarkSteel", (0, 0, -d / 2 - 0.01), (w * 0.9, h * 0.86, 0.03), shadows=False),
    ])


def forklift():
    _fork_clips()
    comps, wheels = vehicles._physics(FORKLIFT)
    comps.append(vehicles._engine_sound(0.3))
    comps.append({"type": "Animator", "states": {"JeckUp": "ForkliftJeckUp", "JeckDown": "ForkliftJeckDown"}})
    carriage = obj("Carriage", CARRIAGE_LOW, tag="jeck", comps=[box_collider((1.0, 0.5, 1.15), (0, 0.18, 0.7), True)],
                   children=[
        mesh("Backrest", "box", "DarkSteel", (0, 0.45, 0.02), (1.0, 0.9, 0.06)),
        mesh("Fork L", "box", "DarkSteel", (-0.3, 0.0, 0.6), (0.12, 0.05, 1.15)),
        mesh("Fork R", "box", "DarkSteel", (0.3, 0.0, 0.6), (0.12, 0.05, 1.15)),
        crate("Box", pos=FORK_BOX, active=False),
        site_container("Container", pos=FORK_CONTAINER, active=False),
    ])
    # The body's children in this order: ContainerScript finds the mast's animator at 0/5.
    body = obj("Body", children=[
        mesh("Chassis", "box", "MachinePaint", (0, -0.05, 0), (1.3, 0.8, 2.4)),
        mesh("Overhead Guard", "box", "DarkSteel", (0, 1.15, -0.05), (1.2, 0.06, 1.5)),
        mesh("Counterweight", "box", "DarkSteel", (0, 0.05, -1.15), (1.3, 0.75, 0.4)),
        mesh("Seat", "box", "Rubber", (0, 0.5, -0.35), (0.5, 0.5, 0.5)),
        mesh("Steering", "cylinder", "DarkSteel", (0, 0.75, 0.25), (0.36, 0.04, 0.36), euler=(-40, 0, 0)),
        mesh("Mast", "box", "Steel", MAST_AT, (1, 1, 1), extra=[{"type": "Animator", "states": {
            "JeckUp": "ForkMastJeckUp", "JeckDown": "ForkMastJeckDown",
            "NewJeckUp": "ForkMastJeckUp", "NewJeckDown": "ForkMastJeckDown"}}], children=[carriage]),
        obj("Lights", children=[
            mesh("Headlight L", "box", "Headlight", (-0.55, 1.05, 0.62), (0.16, 0.12, 0.05), shadows=False),
            mesh("Headlight R", "box", "Headlight", (0.55, 1.05, 0.62), (0.16, 0.12, 0.05), shadows=False),
            mesh("Beacon", "cylinder", "TailLight", (0, 1.25, -0.5), (0.14, 0.12, 0.14), shadows=False),
        ]),
    ])
    root = obj("Forklift", comps=comps, tag="Lifter", layer=LAYER_HAZARD, children=[body] + wheels)
    machine_models.forklift(root)
    return add_prefab("prefabs/Forklift.json", root)


# Paths inside the forklift (from its root).
FORKLIFT_PATHS = {
    "mast": "Body/Mast",
    "carriage": "Body/Mast/Carriage",
    "box": "Body/Mast/Carriage/Box",
    "container": "Body/Mast/Carriage/Container",
}

# ---- the roller -----------------------------------------------------------------------------

DRUM_Z = ROLLER["front"][0]


def roller():
    comps, wheels = vehicles._physics(ROLLER)
    comps.append(vehicles._engine_sound(0.35))
    # The front "wheels" are the two halves of the steel drum.
    for w in wheels:
        if w["name"].startswith("Wheel F"):
            w["scale"] = [1.15, 1.6, 1.6]
            w["components"][0]["material"] = "Steel"
    marker = obj("Marker", (0, -1.12, DRUM_Z), tag="CarCube", comps=[box_collider((2.2, 0.4, 0.7), trigger=True)])
    body = obj("Body", children=[
        mesh("Frame", "box", "MachinePaint", (0, -0.1, -0.2), (1.9, 0.7, 3.4)),
        mesh("Drum Yoke", "box", "MachinePaint", (0, 0.2, DRUM_Z), (2.5, 0.3, 1.7)),
        mesh("Engine Hood", "box", "MachinePaint", (0, 0.55, -1.2), (1.8, 0.8, 1.9)),
        mesh("Cab", "box", "MachinePaint", (0, 1.3, 0.35), (1.7, 1.6, 1.5)),
        mesh("Cab Glass", "box", "Glass", (0, 1.45, 0.35), (1.74, 1.0, 1.4), shadows=False),
        mesh("Headlight L", "box", "Headlight", (-0.6, 0.55, 1.13), (0.22, 0.14, 0.05), shadows=False),
        mesh("Headlight R", "box", "Headlight", (0.6, 0.55, 1.13), (0.22, 0.14, 0.05), shadows=False),
        mesh("Beacon", "cylinder", "TailLight", (0, 2.2, 0.35), (0.16, 0.12, 0.16), shadows=False),
    ])
    root = obj("Roller", comps=comps, tag="rollar", layer=LAYER_HAZARD, children=[body, marker] + wheels)
    machine_models.roller(root)
    return add_prefab("prefabs/Roller.json", root)


# ---- the digger -----------------------------------------------------------------------------

# The arm rig as the crane truck's (vehicles.py), on the digger's turret.
TURRET_POS = (0, 0.55, -0.4)
BOOM_MOUNT = (0.35, 1.45, 0.3)
DIGGER_OUTRIGGERS = [
    ("Outrigger FL", (-0.75, -0.4, 2.1), -1, ("StandAnimation", "StandAnimation_Rev")),
    ("Outrigger FR", (0.75, -0.4, 2.1), 1, ("StandAnimation2", "StandAnimation2_Rev2")),
    ("Outrigger RL", (-0.75, -0.4, -2.3), -1, ("StandAnimation3", "StandAnimation3_Rev3")),
    ("Outrigger RR", (0.75, -0.4, -2.3), 1, ("StandAnimation4", "StandAnimation4_Rev4")),
]
K = 1 / 25.0   # metres under the head frames
BUCKET_SOLID = (1.1, 1.0, 0.8)    # the arm: what knocks a brick
BUCKET_FRONT = (1.7, 1.6, 1.4)    # the front: what arms a brick, scoops mud and tips it
BUCKET_UP = 0.5                   # the bucket's middle above its origin


def _digger_outrigger(name, pos, side, states):
    tag = name.split()[-1]
    out_clip, in_clip = "DiggerOutrigger%sOut" % tag, "DiggerOutrigger%sIn" % tag
    x0, y0, z0 = pos
    x1 = x0 + side * vehicles.BEAM_TRAVEL
    fx = side * 0.42
    fy_up, fy_down = 0.0, -0.62 / vehicles.BEAM_SCALE[1]
    assets.animation(out_clip, [
        assets.track("", "position", [(0, (x0, y0, z0)), (0.8, (x1, y0, z0)), (1.6, (x1, y0, z0))]),
        assets.track("Foot", "position", [(0, (fx, fy_up, 0)), (0.8, (fx, fy_up, 0)), (1.6, (fx, fy_down, 0))]),
    ])
    assets.animation(in_clip, [
        assets.track("", "position", [(0, (x1, y0, z0)), (0.8, (x1, y0, z0)), (1.6, (x0, y0, z0))]),
        assets.track("Foot", "position", [(0, (fx, fy_down, 0)), (0.8, (fx, fy_up, 0)), (1.6, (fx, fy_up, 0))]),
    ])
    s = vehicles.BEAM_SCALE
    foot = mesh("Foot", "box", "DarkSteel", (fx, fy_up, 0), (0.26 / s[0], 0.6 / s[1], 0.8))
    return mesh(name, "box", "MachinePaint", pos, s, extra=[
        {"type": "Animator", "states": {states[0]: out_clip, states[1]: in_clip}},
    ], children=[foot])


def digger():
    k = K
    # The bucket's origin is where the crane's jack is (its reach figures hold for it); the bucket
    # stands on it, so at its lowest it still clears the ground.
    up = (0, 0, BUCKET_UP * k)
    # A body of its own, held by the arm (kinematic): it knocks bricks and never the digger itself,
    # and it may go into the ground as a digger's bucket does.
    bucket = obj("Bucket", tag="crane", comps=[
        box_collider(tuple(v * k for v in BUCKET_SOLID), up),
        {"type": "RigidBody", "mass": 300, "isKinematic": True, "useGravity": False},
    ], children=[
        obj("Front", tag="craneFront", comps=[box_collider(tuple(v * k for v in BUCKET_FRONT), up, True)]),
        mesh("Shell", "box", "MachinePaint", up, tuple(v * k for v in BUCKET_SOLID)),
        mesh("Mud", "sphere", "Mud", (0.1 * k, 0, 0.75 * k), (0.9 * k, 0.9 * k, 0.45 * k), active=False),
    ])
    pipe_head = obj("PipeHead", (0, 0, vehicles.START_HEAD), children=[
        mesh("Dipper", "cylinder", "MachinePaint", (0, 0, 1.6 * k), (0.3 * k, 3.2 * k, 0.3 * k), euler=(90, 0, 0)),
        bucket,
    ])
    head_frame = obj("HeadFrame", (0, 0, vehicles.HEAD_DROP), scale=5, children=[pipe_head])
    m = 1 / 5.0
    inner = obj("InnerPipe", (vehicles.START_SLIDE, 0, 0), children=[
        mesh("Stick", "box", "MachinePaint", (3.8 * m, 0, 0), (7.6 * m, 0.5 * m, 0.44 * m)),
        mesh("Stick Head", "box", "MachinePaint", (-0.1 * m, 0, -0.35 * m), (0.5 * m, 0.55 * m, 1.3 * m)),
        head_frame,
    ])
    slide = obj("SlideFrame", (0, 0, vehicles.SLIDE_AT), euler=(0, 90, 0), scale=5, children=[inner])
    main_pipe = obj("MainPipe", euler=(0, vehicles.START_TILT, 0), children=[
        mesh("Boom", "box", "MachinePaint", (0, 0, 2.85), (0.76, 0.66, 8.9)),
        mesh("Lift Ram", "cylinder", "Chrome", (-0.75, 0, 1.2), (0.22, 2.4, 0.22), euler=(-60, 0, 0)),
        slide,
    ])
    boom_mount = obj("BoomMount", BOOM_MOUNT, euler=(0, 0, 90), children=[
        mesh("Pivot", "cylinder", "DarkSteel", (0, 0, 0), (0.5, 0.8, 0.5)),
        main_pipe,
    ])
    hook = "../BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Bucket"
    op_camera = obj("Operator Camera", (-3.2, 6.6, -8.0), euler=(24, 6, 0), active=False,
                    comps=[{"type": "Camera", "fieldOfView": 60, "nearClip": 0.3, "farClip": 900},
                           {"type": "OperatorView", "pivot": "..", "side": 65, "elevation": 40, "hook": hook,
                            "hookDrawn": True, "load": hook + "/Mud", "cab": "../../Undercarriage",
                            "house": "../House"}])
    turret = obj("Turret", TURRET_POS, children=[
        mesh("House", "box", "MachinePaint", (0.2, 0.55, -0.6), (2.2, 1.1, 2.6)),
        mesh("Cab", "box", "MachinePaint", (-0.65, 1.1, 0.7), (0.95, 1.5, 1.3)),
        mesh("Cab Glass", "box", "Glass", (-0.65, 1.25, 0.75), (0.99, 1.0, 1.2), shadows=False),
        mesh("Counterweight", "box", "DarkSteel", (0.1, 0.45, -2.0), (2.3, 0.9, 0.5)),
        boom_mount,
        op_camera,
    ])
    body = obj("Body", children=[
        mesh("Undercarriage", "box", "MachinePaint", (0, -0.35, 0), (2.2, 0.6, 4.8)),
        mesh("Slewing Ring", "cylinder", "DarkSteel", (0, 0.1, -0.4), (1.9, 0.25, 1.9)),
        turret,
    ] + [_digger_outrigger(*o) for o in DIGGER_OUTRIGGERS] + [
        mesh("Headlight L", "box", "Headlight", (-0.85, -0.2, 2.42), (0.3, 0.18, 0.05), shadows=False),
        mesh("Headlight R", "box", "Headlight", (0.85, -0.2, 2.42), (0.3, 0.18, 0.05), shadows=False),
        mesh("Beacon", "cylinder", "TailLight", (-0.65, 2.45, 0.3), (0.16, 0.12, 0.16), shadows=False),
    ])
    comps, wheels = vehicles._physics(DIGGER)
    comps.append(vehicles._engine_sound(0.4))
    rig = "./Body/Turret"
    comps.append(behaviour("ArmRig", cockPit=rig, mainPipe=rig + "/BoomMount/MainPipe",
                           innerPipe=rig + "/BoomMount/MainPipe/SlideFrame/InnerPipe",
                           pipeHead=rig + "/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead",
                           jeck=["./Body/" + o[0] for o in DIGGER_OUTRIGGERS], camera=rig + "/Operator Camera"))
    root = obj("Digger", comps=comps, tag="Player", layer=LAYER_HAZARD, children=[body] + wheels)
    machine_models.digger(root, DIGGER_OUTRIGGERS)
    return add_prefab("prefabs/Digger.json", root)


# Paths inside the digger (from its root).
DIGGER_PATHS = {
    "bucket": "Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Bucket",
    "mud": "Body/Turret/BoomMount/MainPipe/SlideFrame/InnerPipe/HeadFrame/PipeHead/Bucket/Mud",
    "camera": "Body/Turret/Operator Camera",
}

PREFAB = {
    "forklift": "prefabs/Forklift.json",
    "roller": "prefabs/Roller.json",
    "digger": "prefabs/Digger.json",
}


def build():
    assets.material("Crate", "#ffffff", "CrateTex")
    assets.texture("CrateTex", "panels", "#c08a4c", "#94683a", 0.9)
    assets.material("ContainerGreen", "#ffffff", "ContainerGreenTex")
    assets.texture("ContainerGreenTex", "stripes", "#3d8a4f", "#2d6b3c", 0.5)
    made = {"forklift": forklift(), "roller": roller(), "digger": digger()}
    assert made == PREFAB
