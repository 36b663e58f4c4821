"""Bonus 5: a new path across the park. The roller comes up the spur road and in at the south gate,
onto the marked strip (TriggerCheck) that runs north through the park; rolling forward on it lays
the path's fresh surface behind the drum (PlougherSection), and a stop leaves what was laid. Eight
gates stand across the strip: each counts when the roller passes it laying (TrailGate), and the
eighth completes the job. The strip is only a little wider than the drum, and barrels line it: a
barrel knocked over ends the job.
"""

import city
import machines
from common import behaviour, mesh, obj, trigger_box
from levels.bonus_common import barrel, hint, root_path, spawn_y

N = 5
ROOT = root_path(N)
SITE = city.BONUS_SITES[N]
X = 120.0                      # the strip's middle line
Z_FROM, Z_TO = 303.0, 365.0    # the strip's ends
WIDTH = 4.6
GATES = [309 + 7.6 * k for k in range(8)]
MISSION = "Lay the new park path from the gate to the pond."
HINT = "Roll along the marked strip: the fresh path goes down behind the drum"
TIP = "Tip: keep the roller rolling on the strip; every gate you pass while laying counts."


def gate(n, z):
    job = ROOT + "/Path Job"
    name = "Gate %d" % n
    post = (WIDTH / 2 + 0.5)
    return trigger_box(name, (X, 0, z), (WIDTH, 2.0, 0.8), [
        behaviour("TrailGate", job=job, todo=ROOT + "/" + name + "/Todo", done=ROOT + "/" + name + "/Done"),
    ], children=[
        obj("Todo", children=[
            mesh("Post L", "cylinder", "SignYellow", (-post, 0.7, 0), (0.18, 1.4, 0.18)),
            mesh("Post R", "cylinder", "SignYellow", (post, 0.7, 0), (0.18, 1.4, 0.18)),
            mesh("Line", "box", "MarkerYellow", (0, city.Y_MARK + 0.04, 0), (WIDTH, 0.02, 0.3), shadows=False),
        ]),
        obj("Done", active=False, children=[
            mesh("Post L", "cylinder", "SignGreen", (-post, 0.7, 0), (0.18, 1.4, 0.18)),
            mesh("Post R", "cylinder", "SignGreen", (post, 0.7, 0), (0.18, 1.4, 0.18)),
        ]),
    ])


def build():
    length = Z_TO - Z_FROM
    strip = trigger_box("Strip", (X, 0, (Z_FROM + Z_TO) / 2), (WIDTH, 2.4, length), [behaviour("TriggerCheck")],
                        children=[
        mesh("Ground", "plane", "Sand", (0, city.Y_LAWN + 0.004, 0), (WIDTH, 1, length), shadows=False),
        mesh("Edge L", "box", "EdgeLine", (-WIDTH / 2, city.Y_MARK, 0), (0.12, 0.02, length), shadows=False),
        mesh("Edge R", "box", "EdgeLine", (WIDTH / 2, city.Y_MARK, 0), (0.12, 0.02, length), shadows=False),
    ])
    # The trail the roller lays: copied under it each time it starts laying (its renderer is off
    # here, so the template itself draws nothing).
    trail = obj("Trail", comps=[{"type": "TrailRenderer", "width": 2.3, "color": "#2b2d31",
                                 "minVertexDistance": 0.4, "enabled": False}])
    job = obj("Path Job", comps=[
        behaviour("TrailJob", plough=ROOT + "/Path Job", gates=len(GATES), delay=1.5),
        behaviour("PlougherSection", Parent="Vehicles/Roller", TheTrail=ROOT + "/Trail"),
    ])
    kids = [strip, trail, job]
    kids += [gate(k + 1, z) for k, z in enumerate(GATES)]
    for k, z in enumerate(range(314, 360, 12)):
        kids.append(barrel("Barrel L%d" % k, X - WIDTH / 2 - 1.1, z))
        kids.append(barrel("Barrel R%d" % k, X + WIDTH / 2 + 1.1, z + 6))
    kids.append(mesh("Pond", "cylinder", "Water", (X, city.Y_LAWN + 0.01, Z_TO + 4), (14, 0.02, 4), shadows=False))
    kids.append(hint("Hint", HINT))
    root = obj("Bonus %d" % N, active=False, children=kids)
    return {"root": root, "pos": (X, spawn_y("roller"), 284), "rot": (0, 0, 0),
            "timer": (1, 0), "vehicle": "roller", "mission": MISSION, "tip": TIP,
            "goals": ["Gate %d/Todo" % (k + 1) for k in range(len(GATES))]}
