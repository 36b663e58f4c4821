"""Level 1: drive the truck to construction site A (north-east) following the road signs, then
carry on with the site's excavator: scoop the heap of mud and drive to the green mark, keeping out
of the pit.

Route: avenue 0 north from z -60 to the street at z 120, east to x 150, left through the site
gate into the bay where the truck is handed over (DL1).
"""

import city
import vehicles
from common import behaviour, box_collider, mesh, obj, prefab, trigger_box
from levels import flag, hint, marker, road_arrow, root_path, route_sign, spawn_y

ROOT = root_path(1)
BAY = (150, 141)            # the hand-over bay, just inside the gate
EXCAVATOR_AT = (160, 150)   # where the excavator waits, facing north
MUD_AT = (160, 174)
FINAL_AT = (160, 214)
PIT = (186, 226, 152, 204)  # the excavation the excavator must stay out of


def route():
    lane_n = city.LANE          # northbound lane of avenue 0
    lane_e = 120 - city.LANE    # eastbound lane of the street at z 120
    kids = [
        route_sign("Sign Start", 9.5, -40, 180, "ahead"),
        route_sign("Sign Turn East", 9.5, 96, 180, "right"),
        route_sign("Sign Turn Site", 134, 110.5, 270, "left"),
    ]
    for n, z in enumerate((-30, 10, 50, 90)):
        kids.append(road_arrow("Arrow North %d" % n, lane_n, z, 0))
    for n, x in enumerate((30, 70, 110)):
        kids.append(road_arrow("Arrow East %d" % n, x, lane_e, 90))
    kids.append(road_arrow("Arrow Gate", 150, 125, 0))
    return obj("Route", children=kids)


def build():
    x0, x1, z0, z1 = PIT
    excavator = prefab(vehicles.PREFAB["excavator"], "Excavator",
                       (EXCAVATOR_AT[0], spawn_y("excavator"), EXCAVATOR_AT[1]), active=False,
                       overrides={"": {"DrivingController": {"driveControls": "HUD/Operator/Excavator"}}})
    dl1 = trigger_box("Hand Over", (BAY[0], 0, BAY[1]), (9, 4, 11), [
        behaviour("DL1",
                  dummyTruck=ROOT + "/Dummy Truck",
                  excavator=ROOT + "/Excavator",
                  excavatorPosition=ROOT + "/Excavator Marker",
                  realTruck="Vehicles/Truck",
                  Cameramain="Main Camera",
                  destinationPointFinal=ROOT + "/Final Point",
                  driveCanvas="HUD/Drive",
                  operatorCanvas="HUD/Operator",
                  operatorPad="HUD/Operator/Excavator"),
    ], children=[marker("Bay Marking", 0, 0, 8, 10, "MarkerYellow", y=city.Y_MARK + 0.02)])
    final = trigger_box("Final Point", (FINAL_AT[0], 0, FINAL_AT[1]), (10, 4, 9), [behaviour("DL1Final")],
                        active=False, children=[
        marker("Final Marking", 0, 0, 9, 8),
        flag("Flag L", -5, 0),
        flag("Flag R", 5, 0),
        hint("Hint", "Drive the excavator to the green mark between the flags"),
    ])
    mud = trigger_box("Mud Heap", (MUD_AT[0], 0, MUD_AT[1]), (7, 2.4, 5), [
        behaviour("MudScript", craneMud=ROOT + "/Excavator/Bucket/Mud"),
    ], children=[
        mesh("Heap", "sphere", "Mud", (0, 0, 0), (6, 2.6, 4.4)),
        mesh("Heap Top", "sphere", "Dirt", (0.6, 0.9, -0.3), (3, 1.2, 2.4)),
    ])
    zone = trigger_box("Forbidden Zone", ((x0 + x1) / 2, 0, (z0 + z1) / 2), (x1 - x0, 4, z1 - z0),
                       [behaviour("GameOverExcavator")], children=[
        mesh("Danger Sign", "box", "SignRed", (-(x1 - x0) / 2 - 1.5, 1.8, -(z1 - z0) / 2 - 2), (1.4, 1.0, 0.08),
             euler=(0, 270, 0)),
        mesh("Danger Sign Post", "cylinder", "Pole", (-(x1 - x0) / 2 - 1.5, 0.75, -(z1 - z0) / 2 - 2), (0.1, 1.5, 0.1)),
    ])
    root = obj("Level 1", active=False, children=[
        route(),
        dl1,
        prefab(vehicles.PREFAB["parked_truck"], "Dummy Truck", (BAY[0], spawn_y("truck") - 0.05, BAY[1]),
               active=False),
        obj("Excavator Marker", (EXCAVATOR_AT[0], spawn_y("excavator"), EXCAVATOR_AT[1])),
        excavator,
        mud,
        final,
        zone,
    ])
    return {"root": root, "pos": (city.LANE, spawn_y("truck"), -60), "rot": (0, 0, 0), "timer": (1, 40)}
