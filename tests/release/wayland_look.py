#!/usr/bin/env python3
"""What wayland_test.sh reads from the compositor and its screenshots.

    wayland_look.py window            the Orvel window in `swaymsg -t get_tree`
                                      on stdin: "SHELL FULLSCREEN WIDTH HEIGHT"
                                      in the compositor's units; nothing if none
    wayland_look.py sky SHOT.ppm      status 0 when the pixel at the top left
                                      is tinted by the sky (the fade-in began)
    wayland_look.py flamingos SHOT.ppm
                                      status 0 when the middle third shows lit
                                      flamingo and the corners the sky at full
                                      fade, judged by the demo's end-to-end
                                      test's colours; prints what it saw
    wayland_look.py png SHOT.ppm OUT.png
                                      the screenshot as PNG, to look at

Screenshots are grim's binary PPM (P6, 8 bits).
"""
import json
import struct
import sys
import zlib

# The demo's end-to-end test's judges (tests/e2e/demo_test.cpp and
# music_start.cpp), on (red, green, blue).
SKY = (128, 230, 255)


def sky_tinted(p):
    return p[1] >= 8 and p[2] >= p[1] and p[0] < p[1]


def pinkish(p):
    return p[0] >= 64 and p[0] >= p[1] + 20


def near(p, q):
    return all(abs(a - b) <= 2 for a, b in zip(p, q))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos : pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos : pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1 : pos + 1 + width * height * 3]


def pixel(image, x, y):
    width, _, rgb = image
    i = (y * width + x) * 3
    return tuple(rgb[i : i + 3])


def find_window(node):
    if node.get("name") == "Orvel":
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = find_window(child)
        if found is not None:
            return found
    return None


def window():
    node = find_window(json.load(sys.stdin))
    if node is not None:
        rect = node["rect"]
        print(node.get("shell"), node.get("fullscreen_mode"), rect["width"], rect["height"])
    return 0


def sky(path):
    return 0 if sky_tinted(pixel(read_ppm(path), 0, 0)) else 1


def flamingos(path):
    image = read_ppm(path)
    width, height, _ = image
    pink = 0
    total = 0
    for y in range(height // 3, 2 * height // 3):
        for x in range(width // 3, 2 * width // 3):
            total += 1
            if pinkish(pixel(image, x, y)):
                pink += 1
    share = pink / total
    corners = [pixel(image, x, y) for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1))]
    print(f"{width}x{height}, pinkish share of the middle third {share:.3f}, corners {corners}")
    # The end-to-end test asks for 0.2 exactly 5 s into the music; seen later,
    # as here on a loaded machine, the camera has dollied back (0.12 to 0.19
    # seen at 6 to 9 s). The sky and a black screen have none.
    return 0 if share > 0.05 and all(near(c, SKY) for c in corners) else 1


def png(path, out):
    width, height, rgb = read_ppm(path)
    rows = b"".join(b"\0" + rgb[y * width * 3 : (y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
        f.write(chunk(b"IEND", b""))
    return 0


def main(argv):
    commands = {"window": (window, 0), "sky": (sky, 1), "flamingos": (flamingos, 1), "png": (png, 2)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        print(__doc__, file=sys.stderr)
        return 2
    function, _ = commands[argv[1]]
    return function(*argv[2:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
