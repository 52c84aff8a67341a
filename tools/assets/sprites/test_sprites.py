"""Checks of the picture generator and of the pictures committed under res/.

Run from the repository root:
    python3 -m unittest discover -s tools/assets/sprites
"""

import os
import random
import struct
import unittest
import zlib

import cockpit
import font
import png
import sprites

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
_cache = {}


def load(name):
    """Decoded committed picture res/<name> as (width, height, rgba)."""
    if name not in _cache:
        _cache[name] = png.read(os.path.join(ROOT, "res", name))
    return _cache[name]


def alpha(picture, x, y):
    width, _, data = picture
    return data[(y * width + x) * 4 + 3]


def max_alpha(picture, x0, y0, x1, y1):
    return max(alpha(picture, x, y) for y in range(y0, y1) for x in range(x0, x1))


def area_alpha(picture, area):
    x, y, w, h = area
    return max_alpha(picture, x, y, x + w, y + h)


def png_with_filter(width, height, rgba, kind):
    """A PNG whose every row uses the given filter, built from the encoder's filters."""
    stride = width * 4
    raw, prev = bytearray(), bytes(stride)
    for y in range(height):
        line = bytes(rgba[y * stride:(y + 1) * stride])
        raw.append(kind)
        raw += dict(png._filters(line, prev))[kind]
        prev = line
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (png.SIGNATURE + png._chunk(b"IHDR", header) + png._chunk(b"IDAT", zlib.compress(bytes(raw)))
            + png._chunk(b"IEND", b""))


class PngTest(unittest.TestCase):
    def sample(self, width, height, seed):
        rng = random.Random(seed)
        return bytes(rng.randrange(256) for _ in range(width * height * 4))

    def test_paeth_predictor_follows_its_definition(self):
        # (left, up, corner) -> the neighbour closest to left + up - corner, ties to left then up.
        for a, b, c, expected in ((10, 20, 15, 15), (1, 2, 3, 1), (5, 9, 5, 9), (0, 0, 0, 0), (200, 100, 250, 100)):
            self.assertEqual(png._paeth(a, b, c), expected, (a, b, c))

    def test_every_row_filter_decodes_back(self):
        width, height = 7, 5
        pixels = self.sample(width, height, 1)
        for kind in range(5):
            with self.subTest(kind=kind):
                self.assertEqual(bytes(png.decode(png_with_filter(width, height, pixels, kind))[2]), pixels)

    def test_encoder_round_trips(self):
        gradient = bytes(v for i in range(16 * 9) for v in (i % 16 * 16, i // 16 * 28, 90, 255 - i))
        for name, width, height, pixels in (("one pixel", 1, 1, b"\x01\x02\x03\x04"),
                                            ("noise", 17, 6, self.sample(17, 6, 2)),
                                            ("gradient", 16, 9, gradient),
                                            ("transparent", 8, 8, bytes(256))):
            with self.subTest(name):
                self.assertEqual(png.decode(png.encode(width, height, pixels)), (width, height, bytearray(pixels)))

    def test_encoder_refuses_bad_sizes(self):
        for width, height, length in ((0, 1, 0), (1, 0, 0), (png.MAX_SIDE + 1, 1, (png.MAX_SIDE + 1) * 4), (2, 2, 15)):
            with self.subTest(size=(width, height, length)), self.assertRaises(ValueError):
                png.encode(width, height, bytes(length))

    def test_decoder_refuses_damaged_files(self):
        good = png.encode(2, 2, bytes(range(16)))
        crc_hit = bytearray(good)
        crc_hit[20] ^= 0x40                       # inside the IHDR body
        header = struct.pack(">IIBBBBB", 2, 2, 8, 6, 0, 0, 0)
        too_much = (png.SIGNATURE + png._chunk(b"IHDR", header)
                    + png._chunk(b"IDAT", zlib.compress(bytes(10 ** 6))) + png._chunk(b"IEND", b""))
        for name, data in (("signature", b"GIF89a" + good[6:]), ("crc", bytes(crc_hit)),
                           ("truncated", good[:40]), ("no header", png.SIGNATURE),
                           ("more pixels than the header says", too_much)):
            with self.subTest(name), self.assertRaises((ValueError, zlib.error)):
                png.decode(data)


class FontTest(unittest.TestCase):
    def setUp(self):
        self.picture = load("font.png")

    def cell(self, code):
        width, _, data = self.picture
        return [[data[(y * width + font.CELL_W * code + x) * 4:(y * width + font.CELL_W * code + x) * 4 + 4]
                 for x in range(font.CELL_W)] for y in range(font.CELL_H)]

    def test_picture_is_one_row_of_127_cells(self):
        self.assertEqual(self.picture[:2], (font.CELL_W * 127, font.CELL_H))

    def test_table_covers_exactly_the_printable_range(self):
        self.assertEqual(sorted(map(ord, font.GLYPHS)), list(range(32, 127)))

    def test_control_codes_and_space_are_blank(self):
        for code in list(range(0, 33)):
            self.assertEqual(max(p[3] for row in self.cell(code) for p in row), 0, code)

    def test_printable_glyphs_are_white_on_a_closed_black_outline(self):
        for code in range(33, 127):
            cell = self.cell(code)
            body = [(x, y) for y in range(font.CELL_H) for x in range(font.CELL_W)
                    if tuple(cell[y][x]) == (255, 255, 255, 255)]
            self.assertTrue(body, chr(code))
            for y in range(font.CELL_H):
                for x in range(font.CELL_W):
                    self.assertIn(tuple(cell[y][x]), ((255, 255, 255, 255), (0, 0, 0, 255), (0, 0, 0, 0)))
            for (x, y) in body:
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        self.assertEqual(cell[y + dy][x + dx][3], 255, (chr(code), x + dx, y + dy))

    def test_last_column_of_every_cell_stays_empty(self):
        for code in range(127):
            self.assertEqual(max(row[font.CELL_W - 1][3] for row in self.cell(code)), 0, code)

    def test_no_two_glyphs_look_the_same(self):
        seen = {}
        for code in range(33, 127):
            key = frozenset(font.body_pixels(chr(code)))
            self.assertNotIn(key, seen, "%r looks like %r" % (chr(code), seen.get(key)))
            seen[key] = chr(code)

    def test_design_grid_overflow_is_refused(self):
        saved = font.GLYPHS["A"]
        try:
            for bad in ("###### .....", " ".join(["#####"] * 10)):
                font.GLYPHS["A"] = bad
                with self.subTest(bad=bad), self.assertRaises(ValueError):
                    font.design("A")
        finally:
            font.GLYPHS["A"] = saved


class PictureSetTest(unittest.TestCase):
    SIZES = {
        "sprite/FUCK.png": (64, 64), "sprite/ship.png": (128, 128), "sprite/rock.png": (256, 256),
        "sprite/planet.png": (384, 384), "sprite/planet1.png": (384, 384), "sprite/planet2.png": (384, 384),
        "sprite/planet3.png": (384, 384), "sprite/planetf.png": (384, 384), "sprite/balise.png": (64, 64),
        "sprite/ping.png": (32, 32), "sprite/proj_light.png": (64, 64), "sprite/proj_heavy.png": (64, 64),
        "sprite/proj_arc.png": (64, 64), "sprite/battery.png": (128, 128), "sprite/generator.png": (128, 128),
        "sprite/weapon_light.png": (640, 468), "sprite/weapon_heavy.png": (640, 468),
        "sprite/weapon_arc.png": (640, 468), "sprit/navTab.png": (1280, 720),
        "sprit/turretTab.png": (1280, 720), "sprit/btnSwapToWeap.png": (306, 36), "font.png": (1270, 14),
        "sprit/btnSwapToWeapHover.png": (306, 36), "sprit/btnSwapToWeapPressed.png": (306, 36),
        "sprit/menuButtonHover.png": (100, 50), "sprit/menuButtonPressed.png": (100, 50),
        "sprit/keysPanel.png": (427, 720), "sprit/optionPanel.png": (680, 240), "sprite/burst.png": (64, 64),
    }

    def test_every_picture_is_generated_and_committed_at_its_size(self):
        self.assertEqual(sorted(sprites.PICTURES), sorted(self.SIZES))
        for name, size in self.SIZES.items():
            with self.subTest(name):
                self.assertEqual(load(name)[:2], size)

    def test_whole_set_stays_small(self):
        total = sum(os.path.getsize(os.path.join(ROOT, "res", name)) for name in self.SIZES)
        self.assertLess(total, 2 * 1024 * 1024)

    def test_object_sprites_have_transparent_corners_and_a_solid_middle(self):
        for name, (w, h) in self.SIZES.items():
            if not name.startswith("sprite/") or name == "sprite/FUCK.png" or "weapon" in name:
                continue
            with self.subTest(name):
                picture = load(name)
                for (x, y) in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
                    self.assertEqual(alpha(picture, x, y), 0)
                self.assertGreater(alpha(picture, w // 2, h // 2), 128)

    def test_ship_nose_points_along_positive_x(self):
        width, height, _ = picture = load("sprite/ship.png")
        opaque = [(x, y) for y in range(height) for x in range(width) if alpha(picture, x, y) > 128]
        nose_x = max(x for x, _ in opaque)
        nose_rows = [y for x, y in opaque if x == nose_x]
        self.assertGreater(nose_x, width * 0.85)
        self.assertLess(abs(sum(nose_rows) / len(nose_rows) - height / 2), 4)

    def test_planets_differ_in_colour(self):
        # Colour histograms of the lit quarter of each ball share less than half their pixels.
        names = ["sprite/planet.png", "sprite/planet1.png", "sprite/planet2.png", "sprite/planet3.png",
                 "sprite/planetf.png"]
        histograms = {}
        for name in names:
            width, height, data = load(name)
            counts = {}
            for y in range(height // 2):
                for x in range(width // 2):
                    i = (y * width + x) * 4
                    if data[i + 3] == 255:
                        key = (data[i] // 64, data[i + 1] // 64, data[i + 2] // 64)
                        counts[key] = counts.get(key, 0) + 1
            total = sum(counts.values())
            histograms[name] = {k: v / total for k, v in counts.items()}
        for i, a in enumerate(names):
            for b in names[i + 1:]:
                keys = set(histograms[a]) | set(histograms[b])
                distance = sum(abs(histograms[a].get(k, 0) - histograms[b].get(k, 0)) for k in keys)
                self.assertGreater(distance, 1.0, (a, b))

    def test_turret_pictures_leave_the_view_around_the_gun(self):
        for name in ("sprite/weapon_light.png", "sprite/weapon_heavy.png", "sprite/weapon_arc.png"):
            with self.subTest(name):
                picture = load(name)
                width, height, data = picture
                covered = sum(1 for i in range(3, len(data), 4) if data[i]) / (width * height)
                self.assertLess(covered, 0.5)
                self.assertEqual(max_alpha(picture, 0, 0, 120, 300), 0)
                self.assertGreater(alpha(picture, 320, 124), 0)       # reticle centre on the aim point


class CockpitTest(unittest.TestCase):
    def test_navigation_overlay_shows_the_world_radar_and_delivery_button(self):
        picture = load("sprit/navTab.png")
        self.assertEqual(area_alpha(picture, cockpit.SEND), 0)
        self.assertLessEqual(area_alpha(picture, cockpit.RADAR), 0.3 * 255 + 1)
        self.assertEqual(max_alpha(picture, 60, 64, 1220, 340), 0)
        self.assertEqual(max_alpha(picture, 382, 64, 1220, 455), 0)
        x, y, w, h = cockpit.SWAP_NAV
        self.assertEqual(alpha(picture, x + w // 2, y - 20), 255)       # the console frames the bar

    def test_weapon_overlay_shows_the_turret_and_paints_the_undrawn_buttons(self):
        picture = load("sprit/turretTab.png")
        self.assertEqual(area_alpha(picture, cockpit.TURRET), 0)
        for area in (cockpit.PREV, cockpit.FIRE, cockpit.NEXT, cockpit.BACK_NAV):
            x, y, w, h = area
            with self.subTest(area=area):
                self.assertEqual(alpha(picture, x + w // 2, y + h // 2), 255)

    def test_swap_button_is_opaque_so_it_reads_over_the_console(self):
        picture = load("sprit/btnSwapToWeap.png")
        self.assertEqual(alpha(picture, 153, 18), 255)


class DeterminismTest(unittest.TestCase):
    def test_regenerating_cheap_pictures_gives_the_committed_bytes(self):
        for name in ("font.png", "sprite/FUCK.png", "sprite/ping.png", "sprite/balise.png",
                     "sprite/proj_arc.png", "sprit/btnSwapToWeap.png"):
            with self.subTest(name):
                canvas = sprites.PICTURES[name]()
                fresh = png.encode(canvas.width, canvas.height, canvas.to_rgba_bytes())
                with open(os.path.join(ROOT, "res", name), "rb") as committed:
                    self.assertEqual(fresh, committed.read())


if __name__ == "__main__":
    unittest.main()
