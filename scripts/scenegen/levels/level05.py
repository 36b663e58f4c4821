"""Level 5: Load trash containers on the truck.
The crane job is still to be built on this root; for now the crane truck starts by the market yard (city.LOTS["market"])."""

from levels import crane_placeholder


def build():
    return crane_placeholder(5, -116.5, -80, 0)
