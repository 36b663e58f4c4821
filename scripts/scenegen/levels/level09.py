"""Level 9: Load concrete pillars on the truck.
The crane job is still to be built on this root; for now the crane truck starts by the east yard (city.LOTS["east_yard"])."""

from levels import crane_placeholder


def build():
    return crane_placeholder(9, 116.5, -40, 180)
