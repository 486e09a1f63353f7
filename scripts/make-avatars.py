#!/usr/bin/env python3
"""Draws the twelve avatar images from plain shapes and colours (standard library only).

    scripts/make-avatars.py [OUTPUT_DIR]     default: resources/ProfilePictures
"""
import math
import os
import struct
import sys
import zlib

SIZE = 64


def png(pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # RGBA, 8 bits a channel
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def canvas(bg):
    return [[bg for _ in range(SIZE)] for _ in range(SIZE)]


def fill(img, inside, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if inside(x + 0.5, y + 0.5):
                img[y][x] = colour


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(points):
    def inside(x, y):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                hit = not hit
        return hit
    return inside


def star(cx, cy, r_out, r_in, n=5):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.pi * i / n - math.pi / 2
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def letter_v(w):
    return lambda x, y: 14 <= y <= 50 and (abs(x - (14 + (y - 14) * 18 / 36)) <= w or abs(x - (50 - (y - 14) * 18 / 36)) <= w)


GREEN, BLACK, WHITE = (46, 204, 113, 255), (18, 18, 24, 255), (245, 245, 245, 255)
PURPLE, RED, GOLD = (142, 68, 173, 255), (192, 57, 43, 255), (241, 196, 15, 255)
SLIME, BLUE, CLEAR = (120, 190, 33, 255), (41, 78, 160, 255), (0, 0, 0, 0)


def vq_icon(bg, fg):
    img = canvas(CLEAR)
    fill(img, circle(32, 32, 31), bg)
    fill(img, letter_v(4), fg)
    return img


def alternate():
    img = canvas(CLEAR)
    fill(img, polygon([(32, 2), (62, 32), (32, 62), (2, 32)]), BLACK)
    fill(img, letter_v(4), GREEN)
    return img


def diablo():
    img = vq_icon(RED, BLACK)
    fill(img, polygon([(12, 4), (22, 16), (14, 18)]), BLACK)
    fill(img, polygon([(52, 4), (42, 16), (50, 18)]), BLACK)
    return img


def sludge():
    img = canvas(CLEAR)
    fill(img, circle(32, 32, 31), BLACK)
    fill(img, lambda x, y: y > 30 + 5 * math.sin(x / 5) and (x - 32) ** 2 + (y - 32) ** 2 <= 31 ** 2, SLIME)
    fill(img, circle(20, 44, 4), BLACK)
    fill(img, circle(40, 50, 3), BLACK)
    return img


def wavy():
    img = canvas(CLEAR)
    fill(img, circle(32, 32, 31), PURPLE)
    for k in range(4):
        fill(img, lambda x, y, k=k: abs(y - (12 + 13 * k + 4 * math.sin(x / 4))) < 2.5 and (x - 32) ** 2 + (y - 32) ** 2 <= 31 ** 2, GREEN)
    return img


def anarchy():
    img = canvas(CLEAR)
    fill(img, circle(32, 32, 31), BLACK)
    fill(img, ring(32, 32, 29, 4), RED)
    fill(img, polygon([(32, 8), (50, 54), (44, 54), (32, 22), (20, 54), (14, 54)]), RED)
    fill(img, lambda x, y: 36 <= y <= 41 and 8 <= x <= 56, RED)
    return img


def golden_god():
    img = canvas(CLEAR)
    fill(img, circle(32, 32, 31), BLACK)
    fill(img, star(32, 34, 27, 11), GOLD)
    return img


def money_talks():
    img = canvas(CLEAR)
    fill(img, lambda x, y: 4 <= x <= 60 and 16 <= y <= 48, GREEN)
    fill(img, lambda x, y: 7 <= x <= 57 and 19 <= y <= 45 and not (9 <= x <= 55 and 21 <= y <= 43), BLACK)
    fill(img, ring(32, 32, 10, 3), BLACK)
    fill(img, lambda x, y: abs(x - 32) < 1.5 and 19 <= y <= 45, BLACK)
    return img


def nightmare():
    img = canvas(CLEAR)
    fill(img, circle(32, 32, 31), BLACK)
    fill(img, polygon([(14, 22), (28, 28), (16, 32)]), RED)
    fill(img, polygon([(50, 22), (36, 28), (48, 32)]), RED)
    fill(img, polygon([(14, 42), (50, 42), (46, 50), (41, 45), (37, 51), (32, 45), (27, 51), (23, 45), (18, 50)]), WHITE)
    return img


def usa():
    img = canvas(CLEAR)
    for y in range(8, 56):
        colour = RED if ((y - 8) // 4) % 2 == 0 else WHITE
        for x in range(2, 62):
            img[y][x] = colour
    fill(img, lambda x, y: 2 <= x <= 30 and 8 <= y <= 32, BLUE)
    for cx in (9, 16, 23):
        for cy in (14, 21, 28):
            fill(img, star(cx, cy, 3, 1.3), WHITE)
    return img


AVATARS = [
    ("VQicon", lambda: vq_icon(GREEN, BLACK)),
    ("Alternate", alternate),
    ("VQicon_Inverted", lambda: vq_icon(BLACK, GREEN)),
    ("VQiconPurple", lambda: vq_icon(PURPLE, WHITE)),
    ("Diablo", diablo),
    ("Sludge", sludge),
    ("Wavy", wavy),
    ("Anarchy", anarchy),
    ("GoldenGod", golden_god),
    ("MoneyTalks", money_talks),
    ("Nightmare", nightmare),
    ("USA", usa),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "ProfilePictures")
    os.makedirs(out, exist_ok=True)
    for name, draw in AVATARS:
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png(draw()))
    print(f"{len(AVATARS)} avatars in {out}")


if __name__ == "__main__":
    main()
