#!/usr/bin/env python3
"""Draws the program's icon, a page of a calendar, and writes it as pirsut.ico (16, 32 and 48
pixels, 32-bit colour with alpha), the icon of pirsut.exe in Explorer and in Settings' list of
installed programs. The .ico is kept in the tree; run this again after a change:
  make_icon.py packaging/windows/pirsut.ico
"""
import struct
import sys

RED = (0xc8, 0x2a, 0x2a, 0xff)
WHITE = (0xff, 0xff, 0xff, 0xff)
EDGE = (0x50, 0x50, 0x50, 0xff)
DAY = (0x90, 0x90, 0x90, 0xff)
TODAY = (0x20, 0x50, 0xb0, 0xff)
CLEAR = (0, 0, 0, 0)


def pixel(size, x, y):
    """The colour at column x, row y (0 at the top) of the icon of `size` pixels."""
    margin = max(1, size // 16)
    left, right, top, bottom = margin, size - 1 - margin, margin, size - 1 - margin
    if not (left <= x <= right and top <= y <= bottom):
        return CLEAR
    if x in (left, right) or y in (top, bottom):
        return EDGE
    band = top + max(2, size // 4)
    if y <= band:
        return RED
    # Days in a grid of 4 columns and 3 rows under the band; one of them is today.
    inner_w = right - left - 1
    inner_h = bottom - band - 1
    column = (x - left - 1) * 4 // inner_w
    row = (y - band - 1) * 3 // inner_h
    cell_x = (x - left - 1) - column * inner_w // 4
    cell_y = (y - band - 1) - row * inner_h // 3
    cell = max(1, inner_w // 8)
    if cell_x >= 1 and cell_y >= 1 and cell_x <= cell and cell_y <= cell:
        return TODAY if (column, row) == (2, 1) else DAY
    return WHITE


def image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):  # bottom-up
        rows.append(b"".join(bytes((b, g, r, a)) for r, g, b, a in
                             (pixel(size, x, y) for x in range(size))))
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for y in reversed(range(size)):
        row = bytearray(mask_row)
        for x in range(size):
            if pixel(size, x, y)[3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    return header + b"".join(rows) + mask


def main():
    sizes = (16, 32, 48)
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main()
