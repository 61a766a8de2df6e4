#!/usr/bin/env python3
"""Writes text/shift_jis_table.h: the code point of every two-byte Shift_JIS character, as the
C library's iconv converts it from CP932, 0 where it converts none.

    tools/shift_jis_table.py [OUTPUT]    (default: text/shift_jis_table.h beside this folder)

The table is exact by construction: each pair goes through iconv_open("UTF-8", "CP932") on its
own, as the console converted it before it had the table. A unit test compares the table with the
system's converter again for every pair.
"""
import ctypes
import ctypes.util
import pathlib
import sys

LEADS = [*range(0x81, 0xA0), *range(0xE0, 0xFD)]
TRAILS = [*range(0x40, 0x7F), *range(0x80, 0xFD)]
PER_LINE = 12


def converter():
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.iconv_open.restype = ctypes.c_void_p
    libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libc.iconv.restype = ctypes.c_size_t
    libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                           ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(ctypes.c_char_p),
                           ctypes.POINTER(ctypes.c_size_t)]
    handle = libc.iconv_open(b"UTF-8", b"CP932")
    if handle == ctypes.c_void_p(-1).value:
        sys.exit("shift_jis_table.py: the C library cannot convert from CP932")
    failed = ctypes.c_size_t(-1).value

    def convert(data):
        source = ctypes.create_string_buffer(data, len(data))
        target = ctypes.create_string_buffer(16)
        source_at = ctypes.c_char_p(ctypes.addressof(source))
        source_left = ctypes.c_size_t(len(data))
        target_at = ctypes.c_char_p(ctypes.addressof(target))
        target_left = ctypes.c_size_t(len(target))
        result = libc.iconv(handle, ctypes.byref(source_at), ctypes.byref(source_left),
                            ctypes.byref(target_at), ctypes.byref(target_left))
        if result == failed or source_left.value != 0:
            libc.iconv(handle, None, None, None, None)
            return None
        return target.raw[:len(target) - target_left.value]

    return convert


def code_points():
    convert = converter()
    points = []
    for lead in LEADS:
        for trail in TRAILS:
            utf8 = convert(bytes([lead, trail]))
            if utf8 is None:
                points.append(0)
                continue
            text = utf8.decode("utf-8")
            if len(text) != 1 or ord(text) > 0xFFFF or ord(text) == 0:
                sys.exit(f"shift_jis_table.py: {lead:02X} {trail:02X} gives {utf8!r}, "
                         "not one character of the BMP")
            points.append(ord(text))
    # The half-width katakana, one byte each, are not in the table: they are U+FF61 on.
    for byte in range(0xA1, 0xE0):
        if convert(bytes([byte])) != chr(0xFF61 + byte - 0xA1).encode("utf-8"):
            sys.exit(f"shift_jis_table.py: {byte:02X} is not the half-width katakana expected")
    return points


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "text" / "shift_jis_table.h"
    output = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    points = code_points()
    lines = [
        "// The code point of every two-byte Shift_JIS character as CP932 gives it, 0 where it",
        "// gives none: lead bytes 0x81 to 0x9F and 0xE0 to 0xFC, each with its trail bytes 0x40 to",
        "// 0x7E and 0x80 to 0xFC in order. Written by tools/shift_jis_table.py from the C",
        "// library's iconv; do not edit.",
        "#ifndef PIRSUT_TEXT_SHIFT_JIS_TABLE_H_",
        "#define PIRSUT_TEXT_SHIFT_JIS_TABLE_H_",
        "",
        "#include <array>",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        "namespace pirsut {",
        "",
        f"inline constexpr std::size_t kShiftJisLeadCount = {len(LEADS)};",
        f"inline constexpr std::size_t kShiftJisTrailCount = {len(TRAILS)};",
        "",
        "// clang-format off",
        "inline constexpr std::array<std::uint16_t, kShiftJisLeadCount * kShiftJisTrailCount>",
        "    kShiftJisCodePoints{{",
    ]
    for index, lead in enumerate(LEADS):
        row = points[index * len(TRAILS):(index + 1) * len(TRAILS)]
        lines.append(f"    // lead byte {lead:02X}")
        for at in range(0, len(row), PER_LINE):
            lines.append("    " + " ".join(f"0x{point:04x}," for point in row[at:at + PER_LINE]))
    lines += [
        "}};",
        "// clang-format on",
        "",
        "}  // namespace pirsut",
        "",
        "#endif  // PIRSUT_TEXT_SHIFT_JIS_TABLE_H_",
    ]
    output.write_text("\n".join(lines) + "\n")
    assigned = sum(1 for point in points if point != 0)
    print(f"{output}: {assigned} of {len(points)} pairs assigned")


if __name__ == "__main__":
    main()
