"""Level 8: Complete hut building with the help of crane.
The crane job is still to be built on this root; for now the crane truck starts by the house lot (city.LOTS["house"])."""

from levels import crane_placeholder


def build():
    return crane_placeholder(8, 40, 116.5, 90)
