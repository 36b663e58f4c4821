"""The menu scene, MainMenu.json: the crane truck turning on a showroom turntable behind four panels
(main menu, settings, level selection, loading).

Importing this module adds the menu's own assets to assets.py (every name starts with "Menu", so
they never meet the city's); gen.py writes them with the rest, and the scene file from
`document()`, like every other generated file.

The layout is in reference pixels of a 1280 x 720 canvas that scales by the smaller ratio, so every
panel is anchored to the middle or to one edge and nothing is wider than 1280 or taller than 720:
the same file fits 16:9, 4:3 and a tall phone window.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import importlib  # noqa: E402

import assets  # noqa: E402
import common  # noqa: E402
import bonus_pictures  # noqa: E402
import pictures  # noqa: E402
import vehicles  # noqa: E402

SCENE_FILE = "scenes/MainMenu.json"
LEVELS = 12
CANVAS = "Menu Canvas"

# Seconds from the tap on a level to the gameplay scene's load: the bar closes a share `speed` of
# its gap per second and loads past 90%, so the wait is ln(10) / speed.
LOADING_SECONDS = 2.0
LOADING_SPEED = round(2.302585 / LOADING_SECONDS, 3)

# The loading screen's tip for each level: about the machine and the job that level gives.
_CRANE_TIP = "Tip: stand the crane on its jacks on the yellow bay before you swing the boom."
LOADING_TIPS = {n: _CRANE_TIP for n in range(1, LEVELS + 1)}
LOADING_TIPS.update({
    1: "Tip: at the site you take over the excavator; drive it to the green mark.",
    5: "Tip: fill up at the fuel pump first, then stand the crane on the yellow bay.",
    6: "Tip: follow the blue road signs, and keep clear of the road works.",
    7: "Tip: fill up at the fuel pump first, then stand the crane on the yellow bay.",
    10: "Tip: follow the blue road signs to the site, and mind the road works.",
})

# The bonus jobs' page: each job's tile caption and pictogram, in order (levels/bonusNN.py are the
# jobs; bonus n opens once level n + 1 is done). Their loading tips come from the job modules.
BONUS_JOBS = [("CRATES", "crate"), ("QUAY", "container"), ("WALL", "wall"), ("PATCHES", "patches"),
              ("PATH", "roller"), ("DIGGING", "shovel")]
BONUS_TIPS = [importlib.import_module("levels.bonus%02d" % (n + 1)).TIP for n in range(len(BONUS_JOBS))]
BONUS_TEAL = "#138a7e"

# Preferences of the settings that only this game's own code reads (see gameplay/PrefKeys.h).
EFFECTS_VOLUME_KEY = "sc.effectsVolume"
KEY_STEER_KEY = "sc.keySteerSpeed"
GHOST_KEY = "sc.ghost"

# ---- colours ----
ORANGE = "#ff9f1a"
# Deep enough that the UI draws white icons on it.
BUTTON_ORANGE = "#ef8a00"
BLUE = "#2f6fd6"
RED = "#d8453a"
INK = "#1f232b"
MUTED = "#5f6673"
CARD = "#f3f0e8"
WHITE = "#ffffff"
SHADE = "#05070bb8"
# Over the main panel, which stays under the settings: dark enough to keep the title out of it.
DEEP_SHADE = "#05070be0"

# ---- assets ----

assets.texture("MenuAsphaltTex", "asphalt", "#3e4146", "#55585e", 8)
assets.texture("MenuPlateTex", "panels", "#4a5059", "#2e3238", 3)
assets.texture("MenuHazardTex", "stripes", "#f2c21f", "#202226", 6)
assets.texture("MenuConeTex", "stripes", "#ff7a1a", "#f4f4f4", 2)
assets.texture("MenuBarrierTex", "stripes", "#d8453a", "#f4f4f4", 3)
assets.texture("MenuWindowsTex", "windows", "#c9c2b4", "#34465a", 4)
assets.texture("MenuWindows2Tex", "windows", "#8f9aa6", "#2a3848", 5)
assets.texture("MenuCrateTex", "panels", "#b5874f", "#8a6236", 1)

assets.material("MenuGround", tex="MenuAsphaltTex")
assets.material("MenuPlate", tex="MenuPlateTex")
assets.material("MenuHazard", tex="MenuHazardTex")
assets.material("MenuCone", tex="MenuConeTex")
assets.material("MenuBarrier", tex="MenuBarrierTex")
assets.material("MenuBuilding", tex="MenuWindowsTex")
assets.material("MenuBuilding2", tex="MenuWindows2Tex")
assets.material("MenuCrate", tex="MenuCrateTex")
assets.material("MenuRoof", "#5a5e66")
assets.material("MenuChassis", "#2b2e34")
assets.material("MenuSteel", "#9aa1ab")

# Icons on the menu's buttons; the image's own colour is the button's.
for _name, _icon in (("Play", "play"), ("Gear", "gear"), ("Quit", "close"), ("Close", "close"), ("Back", "back"),
                     ("Lock", "lock"), ("Music", "music")):
    assets.sprite("MenuIcon" + _name, WHITE, _icon)
assets.sprite("MenuIconStar", "#f2b705", "star")
for _caption, _icon in BONUS_JOBS:
    assets.sprite("MenuIcon" + _icon.title(), WHITE, _icon)
assets.add(assets.SPRITES, "MenuStarGold", {"color": "#ffc21a", "icon": "star", "glyph": True})
assets.add(assets.SPRITES, "MenuStarSlot", {"color": "#59606c", "icon": "star", "glyph": True})

assets.audio("MenuMusic", 60, music=True)
# The loading screen's picture of each level's job.
JOB_PICTURES = pictures.sprites()
BONUS_PICTURES = bonus_pictures.sprites()
# The clunk of a locked level's button.
assets.audio("MenuLockedGate", 0.4)


# ---- scene objects ----

def obj(name, components=None, children=None, position=None, euler=None, scale=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = position
    if euler is not None:
        o["euler"] = euler
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def mesh(name, shape, material, position, scale, euler=None, shadows=True):
    c = {"type": "MeshRenderer", "shape": shape, "material": material}
    if not shadows:
        c["castShadows"] = False
    return obj(name, [c], position=position, euler=euler, scale=scale)


# ---- widgets ----

def at(anchor, pivot, position, size):
    """A widget pinned to one point of its parent."""
    return {"anchor": anchor, "pivot": pivot, "position": position, "size": size}


def stretch(inset=(0, 0)):
    return {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-2 * inset[0], -2 * inset[1]]}


def image(color, radius=0, sprite=None, raycast=True, **extra):
    c = {"type": "Image", "color": color, "cornerRadius": radius}
    if sprite:
        c["sprite"] = sprite
    if not raycast:
        c["raycastTarget"] = False
    c.update(extra)
    return c


def text(value, size, color=INK, bold=False, align="center"):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color, "raycastTarget": False}
    if bold:
        c["bold"] = True
    if align != "center":
        c["align"] = align
    return c


def with_rect(component, rect):
    c = dict(component)
    c.update(rect)
    return c


def label(name, value, rect, size, color=INK, bold=False, align="center"):
    return obj(name, [with_rect(text(value, size, color, bold, align), rect)])


def on_click(handler, target="Menu", arg=None):
    b = {"target": target, "handler": handler}
    if arg is not None:
        b["arg"] = arg
    return b


def big_button(name, caption, icon, color, rect, handler, font=34):
    """A rounded button with an icon at its left and a caption."""
    height = rect["size"][1]
    icon_side = round(height * 0.62)
    return obj(name, [
        with_rect(image(color, 24), rect),
        {"type": "Button", "onClick": [handler]},
    ], children=[
        obj("Icon", [with_rect(image(color, 0, icon, raycast=False),
                               at([0, 0.5], [0, 0.5], [round(height * 0.22), 0], [icon_side, icon_side]))]),
        label("Label", caption,
              {"anchorMin": [0, 0], "anchorMax": [1, 1], "position": [icon_side * 0.5 + 6, 0],
               "size": [-icon_side - 40, -16]},
              font, WHITE, bold=True),
    ])


def round_button(name, icon, color, rect, handlers, extra_components=()):
    return obj(name, [
        with_rect(image(color, rect["size"][0] / 2, icon), rect),
        {"type": "Button", "onClick": handlers},
        *extra_components,
    ])


def card(size, children):
    return obj("Card", [with_rect(image(CARD, 30), at([0.5, 0.5], [0.5, 0.5], [0, 0], size))], children=children)


def shade(color=SHADE):
    # Takes every tap that misses the card, so nothing under an open panel can be pressed.
    return obj("Shade", [with_rect(image(color, 0), stretch())])


def heading(value):
    return label("Header", value, {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                   "position": [0, -26], "size": [-240, 64]}, 46, INK, bold=True)


def section(name, value, y):
    return label(name, value, at([0, 1], [0, 1], [44, y], [600, 36]), 24, MUTED, bold=True, align="left")


# ---- panels ----

def main_panel():
    title = obj("Title Plate", [with_rect(image("#10141cd0", 28), at([0.5, 1], [0.5, 1], [0, -24], [720, 176]))],
                children=[
                    label("Title", "SITE CREW", {"anchorMin": [0, 0.42], "anchorMax": [1, 1], "size": [-48, -16],
                                                 "position": [0, -6]}, 88, ORANGE, bold=True),
                    label("Subtitle", "Twelve jobs. One city. Beat the clock.",
                          {"anchorMin": [0, 0], "anchorMax": [1, 0.42], "size": [-48, -8], "position": [0, 10]},
                          28, WHITE),
                ])
    buttons = obj("Buttons", children=[
        big_button("Settings", "SETTINGS", "MenuIconGear", BLUE, at([0.5, 0], [0.5, 0], [-350, 44], [280, 100]),
                   on_click("Settings"), font=30),
        big_button("Play", "PLAY", "MenuIconPlay", BUTTON_ORANGE, at([0.5, 0], [0.5, 0], [0, 36], [360, 124]),
                   on_click("Play"), font=50),
        big_button("Quit", "QUIT", "MenuIconQuit", RED, at([0.5, 0], [0.5, 0], [350, 44], [280, 100]),
                   on_click("Quit"), font=30),
    ])
    return obj("Main Menu", children=[title, buttons])


def toggle(name, caption, group, handler, rect):
    return obj(name, [with_rect({"type": "Toggle", "label": caption, "group": group, "color": WHITE,
                                 "onValueChanged": [{"target": "Menu", "handler": handler, "dynamic": True}]}, rect)])


CONTROL_MODES = [("Arrows", "Arrows", "Arrows"), ("Steering", "Steering", "Steering"), ("Tilt", "Tilt", "TiltA")]
QUALITIES = [("Fastest", "fastet"), ("Fast", "Fast"), ("Good", "Good"), ("Beautiful", "Beautiful"),
             ("Fantastic", "Fantastic")]


def pref_slider(name, key, default, lo, hi, rect):
    """A slider kept in the preferences under `key` (no other key starts with "sc.")."""
    return obj(name, [with_rect({"type": "Slider", "minValue": lo, "maxValue": hi, "value": default, "color": WHITE},
                                rect),
                      {"type": "PrefSlider", "key": key, "defaultValue": default}])


def settings_panel():
    """One row a setting, each control a thumb high (90 reference pixels, 48 on a small phone):
    controls, graphics, music, sound effects and the keyboard's steering speed; beside the keys
    button at the top, the ghost of the best run."""
    width, height = 1180, 690
    label_w = 250
    x0 = 44 + label_w
    inner = width - x0 - 44
    # Rows from the top: controls, then the graphics presets across the whole card under their
    # caption (their names are long), then the three sliders.
    y = [-104, -240, -340, -440, -540]
    ctl_w = (inner - 2 * 20) / 3
    q_w = (width - 88 - 4 * 12) / 5
    controls = obj("Controls", children=[
        toggle(name, caption, "controls", handler, at([0, 1], [0, 1], [x0 + i * (ctl_w + 20), y[0]], [ctl_w, 90]))
        for i, (name, caption, handler) in enumerate(CONTROL_MODES)
    ])
    quality = obj("Quality", children=[
        toggle(name, name, "quality", handler, at([0, 1], [0, 1], [44 + i * (q_w + 12), y[1]], [q_w, 90]))
        for i, (name, handler) in enumerate(QUALITIES)
    ])

    def row_label(name, value, k):
        return label(name, value, at([0, 1], [0, 1], [44, y[k] - 27], [label_w - 16, 36]), 24, MUTED, bold=True,
                     align="left")

    sliders = [
        row_label("Music Label", "MUSIC", 2),
        obj("Music Icon", [with_rect(image(BUTTON_ORANGE, 30, "MenuIconMusic", raycast=False),
                                     at([0, 1], [0, 1], [x0 - 80, y[2] - 15], [60, 60]))]),
        obj("Music Volume", [with_rect({"type": "Slider", "minValue": 0, "maxValue": 1, "value": 0.5, "color": WHITE},
                                       at([0, 1], [0, 1], [x0, y[2]], [inner, 90]))]),
        row_label("Effects Label", "SOUND EFFECTS", 3),
        pref_slider("Effects Volume", EFFECTS_VOLUME_KEY, 1.0, 0, 1, at([0, 1], [0, 1], [x0, y[3]], [inner, 90])),
        row_label("Steering Label", "KEY STEERING", 4),
        pref_slider("Key Steering", KEY_STEER_KEY, 4.0, 1.5, 8, at([0, 1], [0, 1], [x0, y[4]], [inner, 90])),
    ]
    keys_button = obj("Keys", [
        with_rect(image(BLUE, 24), at([0, 1], [0, 1], [18, -10], [200, 90])),
        {"type": "Button", "onClick": [{"target": ".", "handler": "Switch"}]},
        {"type": "PanelSwitch", "hide": [f"{CANVAS}/Settings"], "show": [f"{CANVAS}/Keys"]},
    ], children=[label("Label", "KEYS", stretch((8, 8)), 30, WHITE, bold=True)])
    # The ghost of the best run, raced on the next attempt: on until switched off.
    ghost_toggle = obj("Ghost", [
        with_rect({"type": "Toggle", "label": "Ghost", "color": WHITE}, at([0, 1], [0, 1], [234, -10], [210, 90])),
        {"type": "PrefToggle", "key": GHOST_KEY, "defaultOn": True},
    ])
    body = card([width, height], [
        heading("SETTINGS"),
        keys_button,
        ghost_toggle,
        round_button("Close", "MenuIconClose", RED, at([1, 1], [1, 1], [-18, -10], [90, 90]),
                     [on_click("CloseSettingPanel")]),
        row_label("Controls Label", "CONTROLS", 0),
        obj("Tilt Note", [with_rect(text("No motion sensor here: Tilt steers with the arrows.", 22, "#b35300", True, "right"),
                                    at([1, 1], [1, 1], [-44, -200], [700, 36]))], active=False),
        controls,
        label("Graphics Label", "GRAPHICS", at([0, 1], [0, 1], [44, -200], [label_w - 16, 36]), 24, MUTED, bold=True,
              align="left"),
        quality,
        *sliders,
    ])
    # The controller sets "PauseMenuOff" on this animator; the panel itself closes by deactivation.
    return obj("Settings", [{"type": "Animator"}], children=[shade(DEEP_SHADE), body], active=False)


# The keyboard actions the player can move to other keys, in the order of gameplay/KeyBindings.cpp,
# with their default keys: driving down the first column, the operator pad down the others.
KEY_ACTIONS = [
    ("ACCELERATE", "W"), ("BRAKE / REVERSE", "S"), ("STEER LEFT", "A"), ("STEER RIGHT", "D"), ("HANDBRAKE", "Space"),
    ("TURN LEFT", "J"), ("TURN RIGHT", "L"), ("BOOM UP", "I"), ("BOOM DOWN", "K"), ("ARM OUT", "U"),
    ("ARM IN", "O"), ("HOOK UP", "M"), ("HOOK DOWN", "N"),
]
KEYS_PANEL = f"{CANVAS}/Keys"


def keys_panel():
    """Each action a button showing its key: a tap waits for the next key pressed. Five rows of
    three, each a thumb high, and Esc's fixed place last."""
    width, height = 1180, 690
    cols, rows, gap = 3, 5, 12
    col_w = (width - 88 - (cols - 1) * 20) / cols
    top = -118

    def slot(i):
        c, r = divmod(i, rows)
        return at([0, 1], [0, 1], [44 + c * (col_w + 20), top - r * (90 + gap)], [col_w, 90])

    def row(name, caption, key, rect, handler=None, arg=None, color=INK):
        comps = [with_rect(image(color, 18), rect)]
        if handler:
            comps.append({"type": "Button", "onClick": [on_click(handler, KEYS_PANEL, arg)]})
        return obj(name, comps, children=[
            label("Caption", caption, {"anchorMin": [0, 0], "anchorMax": [0.7, 1], "position": [10, 0],
                                       "size": [-20, -12]}, 24, WHITE, bold=True, align="left"),
            label("Key", key, {"anchorMin": [0.7, 0], "anchorMax": [1, 1], "position": [-9, 0],
                               "size": [-18, -12]}, 30, ORANGE, bold=True, align="right"),
        ])

    buttons = [row(f"Key {i}", caption, key, slot(i), "Listen", i) for i, (caption, key) in enumerate(KEY_ACTIONS)]
    fixed = row("Pause Key", "PAUSE (FIXED)", "Esc", slot(len(KEY_ACTIONS)), color=MUTED)
    reset = obj("Reset Keys", [
        with_rect(image(RED, 24), at([1, 1], [1, 1], [-18, -10], [260, 90])),
        {"type": "Button", "onClick": [on_click("ResetKeys", KEYS_PANEL)]},
    ], children=[label("Label", "RESET KEYS", stretch((8, 8)), 28, WHITE, bold=True)])
    back = round_button(
        "Back", "MenuIconBack", BLUE, at([0, 1], [0, 1], [18, -10], [90, 90]),
        [{"target": ".", "handler": "Switch"}],
        [{"type": "PanelSwitch", "hide": [KEYS_PANEL], "show": [f"{CANVAS}/Settings"]}])
    message = label("Message", "", at([0.5, 0], [0.5, 0], [0, 10], [width - 88, 40]), 24, INK, bold=True)
    body = card([width, height], [
        heading("KEYS"),
        back,
        reset,
        obj("Actions", children=buttons + [fixed]),
        message,
    ])
    panel = obj("Keys", [{
        "type": "KeyBindingPanel",
        "keys": [f"{KEYS_PANEL}/Card/Actions/Key {i}/Key" for i in range(len(KEY_ACTIONS))],
        "message": f"{KEYS_PANEL}/Card/Message",
    }], children=[shade(DEEP_SHADE), body], active=False)
    return panel


def level_button(n, position):
    return obj(f"Level {n}", [
        with_rect(image(BUTTON_ORANGE, 22), at([0.5, 0.5], [0.5, 0.5], position, [140, 150])),
        {"type": "Button", "onClick": [on_click("PlayLevel", arg=n)]},
        {"type": "LevelIconController", "level": n},
    ], children=[
        # Child 0 is the lock overlay: a dimmer and a padlock badge on the corner; a tap on it
        # shakes the button and says which level opens it.
        obj("Lock", [
            with_rect({"type": "Button", "onClick": [{"target": ".", "handler": "Tapped"}]}, stretch()),
            {"type": "LockedLevelTap", "level": n, "notice": f"{CANVAS}/Level Selection/Card/Notice/Text"},
            {"type": "AudioSource", "clip": "MenuLockedGate", "volume": 0.7, "playOnAwake": False, "spatial": False},
        ], children=[
            obj("Dim", [with_rect(image("#5b6270e8", 22, raycast=False), stretch())]),
            obj("Padlock", [with_rect(image(INK, 24, "MenuIconLock", raycast=False),
                                      at([1, 1], [0.5, 0.5], [-12, -12], [48, 48]))]),
        ]),
        label("Number", str(n), {"anchorMin": [0, 0.24], "anchorMax": [1, 0.7], "size": [-12, 0]}, 56, WHITE,
              bold=True),
        label("Caption", "LEVEL", {"anchorMin": [0, 0], "anchorMax": [1, 0.26], "size": [-12, -6],
                                   "position": [0, 5]}, 24, WHITE, bold=True),
        # The stars it was completed with, on a dark plate along the top: three slots, the earned
        # stars over them.
        obj("Stars", [with_rect(image(INK, 14, raycast=False), at([0.5, 1], [0.5, 1], [0, -5], [130, 44])),
                      {"type": "LevelStars", "level": n,
                       "stars": [f"{CANVAS}/Level Selection/Card/Levels/Level {n}/Stars/Star {k + 1}"
                                 for k in range(3)]}],
            children=[obj(f"Slot {k + 1}", [with_rect(image(WHITE, 0, "MenuStarSlot", raycast=False),
                                                      at([0.5, 0.5], [0.5, 0.5], [(k - 1) * 40, 0], [38, 38]))])
                      for k in range(3)]
            + [obj(f"Star {k + 1}", [with_rect(image(WHITE, 0, "MenuStarGold", raycast=False),
                                               at([0.5, 0.5], [0.5, 0.5], [(k - 1) * 40, 0], [38, 38]))],
                   active=False) for k in range(3)]),
    ])


def watch_button(n, position):
    """The small button under a level's tile that plays the level's demo; it takes itself away
    while the level is locked."""
    return obj(f"Watch {n}", [
        with_rect(image(BLUE, 24), at([0.5, 0.5], [0.5, 0.5], position, [140, 90])),
        {"type": "Button", "onClick": [{"target": ".", "handler": "Watch"}]},
        {"type": "WatchHow", "level": n},
    ], children=[
        obj("Icon", [with_rect(image(WHITE, 0, "MenuIconPlay", raycast=False),
                               at([0.5, 1], [0.5, 1], [0, -8], [44, 44]))]),
        label("Caption", "WATCH", {"anchorMin": [0, 0], "anchorMax": [1, 0.4], "size": [-8, -4],
                                   "position": [0, 4]}, 24, WHITE, bold=True),
    ])


def bonus_button(n, position):
    """A bonus job's tile: its pictogram and name; locked, it says which level opens it."""
    caption, icon = BONUS_JOBS[n - 1]
    after = n + 1
    path = f"{CANVAS}/Level Selection/Card/Bonus Jobs/Bonus {n}"
    sprite = "MenuIcon" + icon.title()
    return obj(f"Bonus {n}", [
        with_rect(image(BONUS_TEAL, 22), at([0.5, 0.5], [0.5, 0.5], position, [150, 180])),
        {"type": "Button", "onClick": [on_click("PlayBonus", arg=n)]},
        {"type": "BonusIconController", "bonus": n, "face": path + "/Face"},
    ], children=[
        # Child 0, the lock overlay (the face is hidden meanwhile): dimmed, a padlock, the job's
        # pictogram faintly, and the level that opens it.
        obj("Lock", [
            with_rect({"type": "Button", "onClick": [{"target": ".", "handler": "Tapped"}]}, stretch()),
            {"type": "LockedLevelTap", "level": after + 1, "bonus": n,
             "notice": f"{CANVAS}/Level Selection/Card/Notice/Text"},
            {"type": "AudioSource", "clip": "MenuLockedGate", "volume": 0.7, "playOnAwake": False, "spatial": False},
        ], children=[
            obj("Dim", [with_rect(image("#4a5563", 22, raycast=False), stretch())]),
            obj("Icon", [with_rect(image("#4a5563", 0, sprite, raycast=False),
                                   at([0.5, 1], [0.5, 1], [0, -16], [64, 64]))]),
            obj("Padlock", [with_rect(image(INK, 24, "MenuIconLock", raycast=False),
                                      at([1, 1], [0.5, 0.5], [-12, -12], [48, 48]))]),
            label("After", "AFTER", {"anchorMin": [0, 0.26], "anchorMax": [1, 0.5], "size": [-8, 0]}, 26, WHITE,
                  bold=True),
            label("Level", f"LEVEL {after}", {"anchorMin": [0, 0.04], "anchorMax": [1, 0.28], "size": [-8, 0]}, 26,
                  WHITE, bold=True),
        ]),
        obj("Face", children=[
            obj("Icon", [with_rect(image(BONUS_TEAL, 0, sprite, raycast=False),
                                   at([0.5, 1], [0.5, 1], [0, -28], [96, 96]))]),
            label("Caption", caption, {"anchorMin": [0, 0], "anchorMax": [1, 0.26], "size": [-8, -6],
                                       "position": [0, 6]}, 26, WHITE, bold=True),
        ]),
        obj("Stars", [{"type": "LevelStars", "bonus": n, "stars": [f"{path}/Stars/Star {k + 1}" for k in range(3)]}],
            children=[obj(f"Star {k + 1}", [with_rect(image("#f2b705", 13, "MenuIconStar", raycast=False),
                                                      at([0.5, 1], [0.5, 1], [(k - 1) * 30, -4], [26, 26]))],
                          active=False) for k in range(3)]),
    ])


def bonus_watch_button(n, position):
    b = watch_button(n, position)
    b["name"] = f"Watch Bonus {n}"
    for c in b["components"]:
        if c["type"] == "WatchHow":
            c.pop("level")
            c["bonus"] = n
    return b


def bonus_page():
    pitch_x = 164
    kids = []
    for i in range(len(BONUS_JOBS)):
        x = (i - (len(BONUS_JOBS) - 1) / 2) * pitch_x
        kids.append(bonus_button(i + 1, [x, 104]))
    for i in range(len(BONUS_JOBS)):
        x = (i - (len(BONUS_JOBS) - 1) / 2) * pitch_x
        kids.append(bonus_watch_button(i + 1, [x, -46]))
    kids.append(label("Bonus Hint", "Six extra jobs with the forklift, the roller and the digger.",
                      at([0.5, 0.5], [0.5, 0.5], [0, -150], [940, 40]), 26, INK, bold=True))
    kids.append(label("Bonus Hint 2", "Each opens as you finish the levels: bonus 1 after level 2.",
                      at([0.5, 0.5], [0.5, 0.5], [0, -194], [940, 40]), 24, MUTED))
    return obj("Bonus Jobs", children=kids, active=False)


def tab(name, caption, handler, x, color):
    card = f"{CANVAS}/Level Selection/Card"
    return obj(name, [
        with_rect(image(color, 22), at([1, 1], [1, 1], [x, -14], [170, 90])),
        {"type": "Button", "onClick": [{"target": card, "handler": handler}]},
    ], children=[
        label("Label", caption, stretch((8, 8)), 30, WHITE, bold=True),
        # The mark of the page that is up: a bar under the tab's caption.
        obj("Mark", [with_rect(image(WHITE, 4, raycast=False), at([0.5, 0], [0.5, 0], [0, 8], [100, 8]))],
            active=False),
    ])


def level_panel():
    cols, pitch_x, pitch_y = 6, 164, 268
    buttons = []
    for i in range(LEVELS):
        col, row = i % cols, i // cols
        x = (col - (cols - 1) / 2) * pitch_x
        y = 165 - row * pitch_y
        buttons.append(level_button(i + 1, [x, y]))
    # Each open level's demo, under its tile.
    for i in range(LEVELS):
        col, row = i % cols, i // cols
        buttons.append(watch_button(i + 1, [(col - (cols - 1) / 2) * pitch_x, 165 - row * pitch_y - 128]))
    back = round_button(
        "Back", "MenuIconBack", BLUE, at([0, 1], [0, 1], [18, -14], [90, 90]),
        [{"target": ".", "handler": "Switch"}],
        [{"type": "PanelSwitch", "hide": [f"{CANVAS}/Level Selection"], "show": [f"{CANVAS}/Main Menu"]}])
    card_path = f"{CANVAS}/Level Selection/Card"
    title = label("Header", "CHOOSE A JOB", {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                             "position": [128, -26], "size": [460, 64]}, 46, INK, bold=True,
                  align="left")
    body = card([1060, 700], [
        title,
        back,
        obj("Tabs", children=[tab("Levels", "LEVELS", "ShowLevels", -206, BLUE),
                              tab("Bonus", "BONUS", "ShowBonus", -18, BONUS_TEAL)]),
        obj("Levels", children=buttons + [
            label("Hint", "Finish a job to open the next one.", at([0.5, 0.5], [0.5, 0.5], [0, -304], [900, 40]), 24,
                  MUTED)]),
        bonus_page(),
        obj("Notice", children=[
            obj("Text", [with_rect(image(INK, 20, raycast=False), at([0.5, 0], [0.5, 0], [0, 20], [520, 52])),
                         with_rect(text("", 26, WHITE, True, "center"), at([0.5, 0], [0.5, 0], [0, 20], [520, 52]))],
                active=False),
        ]),
    ])
    body["components"].append({"type": "LevelPages", "levels": card_path + "/Levels", "bonus": card_path + "/Bonus Jobs",
                               "levelsMark": card_path + "/Tabs/Levels/Mark",
                               "bonusMark": card_path + "/Tabs/Bonus/Mark"})
    return obj("Level Selection", children=[shade(), body], active=False)


def loading_panel():
    """The title, a picture of the job on its way, the bar and its percentage, the tip."""
    return obj("Loading", [
        {"type": "Loadiing", "loading": f"{CANVAS}/Loading/Bar/Fill", "loadTxt": f"{CANVAS}/Loading/Percent",
         "speed": LOADING_SPEED, "tipTxt": f"{CANVAS}/Loading/Tip",
         "tips": [LOADING_TIPS[n] for n in range(1, LEVELS + 1)], "bonusTips": BONUS_TIPS,
         "picture": f"{CANVAS}/Loading/Frame/Picture", "pictures": JOB_PICTURES, "bonusPictures": BONUS_PICTURES},
    ], children=[
        obj("Backdrop", [with_rect(image("#151a22", 0), stretch())]),
        label("Title", "LOADING", at([0.5, 1], [0.5, 1], [0, -18], [800, 70]), 52, WHITE, bold=True),
        obj("Frame", [with_rect(image("#2a313d", 18, raycast=False), at([0.5, 0.5], [0.5, 0.5], [0, 92], [620, 350]))],
            children=[obj("Picture", [with_rect(image(WHITE, 0, JOB_PICTURES[0], raycast=False),
                                                stretch((10, 10)))])]),
        obj("Bar", [with_rect(image("#2a313d", 26, raycast=False),
                              at([0.5, 0.5], [0.5, 0.5], [0, -136], [780, 52]))],
            children=[obj("Fill", [with_rect(image(ORANGE, 20, raycast=False, fill="horizontal", fillAmount=0),
                                             stretch((7, 7)))])]),
        label("Percent", "0%", at([0.5, 0.5], [0.5, 0.5], [0, -196], [300, 56]), 40, WHITE, bold=True),
        label("Tip", LOADING_TIPS[1],
              at([0.5, 0.5], [0.5, 0.5], [0, -262], [1100, 50]), 26, "#aab3c0"),
    ], active=False)


def canvas():
    return obj(CANVAS, [{"type": "Canvas", "referenceSize": [1280, 720]}],
               children=[main_panel(), level_panel(), settings_panel(), keys_panel(), loading_panel()])


def menu_manager():
    card_path = f"{CANVAS}/Settings/Card"
    fields = {
        "mainMenuPanel": f"{CANVAS}/Main Menu",
        "levelSelectionPanel": f"{CANVAS}/Level Selection",
        "settingsPanel": f"{CANVAS}/Settings",
        "LoadingPanel": f"{CANVAS}/Loading",
        "Music": f"{card_path}/Music Volume",
        "MusicMain": "Music",
        "Fasest_Toogle": f"{card_path}/Quality/Fastest",
        "Fast_Toogle": f"{card_path}/Quality/Fast",
        "Good_Toogle": f"{card_path}/Quality/Good",
        "Beautiful_Toogle": f"{card_path}/Quality/Beautiful",
        "Fantastic_Toogle": f"{card_path}/Quality/Fantastic",
        "Steering_Toggle": f"{card_path}/Controls/Steering",
        "Tilt_Toggle": f"{card_path}/Controls/Tilt",
        "Arrow_Toggle": f"{card_path}/Controls/Arrows",
        "Tilt_Note": f"{card_path}/Tilt Note",
        "Quit_Button": f"{CANVAS}/Main Menu/Buttons/Quit",
    }
    return obj("Menu", [dict({"type": "MenuManager"}, **fields)])


# ---- the showroom ----

def showroom_truck():
    """The city's crane truck, for show: no driving, no body, no engine noise over the music."""
    return {
        "prefab": vehicles.crane_truck(),
        # Its wheels (0.6 m, 0.7 m under the origin) stand on the plate.
        "position": [0, 1.3, 0],
        "overrides": {"": {
            "DrivingController": {"enabled": False},
            "RigidBody": {"isKinematic": True, "useGravity": False},
            "BoxCollider": {"enabled": False},
            "AudioSource": {"enabled": False},
        }},
    }


def cone(name, x, z):
    return obj(name, position=[x, 0, z], children=[
        mesh("Base", "box", "MenuChassis", [0, 0.03, 0], [0.5, 0.06, 0.5]),
        mesh("Cone", "cone", "MenuCone", [0, 0.4, 0], [0.4, 0.75, 0.4]),
    ])


def barrier(name, x, z, yaw):
    return obj(name, position=[x, 0, z], euler=[0, yaw, 0], children=[
        mesh("Rail", "box", "MenuBarrier", [0, 0.85, 0], [2.4, 0.3, 0.08]),
        mesh("Leg L", "box", "MenuSteel", [-1.0, 0.45, 0], [0.08, 0.9, 0.5]),
        mesh("Leg R", "box", "MenuSteel", [1.0, 0.45, 0], [0.08, 0.9, 0.5]),
    ])


def building(name, x, z, w, h, d, material):
    return obj(name, position=[x, 0, z], children=[
        mesh("Walls", "box", material, [0, h / 2, 0], [w, h, d]),
        mesh("Roof", "box", "MenuRoof", [0, h + 0.2, 0], [w + 0.4, 0.4, d + 0.4]),
    ])


def showroom():
    spin = obj("Turntable", [{"type": "RotateVehicle"}], position=[0, 0.3, 0], euler=[0, 150, 0], children=[
        mesh("Plate", "cylinder", "MenuPlate", [0, -0.02, 0], [10.4, 0.04, 10.4], shadows=False),
        obj("Vehicle", children=[showroom_truck()]),
    ])
    yard = [
        mesh("Ground", "plane", "MenuGround", [0, 0, 0], [160, 1, 160], shadows=False),
        mesh("Turntable Ring", "cylinder", "MenuHazard", [0, 0.13, 0], [11.2, 0.26, 11.2]),
        spin,
        cone("Cone 1", -6.8, -3.0), cone("Cone 2", 6.9, -2.6), cone("Cone 3", -7.6, 2.4), cone("Cone 4", 7.4, 3.2),
        barrier("Barrier 1", -9.5, 6.5, 20), barrier("Barrier 2", 9.8, 6.0, -25),
        obj("Crates", position=[-11.5, 0, 9.0], children=[
            mesh("Crate 1", "box", "MenuCrate", [0, 0.6, 0], [1.2, 1.2, 1.2]),
            mesh("Crate 2", "box", "MenuCrate", [1.3, 0.6, 0.2], [1.2, 1.2, 1.2], euler=[0, 12, 0]),
            mesh("Crate 3", "box", "MenuCrate", [0.6, 1.8, 0.1], [1.2, 1.2, 1.2], euler=[0, -8, 0]),
        ]),
        building("Building 1", -26, 38, 18, 22, 14, "MenuBuilding"),
        building("Building 2", -4, 46, 16, 34, 16, "MenuBuilding2"),
        building("Building 3", 18, 40, 20, 18, 14, "MenuBuilding"),
        building("Building 4", 40, 30, 14, 26, 14, "MenuBuilding2"),
        building("Building 5", -46, 24, 14, 14, 16, "MenuBuilding2"),
    ]
    return obj("Showroom", children=yard)


def scene():
    return {"objects": [
        obj("Sun", [{"type": "Light", "color": "#fff4e0", "intensity": 1.1, "ambient": "#8a93a6",
                     "fog": "#c4d2e0", "fogDensity": 0.006}], euler=[48, -40, 0]),
        obj("Main Camera", [{"type": "Camera", "fieldOfView": 50, "nearClip": 0.3, "farClip": 400,
                             "background": "#9cc2e6"}], position=[0, 5.6, -17.5], euler=[13, 0, 0]),
        menu_manager(),
        obj("Analytics", [{"type": "InitializeAnalytics"}]),
        obj("Music", [{"type": "AudioSource", "clip": "MenuMusic", "loop": True, "playOnAwake": True,
                       "volume": 0.5, "spatial": False}]),
        showroom(),
        canvas(),
    ]}


# ---- files ----

def clean(v):
    """Numbers as the generator writes them everywhere (whole numbers bare, others to 4 places)."""
    if isinstance(v, dict):
        return {k: clean(x) for k, x in v.items()}
    if isinstance(v, list):
        return [clean(x) for x in v]
    if isinstance(v, (int, float)):
        return common.num(v)
    return v


HEADER = "The menu scene. Made by scripts/scenegen/menu.py: edit that, not this file."


def document():
    """MainMenu.json's content, numbers as the generator writes them."""
    return clean(scene())
