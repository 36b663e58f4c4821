"""The loading screen's pictures: one flat drawing of each level's job (the machine at its work,
the thing it builds or carries, the place), as a picture sprite of shapes (assets/FORMAT.md).

Drawn on a 160 x 90 board, y down, then written as fractions of the picture; radii and widths as
fractions of its height.
"""

import math

import assets

W, H = 160.0, 90.0
GROUND_Y = 62.0


class Board:
    def __init__(self):
        self.shapes = []

    def rect(self, x, y, w, h, color, radius=0):
        s = {"rect": [round(x / W, 4), round(y / H, 4), round(w / W, 4), round(h / H, 4)], "color": color}
        if radius:
            s["radius"] = round(radius / H, 4)
        self.shapes.append(s)

    def circle(self, x, y, r, color):
        self.shapes.append({"circle": [round(x / W, 4), round(y / H, 4), round(r / H, 4)], "color": color})

    def poly(self, pts, color):
        flat = []
        for x, y in pts:
            flat += [round(x / W, 4), round(y / H, 4)]
        self.shapes.append({"poly": flat, "color": color})

    def line(self, x0, y0, x1, y1, width, color):
        self.shapes.append({"line": [round(x0 / W, 4), round(y0 / H, 4), round(x1 / W, 4), round(y1 / H, 4)],
                            "width": round(width / H, 4), "color": color})

    def bar(self, x0, y0, x1, y1, width, color):
        """A straight member of `width`, as a convex quad (a line has no corners of its own)."""
        dx, dy = x1 - x0, y1 - y0
        l = math.hypot(dx, dy) or 1
        nx, ny = -dy / l * width / 2, dx / l * width / 2
        self.poly([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], color)


# ---- the parts of a picture ------------------------------------------------------------------------

SKY, SKY_LOW = "#8ec3ea", "#cfe6f5"
ROAD, LINE = "#4a4d53", "#eeeeea"
WHEEL, HUB = "#1e1f22", "#b8bcc2"


def backdrop(b, ground, seed=0, road=True):
    b.rect(0, 0, W, GROUND_Y, SKY)
    b.rect(0, GROUND_Y - 16, W, 16, SKY_LOW)
    # The city behind: towers and blocks in the haze.
    x = -4.0
    k = seed
    while x < W:
        k = (k * 1103515245 + 12345) & 0x7fffffff
        w = 9 + k % 10
        h = 12 + (k >> 8) % 26
        b.rect(x, GROUND_Y - h, w, h, ["#9fb3c4", "#aab9c6", "#93a7b9"][(k >> 4) % 3])
        for wy in range(int(GROUND_Y - h + 3), int(GROUND_Y - 2), 4):
            b.rect(x + 2, wy, w - 4, 1.2, "#c4d3df")
        x += w + 1 + (k >> 12) % 4
    b.rect(0, GROUND_Y, W, H - GROUND_Y, ground)
    if road:
        b.rect(0, 80, W, 10, ROAD)
        for x in range(4, 160, 16):
            b.rect(x, 84.5, 8, 1, LINE)


def wheel(b, x, y, r):
    b.circle(x, y, r, WHEEL)
    b.circle(x, y, r * 0.45, HUB)


def crane_truck(b, x, paint, boom_angle=40, boom=52, hook_drop=14, load=None, y=GROUND_Y + 10):
    """Side view, facing right; `x` is its rear. Returns where the hook is."""
    b.rect(x, y - 9, 40, 6, paint, 1)                 # chassis and deck
    b.rect(x + 33, y - 17, 10, 14, paint, 1.5)        # cab
    b.rect(x + 36, y - 15, 6, 5, "#2c3e4f", 0.8)      # cab window
    b.rect(x + 4, y - 13, 14, 5, "#3b3e44", 1)        # turret
    for wx in (x + 7, x + 15, x + 35):
        wheel(b, wx, y - 2, 3.4)
    # Outriggers down on the ground.
    for ox in (x + 2, x + 30):
        b.rect(ox, y - 4, 2, 4, "#3b3e44")
        b.rect(ox - 1.5, y - 0.6, 5, 1.2, "#3b3e44")
    a = math.radians(boom_angle)
    bx, by = x + 11, y - 12
    tx, ty = bx + math.cos(a) * boom, by - math.sin(a) * boom
    b.bar(bx, by, tx, ty, 3.2, paint)
    b.bar(bx, by, bx + math.cos(a) * boom * 0.55, by - math.sin(a) * boom * 0.55, 1.4, "#ffffff")
    hy = ty + hook_drop
    b.line(tx, ty, tx, hy, 0.5, "#26282c")
    b.rect(tx - 1, hy, 2, 1.6, "#26282c")
    if load:
        load(b, tx, hy + 1.6)
    return tx, hy


def truck(b, x, cab, bed=None, y=GROUND_Y + 18, tank=False):
    """Side view, facing right; `x` is its rear."""
    b.rect(x, y - 10, 30, 6, bed or "#6b6e75", 0.8)
    if tank:
        b.rect(x + 1, y - 19, 28, 10, "#e9ecef", 4)
        b.rect(x + 1, y - 15, 28, 1.5, "#c8202a")
    b.rect(x + 30, y - 17, 11, 13, cab, 1.5)
    b.rect(x + 33, y - 15, 7, 5, "#2c3e4f", 0.8)
    for wx in (x + 6, x + 13, x + 35):
        wheel(b, wx, y - 3, 3.4)


def house_walls(b, x, w, h, y=GROUND_Y + 2, color="#9c4f32"):
    b.rect(x, y - h, w, h, color)
    for bx in range(int(x) + 3, int(x + w) - 4, 7):
        b.rect(bx, y - h + 4, 4, 4, "#5f8fb3")
    b.rect(x + w * 0.45, y - 7, 4, 7, "#6b4a2e")


def cones(b, xs, y=GROUND_Y + 8):
    for x in xs:
        b.poly([(x - 1.4, y), (x, y - 4), (x + 1.4, y)], "#e8601c")
        b.rect(x - 0.9, y - 2.4, 1.8, 0.6, "#f4f4f4")


def fence(b, x0, x1, y=GROUND_Y - 1, color="#2f5d3c"):
    b.rect(x0, y - 5, x1 - x0, 5, color)
    for x in range(int(x0), int(x1), 6):
        b.rect(x, y - 6, 0.8, 6, "#1f3d28")


def worker(b, x, y=GROUND_Y + 8):
    b.rect(x - 1, y - 5, 2, 5, "#2f4a73")
    b.rect(x - 1.3, y - 9, 2.6, 4.2, "#f4d31c")
    b.circle(x, y - 10.2, 1.2, "#d9a27c")
    b.rect(x - 1.4, y - 11.8, 2.8, 0.9, "#f2c300")


# ---- the levels --------------------------------------------------------------------------------

def level1(b):
    backdrop(b, "#a39683", 3)
    fence(b, 60, 160)
    b.poly([(96, 74), (112, 64), (128, 74)], "#6e5238")           # the mud heap
    # The excavator: tracks, body, cab, a boom down to its bucket.
    b.rect(110, 70, 26, 5, "#2b2d31", 2.5)
    b.rect(113, 60, 18, 10, "#f2b705", 1)
    b.rect(124, 53, 8, 8, "#f2b705", 1)
    b.rect(126, 55, 5, 4, "#2c3e4f")
    b.bar(116, 60, 104, 50, 2.6, "#f2b705")
    b.bar(104, 50, 98, 66, 2.2, "#f2b705")
    b.poly([(94, 66), (101, 64), (100, 70)], "#3b3e44")
    truck(b, 14, "#2f6db5")
    b.rect(20, 66, 3, 10, "#8e949b")
    b.rect(15, 58, 13, 9, "#1f5fb0", 1)                            # the route sign
    b.rect(18, 62.3, 6, 1.4, "#f4f4f4")
    b.poly([(24, 60.8), (26.8, 63), (24, 65.2)], "#f4f4f4")


def load_box(b, x, y, w, h, color, edge="#26282c"):
    """What hangs on the hook, with a dark edge so it shows against the sky and the city."""
    b.rect(x - w / 2 - 0.5, y - 0.5, w + 1, h + 1, edge)
    b.rect(x - w / 2, y, w, h, color)


def _sheet(b, x, y):
    load_box(b, x, y, 14, 2.4, "#9fb1bf")


def level2(b):
    backdrop(b, "#bf9f68", 1)
    house_walls(b, 96, 44, 22)
    for rx in range(96, 142, 6):                                   # the bare rafters
        b.bar(rx, GROUND_Y - 20, rx + 3, GROUND_Y - 26, 1, "#a8763f")
    b.rect(96, GROUND_Y - 22.5, 22, 2.2, "#9fb1bf")                # a sheet already laid
    crane_truck(b, 24, "#f07c12", 48, 56, 10, _sheet)
    worker(b, 72)


def post(b, x, y, w, h, color="#a9a59c"):
    """A post or pillar standing on the ground at y, outlined so it shows against the city."""
    b.rect(x - 0.5, y - h - 0.5, w + 1, h + 0.5, "#3b3e44")
    b.rect(x, y - h, w, h, color)


def level3(b):
    backdrop(b, "#6e5238", 2)
    for px in (100, 124, 148):
        post(b, px, GROUND_Y + 2, 3, 24)
    crane_truck(b, 18, "#c9262b", 46, 60, 8, lambda b, x, y: load_box(b, x, y, 28, 2.6, "#2f7d4f"))
    worker(b, 80)


def level4(b):
    backdrop(b, "#55585d", 4)
    house_walls(b, 98, 40, 20, color="#b8674a")
    b.poly([(96, GROUND_Y - 18), (118, GROUND_Y - 30), (140, GROUND_Y - 18)], "#a34a32")
    b.rect(126, GROUND_Y - 33, 7, 9, "#9c4f32")                    # the chimney, going up
    b.rect(126, GROUND_Y - 34, 7, 1.5, "#b1aea6")
    crane_truck(b, 22, "#c9262b", 50, 52, 9, lambda b, x, y: load_box(b, x, y, 7, 6, "#9c4f32"))
    worker(b, 84)


def _bin(b, x, y):
    load_box(b, x, y, 8, 6, "#2e8b57")
    b.rect(x - 4.4, y, 8.8, 1.2, "#3b3e44")


def level5(b):
    backdrop(b, "#b1aea6", 5)
    # The tipper across the yard, a bin already in it.
    b.rect(104, GROUND_Y + 4, 40, 6, "#f2b705", 0.8)
    b.rect(108, GROUND_Y - 4, 26, 8, "#f2b705")
    b.rect(110, GROUND_Y - 6, 8, 6, "#2e8b57")
    b.rect(134, GROUND_Y - 5, 10, 11, "#f2b705", 1.5)
    for wx in (110, 118, 139):
        wheel(b, wx, GROUND_Y + 11, 3.2)
    crane_truck(b, 16, "#1b72c2", 44, 56, 12, _bin)
    b.rect(82, GROUND_Y - 8, 5, 16, "#c8202a", 1)                  # the fuel pump
    b.rect(83, GROUND_Y - 6, 3, 3, "#7fb2d9")


def level6(b):
    backdrop(b, "#dccb9c", 6)
    # The town hall under scaffolding.
    b.rect(96, GROUND_Y - 26, 56, 28, "#d1b17c")
    for wx in range(100, 150, 9):
        b.rect(wx, GROUND_Y - 20, 5, 7, "#3f5a70")
    for sx in range(94, 156, 10):
        b.rect(sx, GROUND_Y - 30, 1, 32, "#8e949b")
    for sy in (GROUND_Y - 14, GROUND_Y - 26):
        b.rect(92, sy, 64, 1.2, "#a8763f")
    truck(b, 20, "#2f6db5", "#8a5d2e")
    cones(b, [64, 72, 80])


def level7(b):
    backdrop(b, "#6e5238", 7)
    truck(b, 100, "#d2443a", "#f2b705", y=GROUND_Y + 14)
    b.rect(104, GROUND_Y - 3, 8, 6, "#2e8b57")
    crane_truck(b, 14, "#f07c12", 38, 60, 10, _bin)
    b.rect(80, GROUND_Y - 8, 5, 16, "#c8202a", 1)
    b.rect(81, GROUND_Y - 6, 3, 3, "#7fb2d9")


def level8(b):
    backdrop(b, "#b1aea6", 8)
    # The hut: two walls up, the roof to come.
    b.rect(104, GROUND_Y - 14, 36, 16, "#e8e4d8")
    b.rect(104, GROUND_Y - 14, 36, 2, "#b5b0a2")
    b.rect(118, GROUND_Y - 8, 6, 10, "#1f5fb0")
    b.rect(104, GROUND_Y - 16, 6, 2, "#8fd8ff")
    crane_truck(b, 22, "#c9262b", 50, 54, 8, lambda b, x, y: load_box(b, x, y, 20, 2.6, "#e8e4d8"))
    worker(b, 82)


def _pillar(b, x, y):
    load_box(b, x, y, 16, 3.6, "#b1aea6")


def level9(b):
    backdrop(b, "#bf9f68", 9)
    truck(b, 104, "#2f6db5", "#a8763f", y=GROUND_Y + 14)
    b.rect(106, GROUND_Y - 0.5, 22, 3.4, "#b1aea6")
    crane_truck(b, 16, "#f07c12", 42, 58, 10, _pillar)
    worker(b, 84)


def level10(b):
    backdrop(b, "#b1aea6", 10)
    for tx in (92, 118):
        b.rect(tx, GROUND_Y - 24, 22, 26, "#e9ecef", 2)
        b.rect(tx, GROUND_Y - 16, 22, 2, "#c8202a")
    # The gantry over the road, the truck under it.
    b.rect(10, 56, 2.5, 26, "#a7abb0")
    b.rect(64, 56, 2.5, 26, "#a7abb0")
    b.rect(8, 54, 61, 4, "#f2c300")
    truck(b, 18, "#2f6db5", tank=True, y=86)


def level11(b):
    backdrop(b, "#b1aea6", 11)
    for px in (104, 126):
        b.rect(px - 3, GROUND_Y - 1, 10, 3, "#8f8c85")
        post(b, px, GROUND_Y - 1, 4, 21)
    b.rect(144, GROUND_Y - 1, 10, 3, "#ffd21f")                    # the lit footing waiting
    crane_truck(b, 18, "#1b72c2", 52, 56, 4, lambda b, x, y: load_box(b, x, y, 4, 20, "#b1aea6"))
    worker(b, 86)


def level12(b):
    backdrop(b, "#a86a4c", 12)
    for px in (102, 122, 134, 154):
        post(b, px, GROUND_Y + 2, 2.6, 18)
    b.rect(98, GROUND_Y - 19, 28, 3, "#2f7d4f")                   # a shelter roof already on
    crane_truck(b, 18, "#c9262b", 40, 60, 8, lambda b, x, y: load_box(b, x, y, 24, 2.6, "#2f7d4f"))
    worker(b, 88)


LEVELS = [level1, level2, level3, level4, level5, level6, level7, level8, level9, level10, level11, level12]


def sprites():
    """Adds "MenuJob1" .. "MenuJob12" to the assets; returns their names, level 1 first."""
    names = []
    for n, draw in enumerate(LEVELS, 1):
        b = Board()
        draw(b)
        name = "MenuJob%d" % n
        assets.add(assets.SPRITES, name, {"color": "#ffffff", "shapes": b.shapes})
        names.append(name)
    return names
