"""The loading screen's pictures of the bonus jobs, drawn as pictures.py draws the levels': the
forklift at the warehouse and on the quay, the digger at the wall and in the quarry, the roller on
the car park and on the park path. On the same 160 x 90 board, y down.
"""

import assets
from pictures import GROUND_Y, Board, backdrop, fence, wheel, worker

YELLOW, DARK, GLASS = "#f2b705", "#3b3e44", "#2c3e4f"
CRATE, CRATE_EDGE = "#c08a4c", "#8a6236"


def forklift(b, x, load=None, fork_y=0.0, y=GROUND_Y + 10):
    """Side view, facing right; `x` is its rear. `fork_y` lifts the fork from the ground."""
    b.rect(x, y - 10, 22, 8, YELLOW, 1.5)                 # body
    b.rect(x - 2, y - 11, 6, 9, DARK, 1)                  # counterweight
    b.rect(x + 6, y - 22, 1.2, 12, DARK)                  # the overhead guard's posts
    b.rect(x + 16, y - 22, 1.2, 12, DARK)
    b.rect(x + 5, y - 23, 13, 1.6, DARK)
    b.rect(x + 23, y - 26, 2.4, 24, "#9aa1ab")            # mast
    fy = y - 3 - fork_y
    b.rect(x + 25, fy - 8, 1.4, 8, DARK)                  # carriage
    b.rect(x + 25, fy, 12, 1.4, DARK)                     # tines
    if load:
        load(b, x + 26.5, fy)
    wheel(b, x + 5, y - 2, 3.2)
    wheel(b, x + 19, y - 2, 3.4)


def crate(b, x, y, w=9, h=7):
    """A crate on its pallet standing on y."""
    b.rect(x, y - 1.2, w, 1.2, "#a8763f")
    b.rect(x + 0.4, y - h, w - 0.8, h - 1.2, CRATE, 0.6)
    b.line(x + 0.6, y - h + 0.4, x + w - 0.6, y - 1.6, 0.5, CRATE_EDGE)
    b.line(x + 0.6, y - 1.6, x + w - 0.6, y - h + 0.4, 0.5, CRATE_EDGE)


def container(b, x, y, w=13, h=8, color="#2a6db0"):
    b.rect(x, y - h, w, h, color, 0.5)
    for k in range(1, 5):
        b.rect(x + k * w / 5 - 0.3, y - h + 1, 0.6, h - 2, "#1f3d6a")


def digger(b, x, arm, y=GROUND_Y + 10):
    """Side view, facing right, on its wheels and jacks; `arm` is the bucket's (x, y)."""
    b.rect(x, y - 8, 30, 5, YELLOW, 1)                    # undercarriage
    b.rect(x + 4, y - 16, 18, 8, YELLOW, 1)               # house
    b.rect(x + 16, y - 22, 8, 8, YELLOW, 1)               # cab
    b.rect(x + 18, y - 20, 5, 4, GLASS)
    for jx in (x - 1, x + 29):
        b.rect(jx, y - 4, 2, 4, DARK)
    wheel(b, x + 7, y - 2, 3.6)
    wheel(b, x + 23, y - 2, 3.6)
    mx, my = x + 14, y - 17
    b.bar(mx, my, arm[0], arm[1] - 10, 3.2, YELLOW)       # the telescopic boom
    b.bar(arm[0], arm[1] - 10, arm[0], arm[1] - 2, 1.6, YELLOW)   # the dipper down to the bucket
    b.poly([(arm[0] - 3, arm[1] - 2), (arm[0] + 3, arm[1] - 2), (arm[0] + 1.5, arm[1] + 2), (arm[0] - 3, arm[1] + 1)],
           DARK)


def roller(b, x, y=GROUND_Y + 10):
    """Side view, facing right; `x` is its rear."""
    b.rect(x, y - 12, 20, 7, YELLOW, 1.5)                 # engine and frame
    b.rect(x + 6, y - 24, 10, 12, YELLOW, 1)              # cab
    b.rect(x + 8, y - 22, 6, 5, GLASS)
    b.rect(x + 20, y - 13, 5, 3, DARK)                    # the drum's yoke
    b.circle(x + 27, y - 5, 5.5, "#9aa1ab")               # drum
    b.circle(x + 27, y - 5, 2, DARK)
    wheel(b, x + 5, y - 4, 4.2)


def bonus1(b):
    backdrop(b, "#8c8983", 21)
    b.rect(84, 28, 76, 34, "#9aa1a8")                     # the warehouse and its doors
    for dx in (92, 114, 136):
        b.rect(dx, 44, 14, 18, "#3b3e44")
    b.rect(88, 64, 68, 3, "#22d36a")                      # the loading dock
    for cx in (96, 108):
        crate(b, cx, 64)
    forklift(b, 44, lambda b, x, y: crate(b, x, y), fork_y=5)
    crate(b, 10, GROUND_Y + 12)
    crate(b, 22, GROUND_Y + 14)


def bonus2(b):
    backdrop(b, "#4a4d53", 22, road=False)
    b.rect(0, GROUND_Y + 14, 160, 14, "#2d6e9e")          # the harbour
    b.rect(0, GROUND_Y + 13, 160, 1.4, "#b1aea6")         # the quay's edge
    for k in range(6):
        b.rect(8 + k * 26, GROUND_Y + 10, 1.6, 3, "#26282c")
    for cx, c in ((100, "#3d8a4f"), (118, "#b43c2e"), (136, "#2a6db0")):
        container(b, cx, GROUND_Y + 12, color=c)
    container(b, 118, GROUND_Y + 4, color="#2a6db0")
    forklift(b, 40, lambda b, x, y: container(b, x - 2, y, 14, 8, "#b43c2e"), fork_y=4, y=GROUND_Y + 12)


def bonus3(b):
    backdrop(b, "#a39683", 23)
    b.rect(116, 20, 9, 42, "#9c4f32")                     # the mill's chimney
    for row in range(5):                                  # the wall, its top courses knocked away
        for k in range(4 - (row + 1) // 2):
            bx = 86 + k * 12 + (6 if row % 2 else 0)
            b.rect(bx, GROUND_Y + 8 - (row + 1) * 5, 11, 4.4, "#8a4a34", 0.4)
    for bx, by in ((130, GROUND_Y + 8), (138, GROUND_Y + 10), (126, GROUND_Y + 11)):
        b.rect(bx, by - 4, 8, 4, "#8a4a34", 0.4)          # bricks down in the yard
    digger(b, 20, (112, GROUND_Y - 10))


def bonus4(b):
    backdrop(b, "#45484d", 24, road=False)
    b.rect(0, GROUND_Y + 2, 160, 26, "#4a4d53")
    for k in range(7):                                    # the worn patches, the ones behind rolled
        px = 12 + k * 21
        if k > 2:
            b.rect(px, GROUND_Y + 16, 12, 5, "#a39a86", 0.6)
        b.rect(px - 0.6, GROUND_Y + 15.4, 13.2, 0.6, "#f2c300")
    roller(b, 34, GROUND_Y + 19)
    for cx in (120, 142):
        b.rect(cx, GROUND_Y - 6, 16, 7, "#c8302a", 2)      # cars parked by the fence
        wheel(b, cx + 4, GROUND_Y + 1, 2)
        wheel(b, cx + 12, GROUND_Y + 1, 2)


def bonus5(b):
    backdrop(b, "#4a8236", 25, road=False)
    b.poly([(40, 90), (120, 90), (88, GROUND_Y), (72, GROUND_Y)], "#dccb9c")    # the marked strip
    b.poly([(40, 90), (86, 90), (79, 74), (72, 74)], "#2b2d31")                # the fresh path behind
    for side in (-1, 1):
        for k, t in enumerate((0.15, 0.5, 0.85)):
            y = GROUND_Y + t * 28
            half = 8 + t * 32
            b.rect(80 + side * (half + 4) - 1.5, y - 4, 3, 4, "#e8601c", 1)   # barrels either side
    roller(b, 64, GROUND_Y + 22)
    for tx in (14, 138):
        b.rect(tx, GROUND_Y - 14, 2, 14, "#6b4a2e")
        b.circle(tx + 1, GROUND_Y - 18, 8, "#3f7d34")


def bonus6(b):
    backdrop(b, "#6e5238", 26, road=False)
    for hx, w in ((98, 22), (124, 18)):
        b.poly([(hx - w / 2, GROUND_Y + 12), (hx, GROUND_Y - 4), (hx + w / 2, GROUND_Y + 12)], "#dccb9c")
    # The lorry, side on, its bed heaped.
    b.rect(8, GROUND_Y + 2, 30, 6, "#f2b705", 0.8)
    b.rect(38, GROUND_Y - 5, 10, 13, "#f2b705", 1.5)
    b.rect(40, GROUND_Y - 3, 6, 5, GLASS, 0.8)
    b.poly([(10, GROUND_Y + 2), (22, GROUND_Y - 5), (36, GROUND_Y + 2)], "#dccb9c")
    for wx in (14, 22, 42):
        wheel(b, wx, GROUND_Y + 9, 3.2)
    digger(b, 58, (90, GROUND_Y + 4), y=GROUND_Y + 14)
    worker(b, 148)
    fence(b, 130, 160)


BONUS = [bonus1, bonus2, bonus3, bonus4, bonus5, bonus6]


def sprites():
    """Adds "MenuBonusJob1" .. "MenuBonusJob6" to the assets; returns their names, bonus 1 first."""
    names = []
    for n, draw in enumerate(BONUS, 1):
        b = Board()
        draw(b)
        name = "MenuBonusJob%d" % n
        assets.add(assets.SPRITES, name, {"color": "#ffffff", "shapes": b.shapes})
        names.append(name)
    return names
