"""Level 12: Put shelters on the pillars to complete the level.
The crane job is still to be built on this root; for now the crane truck starts by the west yard (city.LOTS["west"])."""

from levels import crane_placeholder


def build():
    return crane_placeholder(12, -116.5, 40, 0)
