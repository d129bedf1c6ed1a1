#!/usr/bin/env python3
"""Draws the print assistant's tray and window icon (Vonu.png).

A simple printer: a sheet of paper sticking out of a rounded body with a
green status light. Pure Python (zlib only), so the picture is reproducible
on any machine: python3 make_icon.py [size] > Vonu.png
"""
import struct
import sys
import zlib

SIZE = int(sys.argv[1]) if len(sys.argv) > 1 else 64
SS = 4  # supersampling per axis, for smooth edges


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def colour_at(u, v):
    """Colour (r, g, b, a) at unit coordinates u, v in [0, 1)."""
    # paper: on top of the body at the top, and coming out at the front
    if inside_round_rect(u, v, 0.28, 0.08, 0.72, 0.40, 0.02):
        if 0.34 <= u <= 0.66 and any(abs(v - l) < 0.012 for l in (0.18, 0.25, 0.32)):
            return (150, 160, 175, 255)
        return (250, 250, 250, 255)
    if inside_round_rect(u, v, 0.30, 0.62, 0.70, 0.94, 0.02):
        if 0.36 <= u <= 0.64 and any(abs(v - l) < 0.012 for l in (0.80, 0.87)):
            return (150, 160, 175, 255)
        return (250, 250, 250, 255)
    # body with an outline
    if inside_round_rect(u, v, 0.06, 0.34, 0.94, 0.76, 0.08):
        if not inside_round_rect(u, v, 0.09, 0.37, 0.91, 0.73, 0.06):
            return (20, 60, 110, 255)
        # output slot
        if 0.24 <= u <= 0.76 and 0.60 <= v <= 0.65:
            return (25, 35, 50, 255)
        # status light
        if (u - 0.80) ** 2 + (v - 0.46) ** 2 <= 0.045 ** 2:
            return (40, 200, 90, 255)
        shade = int(70 + 80 * (1.0 - (v - 0.34) / 0.42))
        return (40, shade + 40, min(255, shade + 130), 255)
    return (0, 0, 0, 0)


def render(size):
    rows = []
    for y in range(size):
        row = bytearray([0])  # filter type 0
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    c = colour_at((x + (sx + 0.5) / SS) / size, (y + (sy + 0.5) / SS) / size)
                    for i in range(3):
                        acc[i] += c[i] * c[3]
                    acc[3] += c[3]
            n = SS * SS
            a = acc[3]
            if a:
                row += bytes([acc[0] // a, acc[1] // a, acc[2] // a, a // n])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(size):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(render(size), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    sys.stdout.buffer.write(png(SIZE))
