"""Minimal PNG encoder and decoder for 8-bit RGBA pictures.

The encoder picks a row filter per row, writes one IDAT chunk and no
ancillary chunks (no time stamp, no gamma), so the same pixels always give
the same bytes.  The decoder only
understands what the encoder writes plus the five row filters; it exists so
the tests can read the generated files back.
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
MAX_SIDE = 8192


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _filters(line, prev):
    """The row under each of the five PNG filters, as (kind, bytes)."""
    n = len(line)
    left = bytes(4) + line[:n - 4]
    corner = bytes(4) + prev[:n - 4]
    sub = bytes((a - b) & 0xFF for a, b in zip(line, left))
    up = bytes((a - b) & 0xFF for a, b in zip(line, prev))
    avg = bytes((a - ((b + c) >> 1)) & 0xFF for a, b, c in zip(line, left, prev))
    paeth = bytes((a - _paeth(b, c, d)) & 0xFF for a, b, c, d in zip(line, left, prev, corner))
    return ((0, line), (1, sub), (2, up), (3, avg), (4, paeth))


def _cost(row):
    # The usual heuristic: small signed residues compress best.
    return sum(v if v < 128 else 256 - v for v in row)


def _best_filter(line, prev):
    if not any(line) and not any(prev):
        return 0, line
    return min(_filters(line, prev), key=lambda kf: (_cost(kf[1]), kf[0]))


def encode(width, height, rgba):
    """rgba: bytes-like of width*height*4 straight-alpha bytes, rows top to bottom."""
    if not (0 < width <= MAX_SIDE and 0 < height <= MAX_SIDE):
        raise ValueError("picture size %dx%d out of range" % (width, height))
    stride = width * 4
    if len(rgba) != stride * height:
        raise ValueError("expected %d bytes, got %d" % (stride * height, len(rgba)))
    plain, filtered = bytearray(), bytearray()
    prev = bytes(stride)
    for y in range(height):
        line = bytes(rgba[y * stride:(y + 1) * stride])
        kind, row = _best_filter(line, prev)
        plain.append(0)
        plain += line
        filtered.append(kind)
        filtered += row
        prev = line
    # Flat pictures (glyphs, checkers) pack better unfiltered, shaded ones
    # filtered: keep whichever is smaller.
    data = min((zlib.compress(bytes(plain), 9), zlib.compress(bytes(filtered), 9)), key=len)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return SIGNATURE + _chunk(b"IHDR", header) + _chunk(b"IDAT", data) + _chunk(b"IEND", b"")


def write(path, width, height, rgba):
    data = encode(width, height, rgba)
    with open(path, "wb") as out:
        out.write(data)
    return len(data)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(data):
    """Return (width, height, rgba bytearray) of an 8-bit RGBA, non-interlaced PNG."""
    if data[:8] != SIGNATURE:
        raise ValueError("not a PNG file")
    pos, width, height, idat = 8, None, None, bytearray()
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            raise ValueError("truncated chunk")
        if struct.unpack(">I", crc)[0] != zlib.crc32(kind + body) & 0xFFFFFFFF:
            raise ValueError("bad CRC in %r chunk" % kind)
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                raise ValueError("only 8-bit RGBA non-interlaced pictures are read")
            if not (0 < width <= MAX_SIDE and 0 < height <= MAX_SIDE):
                raise ValueError("picture size out of range")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if width is None:
        raise ValueError("missing IHDR")
    stride = width * 4
    expected = (stride + 1) * height
    # Never inflate more than the header promises, whatever the stream holds.
    raw = zlib.decompressobj().decompress(bytes(idat), expected + 1)
    if len(raw) != expected:
        raise ValueError("pixel data has the wrong size")
    out = bytearray(stride * height)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride if kind else 0):
            left = line[i - 4] if i >= 4 else 0
            up = prev[i]
            corner = prev[i - 4] if i >= 4 else 0
            if kind == 0:
                pred = 0
            elif kind == 1:
                pred = left
            elif kind == 2:
                pred = up
            elif kind == 3:
                pred = (left + up) // 2
            elif kind == 4:
                pred = _paeth(left, up, corner)
            else:
                raise ValueError("unknown row filter %d" % kind)
            line[i] = (line[i] + pred) & 0xFF
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return width, height, out


def read(path):
    with open(path, "rb") as src:
        return decode(src.read())
