"""The two HUDs of the city: driving (timer, mission, pause, music, camera, gears, stand, the
driving package's controls, the fuel bar) and operating (timer, mission, pause, the level-1
excavator's controls), the operator pad with the sit button, and the result and pause panels of
each HUD bound to the game manager.

Layout is in reference pixels of a 1280 x 720 canvas; the canvas scales by the smaller of the two
window ratios, so the reference space is always at least 1280 wide and 720 tall and everything
is pinned to a corner or an edge centre: nothing moves into anything else on a wider, squarer or
taller window.
"""

from common import STRETCH, bind, mesh, rect, rng, ui, widget

GM = "GameManager"

# The pad keys (the keyboard feeds the same codes). The game manager's rotateLeft turns the
# cockpit clockwise seen from above (to the operator's right): J, the left key, is bound to the
# counter-clockwise turn so that it turns left, as the left pad button's icon shows.
PAD_KEYS = {
    "rotateLeft": "L", "rotateRight": "J", "rotateUp": "I", "rotateDown": "K",
    "forwardpipe": "U", "backwardpipe": "O", "pipeHeadDown": "N", "pipeHeadUp": "M",
}

OPERATOR_CAMERA = "Vehicles/Crane Truck/Body/Turret/Operator Camera"
WIN_CAMERA = "Win Camera"

TEXT = "#ffffff"
DARK = "#1c232c"
GREEN = "#2fae5b"
BLUE = "#2f7fd1"
RED = "#d2443a"
AMBER = "#f2a516"
GREY = "#5d6875"


def canvas(name, children, active=None, sort=0):
    """A HUD's canvas. Banners show only while a pause or result panel covers the HUD: the HUD
    keeps its place under them and the panel moves clear of the banner's strip."""
    c = widget("Canvas", None, referenceSize=[1280, 720], stayUnderBanners=True)
    if sort:
        c["sortOrder"] = sort
    return ui(name, [c], children, active)


def icon_button(name, sprite, handler, anchor, pivot, pos, size=(92, 92), target=GM):
    return ui(name, [
        widget("Image", rect(anchor=anchor, pivot=pivot, pos=pos, size=size), sprite=sprite, cornerRadius=size[1] / 2),
        widget("Button", rect(anchor=anchor, pivot=pivot, pos=pos, size=size), onClick=[bind(target, handler)]),
    ])


def label(name, text, anchor, pivot, pos, size, font=24, bold=True, align="center", color=TEXT, active=None):
    return ui(name, [widget("Text", rect(anchor=anchor, pivot=pivot, pos=pos, size=size, color=color, raycast=False),
                            text=text, fontSize=font, align=align, bold=bold)], active=active)


def timer(name="Timer"):
    """The countdown's label: minutes and seconds on a dark plate, top centre."""
    r = rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -16), size=(190, 64))
    back = dict(r)
    back["color"] = "#ffffff"
    return ui(name, [
        widget("Image", back, sprite="HudPanel", cornerRadius=18),
        widget("Text", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -16), size=(190, 64), raycast=False),
               text="00:00", fontSize=42, bold=True),
        {"type": "Timer"},
    ])


def mission(name="Mission", text=""):
    """The mission line on a dark plate: readable over bright sky and walls. A level that writes
    no text there leaves no plate either."""
    plate = rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -96), size=(626, 66), raycast=False)
    plate["color"] = "#ffffff"
    return ui(name, [
        widget("Image", plate, sprite="HudPanel", cornerRadius=20),
        widget("Text", rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -96), size=(610, 66), color="#fff7d6",
                            raycast=False), text=text, fontSize=24, bold=True),
        {"type": "TextPlate", "label": ".", "plate": "."},
    ])


def drive_buttons(name, with_wheel, active=None):
    """The driving package's on-screen controls: arrows (or the wheel) bottom left, pedals and the
    handbrake bottom right."""
    kids = [
        ui("Left", [widget("DriveButton", rect(anchor=(0, 0), pivot=(0, 0), pos=(28, 28), size=(150, 150)),
                           role="left")]),
        ui("Right", [widget("DriveButton", rect(anchor=(0, 0), pivot=(0, 0), pos=(198, 28), size=(150, 150)),
                            role="right")]),
        ui("Handbrake", [widget("DriveButton", rect(anchor=(1, 0), pivot=(1, 0), pos=(-330, 28), size=(120, 110)),
                                role="handbrake")]),
        ui("Brake", [widget("DriveButton", rect(anchor=(1, 0), pivot=(1, 0), pos=(-180, 28), size=(136, 150)),
                            role="brake")]),
        ui("Throttle", [widget("DriveButton", rect(anchor=(1, 0), pivot=(1, 0), pos=(-28, 28), size=(136, 196)),
                               role="throttle")]),
    ]
    if with_wheel:
        kids.append(ui("Steering Wheel", [
            widget("SteeringWheel", rect(anchor=(0, 0), pivot=(0, 0), pos=(40, 28), size=(300, 300)),
                   maxAngle=270, returnSpeed=2.5)]))
    return ui(name, [], kids, active)


def panel_button(name, text, color, handler, pos, size=(150, 96)):
    return ui(name, [
        widget("Button", rect(anchor=(0.5, 0.5), pivot=(0.5, 0.5), pos=pos, size=size, color=color),
               label=text, onClick=[bind(GM, handler)]),
    ])


def caption(name, text, pos):
    return label(name, text, (0.5, 0.5), (0.5, 0.5), pos, (170, 30), font=24, color="#46505c")


# The win moment: the three star slots and the stars that land in them, the confetti's colours.
STAR_SIZE = 76
STAR_STEP = 98
CONFETTI = ["#f2b705", "#2fae5b", "#2f7fd1", "#d2443a", "#ffffff", "#ff8a1c", "#9b59d0"]
CONFETTI_PIECES = 42


def stars_row():
    """Three slots, always drawn, and the earned stars over them (the card shows them one by one,
    each with its chime); the middle one a little higher."""
    def at(k):
        return ((k - 1) * STAR_STEP, 84 + (6 if k == 1 else 0))
    slots = [ui("Slot %d" % (k + 1), [widget("Image", rect(anchor=(0.5, 0.5), pivot=(0.5, 0.5), pos=at(k),
                                                          size=(STAR_SIZE, STAR_SIZE), raycast=False),
                                             sprite="StarSlot", cornerRadius=0)]) for k in range(3)]
    stars = [ui("Star %d" % (k + 1), [
        widget("Image", rect(anchor=(0.5, 0.5), pivot=(0.5, 0.5), pos=at(k), size=(STAR_SIZE, STAR_SIZE),
                             raycast=False), sprite="StarGold", cornerRadius=0),
        {"type": "AudioSource", "clip": "StarChime%d" % (k + 1), "volume": 0.8, "playOnAwake": True},
    ], active=False) for k in range(3)]
    return ui("Stars", [], slots + stars)


def confetti(origin=(0, 90)):
    """Paper thrown up from the stars when the card shows (the Confetti behaviour moves it)."""
    r = rng(26)
    pieces = []
    for k in range(CONFETTI_PIECES):
        w, h = r.choice([(10, 16), (12, 12), (8, 18), (14, 9)])
        pieces.append(ui("Piece %d" % k, [widget("Image", rect(anchor=(0.5, 0.5), pivot=(0.5, 0.5), pos=origin,
                                                              size=(w, h), color=CONFETTI[k % len(CONFETTI)],
                                                              raycast=False), cornerRadius=0)], active=False))
    return ui("Confetti", [
        {"type": "Confetti", "pieces": ["./Piece %d" % k for k in range(CONFETTI_PIECES)], "origin": list(origin),
         "delay": 0.35, "sound": "."},
        {"type": "AudioSource", "clip": "WinConfetti", "volume": 0.7},
    ], pieces)


def panel(name, title, title_color, message, buttons, rate=True, sting=None, title_format=None, result=None,
          bonus_format=None, bonus_captions=None, extra=None):
    """A result or pause panel: the game dimmed behind a card with a title, a line, a row of
    buttons and, on the result panels, the rate button under them (smaller: the way on is what
    matters); a result panel plays its sting when it shows. A level-complete card has its star
    slots, the stars landing in them and a burst of confetti, and turns the win camera on.
    `buttons`: (name, icon, caption, colour, handler), in a row."""
    card_h = 470 if rate or extra else 370
    # A level-complete card has stars and times under its title: its buttons go lower.
    drop = 30 if result == "complete" else 0
    card_h += drop + (20 if drop else 0)
    kids = [
        ui("Card", [widget("Image", rect(anchor=(0.5, 0.5), pivot=(0.5, 0.5), pos=(0, 220 - card_h / 2),
                                         size=(640, card_h)), sprite="CardPanel", cornerRadius=28)]),
        ui("Banner", [widget("Image", rect(anchor=(0.5, 0.5), pivot=(0.5, 0.5), pos=(0, 160), size=(640, 120),
                                           color=title_color), sprite="CardPanel", cornerRadius=28)]),
        title_label(title, title_format, bonus_format),
        label("Message", message, (0.5, 0.5), (0.5, 0.5), (0, 26 if drop else 60), (580, 36 if drop else 60), font=24,
              bold=False, color="#39424d"),
    ]
    n = len(buttons)
    step = 170
    x0 = -step * (n - 1) / 2
    for i, (bname, icon, cap, color, handler) in enumerate(buttons):
        x = x0 + i * step
        kids.append(panel_button(bname, icon, color, handler, (x, -50 - drop)))
        cap_label = caption(bname + " Caption", cap, (x, -122 - drop))
        if bonus_captions and bname in bonus_captions:
            # On a bonus job the caption says what the button does there.
            cap_label["components"].append({"type": "LevelLabel", "format": cap, "bonusFormat": bonus_captions[bname]})
        kids.append(cap_label)
    if rate:
        kids.append(rate_button((0, -186 - drop)))
    elif extra:
        kids.append(extra)
    comps_extra = []
    if result == "complete":
        kids.append(label("Times", "", (0.5, 0.5), (0.5, 0.5), (0, -10), (580, 30), font=24, color="#1f6e3c"))
        kids.append(stars_row())
        kids.append(confetti())
        comps_extra.append({"type": "ResultCard", "complete": True, "message": "./Message", "times": "./Times",
                            "timer": "../Timer", "stars": ["./Stars/Star %d" % (k + 1) for k in range(3)],
                            "showcase": WIN_CAMERA})
    elif result == "gameover":
        comps_extra.append({"type": "ResultCard", "complete": False, "message": "./Message", "timer": "../Timer"})
    # A won level's card keeps the city bright behind it: the camera is showing the job.
    dim = widget("Image", dict(STRETCH), sprite="DimmerLight" if result == "complete" else "Dimmer", cornerRadius=0)
    comps = [dim]
    if sting:
        comps.append({"type": "AudioSource", "clip": sting, "volume": 0.8, "playOnAwake": True})
    return ui(name, comps + comps_extra, kids, active=False)


def title_label(title, title_format=None, bonus_format=None):
    t = label("Title", title, (0.5, 0.5), (0.5, 0.5), (0, 165), (600, 70), font=46)
    if title_format or bonus_format:
        c = {"type": "LevelLabel", "format": title_format or title}
        if bonus_format:
            c["bonusFormat"] = bonus_format
        t["components"].append(c)
    return t


def watch_how(card):
    """Turns the card's "WatchHow" button into the one that plays the level's demo: a WatchHow
    behaviour on the button itself, bound to it."""
    for kid in card["children"]:
        if kid["name"] == "WatchHow":
            kid["components"][0]["onClick"] = [bind(".", "Watch")]
            kid["components"].append({"type": "WatchHow"})
    return card


def rate_button(pos=(0, -186)):
    """A quiet button under the row: a thumb high but smaller than the card's own buttons, pale,
    with dark words."""
    return ui("RateUs", [
        widget("Button", rect(anchor=(0.5, 0.5), pivot=(0.5, 0.5), pos=pos, size=(150, 90), color="#e4dfd4"),
               label="Rate us", onClick=[bind(GM, "RateUs")]),
    ])


def guide_button():
    """On the operator's pause panel: the crane guide again (it resumes the job and shows it)."""
    return ui("Guide", [
        widget("Button", rect(anchor=(0.5, 0.5), pivot=(0.5, 0.5), pos=(0, -196), size=(360, 90), color=GREEN),
               label="Show the crane guide", onClick=[bind(GM, "Resume"), bind(GUIDE, "Again")]),
    ], active=False)


def panels(operator=False):
    complete = panel("LevelComplete", "LEVEL COMPLETE", GREEN, "Well done! The next job is open.", [
        ("MainMenu", "home", "Menu", GREY, "MainMenu"),
        ("Restart", "restart", "Play again", BLUE, "Restart"),
        ("Next", "next", "Next level", GREEN, "Next"),
    ], sting="LevelCompleteSting", result="complete", bonus_format="BONUS {n} DONE",
        bonus_captions={"Next": "More jobs"})
    over = panel("GameOver", "GAME OVER", RED, "The job is not done. Try again!", [
        ("MainMenu", "home", "Menu", GREY, "MainMenu"),
        ("Restart", "restart", "Try again", BLUE, "Restart"),
        ("WatchHow", "play", "Watch how", GREEN, "Watch"),
    ], sting="GameOverSting", result="gameover")
    watch_how(over)
    pause = panel("PausePanel", "PAUSED", BLUE, "Take a break. The clock is stopped.", [
        ("MainMenu", "home", "Menu", GREY, "MainMenu"),
        ("Restart", "restart", "Restart", AMBER, "Restart"),
        ("Resume", "play", "Resume", GREEN, "Resume"),
    ], rate=False, title_format="PAUSED - LEVEL {n}", bonus_format="PAUSED - BONUS {n}",
        extra=guide_button() if operator else None)
    return [complete, over, pause]


def level_label():
    """The level's number, top left beside the round buttons."""
    return ui("Level", [
        widget("Text", rect(anchor=(0, 1), pivot=(0, 1), pos=(326, -24), size=(150, 44), raycast=False),
               text="LEVEL 1", fontSize=26, bold=True, align="left"),
        {"type": "LevelLabel", "format": "LEVEL {n}"},
    ])


def readout():
    """Speed and the way to the goal, bottom centre between the driving controls; the gear
    shows on the label over the gear buttons."""
    r = rect(anchor=(0.5, 0), pivot=(0.5, 0), pos=(0, 24), size=(250, 104), raycast=False)
    plate = dict(r)
    plate["color"] = "#ffffff"
    return ui("Readout", [
        widget("Image", plate, sprite="HudPanel", cornerRadius=20),
        {"type": "DriveReadout", "speedText": "HUD/Drive/Readout/Speed", "gearText": "HUD/Drive/Gear Label",
         "gearPrefix": "GEAR "},
    ], [
        label("Speed", "0 km/h", (0.5, 0), (0.5, 0), (0, 66), (240, 52), font=40),
        label("Goal Distance", "", (0.5, 0), (0.5, 0), (0, 30), (240, 34), font=24, color="#ffe07a", active=False),
    ])


def drive_hud():
    top_left = dict(anchor=(0, 1), pivot=(0, 1))
    kids = [
        drive_buttons("Controls", with_wheel=True),
        timer(),
        mission(),
        # Over the readout, between the arrows and the pedals: clear of the goal arrow, which
        # floats over the vehicle in the middle of the view.
        ui("Fuel", [
            widget("Slider", rect(anchor=(0.5, 0), pivot=(0.5, 0), pos=(40, 148), size=(280, 36), color=AMBER,
                                  raycast=False), interactable=False, minValue=0, maxValue=5, value=0),
        ], [label("Fuel Label", "FUEL", (0, 0.5), (1, 0.5), (-8, 0), (80, 36), font=24)], active=False),
        icon_button("Pause", "PauseIcon", "Pause", pos=(24, -20), **top_left),
        icon_button("Music", "MusicOn", "Music", pos=(124, -20), **top_left),
        icon_button("Camera", "CameraIcon", "Camera", pos=(224, -20), **top_left),
        label("Gear Label", "GEAR N", (1, 1), (1, 1), (-24, -12), (196, 30), font=24),
        icon_button("GearDown", "GearDownIcon", "GearDown", (1, 1), (1, 1), (-128, -46)),
        icon_button("GearUp", "GearUpIcon", "GearUp", (1, 1), (1, 1), (-24, -46)),
        level_label(),
        readout(),
        icon_button("Stand", "StandIcon", "StandJeckButton", (1, 0.5), (1, 0.5), (-28, 40), size=(124, 124)),
        label("Result", "", (0.5, 0.5), (0.5, 0.5), (0, 120), (900, 80), font=44),
    ]
    return canvas("Drive", kids + panels())


GUIDE = "HUD/Operator/Guide"


def stage_tag():
    """The operator clock's stage, on an amber tag left of the clock ("CRANE", or "DIGGER" when
    the excavator or a bonus job's digger is worked), and the cue that says the stage has started: the tag widened to
    "CRANE STAGE" for a moment, with a chime."""
    tag = rect(anchor=(0.5, 1), pivot=(1, 1), pos=(-101, -16), size=(124, 64))
    cue = rect(anchor=(0.5, 1), pivot=(1, 1), pos=(-101, -16), size=(220, 64), raycast=False)
    return ui("Stage", [
        {"type": "StageCue", "tag": "./Tag", "crane": "HUD/Pad", "plate": "./Cue", "text": "./Cue", "sound": ".",
         "seconds": 2.5},
        {"type": "AudioSource", "clip": "StageChime", "volume": 0.7},
    ], [
        ui("Tag", [widget("Image", dict(tag, color=AMBER), sprite="CardPanel", cornerRadius=18),
                   widget("Text", dict(tag, color=DARK, raycastTarget=False), text="CRANE", fontSize=26, bold=True)]),
        ui("Cue", [widget("Image", dict(cue, color="#ffd21f"), sprite="CardPanel", cornerRadius=18),
                   widget("Text", dict(cue, color=DARK), text="CRANE STAGE", fontSize=26, bold=True)], active=False),
    ])


def guide():
    """The first crane job's guide: a plate in the mission's place (the top bar, never over the
    work) with the step and what to do, and its skip button in the left column under pause (and
    under the tipper's buttons of level 5 beside it)."""
    r = rect(anchor=(0.5, 1), pivot=(0.5, 1), pos=(0, -92), size=(620, 76), raycast=False)
    plate = dict(r)
    plate["color"] = "#ffffff"
    skip = rect(anchor=(0, 1), pivot=(0, 1), pos=(24, -160), size=(170, 92))
    return ui("Guide", [
        {"type": "CraneGuide", "assist": "HUD/Pad/Assist", "pad": "HUD/Pad", "plate": "./Shown",
         "stepText": "./Shown/Plate/Step", "text": "./Shown/Plate/Text", "mission": "HUD/Operator/Mission",
         "againButton": "HUD/Operator/PausePanel/Guide"},
    ], [
        ui("Shown", [], [
            ui("Plate", [widget("Image", plate, sprite="HudPanel", cornerRadius=20)], [
                label("Step", "", (0, 1), (0, 1), (14, -4), (592, 28), font=24, color="#ffd21f", align="left"),
                label("Text", "", (0, 1), (0, 1), (14, -32), (592, 40), font=24, color="#ffffff", align="left"),
            ]),
            ui("Skip", [widget("Button", skip, color=GREY, label="Skip guide", onClick=[bind(GUIDE, "Skip")])]),
        ], active=False),
    ])


def operator_hud(extra=()):
    """`extra`: what levels add to it (authored inactive; a level shows its own), under the
    panels."""
    kids = [
        drive_buttons("Excavator", with_wheel=False, active=False),
        timer(),
        mission(),
        icon_button("Pause", "PauseIcon", "Pause", (0, 1), (0, 1), (24, -20)),
        stage_tag(),
        guide(),
    ] + list(extra)
    return canvas("Operator", kids + panels(operator=True), active=False, sort=2)


# The operator pad's clusters: buttons of PAD_BUTTON reference pixels, PAD_GAP apart, PAD_EDGE in
# from the screen's bottom corners; the work area (what the operator camera keeps the job in) is
# the screen between the clusters' columns and under the top bar.
PAD_BUTTON, PAD_GAP, PAD_EDGE = 96, 6, 22
PAD_COLUMN = PAD_EDGE + 3 * PAD_BUTTON + 2 * PAD_GAP + 8   # each cluster's column, from its edge
TOP_BAR = 170                                              # the timer, mission line and round buttons
WORK_AREA = "HUD/Pad/Work Area"


def pad_button(name, key, icon, pos, anchor):
    return ui(name, [widget("PadButton", rect(anchor=anchor, pivot=(0.5, 0.5), pos=pos,
                                              size=(PAD_BUTTON, PAD_BUTTON)), key=key, label=icon)])


def work_area():
    """The screen between the pad's two columns and under the top bar: an invisible rectangle the
    operator camera frames the job in (its size follows the window as the clusters do)."""
    left = right = PAD_COLUMN
    top, bottom = TOP_BAR, 8
    r = rect(anchor_min=(0, 0), anchor_max=(1, 1), pivot=(0.5, 0.5), pos=((left - right) / 2, (bottom - top) / 2),
             size=(-(left + right), -(top + bottom)), color="#ffffff00", raycast=False)
    return ui("Work Area", [widget("Image", r)])


def pad(cameras=()):
    """The operator pad: two compact clusters in the bottom corners, a thumb's reach each, every
    button's icon the motion it makes: turn and boom on the left (turn left, boom down, turn
    right, and boom up over them), arm and hook on the right (arm in, hook down, arm out, hook up
    over them). The sit button is over the right cluster, the camera's zoom top right: it works
    the crane truck's operator camera and `cameras` (the other machines' ones: only the one of the
    machine at work shows)."""
    k = PAD_KEYS
    bl, br = (0, 0), (1, 0)
    step = PAD_BUTTON + PAD_GAP
    x0 = PAD_EDGE + PAD_BUTTON / 2
    low, high = PAD_EDGE + PAD_BUTTON / 2, PAD_EDGE + PAD_BUTTON / 2 + step
    caption_y = high + PAD_BUTTON / 2 + 22
    kids = [
        work_area(),
        label("Boom Caption", "TURN  /  BOOM", bl, (0.5, 0.5), (x0 + step, caption_y), (300, 30), font=24),
        pad_button("Rotate Left", k["rotateRight"], "turn_left", (x0, low), bl),
        pad_button("Boom Down", k["rotateDown"], "boom_down", (x0 + step, low), bl),
        pad_button("Rotate Right", k["rotateLeft"], "turn_right", (x0 + 2 * step, low), bl),
        pad_button("Boom Up", k["rotateUp"], "boom_up", (x0 + step, high), bl),
        label("Arm Caption", "ARM  /  HOOK", br, (0.5, 0.5), (-x0 - step, caption_y), (300, 30), font=24),
        pad_button("Arm Out", k["forwardpipe"], "arm_out", (-x0, low), br),
        pad_button("Hook Down", k["pipeHeadDown"], "hook_down", (-x0 - step, low), br),
        pad_button("Arm In", k["backwardpipe"], "arm_in", (-x0 - 2 * step, low), br),
        pad_button("Hook Up", k["pipeHeadUp"], "hook_up", (-x0 - step, high), br),
        icon_button("Sit", "SitIcon", "SitJeckButton", br, (1, 0), (-PAD_EDGE - 8, caption_y + 30), size=(110, 110)),
        # The operator camera's zoom, top right.
        icon_button("Zoom Out", "GearDownIcon", "ZoomOut", (1, 1), (1, 1), (-128, -20), target=OPERATOR_CAMERA),
        icon_button("Zoom In", "GearUpIcon", "ZoomIn", (1, 1), (1, 1), (-24, -20), target=OPERATOR_CAMERA),
        obj_assist(),
    ]
    for kid in kids:
        if kid["name"] in ("Zoom Out", "Zoom In"):
            button = kid["components"][1]
            button["onClick"] += [bind(c, button["onClick"][0]["handler"]) for c in cameras]
    return canvas("Pad", kids, active=False, sort=1)


def obj_assist():
    """What helps the operator aim: the pulse on the control that lowers a hanging load onto its
    place once the load is over it, or on the control of the first job's guide's step."""
    buttons = {"turnLeft": "Rotate Left", "turnRight": "Rotate Right", "boomUp": "Boom Up", "boomDown": "Boom Down",
               "armOut": "Arm Out", "armIn": "Arm In", "hookUp": "Hook Up", "hookDown": "Hook Down"}
    comp = {"type": "CraneAssist", "gameManager": GM, "view": OPERATOR_CAMERA, "guide": GUIDE}
    comp.update({k: "HUD/Pad/" + v for k, v in buttons.items()})
    return {"name": "Assist", "components": [comp]}


def build(operator_extra=(), cameras=()):
    return ui("HUD", [], [
        drive_hud(),
        ui("Drive Events", []),
        operator_hud(operator_extra),
        ui("Operator Events", [], active=False),
        pad(cameras),
    ])


# Where each level sends the player, the first one active in the scene first: the next stop, the
# site, the bay to stand the crane on.
GOALS = {
    1: ["Final Point", "Hand Over"], 5: ["Job/Stand Mark", "Fuel Stop"], 6: ["Destination"],
    7: ["Job/Stand Mark", "Fuel Stop"], 10: ["Unload Stop", "Load Stop"],
}


def goal_pointer(levels=12, bonus=()):
    """An arrow over the vehicle that shows the way to the goal along the city's roads, and the
    way's length on the readout. `bonus`: each bonus job's targets (scene paths), after the
    levels'."""
    targets = []
    for n in range(1, levels + 1):
        for t in GOALS.get(n, ["Stand Mark"]):
            targets.append("Levels/Level %d/%s" % (n, t))
    for job in bonus:
        targets += job
    return {"name": "Goal Pointer", "components": [
        {"type": "GoalPointer", "arrow": "Goal Pointer/Arrow", "distanceText": "HUD/Drive/Readout/Goal Distance",
         "targets": targets, "roads": "City/Roads", "closedLanes": ["Levels/Level 6/Road Works/Closed Lane"],
         "height": 5.5, "camera": "Main Camera", "closeHeight": 4.6, "closeAhead": 0},
    ], "children": [
        {"name": "Arrow", "active": False, "children": [
            mesh("Shape", "arrow", "GuideArrow", (0, 0, 0), (2.6, 0.7, 4.0), shadows=False),
        ]},
    ]}


# What the game manager and the level setup point at.
FIELDS = {
    "GameOver": "HUD/Drive/GameOver", "LevelComplete": "HUD/Drive/LevelComplete", "PausePanel": "HUD/Drive/PausePanel",
    "GameOver_Operator": "HUD/Operator/GameOver", "LevelComplete_Operator": "HUD/Operator/LevelComplete",
    "PausePanel_Operator": "HUD/Operator/PausePanel",
    "Music_btn": "HUD/Drive/Music", "ResultText": "HUD/Drive/Result",
    "driveCanvas": "HUD/Drive", "driveEventSys": "HUD/Drive Events", "operatorCanvas": "HUD/Operator",
    "operatorEventSys": "HUD/Operator Events", "operatorPad": "HUD/Pad",
}
TIMER1 = "HUD/Drive/Timer"
TIMER2 = "HUD/Operator/Timer"
MISSION1 = "HUD/Drive/Mission"
MISSION2 = "HUD/Operator/Mission"
STAND = "HUD/Drive/Stand"
FUEL = "HUD/Drive/Fuel"
CONTROLS = "HUD/Drive/Controls"
EXCAVATOR_CONTROLS = "HUD/Operator/Excavator"
