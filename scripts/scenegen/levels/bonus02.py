"""Bonus 2: the container quay. The forklift comes down the spur road into the quay and takes the
small containers waiting along the quay's edge, one at a time: the fork reaching a container has it
on the fork at once (ContainerScript), and the first one taken shows the stacking yard by the gate
(the container's `stop`), where each is set down in the next free slot (BoxDestinationScript): the
sixth completes the job. The harbour basin is just past the containers: a forklift that drives off
the quay's edge is lost two seconds later (WaterTriggered).
"""

import city
import machines
from common import behaviour, box_collider, mesh, obj, trigger_box
from levels.bonus_common import FORK_PATH, drop_arrow, hint, root_path, spawn_y

N = 2
ROOT = root_path(N)
SITE = city.BONUS_SITES[N]
X0, X1, Z0, Z1 = SITE["bounds"]
EDGE = city.QUAY_EDGE
YARD = (120, -324)      # the stacking yard's middle
SLOTS = [(113, -321), (120, -321), (127, -321), (113, -315.5), (120, -315.5), (127, -315.5)]
WAITING = [(96, -345), (106, -345), (116, -345), (126, -345), (136, -345), (146, -345), (86, -345)]
COLOURS = ["ContainerBlue", "ContainerGreen", "ContainerRed"]
MISSION = "Stack six containers from the quay by the gate."
HINT = "Take a container off the quay to the green yard. Mind the water!"
TIP = "Tip: brake as soon as a container is on the fork: the harbour is right behind it."


def waiting_container(n, x, z):
    """A container on the quay, its long side toward the yard: the fork takes it from the north."""
    size = machines.CONTAINER_SIZE
    return trigger_box("Container %d" % n, (x, 0, z), (size[0] + 0.8, 1.6, size[2] + 1.0), [
        behaviour("ContainerScript", jeckContainer=FORK_PATH["container"], forkLift="Vehicles/Forklift",
                  stop=ROOT + "/Stacking Yard"),
    ], children=[
        machines.site_container("Look", pos=(0, size[1] / 2, 0), material=COLOURS[n % len(COLOURS)]),
        obj("Solid", comps=[box_collider(size, (0, size[1] / 2, 0))]),
        mesh("Ring", "box", "CranePickGlow", (0, 0.1, 0), (size[0] + 0.6, 0.04, size[2] + 0.8), shadows=False),
    ])


def stacking_yard():
    """Where the containers go, hidden until the first is on the fork."""
    size = machines.CONTAINER_SIZE
    slots = [machines.site_container("Slot %d" % (k + 1), pos=(x - YARD[0], size[1] / 2, z - YARD[1]),
                                     material=COLOURS[k % len(COLOURS)], active=False)
             for k, (x, z) in enumerate(SLOTS)]
    return trigger_box("Stacking Yard", (YARD[0], 0, YARD[1]), (22, 2.4, 12), [
        behaviour("BoxDestinationScript", jeck=FORK_PATH["mast"], jeckBox=FORK_PATH["container"],
                  boxes=[ROOT + "/Stacking Yard/Slot %d" % (k + 1) for k in range(len(SLOTS))]),
        behaviour("ShowWhile", source=FORK_PATH["container"], target=ROOT + "/Stacking Yard/Goal"),
    ], active=False, children=[
        mesh("Pad", "box", "Marker", (0, city.Y_MARK + 0.02, 0), (21.6, 0.04, 11.6), shadows=False),
        obj("Goal", active=False, children=[drop_arrow("Arrow Spin", 3.2)]),
    ] + slots)


def harbour():
    """The basin: water from the quay's edge to the fence, which loses a forklift driven into it."""
    depth = EDGE - Z0
    return trigger_box("Harbour", ((X0 + X1) / 2, 0, (EDGE + Z0) / 2 - 0.4), (X1 - X0, 3, depth - 0.8), [
        behaviour("WaterTriggered"),
    ], children=[
        mesh("Water", "plane", "Water", (0, city.Y_LAWN + 0.01, 0), (X1 - X0, 1, depth), shadows=False),
    ])


def build():
    kids = [stacking_yard(), harbour()]
    kids += [waiting_container(n + 1, x, z) for n, (x, z) in enumerate(WAITING)]
    kids.append(hint("Hint", HINT))
    root = obj("Bonus %d" % N, active=False, children=kids)
    goals = ["Stacking Yard/Goal"] + ["Container %d" % (n + 1) for n in range(len(WAITING))]
    return {"root": root, "pos": (120 - city.LANE * 0.7, spawn_y("forklift"), -282), "rot": (0, 180, 0),
            "timer": (4, 0), "vehicle": "forklift", "mission": MISSION, "tip": TIP, "goals": goals}
