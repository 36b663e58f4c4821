"""The shared asset file, assets/assets.json: one dict per section, name -> entry.

Any module may add its own entries before gen.py writes the file, e.g. the menu:

    import assets
    assets.SPRITES["MenuLogo"] = {"color": "#ffffff", "icon": "star"}

Names are unique across all sections; add() checks that. Entries follow assets/FORMAT.md.
"""

TEXTURES = {}
SPRITES = {}
MATERIALS = {}
AUDIO = {}
ANIMATIONS = {}
MODELS = {}  # name -> {"file": "models/NAME.gltf"}, made by models.py

SECTIONS = (("textures", TEXTURES), ("sprites", SPRITES), ("materials", MATERIALS), ("audio", AUDIO),
            ("animations", ANIMATIONS), ("models", MODELS))


def add(section, name, entry):
    for sec_name, sec in SECTIONS:
        if name in sec and (sec is not section or sec[name] != entry):
            raise ValueError("asset name %r is already taken in %s" % (name, sec_name))
    section[name] = entry
    return name


def texture(name, pattern, a, b="#000000", scale=1):
    return add(TEXTURES, name, {"pattern": pattern, "colorA": a, "colorB": b, "scale": scale})


def material(name, color="#ffffff", tex=None, emission=None, transparent=False):
    m = {"color": color}
    if tex:
        m["mainTexture"] = tex
    if emission:
        m["emission"] = emission
    if transparent:
        m["transparent"] = True
    return add(MATERIALS, name, m)


def sprite(name, color, icon=None):
    s = {"color": color}
    if icon:
        s["icon"] = icon
    return add(SPRITES, name, s)


def audio(name, length, music=False):
    a = {"length": length}
    if music:
        a["music"] = True
    return add(AUDIO, name, a)


def track(path, prop, keys):
    """keys: [(time, (x, y, z)), ...]"""
    from common import vec, num
    return {"path": path, "property": prop, "keys": [[num(t), vec(v)] for t, v in keys]}


def animation(name, tracks, loop=False):
    a = {"loop": loop, "tracks": tracks}
    return add(ANIMATIONS, name, a)


def document():
    doc = {}
    for sec_name, sec in SECTIONS:
        doc[sec_name] = {k: sec[k] for k in sorted(sec)}
    return doc


# ---- the city's own assets -----------------------------------------------------------------

# Ground and roads.
texture("AsphaltTex", "asphalt", "#45484d", "#9a9ca0", 4)
texture("LaneMarkTex", "stripes", "#f4f4f0", "#45484d", 12)
texture("EdgeLineTex", "solid", "#e9e6dc")
texture("GrassTex", "grass", "#4a8236", "#74a84c", 6)
texture("SidewalkTex", "checker", "#bfb9ad", "#b1ab9f", 1.5)
texture("ConcreteTex", "noise", "#b1aea6", "#8f8c85", 3)
texture("GravelTex", "noise", "#a39683", "#7e735f", 2)
texture("DirtTex", "noise", "#6e5238", "#4f3a27", 3)
texture("SandTex", "noise", "#dccb9c", "#c2ae7e", 3)
texture("WaterTex", "noise", "#2d6e9e", "#5aa6d6", 10)

# Facades: a floor and a bay per tile.
texture("FacadeCreamTex", "windows", "#e4dcc8", "#48708f", 3.5)
texture("FacadeGreyTex", "windows", "#9aa1a8", "#2f4f66", 3.5)
texture("FacadeTerracottaTex", "windows", "#b8674a", "#35506a", 3.5)
texture("FacadeWhiteTex", "windows", "#f0f0ec", "#5c8fb3", 3.5)
texture("FacadeSandTex", "windows", "#d1b17c", "#3f5a70", 3.5)
texture("FacadeTealTex", "windows", "#5e8f8c", "#26404f", 3.5)
texture("GlassTowerTex", "windows", "#3f6b8a", "#9cc6e0", 3.2)
texture("RibbonTowerTex", "ribbons", "#d9d4c8", "#30506a", 3.4)
texture("GridTowerTex", "panels", "#264257", "#c9d2da", 3.0)
texture("RenderCreamTex", "noise", "#efe4cc", "#e0d3b6", 2)
texture("SlateRoofTex", "stripes", "#4a5058", "#3a3f46", 0.5)
texture("CladdingTex", "stripes", "#c99a62", "#b3854f", 0.35)
texture("BrickTex", "bricks", "#9c4f32", "#d6cdbf", 1.6)
texture("RoofTex", "panels", "#5b5d60", "#43454a", 3)
texture("TileRoofTex", "stripes", "#a34a32", "#7e3522", 0.8)

# Machines and site furniture.
texture("MachinePaintTex", "panels", "#f2b705", "#b98a00", 1.2)
# Vehicle paint is flat colour: the models carry the shape, a pattern on them only looks like a grid.
texture("VehiclePaintTex", "solid", "#f2b705")
texture("TruckPaintTex", "solid", "#2f6db5", "#1f4f86", 1.5)
texture("SteelTex", "panels", "#a7abb0", "#7c8086", 1)
texture("HazardTex", "stripes", "#f2c300", "#1c1c1c", 1)
texture("FenceTex", "checker", "#2f5d3c", "#4d7f58", 0.25)
texture("WoodTex", "stripes", "#a8763f", "#8a5d2e", 0.6)
texture("HutTex", "panels", "#e8e4d8", "#b5b0a2", 1.2)
texture("ContainerTex", "stripes", "#b43c2e", "#8e2c21", 0.5)
texture("TireTex", "noise", "#1d1d1f", "#2c2c2f", 1)

# The machine's three paint schemes (LevelManager.skins): orange, red and white, blue and white.
texture("SkinOrange", "solid", "#f07c12", "#3a2613", 1.2)
texture("SkinRed", "solid", "#c9262b", "#f1f1f1", 1.2)
texture("SkinBlue", "solid", "#1b72c2", "#eef3f7", 1.0)

material("Asphalt", "#ffffff", "AsphaltTex")
material("LaneMark", "#ffffff", "LaneMarkTex")
material("EdgeLine", "#ffffff", "EdgeLineTex")
material("Grass", "#ffffff", "GrassTex")
material("Sidewalk", "#ffffff", "SidewalkTex")
material("Concrete", "#ffffff", "ConcreteTex")
material("Gravel", "#ffffff", "GravelTex")
material("Dirt", "#ffffff", "DirtTex")
material("Mud", "#8a6440", "DirtTex")
material("Sand", "#ffffff", "SandTex")
material("Water", "#ffffffd0", "WaterTex", transparent=True)
material("FacadeCream", "#ffffff", "FacadeCreamTex")
material("FacadeGrey", "#ffffff", "FacadeGreyTex")
material("FacadeTerracotta", "#ffffff", "FacadeTerracottaTex")
material("FacadeWhite", "#ffffff", "FacadeWhiteTex")
material("FacadeSand", "#ffffff", "FacadeSandTex")
material("FacadeTeal", "#ffffff", "FacadeTealTex")
material("GlassTower", "#ffffff", "GlassTowerTex")
material("RibbonTower", "#ffffff", "RibbonTowerTex")
material("GridTower", "#ffffff", "GridTowerTex")
material("GlassLobby", "#6f93ad")
material("RenderCream", "#ffffff", "RenderCreamTex")
material("SlateRoof", "#ffffff", "SlateRoofTex")
material("Cladding", "#ffffff", "CladdingTex")
material("Brick", "#ffffff", "BrickTex")
material("Roof", "#ffffff", "RoofTex")
material("TileRoof", "#ffffff", "TileRoofTex")
material("MachinePaint", "#ffffff", "VehiclePaintTex")
material("CranePaint", "#ffffff", "VehiclePaintTex")
material("CraneGlass", "#ffffff", "VehiclePaintTex")
material("BoomSteel", "#fff6e0", "VehiclePaintTex")
material("TruckPaint", "#ffffff", "TruckPaintTex")
material("Steel", "#ffffff", "SteelTex")
material("DarkSteel", "#3b3e44")
material("Chrome", "#d7dbe0")
material("Rubber", "#ffffff", "TireTex")
material("Glass", "#7fb2d9c0", transparent=True)
material("Headlight", "#fff8d8", emission="#fff2b0")
material("TailLight", "#d2231e", emission="#8a0f0a")
material("Hazard", "#ffffff", "HazardTex")
material("Fence", "#ffffff", "FenceTex")
material("Wood", "#ffffff", "WoodTex")
material("Hut", "#ffffff", "HutTex")
material("ContainerRed", "#ffffff", "ContainerTex")
material("SignBlue", "#1f5fb0")
material("SignGreen", "#1d7a46")
material("SignRed", "#c8202a")
material("SignWhite", "#f4f4f4", emission="#202020")
material("SignYellow", "#f2c300")
material("Pole", "#8e949b")
material("TreeTrunk", "#6b4a2e")
material("TreeLeaves", "#3f7d34")
material("TreeLeavesDark", "#2f6a30")
material("Lamp", "#fff6d6", emission="#c8b070")
material("BarrelOrange", "#e8601c")
material("BarrelBlue", "#2a5fa8")
material("Marker", "#22d36a80", emission="#0f6a35", transparent=True)
material("MarkerYellow", "#ffd21f90", emission="#7a6200", transparent=True)
material("MarkerRed", "#ff3b3080", emission="#6a1410", transparent=True)
material("GuideArrow", "#ffd21f", emission="#8a7000")
material("RouteArrow", "#f4f4f0", emission="#303030")
material("FuelTank", "#e9ecef")
material("Pipe", "#c0c4c8")

# The crane jobs' yards: grounds, hoardings over the fences, props.
texture("SiteClayTex", "noise", "#a86a4c", "#8c5539", 2.5)
texture("SiteSandTex", "noise", "#bf9f68", "#a4844f", 2.5)
texture("TarmacTex", "asphalt", "#55585d", "#8c8f94", 3)
texture("HoardingTimberTex", "stripes", "#b88a55", "#9c7242", 0.4)
texture("HoardingPanelTex", "panels", "#ffffff", "#c8c8c8", 2.4)
material("SiteClay", "#ffffff", "SiteClayTex")
material("SiteSand", "#ffffff", "SiteSandTex")
material("Tarmac", "#ffffff", "TarmacTex")
material("HoardingTimber", "#ffffff", "HoardingTimberTex")
material("HoardingBlue", "#2c5fa3", "HoardingPanelTex")
material("HoardingOrange", "#e07a1f", "HoardingPanelTex")
material("HoardingWhite", "#eceae4", "HoardingPanelTex")
material("HoardingGreen", "#2f7a4a", "HoardingPanelTex")
material("HoardingYellow", "#e8c21c", "HoardingPanelTex")
material("HoardingRed", "#b8352b", "HoardingPanelTex")
material("CabinBlue", "#3d6fb6", "HutTex")
material("ContainerBlue", "#ffffff", "ContainerBlueTex")
texture("ContainerBlueTex", "stripes", "#2e5d99", "#244b7d", 0.5)
material("SteelRed", "#9c3b2c")

# Street life: shop fronts, awnings, roofs, people, cars.
texture("ShopFrontTex", "windows", "#3a3f46", "#8fb8d4", 4.2)
texture("AwningStripeTex", "stripes", "#e8e4d8", "#c23b2e", 1.2)
material("ShopFront", "#ffffff", "ShopFrontTex")
material("AwningRed", "#c23b2e")
material("AwningGreen", "#2f7a4a")
material("AwningBlue", "#2a5f9e")
material("AwningStripe", "#ffffff", "AwningStripeTex")
material("RoofDark", "#3e4045")
material("RoofGreen", "#5f8a47")
material("BinGreen", "#2f5d3c")
material("Trousers", "#2e3440")
material("Skin", "#d9a27c")
material("Hair", "#3b2a1e")
material("ShirtBlue", "#3a6fb0")
material("ShirtRed", "#c0392b")
material("ShirtGreen", "#3f8f5a")
material("ShirtWhite", "#eeeeea")
material("HiVis", "#f4d31c", emission="#302800")
material("CarRed", "#c8302a")
material("CarWhite", "#ecebe6")
material("CarBlue", "#2d5fa8")
material("CarSilver", "#a9afb6")
material("CarGreen", "#3d7a55")
material("CarYellow", "#e8b21e")
material("CarBlack", "#23262b")
material("ShirtYellow", "#e0b63a")
material("ShirtPurple", "#7a4e9e")
material("TrousersBlue", "#2f4a73")
material("TrousersKhaki", "#8a7a55")
material("HairBlond", "#b89152")
material("HairGrey", "#8f8d88")

# HUD images: a colour, and the glyph the UI draws on it.
sprite("PauseIcon", "#26303cdd", "pause")
sprite("MusicOn", "#26303cdd", "music")
sprite("MusicOff", "#26303cdd", "music_off")
sprite("CameraIcon", "#26303cdd", "camera")
sprite("GearUpIcon", "#26303cdd", "plus")
sprite("GearDownIcon", "#26303cdd", "minus")
sprite("StandIcon", "#f2b705ee", "stand")
sprite("SitIcon", "#f2b705ee", "sit")
sprite("ArrowLeftIcon", "#26303cdd", "arrow_left")
sprite("ArrowRightIcon", "#26303cdd", "arrow_right")
sprite("ArrowUpIcon", "#26303cdd", "arrow_up")
sprite("ArrowDownIcon", "#26303cdd", "arrow_down")
sprite("RotateLeftIcon", "#26303cdd", "rotate_left")
sprite("RotateRightIcon", "#26303cdd", "rotate_right")
sprite("HudPanel", "#1b222bcc")
sprite("TipBedIcon", "#26303cdd", "tip_bed")
sprite("LowerBedIcon", "#26303cdd", "lower_bed")
add(SPRITES, "StarGold", {"color": "#f5b400", "icon": "star", "glyph": True})
add(SPRITES, "StarSlot", {"color": "#d9d3c5", "icon": "star", "glyph": True})
sprite("CardPanel", "#f7f5efff")
sprite("Dimmer", "#0a0d12a0")
sprite("DimmerLight", "#0a0d1248")
sprite("FuelBack", "#1b222bcc")

# Sounds the game synthesizes.
audio("GameMusic", 64, music=True)
audio("Hydraulic", 0.6)
audio("Engine", 2)
audio("BarrierGate", 1.2)
audio("LevelCompleteSting", 2.5)
audio("GameOverSting", 2.5)
audio("ButtonClick", 0.15)
audio("StageChime", 0.7)
for _k in (1, 2, 3):
    audio("StarChime%d" % _k, 0.9)
audio("WinConfetti", 1.1)
