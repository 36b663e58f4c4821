"""Level 6: drive the loaded truck to the town site (south-west).

Route: avenue -120 south from z 200, through the checkpoint gate at z 60, past the road works
(the southbound lane is closed by barrels from z -25 to -75: pass in the other lane), right onto
the street at z -120, and left through the town site's gate to the mark (DestinationPoint6).
"""

import city
from common import behaviour, mesh, obj, prefab, trigger_box
from levels import flag, marker, road_arrow, root_path, route_sign, spawn_y

ROOT = root_path(6)
AVENUE = -120
LANE_S = AVENUE - city.LANE        # southbound lane
LANE_W = -120 + city.LANE          # westbound lane of the street at z -120
DEST = (-180, -144)


def road_works():
    """A trench in the southbound lane, fenced by barrels; cones taper the lane in."""
    kids = [mesh("Trench", "box", "Dirt", (LANE_S, city.Y_MARK, -50), (5.2, 0.04, 44), shadows=False),
            mesh("Spoil", "sphere", "Dirt", (AVENUE - 6.2, 0, -50), (1.6, 1.4, 30))]
    n = 0
    # Barrels along the lane's inner edge, and across both ends.
    for z in range(-27, -74, -5):
        kids.append(prefab(city.P["barrel"], "Barrel %d" % n, (AVENUE - 0.9, city.GROUND_TOP, z)))
        n += 1
    for x in (AVENUE - 6.3, AVENUE - 4.6, AVENUE - 2.8):
        for z in (-22.5 - (x - (AVENUE - 6.3)) * 0.9, -77.5):
            kids.append(prefab(city.P["barrel"], "Barrel %d" % n, (x, city.GROUND_TOP, z)))
            n += 1
    for k, z in enumerate((-10, -14, -18)):
        kids.append(prefab(city.P["cone"], "Cone %d" % k, (AVENUE - 6.0 + k * 1.6, city.GROUND_TOP, z)))
    kids.append(prefab(city.P["site_sign"], "Works Sign", (AVENUE - 9.5, 0, 16), (0, 270, 0)))
    # The closed lane, for the goal arrow: from the cones to the barrels' far end.
    kids.append(obj("Closed Lane", (LANE_S, 0, -44), scale=(city.ROAD_HALF, 1, 68)))
    return obj("Road Works", children=kids)


def route():
    return obj("Route", children=[
        route_sign("Sign Start", AVENUE - 9.5, 180, 0, "ahead"),
        route_sign("Sign Works", AVENUE - 9.5, 10, 0, "left"),
        route_sign("Sign Turn West", AVENUE - 9.5, -97, 0, "right"),
        route_sign("Sign Turn Site", -160, -110.5, 90, "left"),
        road_arrow("Arrow South 0", LANE_S, 150, 180),
        road_arrow("Arrow South 1", LANE_S, 100, 180),
        road_arrow("Arrow Works", AVENUE + city.LANE, -50, 180),
        road_arrow("Arrow South 2", LANE_S, -95, 180),
        road_arrow("Arrow West", -150, LANE_W, 270),
        road_arrow("Arrow Gate", -180, -124, 180),
    ])


def build():
    dest = trigger_box("Destination", (DEST[0], 0, DEST[1]), (10, 4, 10), [
        behaviour("DestinationPoint6", Truck_Luggage="Vehicles/Truck/Cargo"),
    ], children=[marker("Mark", 0, 0, 9, 9), flag("Flag L", -5, 0), flag("Flag R", 5, 0)])
    gx = city.TOWN_SITE["gate"][1]
    gz = city.TOWN_SITE["bounds"][3]
    root = obj("Level 6", active=False, children=[
        route(),
        # The checkpoint: a gate across the southbound lane.
        prefab(city.P["gate"], "Checkpoint Gate", (AVENUE - city.ROAD_HALF - 0.4, city.GROUND_TOP, 60)),
        road_works(),
        # The town site's gate: two arms meeting in the middle of the opening.
        prefab(city.P["gate"], "Site Gate West", (gx - 7.2, city.GROUND_TOP, gz)),
        prefab(city.P["gate"], "Site Gate East", (gx + 7.2, city.GROUND_TOP, gz), (0, 180, 0)),
        dest,
    ])
    return {"root": root, "pos": (LANE_S, spawn_y("truck"), 200), "rot": (0, 180, 0), "timer": (1, 45)}
