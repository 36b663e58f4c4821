"""Bonus 4: the car park's worn patches. The roller comes in through the east gate and rolls over
the sixty marked patches laid in four lanes across the car park, back and forth: each patch the
marker under the drum passes counts once and is gone (TextureTriggered), and the 60th completes the
job a second later. A patch missed means going back for it; the barrels at the lanes' far ends end
the job if the roller knocks one over.
"""

import city
from common import behaviour, mesh, obj, trigger_box
from levels.bonus_common import barrel, hint, root_path, spawn_y

N = 4
ROOT = root_path(N)
SITE = city.BONUS_SITES[N]
LANES = (-116, -128, -140, -152)      # z of each lane, in the order they are rolled
EAST, WEST = -316.0, -352.0           # the lanes' ends
PER_LANE = 15
MISSION = "Roll flat all 60 worn patches of the car park."
HINT = "Drive the roller over every framed patch, lane by lane"
TIP = "Tip: take the lanes in turn, and swing wide at the ends: the roller turns slowly."


def patch(n, x, z):
    """A worn patch: pale broken surface inside a painted yellow frame; rolled, it is gone."""
    y = city.Y_MARK + 0.015
    frame = [mesh("Edge %d" % k, "box", "SignYellow", (px, y + 0.01, pz), size, shadows=False)
             for k, (px, pz, size) in enumerate(((0, -0.85, (1.78, 0.02, 0.1)), (0, 0.85, (1.78, 0.02, 0.1)),
                                                 (-0.85, 0, (0.1, 0.02, 1.6)), (0.85, 0, (0.1, 0.02, 1.6))))]
    return trigger_box("Patch %d" % n, (x, 0, z), (1.8, 0.6, 1.8), [behaviour("TextureTriggered")], children=[
        mesh("Mark", "box", "WornPatch", (0, y, 0), (1.66, 0.03, 1.66), shadows=False),
    ] + frame)


def build():
    kids = []
    n = 0
    order = []
    for lane, z in enumerate(LANES):
        xs = [EAST + (WEST - EAST) * k / (PER_LANE - 1) for k in range(PER_LANE)]
        if lane % 2:  # every other lane is rolled back east
            xs.reverse()
        for x in xs:
            n += 1
            kids.append(patch(n, x, z))
            order.append("Patch %d" % n)
    x0 = SITE["bounds"][0]
    kids += [barrel("Barrel %d" % k, x0 + 2.5, z) for k, z in enumerate((-122, -146))]
    kids.append(hint("Hint", HINT))
    root = obj("Bonus %d" % N, active=False, children=kids)
    return {"root": root, "pos": (-284, spawn_y("roller"), -120 + city.LANE * 0.7), "rot": (0, 270, 0),
            "timer": (3, 0), "vehicle": "roller", "mission": MISSION, "tip": TIP, "goals": order}
