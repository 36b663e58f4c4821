"""Level 11: Put heavy pillars on highlighted area with crane.
The crane job is still to be built on this root; for now the crane truck starts by site B (city.SITE_B)."""

from levels import crane_placeholder


def build():
    return crane_placeholder(11, 3.5, 160, 0)
