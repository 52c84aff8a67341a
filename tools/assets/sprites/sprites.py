"""Every picture under res/, by path relative to res/, with the function that draws it."""

import cockpit
import font
import objects
import weapons
from raster import Canvas

MAGENTA = (1.0, 0.0, 1.0, 1.0)
BLACK = (0.0, 0.0, 0.0, 1.0)


def missing():
    """Fallback for a sprite that cannot be loaded: a loud magenta/black checker."""
    canvas = Canvas(64, 64)
    for y in range(64):
        for x in range(64):
            canvas.set_pixel(x, y, MAGENTA if (x // 8 + y // 8) % 2 == 0 else BLACK)
    return canvas


PICTURES = {
    "font.png": font.build,
    "sprite/FUCK.png": missing,
}
PICTURES.update(objects.PICTURES)
PICTURES.update(weapons.PICTURES)
PICTURES.update(cockpit.PICTURES)
