"""Level 10: take on fuel at the depot's loading gantry and bring it to construction site B,
following the road signs. The fuel bar fills while the truck stands at the gantry and empties
while it stands at the site's unloading mark.

Route: avenue 120 south from z -30 to the gantry (z -160), right onto the park road along the
lake (keep off the water), right onto avenue 0 and north to z 180, left through site B's gate.
"""

import city
from common import behaviour, mesh, obj, solid_box, trigger_box
from levels import flag, marker, road_arrow, root_path, route_sign, spawn_y

ROOT = root_path(10)
LANE_S = 120 - city.LANE              # avenue 120, southbound
LANE_N = city.LANE                    # avenue 0, northbound
LANE_W = city.PARK_ROAD_Z + 2.5       # park road, westbound
LOAD_AT = (LANE_S, -160)
UNLOAD_AT = (-23, 180)


def stop_fields(starting):
    return behaviour("OnLoadOffLoad", StartingPoint=starting, luggage="Vehicles/Truck/Cargo", Fuel="HUD/Drive/Fuel",
                     P1S=ROOT + "/Load Stop", P1D=ROOT + "/Unload Stop")


def gantry():
    """The loading gantry over the whole avenue; its beam is high above the trucks."""
    x0, x1 = 120 - city.ROAD_HALF - 2.5, 120 + city.ROAD_HALF + 2.5
    return obj("Gantry", children=[
        solid_box("Leg West", "Steel", (x0, 3.5, -160), (0.6, 7, 0.6)),
        solid_box("Leg East", "Steel", (x1, 3.5, -160), (0.6, 7, 0.6)),
        mesh("Beam", "box", "SignYellow", ((x0 + x1) / 2, 7.2, -160), (x1 - x0 + 0.6, 0.8, 0.8)),
        mesh("Hose", "cylinder", "DarkSteel", (LANE_S - 1.6, 5.2, -160), (0.18, 3.2, 0.18)),
        mesh("Nozzle", "box", "SignRed", (LANE_S - 1.6, 3.5, -160), (0.4, 0.3, 0.4)),
        mesh("Fuel Board", "box", "SignGreen", ((x0 + x1) / 2, 8.3, -160), (6, 1.3, 0.12)),
    ])


def water():
    """The lake, as volumes: a truck that leaves the park road onto the water is lost."""
    cx, cz = city.LAKE["centre"]
    # Two boxes inside the ellipse (semi-axes 47 x 15) cover most of it.
    return obj("Water", children=[
        trigger_box("Water Long", (cx, 0, cz), (80, 3, 15), [behaviour("WaterTriggered")]),
        trigger_box("Water Wide", (cx, 0, cz), (56, 3, 24), [behaviour("WaterTriggered")]),
    ])


def route():
    return obj("Route", children=[
        route_sign("Sign Start", 110.5, -45, 0, "ahead"),
        route_sign("Sign Turn Park", 110.5, -171, 0, "right"),
        route_sign("Sign Turn North", 12, -172.5, 90, "right"),
        route_sign("Sign Turn Site", 9.5, 164, 180, "left"),
        road_arrow("Arrow South", LANE_S, -80, 180),
        road_arrow("Arrow Gantry", LANE_S, -135, 180),
        road_arrow("Arrow West 0", 95, LANE_W, 270),
        road_arrow("Arrow West 1", 60, LANE_W, 270),
        road_arrow("Arrow West 2", 25, LANE_W, 270),
        road_arrow("Arrow North 0", LANE_N, -100, 0),
        road_arrow("Arrow North 1", LANE_N, -40, 0),
        road_arrow("Arrow North 2", LANE_N, 40, 0),
        road_arrow("Arrow North 3", LANE_N, 100, 0),
        road_arrow("Arrow North 4", LANE_N, 150, 0),
        road_arrow("Arrow Gate", -3.5, 180, 270),
    ])


def build():
    load = trigger_box("Load Stop", (LOAD_AT[0], 0, LOAD_AT[1]), (6.5, 4, 12), [stop_fields(True)], children=[
        marker("Load Mark", 0, 0, 6, 11, "MarkerYellow"),
    ])
    unload = trigger_box("Unload Stop", (UNLOAD_AT[0], 0, UNLOAD_AT[1]), (11, 4, 8), [stop_fields(False)],
                         active=False, children=[
        marker("Unload Mark", 0, 0, 10, 7.5),
        flag("Flag N", 0, 5),
        flag("Flag S", 0, -5),
    ])
    arrow = obj("Guide Arrow", (LANE_S, 3.6, -30), comps=[behaviour("ArrowDirection")], children=[
        mesh("Arrow", "arrow", "GuideArrow", (0, 0, 0), (1.6, 0.6, 2.6), shadows=False),
    ])
    root = obj("Level 10", active=False, children=[route(), gantry(), load, unload, water(), arrow])
    return {"root": root, "pos": (LANE_S, spawn_y("truck"), -30), "rot": (0, 180, 0), "timer": (2, 10)}
