"""The city: ground, a grid of roads, blocks of buildings, a park with a lake, a fuel depot, two
construction sites, a town site, open yards for the crane jobs, and street furniture. All of it
static: meshes, and box colliders where a vehicle must not pass.

Map (metres; +X east, +Z north; roads 14 m wide, driving on the right):
    streets (along X) and avenues (along Z) on the lines -240, -120, 0, 120, 240; a park road at
    z = -180 from avenue 0 to avenue 120, along the lake's north shore.
    Blocks by (column, row), column 0 is x -240..-120, row 0 is z -240..-120:
        (0,0) TOWN_SITE       (1,0) downtown      (2,0) PARK + LAKE   (3,0) DEPOT
        (0,1) LOTS["market"]  (1,1) downtown      (2,1) downtown      (3,1) LOTS["east_yard"]
        (0,2) LOTS["west"]    (1,2) downtown      (2,2) downtown      (3,2) midtown
        (0,3) houses          (1,3) SITE_B        (2,3) LOTS["house"] (3,3) SITE_A
    A row of houses lines the outside of the ring road; a wall closes the world at +-395.
Level content (goals, hazards, route signs) lives in the level roots, not here.
"""

import math

from common import (LAYER_HAZARD, add_prefab, box_collider, mesh, obj, prefab, renderer, rng, solid_box,
                    trigger_box, vec)
import assets
import models

GRID = [-240, -120, 0, 120, 240]
ROAD_HALF = 7.0
LANE = 3.5                 # lane centre from the road's centre line
WALK = 4.0                 # sidewalk beyond the road edge
WORLD_HALF = 400
WALL_AT = 395

# Heights of the flat layers, 2 cm or more apart so distant ones never flicker into each other.
Y_SIDEWALK = 0.03
Y_ROAD = 0.05
Y_LAWN = 0.055             # courts, gardens, lawns and site grounds on a block's slab
Y_MARK = 0.075             # lines on roads, patches on site grounds
GROUND_TOP = 0.05          # the ground collider's top: what the wheels stand on


def block_bounds(i, j, inset=ROAD_HALF):
    return (GRID[i] + inset, GRID[i + 1] - inset, GRID[j] + inset, GRID[j + 1] - inset)


def block_centre(i, j):
    return ((GRID[i] + GRID[i + 1]) / 2, (GRID[j] + GRID[j + 1]) / 2)


# Fenced areas: (x0, x1, z0, z1) inside the fence, and the gate: side, centre along it, width.
SITE_A = {"bounds": block_bounds(3, 3, ROAD_HALF + 4), "gate": ("south", 150, 14)}
SITE_B = {"bounds": block_bounds(1, 3, ROAD_HALF + 4), "gate": ("east", 180, 14)}
TOWN_SITE = {"bounds": block_bounds(0, 0, ROAD_HALF + 4), "gate": ("north", -180, 14)}
DEPOT = {"bounds": block_bounds(3, 0, ROAD_HALF + 4), "gate": ("west", -160, 16)}
# Open yards for the crane jobs: gravel, a fence with a wide opening toward a road.
LOTS = {
    "market": {"bounds": block_bounds(0, 1, ROAD_HALF + 4), "gate": ("east", -60, 24)},
    "east_yard": {"bounds": block_bounds(3, 1, ROAD_HALF + 4), "gate": ("west", -60, 24)},
    "west": {"bounds": block_bounds(0, 2, ROAD_HALF + 4), "gate": ("east", 60, 24)},
    "house": {"bounds": block_bounds(2, 3, ROAD_HALF + 4), "gate": ("south", 60, 24)},
}
# The bonus jobs' sites, outside the ring road: each a fenced yard at the end of a spur road that
# carries on from the ring's T-junction at an avenue or a street. (x0, x1, z0, z1) inside the
# fence; the gate faces the ring; the spur runs from the ring road's edge to the gate:
# (along "x" or "z", its line, from, to).
SPUR_HALF = 5.0
BONUS_SITES = {
    1: {"name": "Warehouse Yard", "bounds": (-165, -75, 300, 372), "gate": ("south", -120, 14),
        "spur": ("z", -120, GRID[-1] + ROAD_HALF, 300)},
    2: {"name": "Container Quay", "bounds": (75, 165, -375, -300), "gate": ("north", 120, 14),
        "spur": ("z", 120, GRID[0] - ROAD_HALF, -300)},
    3: {"name": "Old Mill", "bounds": (300, 375, 80, 160), "gate": ("west", 120, 14),
        "spur": ("x", 120, GRID[-1] + ROAD_HALF, 300)},
    4: {"name": "Car Park", "bounds": (-375, -300, -160, -80), "gate": ("east", -120, 14),
        "spur": ("x", -120, GRID[0] - ROAD_HALF, -300)},
    5: {"name": "Park Path", "bounds": (75, 165, 300, 372), "gate": ("south", 120, 14),
        "spur": ("z", 120, GRID[-1] + ROAD_HALF, 300)},
    6: {"name": "Quarry", "bounds": (-165, -75, -375, -300), "gate": ("north", -120, 14),
        "spur": ("z", -120, GRID[0] - ROAD_HALF, -300)},
}

PARK = {"bounds": block_bounds(2, 0, ROAD_HALF)}
PARK_ROAD_Z = -180.0
PARK_ROAD_HALF = 5.0
LAKE = {"centre": (60.0, -206.0), "radii": (47.0, 15.0)}  # an ellipse; north shore 4 m off the park road


# ---- prefabs -------------------------------------------------------------------------------

def loose(size, mass, com_y, lift=GROUND_TOP):
    """Street furniture a vehicle knocks aside: a light body of `mass` kg whose box of `size`
    stands `lift` above the prefab's origin (signs are placed at y 0, on the ground collider's
    top), its centre of mass `com_y` up. At rest it sleeps and costs the physics step nothing."""
    return [box_collider(size, (0, lift + size[1] / 2, 0)),
            {"type": "RigidBody", "mass": mass, "drag": 0.2, "angularDrag": 1.0, "centerOfMass": vec((0, com_y, 0))}]


def _prefabs():
    p = {}
    # An office or flat block, scaled by its use to (width, height, depth); a unit box inside.
    p["building"] = add_prefab("prefabs/Building.json", obj("Building", comps=[box_collider((1, 1, 1), (0, 0.5, 0))],
        children=[
            mesh("Facade", "box", "FacadeCream", (0, 0.5, 0), (1, 1, 1)),
            mesh("Roof", "box", "Roof", (0, 1.0, 0), (1.01, 0.012, 1.01)),
            mesh("Rooftop", "box", "Concrete", (0.18, 1.03, -0.12), (0.22, 0.05, 0.26)),
            mesh("Entrance", "box", "Glass", (0, 0.035, 0.5), (0.18, 0.07, 0.02), shadows=False),
        ]))
    # Towers, scaled to (width, height, depth), one collider for the three facades. Punched
    # windows: a glass shaft on a wider podium.
    tower_box = [box_collider((1, 1, 1), (0, 0.5, 0))]
    p["tower"] = add_prefab("prefabs/Tower.json", obj("Tower", comps=tower_box, children=[
        mesh("Podium", "box", "Concrete", (0, 0.06, 0), (1, 0.12, 1)),
        mesh("Shaft", "box", "GlassTower", (0, 0.56, 0), (0.8, 0.88, 0.8)),
        mesh("Crown", "box", "Roof", (0, 1.0, 0), (0.84, 0.01, 0.84)),
        mesh("Mast", "cylinder", "Pole", (0.2, 1.06, 0.2), (0.02, 0.12, 0.02)),
    ]))
    # Ribbon windows, floor over floor, stepping back near the top.
    p["tower_ribbon"] = add_prefab("prefabs/TowerRibbon.json", obj("Tower Ribbon", comps=tower_box, children=[
        mesh("Podium", "box", "Concrete", (0, 0.05, 0), (1, 0.1, 1)),
        mesh("Shaft", "box", "RibbonTower", (0, 0.43, 0), (0.86, 0.66, 0.86)),
        mesh("Setback", "box", "RibbonTower", (0, 0.86, 0), (0.66, 0.2, 0.66)),
        mesh("Ledge", "box", "Concrete", (0, 0.765, 0), (0.9, 0.012, 0.9)),
        mesh("Top", "box", "Concrete", (0, 0.965, 0), (0.7, 0.012, 0.7)),
        mesh("Plant", "box", "Steel", (-0.1, 0.99, 0.1), (0.3, 0.04, 0.25)),
    ]))
    # A curtain wall of dark glass in a light grid, fins up the corners, a spire.
    fins = [mesh("Fin %d" % n, "box", "Steel", (x, 0.55, z), (0.05, 0.9, 0.05))
            for n, (x, z) in enumerate([(-0.39, -0.39), (0.39, -0.39), (-0.39, 0.39), (0.39, 0.39)])]
    p["tower_grid"] = add_prefab("prefabs/TowerGrid.json", obj("Tower Grid", comps=tower_box, children=[
        mesh("Podium", "box", "GlassLobby", (0, 0.05, 0), (0.9, 0.1, 0.9)),
        mesh("Shaft", "box", "GridTower", (0, 0.55, 0), (0.76, 0.9, 0.76)),
        mesh("Crown", "box", "Steel", (0, 1.005, 0), (0.8, 0.02, 0.8)),
        mesh("Spire", "cone", "Steel", (0, 1.09, 0), (0.08, 0.16, 0.08)),
    ] + fins))
    # Houses, scaled to (width, wall height, depth), their fronts toward +Z; one collider for all
    # four kinds, so which one stands on a plot changes nothing but its look.
    house_box = [box_collider((1, 1.4, 1), (0, 0.7, 0))]
    # Brick under a red tiled gable.
    p["house"] = add_prefab("prefabs/House.json", obj("House", comps=house_box, children=[
        mesh("Walls", "box", "Brick", (0, 0.5, 0), (1, 1, 1)),
        mesh("Roof Front", "wedge", "TileRoof", (0, 1.2, 0.27), (1.06, 0.4, 0.54), euler=(0, 180, 0)),
        mesh("Roof Back", "wedge", "TileRoof", (0, 1.2, -0.27), (1.06, 0.4, 0.54)),
        mesh("Door", "box", "Wood", (0.2, 0.28, 0.505), (0.16, 0.56, 0.02), shadows=False),
        mesh("Window L", "box", "Glass", (-0.25, 0.55, 0.505), (0.2, 0.25, 0.02), shadows=False),
    ]))
    # Cream render under a slate gable that runs front to back, a chimney, white-framed windows.
    p["house_render"] = add_prefab("prefabs/HouseRendered.json", obj("House Rendered", comps=house_box, children=[
        mesh("Walls", "box", "RenderCream", (0, 0.5, 0), (1, 1, 1)),
        mesh("Roof Left", "wedge", "SlateRoof", (-0.27, 1.17, 0), (1.06, 0.34, 0.54), euler=(0, 90, 0)),
        mesh("Roof Right", "wedge", "SlateRoof", (0.27, 1.17, 0), (1.06, 0.34, 0.54), euler=(0, 270, 0)),
        mesh("Chimney", "box", "Brick", (0.3, 1.28, -0.2), (0.12, 0.4, 0.12)),
        mesh("Door", "box", "SignBlue", (-0.28, 0.28, 0.505), (0.16, 0.56, 0.02), shadows=False),
        mesh("Window Frame 1", "box", "SignWhite", (0.05, 0.58, 0.505), (0.24, 0.3, 0.015), shadows=False),
        mesh("Window 1", "box", "Glass", (0.05, 0.58, 0.512), (0.19, 0.24, 0.015), shadows=False),
        mesh("Window Frame 2", "box", "SignWhite", (0.32, 0.58, 0.505), (0.2, 0.3, 0.015), shadows=False),
        mesh("Window 2", "box", "Glass", (0.32, 0.58, 0.512), (0.15, 0.24, 0.015), shadows=False),
    ]))
    # Timber boards under a green metal roof, a porch over the door, a wide window.
    p["house_timber"] = add_prefab("prefabs/HouseTimber.json", obj("House Timber", comps=house_box, children=[
        mesh("Walls", "box", "Cladding", (0, 0.5, 0), (1, 1, 1)),
        mesh("Roof Front", "wedge", "RoofGreen", (0, 1.16, 0.27), (1.08, 0.32, 0.56), euler=(0, 180, 0)),
        mesh("Roof Back", "wedge", "RoofGreen", (0, 1.16, -0.27), (1.08, 0.32, 0.56)),
        mesh("Porch Roof", "wedge", "RoofGreen", (0.22, 0.66, 0.56), (0.34, 0.08, 0.14), euler=(0, 180, 0)),
        mesh("Porch Post", "box", "SignWhite", (0.36, 0.31, 0.6), (0.03, 0.62, 0.03)),
        mesh("Door", "box", "DarkSteel", (0.22, 0.28, 0.505), (0.15, 0.56, 0.02), shadows=False),
        mesh("Window", "box", "Glass", (-0.22, 0.55, 0.505), (0.36, 0.26, 0.02), shadows=False),
    ]))
    # White walls and a flat roof with a parapet, a glass front and a wooden box out to one side.
    p["house_flat"] = add_prefab("prefabs/HouseFlat.json", obj("House Flat", comps=house_box, children=[
        mesh("Walls", "box", "SignWhite", (0, 0.6, 0), (1, 1.2, 1)),
        mesh("Upper Boards", "box", "Cladding", (-0.12, 0.93, 0), (0.78, 0.5, 1.012)),
        mesh("Roof", "box", "RoofDark", (0, 1.22, 0), (1.04, 0.05, 1.04)),
        mesh("Box", "box", "Wood", (0.36, 0.4, 0.1), (0.34, 0.8, 0.9)),
        mesh("Glass Front", "box", "Glass", (-0.15, 0.55, 0.505), (0.56, 0.7, 0.02), shadows=False),
        mesh("Door", "box", "DarkSteel", (0.36, 0.28, 0.555), (0.14, 0.56, 0.02), shadows=False),
    ]))
    p["tree"] = add_prefab("prefabs/Tree.json", obj("Tree", comps=[box_collider((0.6, 3, 0.6), (0, 1.5, 0))],
        children=[
            mesh("Trunk", "cylinder", "TreeTrunk", (0, 1.5, 0), (0.4, 3, 0.4)),
            mesh("Crown", "sphere", "TreeLeaves", (0, 4.4, 0), (3.6, 3.4, 3.6)),
        ]))
    p["lamp"] = add_prefab("prefabs/StreetLamp.json", obj("Street Lamp", comps=[box_collider((0.3, 6, 0.3), (0, 3, 0))],
        children=[
            mesh("Pole", "cylinder", "Pole", (0, 3, 0), (0.18, 6, 0.18)),
            mesh("Arm", "box", "Pole", (0, 6, 0.7), (0.1, 0.1, 1.5)),
            mesh("Lamp", "box", "Lamp", (0, 5.9, 1.35), (0.35, 0.12, 0.6), shadows=False),
        ]))
    # A road sign: a blue plate facing +Z with a white arrow; turn "Arrow Pivot" about Z to point it
    # (0 ahead, 90 to the reader's right, -90 to the left).
    p["route_sign"] = add_prefab("prefabs/RouteSign.json", obj("Route Sign", comps=loose((0.5, 3.2, 0.5), 30, 0.5),
        children=[
            mesh("Post", "cylinder", "Pole", (0, 1.6, 0), (0.14, 3.2, 0.14)),
            mesh("Plate", "box", "SignBlue", (0, 3.0, 0.05), (1.6, 1.6, 0.08)),
            obj("Arrow Pivot", (0, 3.0, 0.1), children=[
                mesh("Arrow", "arrow", "SignWhite", (0, 0, 0), (1.1, 0.15, 1.2), euler=(-90, 0, 0), shadows=False),
            ]),
        ]))
    p["stop_sign"] = add_prefab("prefabs/StopSign.json", obj("Stop Sign", comps=loose((0.5, 2.9, 0.5), 20, 0.45),
        children=[
            mesh("Post", "cylinder", "Pole", (0, 1.3, 0), (0.12, 2.6, 0.12)),
            mesh("Plate", "cylinder", "SignRed", (0, 2.5, 0.05), (0.9, 0.06, 0.9), euler=(90, 0, 0)),
            mesh("Band", "box", "SignWhite", (0, 2.5, 0.09), (0.6, 0.14, 0.02), shadows=False),
        ]))
    p["site_sign"] = add_prefab("prefabs/SiteSign.json", obj("Site Sign", comps=loose((3.2, 2.9, 0.3), 45, 0.8),
        children=[
            mesh("Leg L", "box", "Pole", (-1.4, 1.2, 0), (0.12, 2.4, 0.12)),
            mesh("Leg R", "box", "Pole", (1.4, 1.2, 0), (0.12, 2.4, 0.12)),
            mesh("Board", "box", "SignYellow", (0, 2.2, 0.05), (3.2, 1.4, 0.08)),
            mesh("Stripe", "box", "Hazard", (0, 1.65, 0.1), (3.2, 0.25, 0.02), shadows=False),
        ]))
    p["barrier"] = add_prefab("prefabs/TrafficBarrier.json", obj("Traffic Barrier", comps=loose((3, 1.0, 0.5), 25, 0.35),
        children=[
            mesh("Board", "box", "Hazard", (0, 0.85, 0), (3, 0.35, 0.06)),
            mesh("Leg L", "box", "SignWhite", (-1.3, 0.45, 0), (0.1, 0.9, 0.5)),
            mesh("Leg R", "box", "SignWhite", (1.3, 0.45, 0), (0.1, 0.9, 0.5)),
        ]))
    cone = [
        mesh("Body", "cone", "BarrelOrange", (0, 0.38, 0), (0.45, 0.75, 0.45)),
        mesh("Base", "box", "DarkSteel", (0, 0.02, 0), (0.5, 0.04, 0.5)),
    ]
    p["cone"] = add_prefab("prefabs/Cone.json", obj("Cone", comps=loose((0.5, 0.75, 0.5), 4, 0.25, lift=0),
                                                    children=cone))
    # The bay's corner cones are painted marks of the stand place: nothing to knock over.
    p["bay_cone"] = add_prefab("prefabs/BayCone.json", obj("Bay Cone", children=[dict(c) for c in cone]))
    p["hut"] = add_prefab("prefabs/SiteHut.json", obj("Site Hut", comps=[box_collider((6, 2.7, 2.5), (0, 1.35, 0))],
        children=[
            mesh("Box", "box", "Hut", (0, 1.35, 0), (6, 2.6, 2.4)),
            mesh("Roof", "box", "DarkSteel", (0, 2.7, 0), (6.1, 0.1, 2.5)),
            mesh("Door", "box", "SignBlue", (-1.8, 1.05, 1.21), (0.9, 2.0, 0.03), shadows=False),
            mesh("Window", "box", "Glass", (1.0, 1.6, 1.21), (2.2, 0.8, 0.03), shadows=False),
            mesh("Steps", "box", "Steel", (-1.8, 0.1, 1.6), (1.2, 0.2, 0.6)),
        ]))
    p["pipes"] = add_prefab("prefabs/PipeStack.json", obj("Pipe Stack", comps=[box_collider((2.4, 1.4, 6), (0, 0.7, 0))],
        children=[mesh("Pipe %d" % n, "cylinder", "Pipe", (x, y, 0), (0.7, 6, 0.7), euler=(90, 0, 0))
                  for n, (x, y) in enumerate([(-0.8, 0.35), (0, 0.35), (0.8, 0.35), (-0.4, 1.0), (0.4, 1.0)])]))
    p["planks"] = add_prefab("prefabs/PlankStack.json", obj("Plank Stack", comps=[box_collider((2.4, 1.2, 5), (0, 0.6, 0))],
        children=[
            mesh("Bearers", "box", "DarkSteel", (0, 0.06, 0), (2.3, 0.12, 4.6)),
            mesh("Planks", "box", "Wood", (0, 0.6, 0), (2.2, 0.96, 5)),
            mesh("Band", "box", "DarkSteel", (0, 0.6, 1.2), (2.24, 1.0, 0.08), shadows=False),
        ]))
    p["bricks"] = add_prefab("prefabs/BrickPallet.json", obj("Brick Pallet", comps=[box_collider((1.3, 1.1, 1.3), (0, 0.55, 0))],
        children=[
            mesh("Pallet", "box", "Wood", (0, 0.07, 0), (1.3, 0.14, 1.3)),
            mesh("Bricks", "box", "Brick", (0, 0.6, 0), (1.2, 0.9, 1.2)),
        ]))
    p["container"] = add_prefab("prefabs/SkipContainer.json", obj("Skip Container", comps=[box_collider((2.2, 1.4, 4.2), (0, 0.7, 0))],
        children=[
            mesh("Body", "box", "ContainerRed", (0, 0.75, 0), (2.2, 1.3, 4.2)),
            mesh("Rim", "box", "DarkSteel", (0, 1.42, 0), (2.3, 0.08, 4.3)),
        ]))
    # A drop place: a highlighted square with hazard posts at its corners (visual only; a level
    # adds its trigger and behaviour).
    p["drop_place"] = add_prefab("prefabs/DropPlace.json", obj("Drop Place", children=[
        mesh("Marker", "box", "MarkerYellow", (0, 0.04, 0), (4, 0.04, 4), shadows=False),
    ] + [mesh("Post %d" % n, "cylinder", "Hazard", (x, 0.5, z), (0.2, 1, 0.2))
         for n, (x, z) in enumerate([(-2, -2), (2, -2), (-2, 2), (2, 2)])]))
    p["toilet"] = add_prefab("prefabs/SiteToilet.json", obj("Site Toilet", comps=[box_collider((1.3, 2.4, 1.3), (0, 1.2, 0))],
        children=[mesh("Cabin", "box", "SignBlue", (0, 1.15, 0), (1.2, 2.3, 1.2)),
                  mesh("Roof", "box", "SignWhite", (0, 2.35, 0), (1.3, 0.1, 1.3))]))
    p["tank"] = add_prefab("prefabs/FuelTank.json", obj("Fuel Tank", comps=[box_collider((9, 9, 9), (0, 4.5, 0))],
        children=[
            mesh("Shell", "cylinder", "FuelTank", (0, 4.5, 0), (9, 9, 9)),
            mesh("Cap", "cylinder", "Steel", (0, 9.05, 0), (9.2, 0.1, 9.2)),
            mesh("Band", "cylinder", "SignRed", (0, 6.5, 0), (9.05, 0.5, 9.05), shadows=False),
            mesh("Ladder", "box", "Pole", (0, 4.5, 4.55), (0.6, 9, 0.1)),
        ]))
    # A boom gate on a road's edge: its arm reaches 7 m along +X and has no collider; the gate
    # opens for a vehicle arriving in its volume and closes 7 s after the vehicle has left it.
    assets.animation("BarrierOpen", [assets.track("Arm Pivot", "euler", [(0, (0, 0, 0)), (1.2, (0, 0, 82))])])
    assets.animation("BarrierClose", [assets.track("Arm Pivot", "euler", [(0, (0, 0, 82)), (1.6, (0, 0, 0))])])
    p["gate"] = add_prefab("prefabs/BarrierGate.json", obj("Barrier Gate", comps=[
        box_collider((8, 4, 26), (3.6, 2, 0), True),
        {"type": "LegacyAnimation", "clips": ["BarrierOpen", "BarrierClose"], "clip": "BarrierOpen"},
        {"type": "Barreier", "barrierAnimation": ["BarrierOpen", "BarrierClose"]},
    ], children=[
        solid_box("Post", "SignWhite", (0, 0.6, 0), (0.6, 1.2, 0.6)),
        mesh("Post Cap", "box", "SignRed", (0, 1.25, 0), (0.64, 0.1, 0.64)),
        obj("Arm Pivot", (0, 1.1, 0), children=[
            mesh("Arm", "box", "Hazard", (3.7, 0, 0), (7.0, 0.14, 0.12)),
            mesh("Counterweight", "box", "DarkSteel", (-0.5, 0, 0), (0.6, 0.3, 0.3)),
            mesh("Arm Tip", "box", "SignRed", (7.1, 0, 0), (0.2, 0.2, 0.16)),
        ]),
    ]))
    # A barrel on a pallet: knocked by a vehicle (or onto the road) it ends the level. The pallet
    # is not on the vehicles' layer, so a barrel at rest on it is no hit.
    p["barrel"] = add_prefab("prefabs/Barrel.json", obj("Barrel", children=[
        solid_box("Pallet", "Wood", (0, 0.06, 0), (1.0, 0.12, 1.0)),
        obj("Drum", (0, 0.605, 0), comps=[
            box_collider((0.62, 0.95, 0.62)),
            {"type": "RigidBody", "mass": 40, "angularDrag": 0.2},
            {"type": "Barrels"},
        ], children=[
            mesh("Body", "cylinder", "BarrelOrange", (0, 0, 0), (0.62, 0.95, 0.62)),
            mesh("Band Top", "cylinder", "SignWhite", (0, 0.22, 0), (0.64, 0.1, 0.64), shadows=False),
            mesh("Band Low", "cylinder", "SignWhite", (0, -0.18, 0), (0.64, 0.1, 0.64), shadows=False),
        ]),
    ]))
    # Street life: visual only (no colliders), so nothing here can stop a vehicle or a level's goal.
    p["bench"] = add_prefab("prefabs/Bench.json", obj("Bench", children=[
        mesh("Seat", "box", "Wood", (0, 0.45, 0), (1.8, 0.06, 0.45)),
        mesh("Back", "box", "Wood", (0, 0.75, -0.2), (1.8, 0.4, 0.05), euler=(-10, 0, 0)),
        mesh("Leg L", "box", "DarkSteel", (-0.75, 0.22, 0), (0.06, 0.45, 0.45)),
        mesh("Leg R", "box", "DarkSteel", (0.75, 0.22, 0), (0.06, 0.45, 0.45)),
    ]))
    p["bin"] = add_prefab("prefabs/Bin.json", obj("Bin", children=[
        mesh("Body", "cylinder", "BinGreen", (0, 0.45, 0), (0.5, 0.9, 0.5)),
        mesh("Lid", "cylinder", "DarkSteel", (0, 0.93, 0), (0.55, 0.06, 0.55)),
    ]))
    p["planter"] = add_prefab("prefabs/Planter.json", obj("Planter", children=[
        mesh("Box", "box", "Concrete", (0, 0.3, 0), (1.2, 0.6, 1.2)),
        mesh("Shrub", "sphere", "TreeLeavesDark", (0, 0.85, 0), (1.1, 0.8, 1.1)),
    ]))
    p["hydrant"] = add_prefab("prefabs/Hydrant.json", obj("Hydrant", children=[
        mesh("Body", "cylinder", "SignRed", (0, 0.35, 0), (0.24, 0.7, 0.24)),
        mesh("Cap", "sphere", "SignRed", (0, 0.72, 0), (0.26, 0.18, 0.26)),
        mesh("Nozzles", "cylinder", "Chrome", (0, 0.5, 0), (0.1, 0.36, 0.1), euler=(0, 0, 90)),
    ]))
    p["bus_stop"] = add_prefab("prefabs/BusStop.json", obj("Bus Stop", children=[
        mesh("Roof", "box", "SignWhite", (0, 2.5, 0), (3.2, 0.1, 1.4)),
        mesh("Back Pane", "box", "Glass", (0, 1.3, -0.65), (3.0, 2.2, 0.04), shadows=False),
        mesh("Post L", "box", "Pole", (-1.5, 1.25, -0.6), (0.08, 2.5, 0.08)),
        mesh("Post R", "box", "Pole", (1.5, 1.25, -0.6), (0.08, 2.5, 0.08)),
        mesh("Seat", "box", "Wood", (0, 0.45, -0.4), (2.4, 0.06, 0.4)),
        mesh("Sign", "box", "SignBlue", (1.75, 2.2, 0.3), (0.5, 0.5, 0.05)),
    ]))
    p["park_sign"] = add_prefab("prefabs/ParkingSign.json", obj("Parking Sign", children=[
        mesh("Post", "cylinder", "Pole", (0, 1.2, 0), (0.08, 2.4, 0.08)),
        mesh("Plate", "box", "SignBlue", (0, 2.2, 0.05), (0.6, 0.6, 0.05)),
        mesh("Letter", "box", "SignWhite", (0, 2.2, 0.08), (0.12, 0.4, 0.02), shadows=False),
    ]))
    p["street_tree"] = add_prefab("prefabs/StreetTree.json", obj("Street Tree", children=[
        mesh("Trunk", "cylinder", "TreeTrunk", (0, 1.2, 0), (0.28, 2.4, 0.28)),
        mesh("Crown", "sphere", "TreeLeaves", (0, 3.4, 0), (2.6, 2.8, 2.6)),
        mesh("Crown Top", "sphere", "TreeLeavesDark", (0.3, 4.4, -0.2), (1.6, 1.5, 1.6)),
        mesh("Grate", "box", "DarkSteel", (0, 0.04, 0), (1.2, 0.04, 1.2), shadows=False),
    ]))
    p["conifer"] = add_prefab("prefabs/Conifer.json", obj("Conifer", children=[
        mesh("Trunk", "cylinder", "TreeTrunk", (0, 0.8, 0), (0.3, 1.6, 0.3)),
        mesh("Low", "cone", "TreeLeavesDark", (0, 2.6, 0), (2.6, 2.8, 2.6)),
        mesh("High", "cone", "TreeLeavesDark", (0, 4.2, 0), (1.8, 2.4, 1.8)),
    ]))
    # A person standing: trousers, a shirt of the scene's choosing, arms, a head.
    p["person"] = add_prefab("prefabs/Person.json", obj("Person", children=[
        mesh("Legs", "box", "Trousers", (0, 0.45, 0), (0.34, 0.9, 0.22)),
        mesh("Shirt", "capsule", "ShirtBlue", (0, 1.25, 0), (0.44, 0.75, 0.3)),
        mesh("Arm L", "capsule", "Skin", (-0.27, 1.18, 0), (0.2, 0.62, 0.2), euler=(0, 0, -8)),
        mesh("Arm R", "capsule", "Skin", (0.27, 1.18, 0), (0.2, 0.62, 0.2), euler=(0, 0, 8)),
        mesh("Head", "sphere", "Skin", (0, 1.72, 0), (0.24, 0.27, 0.25)),
        mesh("Hair", "sphere", "Hair", (0, 1.79, -0.02), (0.25, 0.16, 0.25)),
    ]))
    # A parked hatchback, drawn from its model.
    kids = [mesh("Body", "box", "CarRed", (0, 0, 0), (1.8, 1.2, 4.0))]
    for name, x, z in (("Wheel FL", -0.76, 1.3), ("Wheel FR", 0.76, 1.3), ("Wheel RL", -0.76, -1.3),
                       ("Wheel RR", 0.76, -1.3)):
        kids.append(mesh(name, "wheel", "Rubber", (x, 0.32, z), (0.22, 0.64, 0.64)))
    car = obj("Parked Car", children=kids)
    models.car(car)
    p["car"] = add_prefab("prefabs/ParkedCar.json", car)
    return p


P = {}


# ---- the ground and roads -------------------------------------------------------------------

def ground():
    size = WORLD_HALF * 2 + 20
    return obj("Ground", (0, 0, 0), None, (size, 1, size), layer=LAYER_HAZARD,
               comps=[renderer("Grass", "plane", shadows=False),
                      box_collider((1, 1, 1), (0, GROUND_TOP - 0.5, 0))])


def _road_piece(name, cx, cz, length, along_x, half=ROAD_HALF, marks=True):
    """A piece of road centred at (cx, cz): asphalt, a dashed centre line and two edge lines."""
    w = 2 * half
    sx, sz = (length, w) if along_x else (w, length)
    kids = [mesh("Asphalt", "plane", "Asphalt", (0, Y_ROAD, 0), (sx, 1, sz), shadows=False)]
    if marks:
        # The mark's long side is its local X, so its stripes run along the road.
        yaw = 0 if along_x else 90
        kids.append(mesh("Centre Line", "plane", "LaneMark", (0, Y_MARK, 0), (length, 1, 0.25), euler=(0, yaw, 0),
                         shadows=False))
        for side, off in (("L", -(half - 0.5)), ("R", half - 0.5)):
            px, pz = (0, off) if along_x else (off, 0)
            kids.append(mesh("Edge " + side, "plane", "EdgeLine", (px, Y_MARK, pz), (length, 1, 0.18),
                             euler=(0, yaw, 0), shadows=False))
    return obj(name, (cx, 0, cz), children=kids)


def roads(bonus=False):
    """Streets along X run the whole width; avenues are cut at the streets so no two road
    surfaces lie on top of each other. With `bonus`, the road graph takes the bonus sites' spurs."""
    lo, hi = GRID[0] - ROAD_HALF, GRID[-1] + ROAD_HALF
    out = []
    for z in GRID:
        # Streets in pieces between avenues, so the lines stop at the crossings.
        for a, b in zip(GRID[:-1], GRID[1:]):
            out.append(_road_piece("Street %d %d" % (z, (a + b) // 2), (a + b) / 2, z, b - a - 2 * ROAD_HALF, True))
        for x in GRID:
            out.append(_road_piece("Crossing %d %d" % (x, z), x, z, 2 * ROAD_HALF, True, marks=False))
    for x in GRID:
        for a, b in zip(GRID[:-1], GRID[1:]):
            out.append(_road_piece("Avenue %d %d" % (x, (a + b) // 2), x, (a + b) / 2, b - a - 2 * ROAD_HALF, False))
    # The park road along the lake, between avenue 0 and avenue 120.
    x0, x1 = GRID[2] + ROAD_HALF, GRID[3] - ROAD_HALF
    out.append(_road_piece("Park Road", (x0 + x1) / 2, PARK_ROAD_Z, x1 - x0, True, PARK_ROAD_HALF))
    # Zebra crossings on the avenue approaches downtown.
    for x in (-120, 0, 120):
        for z in (-120, 0, 120):
            for dz in (-1, 1):
                out.append(mesh("Zebra %d %d %d" % (x, z, dz), "plane", "LaneMark", (x, Y_MARK, z + dz * (ROAD_HALF + 2.2)),
                                (2 * ROAD_HALF - 1, 1, 3), shadows=False))
    assert lo < hi
    return obj("Roads", comps=[road_graph(bonus)], children=out)


def fenced_places(bonus=False):
    """Every fenced place with its gate: the areas a vehicle enters only through the gate. In the
    bonus jobs' city, a bonus site's gate is joined to the ring road's junction in front of it by
    its spur road."""
    places = [SITE_A, SITE_B, TOWN_SITE, DEPOT] + [LOTS[k] for k in sorted(LOTS)]
    return places + ([BONUS_SITES[n] for n in sorted(BONUS_SITES)] if bonus else [])


def gate_points(place):
    """A fenced place's gate on its fence line, and the point of the road's centre line in front
    of it."""
    x0, x1, z0, z1 = place["bounds"]
    side, at, _width = place["gate"]
    if side == "south":
        return (at, z0), (at, max(g for g in GRID if g < z0))
    if side == "north":
        return (at, z1), (at, min(g for g in GRID if g > z1))
    if side == "east":
        return (x1, at), (min(g for g in GRID if g > x1), at)
    return (x0, at), (max(g for g in GRID if g < x0), at)


def road_graph(bonus=False):
    """The roads above as a graph for the goal arrow (gameplay/RoadGraph.h): a node at every
    crossing, at the park road's ends and in front of each gate, an edge along every stretch of
    road between two nodes, and a short edge from the road into each gate."""
    gates = [gate_points(p) for p in fenced_places(bonus)]
    nodes, index = [], {}

    def node(x, z):
        key = (round(x, 3), round(z, 3))
        if key not in index:
            index[key] = len(nodes)
            nodes.append(key)
        return index[key]

    edges = []

    def line(points):
        ids = [node(x, z) for x, z in sorted(set(points))]
        edges.extend(zip(ids[:-1], ids[1:]))

    for z in GRID:  # streets, along X
        line([(x, z) for x in GRID] + [road for _, road in gates if road[1] == z and road[0] not in GRID])
    for x in GRID:  # avenues, along Z
        extra = [(x, PARK_ROAD_Z)] if x in (GRID[2], GRID[3]) else []
        line([(x, z) for z in GRID] + extra + [road for _, road in gates if road[0] == x and road[1] not in GRID])
    edges.append((node(GRID[2], PARK_ROAD_Z), node(GRID[3], PARK_ROAD_Z)))
    gate_nodes = []
    for gate, road in gates:
        g = node(*gate)
        edges.append((node(*road), g))
        gate_nodes.append(g)
    places = fenced_places(bonus)
    return {"type": "RoadGraph",
            "nodes": [vec(x, 0, z) for x, z in nodes],
            "from": [a for a, _ in edges], "to": [b for _, b in edges],
            "areaLow": [vec(p["bounds"][0], 0, p["bounds"][2]) for p in places],
            "areaHigh": [vec(p["bounds"][1], 0, p["bounds"][3]) for p in places],
            "areaGate": gate_nodes, "lane": LANE}


def sidewalks():
    """One paved slab per block, from road edge to road edge; what stands in a block stands on it."""
    out = []
    for i in range(4):
        for j in range(4):
            x0, x1, z0, z1 = block_bounds(i, j)
            out.append(mesh("Sidewalk %d %d" % (i, j), "plane", "Sidewalk", ((x0 + x1) / 2, Y_SIDEWALK, (z0 + z1) / 2),
                            (x1 - x0, 1, z1 - z0), shadows=False))
    # The ring road's outer sidewalk.
    e = GRID[-1] + ROAD_HALF + WALK / 2
    span = 2 * (GRID[-1] + ROAD_HALF + WALK)
    for name, (x, z, sx, sz) in (("North", (0, e, span, WALK)), ("South", (0, -e, span, WALK)),
                                 ("East", (e, 0, WALK, span)), ("West", (-e, 0, WALK, span))):
        out.append(mesh("Outer Sidewalk " + name, "plane", "Sidewalk", (x, Y_SIDEWALK, z), (sx, 1, sz), shadows=False))
    return obj("Sidewalks", children=out)


# ---- blocks ---------------------------------------------------------------------------------

FACADES = ["FacadeCream", "FacadeGrey", "FacadeTerracotta", "FacadeWhite", "FacadeSand", "FacadeTeal"]
TOWERS = ["tower", "tower_ribbon", "tower_grid"]
HOUSES = ["house", "house_render", "house_timber", "house_flat"]


def _building(name, x, z, w, h, d, facade, yaw=0, roof="Roof"):
    over = {"Facade": {"MeshRenderer": {"material": facade}}}
    if roof != "Roof":
        over["Roof"] = {"MeshRenderer": {"material": roof}}
    return prefab(P["building"], name, (x, 0, z), (0, yaw, 0), (w, h, d), overrides=over)


ROOFS = ["Roof", "Roof", "RoofDark", "RoofGreen"]
AWNINGS = ["AwningRed", "AwningGreen", "AwningBlue", "AwningStripe"]


def _street_level(name, x, z, w, h, d, yaw, r, shops=True):
    """What makes a block read as a building: shop fronts and an awning at street level (facing
    the building's +Z), a parapet and plant on the roof. In metres, beside the scaled building."""
    kids = []
    if shops:
        kids.append(mesh("Shop Fronts", "box", "ShopFront", (0, 2.1, 0), (w + 0.3, 4.2, d + 0.3)))
        kids.append(mesh("Fascia", "box", "DarkSteel", (0, 4.3, 0), (w + 0.4, 0.25, d + 0.4)))
        aw = r.choice(AWNINGS)
        for k in range(r.choice([1, 2, 3])):
            span = w * 0.8 / 3
            ax = -w * 0.4 + span * (k + 0.5) * (3 / max(1, r.choice([3, 3, 2])))
            kids.append(mesh("Awning %d" % k, "wedge", aw, (min(ax, w / 2 - span / 2), 3.55, d / 2 + 0.75),
                             (span * 0.9, 0.5, 1.2), euler=(0, 180, 0)))
    kids.append(mesh("Parapet", "box", "Concrete", (0, h + 0.35, 0), (w + 0.1, 0.7, d + 0.1)))
    kids.append(mesh("Roof Inset", "box", r.choice(ROOFS), (0, h + 0.5, 0), (w - 0.6, 0.05, d - 0.6), shadows=False))
    kit = r.choice(["tank", "plant", "both", "stair"])
    if kit in ("tank", "both"):
        tx, tz = r.uniform(-w / 4, w / 4), r.uniform(-d / 4, d / 4)
        kids.append(mesh("Water Tank", "cylinder", "Wood", (tx, h + 2.0, tz), (2.4, 2.4, 2.4)))
        kids.append(mesh("Tank Roof", "cone", "DarkSteel", (tx, h + 3.6, tz), (2.6, 0.8, 2.6)))
        for k, (lx, lz) in enumerate(((-0.9, -0.9), (0.9, -0.9), (-0.9, 0.9), (0.9, 0.9))):
            kids.append(mesh("Tank Leg %d" % k, "box", "DarkSteel", (tx + lx, h + 0.6, tz + lz), (0.15, 1.0, 0.15)))
    if kit in ("plant", "both"):
        px, pz = r.uniform(-w / 4, w / 4), r.uniform(-d / 4, d / 4)
        kids.append(mesh("Plant Room", "box", "Steel", (px, h + 1.3, pz), (3.5, 1.6, 2.5)))
        kids.append(mesh("Fan", "cylinder", "DarkSteel", (px + 0.8, h + 2.15, pz), (1.1, 0.1, 1.1)))
    if kit == "stair":
        kids.append(mesh("Stair House", "box", "Concrete", (w / 5, h + 1.6, -d / 5), (3, 2.4, 3)))
        kids.append(mesh("Antenna", "cylinder", "Pole", (-w / 5, h + 3, d / 5), (0.08, 5, 0.08)))
    return obj(name + " Street Level", (x, 0, z), (0, yaw, 0), children=kids)


def _tree(name, x, z, s=1.0):
    return prefab(P["tree"], name, (x, 0, z), scale=s)


def building_block(i, j, kind, seed):
    """Buildings round the edge of a block (a 3 x 3 grid of plots, the middle one a courtyard)."""
    r = rng(seed)
    x0, x1, z0, z1 = block_bounds(i, j, ROAD_HALF + WALK)
    cw, cd = (x1 - x0) / 3, (z1 - z0) / 3
    out = []
    for gx in range(3):
        for gz in range(3):
            cx, cz = x0 + (gx + 0.5) * cw, z0 + (gz + 0.5) * cd
            name = "Plot %d %d" % (gx, gz)
            if gx == 1 and gz == 1:
                out.append(mesh(name + " Court", "plane", "Grass", (cx, Y_LAWN, cz), (cw - 4, 1, cd - 4),
                                shadows=False))
                for t in range(3):
                    out.append(_tree(name + " Tree %d" % t, cx + r.uniform(-8, 8), cz + r.uniform(-8, 8),
                                     r.uniform(0.9, 1.3)))
                continue
            w = cw - r.uniform(2, 6)
            d = cd - r.uniform(2, 6)
            # Face the nearest street: shift the footprint toward the block's edge.
            sx = -1 if gx == 0 else (1 if gx == 2 else 0)
            sz = -1 if gz == 0 else (1 if gz == 2 else 0)
            bx = cx + sx * (cw - w) / 2
            bz = cz + sz * (cd - d) / 2
            yaw = 180 if sz < 0 else (0 if sz > 0 else (90 if sx > 0 else 270))
            # The footprint is in world axes; a building turned a quarter swaps its sides.
            lw, ld = (d, w) if yaw in (90, 270) else (w, d)
            if kind == "downtown":
                h = r.choice([24, 30, 36, 42, 48, 56, 64])
                if r.random() < 0.45:
                    # The facade by the plot, so towers side by side never share one.
                    facade = TOWERS[(gx + 2 * gz + seed) % len(TOWERS)]
                    out.append(prefab(P[facade], name + " Tower", (bx, 0, bz), (0, yaw, 0), (lw, h * 1.2, ld)))
                    continue
            else:
                h = r.choice([9, 12, 14, 17, 21, 24])
            roof = r.choice(ROOFS)
            out.append(_building(name, bx, bz, lw, h, ld, r.choice(FACADES), yaw, roof))
            # Its own random source, so the blocks' other choices stay as they were.
            out.append(_street_level(name, bx, bz, lw, h, ld, yaw, rng(seed * 100 + gx * 10 + gz)))
    return obj("Block %d %d" % (i, j), children=out)


def house_block(i, j, seed):
    """Houses with gardens: a ring of 12 plots, trees in the middle."""
    r = rng(seed)
    x0, x1, z0, z1 = block_bounds(i, j, ROAD_HALF + WALK)
    n = 4
    cw, cd = (x1 - x0) / n, (z1 - z0) / n
    out = [mesh("Gardens", "plane", "Grass", ((x0 + x1) / 2, Y_LAWN, (z0 + z1) / 2),
                (x1 - x0 - 2, 1, z1 - z0 - 2), shadows=False)]
    for gx in range(n):
        for gz in range(n):
            cx, cz = x0 + (gx + 0.5) * cw, z0 + (gz + 0.5) * cd
            edge = gx in (0, n - 1) or gz in (0, n - 1)
            if not edge:
                out.append(_tree("Garden Tree %d %d" % (gx, gz), cx + r.uniform(-4, 4), cz + r.uniform(-4, 4),
                                 r.uniform(0.8, 1.2)))
                continue
            if gz == 0:
                yaw = 180
            elif gz == n - 1:
                yaw = 0
            else:
                yaw = 270 if gx == 0 else 90
            w, h, d = r.uniform(9, 13), r.uniform(4.5, 6.5), r.uniform(8, 11)
            if yaw in (90, 270):
                w, d = d, w
            # The kind by the plot: houses side by side (along a row or a column) always differ.
            kind = HOUSES[(gx + 2 * gz) % len(HOUSES)]
            out.append(prefab(P[kind], "House %d %d" % (gx, gz), (cx, 0, cz), (0, yaw, 0), (w, h, d)))
    return obj("Block %d %d" % (i, j), children=out)


def fence(name, bounds, gate, height=2.2, material="Fence"):
    """A fence round (x0, x1, z0, z1) with one opening (side, centre, width)."""
    x0, x1, z0, z1 = bounds
    side, at, width = gate
    t = 0.15
    runs = {
        "south": ((x0, z0), (x1, z0)), "north": ((x0, z1), (x1, z1)),
        "west": ((x0, z0), (x0, z1)), "east": ((x1, z0), (x1, z1)),
    }
    out = []
    for s, ((ax, az), (bx, bz)) in sorted(runs.items()):
        along_x = az == bz
        a, b = (ax, bx) if along_x else (az, bz)
        pieces = [(a, b)]
        if s == side:
            pieces = [(a, at - width / 2), (at + width / 2, b)]
        for n, (p, q) in enumerate(pieces):
            if q - p < 0.5:
                continue
            c = (p + q) / 2
            pos = (c, height / 2, az) if along_x else (ax, height / 2, c)
            size = (q - p, height, t) if along_x else (t, height, q - p)
            out.append(solid_box("%s %s %d" % (name, s.title(), n), material, pos, size))
    # Gate posts.
    gx, gz = {"south": (at, z0), "north": (at, z1), "west": (x0, at), "east": (x1, at)}[side]
    along_x = side in ("south", "north")
    for n, off in enumerate((-width / 2, width / 2)):
        px, pz = (gx + off, gz) if along_x else (gx, gz + off)
        out.append(solid_box("%s Gate Post %d" % (name, n), "Hazard", (px, 1.4, pz), (0.4, 2.8, 0.4)))
    return out


def ground_patch(name, bounds, material, y=Y_LAWN):
    x0, x1, z0, z1 = bounds
    return mesh(name, "plane", material, ((x0 + x1) / 2, y, (z0 + z1) / 2), (x1 - x0, 1, z1 - z0), shadows=False)


def tower_crane(name, x, z, yaw, height=38, jib=42):
    """A static tower crane: a landmark over a site. Its mast, jib and counter-jib are lattices of
    steel (models.tower_crane); the collider is the mast's."""
    crane = obj(name, (x, 0, z), (0, yaw, 0), comps=[box_collider((2.4, height, 2.4), (0, height / 2, 0))], children=[
        mesh("Base", "box", "Concrete", (0, 0.5, 0), (5, 1, 5)),
        mesh("Mast", "box", "HazardYellowMast"),
        mesh("Cab", "box", "MachinePaint", (1.6, height - 1, 0), (1.6, 2, 2)),
        mesh("Jib", "box", "HazardYellowMast"),
        mesh("Counterweight", "box", "Concrete", (0, height - 0.9, -12.5), (2.2, 2.2, 3)),
        mesh("Trolley", "box", "DarkSteel", (0, height - 0.2, jib * 0.55), (1.4, 0.6, 1.4)),
        mesh("Cable", "cylinder", "DarkSteel", (0, height - 8, jib * 0.55), (0.06, 15, 0.06), shadows=False),
        mesh("Hook Load", "box", "Wood", (0, height - 16, jib * 0.55), (2.5, 1, 1.2)),
    ])
    models.tower_crane(crane, height, jib)
    return crane


def site_a():
    """The construction site of level 1 (north-east): huts along the west fence, stacks, a tower
    crane, and an open pit in the east half."""
    b = SITE_A["bounds"]
    x0, x1, z0, z1 = b
    out = [ground_patch("Site A Ground", b, "Gravel")]
    out += fence("Site A Fence", b, SITE_A["gate"])
    out += [
        prefab(P["site_sign"], "Site A Sign", (138, 0, 126), (0, 180, 0)),
        prefab(P["hut"], "Site A Hut 1", (x0 + 3, 0, 170), (0, 90, 0)),
        prefab(P["hut"], "Site A Hut 2", (x0 + 3, 0, 178), (0, 90, 0)),
        prefab(P["toilet"], "Site A Toilet", (x0 + 2, 0, 186)),
        prefab(P["pipes"], "Site A Pipes", (138, 0, 200), (0, 0, 0)),
        prefab(P["planks"], "Site A Planks", (138, 0, 212), (0, 90, 0)),
        prefab(P["bricks"], "Site A Bricks 1", (176, 0, 222)),
        prefab(P["bricks"], "Site A Bricks 2", (178, 0, 222)),
        prefab(P["bricks"], "Site A Bricks 3", (180, 0, 222)),
        prefab(P["container"], "Site A Skip", (222, 0, 140), (0, 0, 0)),
        tower_crane("Site A Tower Crane", 214, 222, 225),
        # The pit the excavator must keep out of.
        ground_patch("Site A Pit", (186, 226, 152, 204), "Dirt", Y_MARK),
        mesh("Site A Pit Spoil", "sphere", "Dirt", (206, 0, 150), (14, 2.4, 3)),
    ]
    for n, (x, z, yaw) in enumerate([(184, 158, 90), (184, 170, 90), (184, 182, 90), (184, 194, 90)]):
        out.append(prefab(P["barrier"], "Site A Pit Barrier %d" % n, (x, 0, z), (0, yaw, 0)))
    return obj("Site A", children=out)


def site_b():
    """The construction site of level 10 (north, west of avenue 0): a frame going up, stacks."""
    b = SITE_B["bounds"]
    x0, x1, z0, z1 = b
    out = [ground_patch("Site B Ground", b, "Gravel")]
    out += fence("Site B Fence", b, SITE_B["gate"])
    out += [
        prefab(P["site_sign"], "Site B Sign", (-5, 0, 196), (0, 90, 0)),
        prefab(P["hut"], "Site B Hut", (-60, 0, z1 - 3), (0, 180, 0)),
        prefab(P["toilet"], "Site B Toilet", (-50, 0, z1 - 2)),
        prefab(P["pipes"], "Site B Pipes", (-40, 0, 150), (0, 90, 0)),
        prefab(P["planks"], "Site B Planks", (-40, 0, 140), (0, 90, 0)),
        tower_crane("Site B Tower Crane", -100, 140, 45),
    ]
    # A concrete frame going up: columns and two floor slabs.
    fx, fz = -85, 195
    for n, (dx, dz) in enumerate([(-9, -7), (9, -7), (-9, 7), (9, 7), (0, -7), (0, 7)]):
        out.append(solid_box("Site B Column %d" % n, "Concrete", (fx + dx, 4.5, fz + dz), (0.8, 9, 0.8)))
    out.append(mesh("Site B Slab 1", "box", "Concrete", (fx, 4.6, fz), (19.5, 0.4, 15.5)))
    out.append(mesh("Site B Slab 2", "box", "Concrete", (fx, 9.0, fz), (19.5, 0.4, 15.5)))
    return obj("Site B", children=out)


def town_site():
    """The town site of level 6 (south-west): a square being paved, a hall under scaffolding."""
    b = TOWN_SITE["bounds"]
    x0, x1, z0, z1 = b
    out = [ground_patch("Town Site Ground", b, "Sand")]
    out += fence("Town Site Fence", b, TOWN_SITE["gate"], material="Fence")
    out += [
        ground_patch("Town Square Paving", (-215, -150, -215, -165), "Concrete", Y_MARK),
        prefab(P["site_sign"], "Town Site Sign", (-196, 0, -126), (0, 0, 0)),
        prefab(P["hut"], "Town Site Hut", (x1 - 3, 0, -150), (0, 270, 0)),
        prefab(P["planks"], "Town Site Planks", (-150, 0, -200), (0, 0, 0)),
        prefab(P["bricks"], "Town Site Bricks 1", (-140, 0, -215)),
        prefab(P["bricks"], "Town Site Bricks 2", (-142, 0, -215)),
        _building("Town Hall Shell", -200, -205, 30, 14, 18, "FacadeSand"),
    ]
    # Scaffolding on the hall's north face.
    for n in range(6):
        out.append(mesh("Scaffold Pole %d" % n, "cylinder", "Pole", (-214 + n * 5.6, 7.5, -195.2), (0.15, 15, 0.15)))
    for n in range(3):
        out.append(mesh("Scaffold Deck %d" % n, "box", "Wood", (-200, 4 + n * 4.5, -195.2), (30, 0.12, 1.2)))
    return obj("Town Site", children=out)


def park():
    """The park south of the centre, with its lake (level 10 drives along the shore)."""
    x0, x1, z0, z1 = PARK["bounds"]
    r = rng(61)
    cx, cz = LAKE["centre"]
    ax, az = LAKE["radii"]
    # Lawns either side of the park road, which runs across the block.
    rn, rs = PARK_ROAD_Z + PARK_ROAD_HALF, PARK_ROAD_Z - PARK_ROAD_HALF
    out = [ground_patch("Park Lawn North", (x0 + 1, x1 - 1, rn, z1 - 1), "Grass"),
           ground_patch("Park Lawn South", (x0 + 1, x1 - 1, z0 + 1, rs), "Grass")]
    out.append(mesh("Lake Shore", "cylinder", "Sand", (cx, 0.045, cz), (2 * ax + 6, 0.06, 2 * az + 6), shadows=False))
    out.append(mesh("Lake", "cylinder", "Water", (cx, 0.065, cz), (2 * ax, 0.06, 2 * az), shadows=False))
    # Trees on the lawn north of the park road, and a few south of the lake.
    for n in range(16):
        tx = r.uniform(x0 + 6, x1 - 6)
        tz = r.uniform(PARK_ROAD_Z + PARK_ROAD_HALF + 6, z1 - 6)
        out.append(_tree("Park Tree %d" % n, tx, tz, r.uniform(0.9, 1.4)))
    for n, tx in enumerate((14, 30, 90, 106)):
        out.append(_tree("Shore Tree %d" % n, tx, -229, r.uniform(0.9, 1.2)))
    for n, (bx, bz) in enumerate([(30, -150), (60, -145), (90, -150)]):
        out.append(solid_box("Park Bench %d" % n, "Wood", (bx, 0.25, bz), (2.2, 0.5, 0.6)))
    return obj("Park", children=out)


def depot():
    """The fuel depot of level 10: tanks behind a fence, a loading gantry over avenue 120's
    southbound lane in front of the gate."""
    b = DEPOT["bounds"]
    out = [ground_patch("Depot Ground", b, "Concrete")]
    out += fence("Depot Fence", b, DEPOT["gate"], height=2.4)
    for n, (x, z) in enumerate([(160, -205), (182, -205), (204, -205), (170, -183), (194, -183)]):
        out.append(prefab(P["tank"], "Depot Tank %d" % n, (x, 0, z)))
    out.append(prefab(P["hut"], "Depot Office", (215, 0, -145), (0, 180, 0)))
    for n, z in enumerate((-150, -156)):
        out.append(mesh("Depot Pipe %d" % n, "cylinder", "Pipe", (150, 1.2, z), (0.5, 24, 0.5), euler=(0, 0, 90)))
    return obj("Depot", children=out)


def lot(name, lot_def, seed):
    """An open gravel yard with a fence, a hut and a few stacks along its back: room for a crane job."""
    r = rng(seed)
    b = lot_def["bounds"]
    x0, x1, z0, z1 = b
    out = [ground_patch(name + " Ground", b, "Gravel")]
    out += fence(name + " Fence", b, lot_def["gate"], height=2.0)
    side = lot_def["gate"][0]
    # Furniture along the side opposite the gate, out of the way.
    back = {"east": ("x", x0 + 4), "west": ("x", x1 - 4), "south": ("z", z1 - 4), "north": ("z", z0 + 4)}[side]
    axis, at = back
    items = [P["hut"], P["pipes"], P["planks"], P["toilet"], P["bricks"]]
    for n, pf in enumerate(items):
        t = -30 + n * 15 + r.uniform(-2, 2)
        if axis == "x":
            pos = (at, 0, (z0 + z1) / 2 + t)
            yaw = 90
        else:
            pos = ((x0 + x1) / 2 + t, 0, at)
            yaw = 0
        out.append(prefab(pf, "%s Item %d" % (name, n), pos, (0, yaw, 0)))
    return obj(name, children=out)


def spur_side(spur):
    """Which side of the ring road a spur leaves from."""
    axis, _, a, _ = spur
    return {("z", True): "north", ("z", False): "south", ("x", True): "east", ("x", False): "west"}[(axis, a > 0)]


def _on_spur(side, t, margin):
    """Whether something at `t` along the ring's `side` (x on north and south, z on east and west)
    comes within `margin` of a spur road."""
    return any(spur_side(site["spur"]) == side and abs(t - site["spur"][1]) < SPUR_HALF + margin
               for site in BONUS_SITES.values())


def spur_roads():
    """The roads from the ring road to the bonus sites' gates: asphalt with its lines, and the
    ring's outer sidewalk crossed."""
    out = []
    for n, site in sorted(BONUS_SITES.items()):
        axis, line, a, b = site["spur"]
        c = (a + b) / 2
        along_x = axis == "x"
        cx, cz = (c, line) if along_x else (line, c)
        out.append(_road_piece("Spur %d" % n, cx, cz, abs(b - a), along_x, SPUR_HALF))
    return obj("Spur Roads", children=out)


def site_centre(site):
    """The middle of a fenced place, on the ground."""
    x0, x1, z0, z1 = site["bounds"]
    return ((x0 + x1) / 2, 0, (z0 + z1) / 2)


def _gate_sign(site, name, offset=10):
    """The yard's board beside its gate, on the ring road's side."""
    side, at, width = site["gate"]
    x0, x1, z0, z1 = site["bounds"]
    pos, yaw = {"south": ((at - width / 2 - offset, z0 - 2), 180), "north": ((at + width / 2 + offset, z1 + 2), 0),
                "west": ((x0 - 2, at + width / 2 + offset), 270), "east": ((x1 + 2, at - width / 2 - offset), 90)}[side]
    return prefab(P["site_sign"], name, (pos[0], 0, pos[1]), (0, yaw, 0))


def warehouse_yard(site):
    """Bonus 1: a goods yard before a warehouse whose loading dock takes the boxes."""
    x0, x1, z0, z1 = b = site["bounds"]
    out = [ground_patch("Warehouse Yard Ground", b, "YardConcrete"), _gate_sign(site, "Warehouse Yard Sign")]
    out += fence("Warehouse Yard Fence", b, site["gate"], height=2.4)
    out.append(_building("Warehouse", -120, z1 - 9, 60, 11, 16, "FacadeGrey", roof="RoofDark"))
    for n, dx in enumerate((-18, 0, 18)):
        out.append(mesh("Warehouse Door %d" % n, "box", "DarkSteel", (-120 + dx, 2.6, z1 - 16.9), (7, 5.2, 0.1),
                        shadows=False))
    # Pallet racks along the west and east fences.
    for n, (x, z) in enumerate(((x0 + 2, 318), (x0 + 2, 334), (x1 - 2, 318), (x1 - 2, 334))):
        out.append(solid_box("Warehouse Rack %d" % n, "Steel", (x, 1.6, z), (1.4, 3.2, 10)))
        for k in range(3):
            out.append(mesh("Warehouse Rack %d Goods %d" % (n, k), "box", "Wood", (x, 0.7 + k * 1.0, z), (1.2, 0.7, 9.4)))
    out.append(mesh("Warehouse Lane", "plane", "EdgeLine", (-120, Y_MARK, 330), (0.3, 1, 50), shadows=False))
    return obj(site["name"], children=out)


def container_quay(site):
    """Bonus 2: a quay on a harbour basin; stacks of containers, bollards along the edge."""
    x0, x1, z0, z1 = b = site["bounds"]
    out = [ground_patch("Container Quay Ground", (x0, x1, QUAY_EDGE, z1), "Asphalt"),
           _gate_sign(site, "Container Quay Sign")]
    out += fence("Container Quay Fence", b, site["gate"], height=2.4)
    out.append(mesh("Quay Edge", "box", "Concrete", ((x0 + x1) / 2, 0.25, QUAY_EDGE - 0.4), (x1 - x0, 0.5, 0.8)))
    for n in range(9):
        out.append(mesh("Bollard %d" % n, "cylinder", "DarkSteel", (x0 + 6 + n * 10, 0.4, QUAY_EDGE + 0.6),
                        (0.4, 0.7, 0.4)))
    # Container stacks along the east fence; a quay crane over the basin.
    colours = ["ContainerRed", "ContainerBlue", "ContainerGreen"]
    for n in range(4):
        for k in range(2):
            out.append(solid_box("Quay Stack %d %d" % (n, k), colours[(n + k) % 3],
                                 (x1 - 5, 1.3 + k * 2.6, -330 + n * 6.5), (2.5, 2.6, 6)))
    for n, dx in enumerate((-7, 7)):
        out.append(solid_box("Quay Crane Leg %d" % n, "HazardYellowMast", (96 + dx, 9, QUAY_EDGE + 3), (1.2, 18, 1.2)))
        out.append(mesh("Quay Crane Leg %d Far" % n, "box", "HazardYellowMast", (96 + dx, 9, z0 + 3), (1.2, 18, 1.2)))
    out.append(mesh("Quay Crane Beam", "box", "HazardYellowMast", (96, 18.5, (QUAY_EDGE + z0) / 2 + 3), (16, 1.6, 30)))
    return obj(site["name"], children=out)


def old_mill(site):
    """Bonus 3: the yard of an old brick mill, its garden wall to come down; rubble and a chimney."""
    x0, x1, z0, z1 = b = site["bounds"]
    out = [ground_patch("Old Mill Ground", b, "Gravel"), _gate_sign(site, "Old Mill Sign")]
    out += fence("Old Mill Fence", b, site["gate"], height=2.0)
    out.append(_building("Old Mill", x1 - 14, z1 - 12, 24, 9, 20, "FacadeTerracotta", roof="TileRoof"))
    out.append(solid_box("Old Mill Chimney", "Brick", (x1 - 6, 9, z0 + 8), (2.4, 18, 2.4)))
    for n, (x, z, w) in enumerate(((x0 + 12, z1 - 8, 6), (x0 + 20, z0 + 10, 4), (x1 - 30, z0 + 6, 5))):
        out.append(mesh("Old Mill Rubble %d" % n, "sphere", "Brick", (x, 0, z), (w, 1.6, w * 0.7)))
    return obj(site["name"], children=out)


def car_park(site):
    """Bonus 4: a car park being resurfaced: bays painted along its north fence, cars parked in them,
    clear of the work; a booth by the gate."""
    x0, x1, z0, z1 = b = site["bounds"]
    out = [ground_patch("Car Park Ground", b, "Asphalt"), _gate_sign(site, "Car Park Sign")]
    out += fence("Car Park Fence", b, site["gate"], height=1.6)
    for n in range(15):
        x = x0 + 4 + n * 4
        out.append(mesh("Car Park Bay %d" % n, "plane", "EdgeLine", (x, Y_MARK, z1 - 5), (0.15, 1, 9), shadows=False))
    for k, n in enumerate((1, 3, 4, 8, 11)):
        out.append(prefab(P["car"], "Car Park Car %d" % k, (x0 + 6 + n * 4, 0, z1 - 5), (0, 0, 0),
                          overrides={"Body": {"MeshRenderer": {"material": CARS[k % len(CARS)]}}},
                          comps=[box_collider((1.9, 1.5, 4.1), (0, 0.75, 0))]))
    out.append(prefab(P["hut"], "Car Park Booth", (x1 - 4, 0, z1 - 8), (0, 270, 0)))
    return obj(site["name"], children=out)


def park_path(site):
    """Bonus 5: a new path across a park: lawns, trees and benches either side of the strip."""
    x0, x1, z0, z1 = b = site["bounds"]
    r = rng(71)
    out = [ground_patch("Park Path Ground", b, "Grass"), _gate_sign(site, "Park Path Sign")]
    out += fence("Park Path Fence", b, site["gate"], height=1.4)
    for n in range(14):
        tx = r.choice((r.uniform(x0 + 4, 98), r.uniform(142, x1 - 4)))
        out.append(_tree("Park Path Tree %d" % n, tx, r.uniform(z0 + 8, z1 - 4), r.uniform(0.9, 1.3)))
    for n, (x, z) in enumerate(((100, 322), (140, 340), (100, 356))):
        out.append(prefab(P["bench"], "Park Path Bench %d" % n, (x, 0, z), (0, 90 if x < 120 else 270, 0)))
    return obj(site["name"], children=out)


def quarry(site):
    """Bonus 6: a sand and gravel pit: dirt ground, spoil heaps and a conveyor."""
    x0, x1, z0, z1 = b = site["bounds"]
    out = [ground_patch("Quarry Ground", b, "Dirt"), _gate_sign(site, "Quarry Sign")]
    out += fence("Quarry Fence", b, site["gate"], height=2.0)
    for n, (x, z, w) in enumerate(((x0 + 10, z0 + 12, 14), (x1 - 12, z0 + 14, 12), (x0 + 14, z1 - 30, 9))):
        out.append(mesh("Quarry Spoil %d" % n, "sphere", "Sand", (x, 0, z), (w, 6, w * 0.8)))
    out.append(mesh("Quarry Conveyor", "box", "Steel", (x1 - 20, 3, z0 + 28), (1.2, 0.3, 18), euler=(-15, 0, 0)))
    out.append(prefab(P["hut"], "Quarry Office", (x0 + 5, 0, z1 - 8), (0, 90, 0)))
    return obj(site["name"], children=out)


QUAY_EDGE = -352.0   # the container quay's edge: the basin lies south of it
SITE_LOOKS = {1: warehouse_yard, 2: container_quay, 3: old_mill, 4: car_park, 5: park_path, 6: quarry}


def bonus_sites():
    # A worn, darker concrete than the city's: a bright yard in full sun reads as white.
    assets.texture("YardConcreteTex", "noise", "#8c8983", "#74716b", 2.5)
    assets.material("YardConcrete", "#ffffff", "YardConcreteTex")
    return obj("Bonus Sites", children=[spur_roads()] + [SITE_LOOKS[n](BONUS_SITES[n]) for n in sorted(BONUS_SITES)])


def outskirts(bonus=False):
    """Houses and trees outside the ring road, and the wall round the world."""
    r = rng(83)
    out = []
    edge = GRID[-1] + ROAD_HALF + WALK
    n = 0
    for side in ("north", "south", "east", "west"):
        t = -225.0
        while t < 225:
            # Keep the depot's east side and the corners clear.
            depth = r.uniform(8, 11)
            off = edge + 8 + depth / 2
            if side == "north":
                pos, yaw = (t, 0, off), 180
            elif side == "south":
                pos, yaw = (t, 0, -off), 0
            elif side == "east":
                pos, yaw = (off, 0, t), 270
            else:
                pos, yaw = (-off, 0, t), 90
            w, h = r.uniform(9, 13), r.uniform(4.5, 6.5)
            # A spur road to a bonus site goes through where a house or its tree would stand (the
            # draws are made all the same, so every other house stays where it was); one after
            # another round the ring, each differs from the one before it.
            if not (bonus and _on_spur(side, t, w / 2 + 2)):
                out.append(prefab(P[HOUSES[n % len(HOUSES)]], "Outer House %d" % n, pos, (0, yaw, 0),
                                  (w, h, depth)))
            tree_off = off + 14
            tpos = {"north": (t + 10, tree_off), "south": (t + 10, -tree_off), "east": (tree_off, t + 10),
                    "west": (-tree_off, t + 10)}[side]
            scale = r.uniform(0.9, 1.5)
            if not (bonus and _on_spur(side, t + 10, 3)):
                out.append(_tree("Outer Tree %d" % n, tpos[0], tpos[1], scale))
            n += 1
            t += r.uniform(26, 34)
    for name, pos, size in (("North", (0, 1.5, WALL_AT), (2 * WALL_AT, 3, 1)),
                            ("South", (0, 1.5, -WALL_AT), (2 * WALL_AT, 3, 1)),
                            ("East", (WALL_AT, 1.5, 0), (1, 3, 2 * WALL_AT)),
                            ("West", (-WALL_AT, 1.5, 0), (1, 3, 2 * WALL_AT))):
        out.append(solid_box("World Wall " + name, "Concrete", pos, size))
    return obj("Outskirts", children=out)


def street_furniture():
    """Lamps along the streets, stop signs at the avenue crossings."""
    out = []
    n = 0
    off = ROAD_HALF + 1.2
    for z in GRID:
        for x in range(-216, 217, 48):
            if any(abs(x - g) < 12 for g in GRID):
                continue
            out.append(prefab(P["lamp"], "Lamp %d" % n, (x, 0, z + off), (0, 180, 0)))
            n += 1
    for x in GRID:
        for z in range(-216, 217, 48):
            if any(abs(z - g) < 12 for g in GRID):
                continue
            out.append(prefab(P["lamp"], "Lamp %d" % n, (x - off, 0, z), (0, 90, 0)))
            n += 1
    for k, (x, z) in enumerate([(-240, -120), (-240, 0), (-240, 120), (240, 0), (240, 120), (-120, 240), (120, 240)]):
        out.append(prefab(P["stop_sign"], "Stop Sign %d" % k, (x + (ROAD_HALF + 1.5) * (1 if x < 0 else -1), 0,
                                                                   z - ROAD_HALF - 1.5), (0, 180, 0)))
    return obj("Street Furniture", children=out)


SHIRTS = ["ShirtBlue", "ShirtRed", "ShirtGreen", "ShirtWhite", "HiVis"]
CARS = ["CarRed", "CarWhite", "CarBlue", "CarSilver", "CarGreen"]


def _person(name, x, z, yaw, r):
    return prefab(P["person"], name, (x, 0, z), (0, yaw, 0),
                  overrides={"Shirt": {"MeshRenderer": {"material": r.choice(SHIRTS)}}})


def street_life():
    """Benches, bins, planters, hydrants, street trees and bus stops along the sidewalks between
    the lamps, a few people, and cars parked in the house gardens. Nothing here collides: it can
    neither block a road nor touch a level's goals."""
    r = rng(97)
    out = []
    n = 0
    at = ROAD_HALF + 2.6   # the sidewalk's middle, from the road's centre line
    kinds = ["bench", "street_tree", "bin", "planter", "street_tree", "hydrant", "park_sign", "street_tree"]
    for z in GRID:
        for x in range(-228, 229, 24):
            if any(abs(x - g) < 14 for g in GRID) or x % 48 == 0:
                continue
            for side in (-1, 1):
                kind = kinds[(n + (x // 24)) % len(kinds)]
                if abs(z) == GRID[-1] and side * z > 0:
                    continue  # the ring road's outer side has houses and trees of its own
                pos = (x + r.uniform(-3, 3), 0, z + side * at)
                yaw = 0 if side < 0 else 180
                if n % 19 == 7:
                    out.append(prefab(P["bus_stop"], "Bus Stop %d" % n, (pos[0], 0, z + side * (at + 0.4)), (0, yaw, 0)))
                    out.append(_person("Waiting %d" % n, pos[0] + 0.6, z + side * (at + 0.2), yaw, r))
                else:
                    out.append(prefab(P[kind], "%s %d" % (kind.replace("_", " ").title(), n), pos, (0, yaw, 0)))
                    if kind == "bench" and r.random() < 0.5:
                        out.append(_person("Sitting By %d" % n, pos[0] + 1.4, pos[2] - side * 0.3, yaw, r))
                n += 1
    for x in GRID:
        for z in range(-228, 229, 24):
            if any(abs(z - g) < 14 for g in GRID) or z % 48 == 0:
                continue
            for side in (-1, 1):
                if abs(x) == GRID[-1] and side * x > 0:
                    continue
                kind = kinds[(n + (z // 24)) % len(kinds)]
                pos = (x + side * at, 0, z + r.uniform(-3, 3))
                yaw = 90 if side < 0 else 270
                out.append(prefab(P[kind], "%s %d" % (kind.replace("_", " ").title(), n), pos, (0, yaw, 0)))
                n += 1
    # People out walking in the park and by the lake.
    x0, x1, z0, z1 = PARK["bounds"]
    for k in range(10):
        px, pz = r.uniform(x0 + 10, x1 - 10), r.uniform(PARK_ROAD_Z + PARK_ROAD_HALF + 8, z1 - 10)
        out.append(_person("Park Walker %d" % k, px, pz, r.uniform(0, 360), r))
    for k in range(6):
        out.append(prefab(P["conifer"], "Park Conifer %d" % k, (r.uniform(x0 + 8, x1 - 8), 0,
                                                                 r.uniform(PARK_ROAD_Z + 14, z1 - 8)),
                          scale=r.uniform(0.9, 1.4)))
    # Cars in the house gardens (inside the block, off the road).
    hx0, hx1, hz0, hz1 = block_bounds(0, 3, ROAD_HALF + WALK)
    for k, (cx, cz, yaw) in enumerate(((hx0 + 20, hz0 + 16, 90), (hx0 + 48, hz1 - 16, 270), (hx1 - 18, hz0 + 40, 0),
                                       (hx1 - 20, hz1 - 44, 180), (hx0 + 18, hz1 - 50, 0))):
        out.append(prefab(P["car"], "Parked Car %d" % k, (cx, 0, cz), (0, yaw, 0),
                          overrides={"Body": {"MeshRenderer": {"material": CARS[k % len(CARS)]}}}))
    return obj("Street Life", children=out)


def build(bonus=False):
    """The city; with `bonus`, the bonus jobs' city: the same, with their yards and spur roads."""
    global P
    assets.material("HazardYellowMast", "#f2c300", "SteelTex")
    P.update(_prefabs())
    kids = [ground(), roads(bonus), sidewalks()]
    kids.append(town_site())
    kids.append(building_block(1, 0, "downtown", 11))
    kids.append(park())
    kids.append(depot())
    kids.append(lot("Market Yard", LOTS["market"], 21))
    kids.append(building_block(1, 1, "downtown", 12))
    kids.append(building_block(2, 1, "downtown", 13))
    kids.append(lot("East Yard", LOTS["east_yard"], 22))
    kids.append(lot("West Yard", LOTS["west"], 23))
    kids.append(building_block(1, 2, "downtown", 14))
    kids.append(building_block(2, 2, "downtown", 15))
    kids.append(building_block(3, 2, "midtown", 16))
    kids.append(house_block(0, 3, 17))
    kids.append(site_b())
    kids.append(lot("House Lot", LOTS["house"], 24))
    kids.append(site_a())
    kids.append(outskirts(bonus))
    if bonus:
        kids.append(bonus_sites())
    kids.append(street_furniture())
    kids.append(street_life())
    return obj("City", children=kids)
