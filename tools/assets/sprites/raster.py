"""A small software rasteriser: shapes described by signed distance functions.

A shape is a function d(x, y) giving the signed distance in pixels from the
point to the shape's edge (negative inside).  Coverage of a pixel is taken
from the distance at its centre, which gives one-pixel antialiasing without
supersampling.  Paints are functions (x, y) -> (r, g, b, a) with components
in 0..1, straight (not premultiplied) alpha.
"""

import math


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return a + (b - a) * t


def mix_colour(c1, c2, t):
    return tuple(mix(a, b, t) for a, b in zip(c1, c2))


def rgb(hexcode, alpha=1.0):
    """'#rrggbb' -> (r, g, b, a) in 0..1."""
    hexcode = hexcode.lstrip("#")
    return (int(hexcode[0:2], 16) / 255.0, int(hexcode[2:4], 16) / 255.0,
            int(hexcode[4:6], 16) / 255.0, alpha)


def solid(colour):
    return lambda x, y: colour


# --- distance functions -------------------------------------------------------

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    # Scaled distance: exact on the axes, close enough elsewhere for antialiasing.
    k = min(rx, ry)
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * k


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius
    return d


def segment(ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-12
    half = width / 2.0

    def d(x, y):
        t = clamp(((x - ax) * dx + (y - ay) * dy) / length2)
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - half
    return d


def polygon(points):
    """Distance to a simple polygon given as a list of (x, y) vertices."""
    pts = list(points)
    n = len(pts)

    def d(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            length2 = ex * ex + ey * ey or 1e-12
            t = clamp((wx * ex + wy * ey) / length2)
            dist = math.hypot(wx - ex * t, wy - ey * t)
            if dist < best:
                best = dist
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (ey or 1e-12):
                inside = not inside
        return -best if inside else best
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


def intersect(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def ring(shape, width):
    """Outline band of the given width centred on the shape's edge."""
    return lambda x, y: abs(shape(x, y)) - width / 2.0


# --- noise ----------------------------------------------------------------------

def _hash(ix, iy, seed):
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = _hash(ix, iy, seed)
    b = _hash(ix + 1, iy, seed)
    c = _hash(ix, iy + 1, seed)
    e = _hash(ix + 1, iy + 1, seed)
    return mix(mix(a, b, sx), mix(c, e, sx), sy)


def fbm(x, y, seed, octaves=4):
    total, amp, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        total += amp * value_noise(x, y, seed + o * 101)
        norm += amp
        amp *= 0.5
        x, y = x * 2.03, y * 2.03
    return total / norm


# --- the canvas -----------------------------------------------------------------

class Canvas:
    """RGBA picture stored premultiplied in floats."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        n = width * height
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n
        self.a = [0.0] * n

    def _bounds(self, bbox):
        if bbox is None:
            return 0, 0, self.width, self.height
        x0, y0, x1, y1 = bbox
        return (max(0, int(math.floor(x0))), max(0, int(math.floor(y0))),
                min(self.width, int(math.ceil(x1))), min(self.height, int(math.ceil(y1))))

    def fill(self, shape, paint, bbox=None, soft=1.0):
        """Blend paint over the picture wherever shape is negative.

        soft widens the antialiased edge (in pixels) for glows and shadows."""
        x0, y0, x1, y1 = self._bounds(bbox)
        R, G, B, A = self.r, self.g, self.b, self.a
        for y in range(y0, y1):
            py = y + 0.5
            row = y * self.width
            for x in range(x0, x1):
                px = x + 0.5
                cover = 0.5 - shape(px, py) / soft
                if cover <= 0.0:
                    continue
                if cover > 1.0:
                    cover = 1.0
                cr, cg, cb, ca = paint(px, py)
                alpha = ca * cover
                if alpha <= 0.0:
                    continue
                i = row + x
                keep = 1.0 - alpha
                R[i] = cr * alpha + R[i] * keep
                G[i] = cg * alpha + G[i] * keep
                B[i] = cb * alpha + B[i] * keep
                A[i] = alpha + A[i] * keep

    def erase(self, shape, bbox=None):
        """Make the picture transparent inside shape (antialiased)."""
        x0, y0, x1, y1 = self._bounds(bbox)
        for y in range(y0, y1):
            row = y * self.width
            for x in range(x0, x1):
                cover = clamp(0.5 - shape(x + 0.5, y + 0.5))
                if cover > 0.0:
                    i = row + x
                    keep = 1.0 - cover
                    self.r[i] *= keep
                    self.g[i] *= keep
                    self.b[i] *= keep
                    self.a[i] *= keep

    def set_pixel(self, x, y, colour):
        """Replace one pixel outright (for crisp bitmap work such as glyphs)."""
        if 0 <= x < self.width and 0 <= y < self.height:
            i = y * self.width + x
            r, g, b, a = colour
            self.r[i], self.g[i], self.b[i], self.a[i] = r * a, g * a, b * a, a

    def blend_pixel(self, x, y, colour):
        """Blend one pixel over what is there."""
        if 0 <= x < self.width and 0 <= y < self.height:
            i = y * self.width + x
            r, g, b, a = colour
            keep = 1.0 - a
            self.r[i] = r * a + self.r[i] * keep
            self.g[i] = g * a + self.g[i] * keep
            self.b[i] = b * a + self.b[i] * keep
            self.a[i] = a + self.a[i] * keep

    def alpha_at(self, x, y):
        return self.a[y * self.width + x]

    def to_rgba_bytes(self):
        out = bytearray(self.width * self.height * 4)
        for i in range(self.width * self.height):
            a = self.a[i]
            if a <= 0.0:
                continue
            inv = 1.0 / a
            o = i * 4
            out[o] = int(clamp(self.r[i] * inv) * 255.0 + 0.5)
            out[o + 1] = int(clamp(self.g[i] * inv) * 255.0 + 0.5)
            out[o + 2] = int(clamp(self.b[i] * inv) * 255.0 + 0.5)
            out[o + 3] = int(clamp(a) * 255.0 + 0.5)
        return out
