"""Level 2: Complete house by putting sheets on the roof.
The crane job is still to be built on this root; for now the crane truck starts by the house lot (city.LOTS["house"])."""

from levels import crane_placeholder


def build():
    return crane_placeholder(2, 40, 116.5, 90)
