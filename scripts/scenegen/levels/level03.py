"""Level 3: Build roof shelter with heavy crane.
The crane job is still to be built on this root; for now the crane truck starts by the west yard (city.LOTS["west"])."""

from levels import crane_placeholder


def build():
    return crane_placeholder(3, -116.5, 40, 0)
