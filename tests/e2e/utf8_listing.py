#!/usr/bin/env python3
"""A schedule file lists the same whether it is kept in Shift_JIS or in UTF-8.

For generated Shift_JIS files, the real program lists the file and its copy made by
`iconv -f CP932 -t UTF-8` on a UTF-8 console (LC_ALL=C.UTF-8), with /B and without, and checks
it, and writes it as JSON and as iCalendar (leaving out the UIDs, made from the lines' bytes),
and the two runs must give the same bytes and the same status. The lines are made to be
misread when a UTF-8 line is counted in its own bytes: fields and commas shifted by characters of
two bytes (three or four in UTF-8), half-width katakana (one byte, three in UTF-8), commas put at
byte 18 of the Shift_JIS form, birthdays; at byte 6 a blank, a letter, a half-width katakana, a
full-width blank (the separator) or a kanji or kana (which starts the text).

  utf8_listing.py --program PIRSUT_E2E [--files N] [--seed S]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

WIDE = "あいうえおかきくけこ予定会議歯医者家賃振込妹母父誕生日準備田中様①ア"
NARROW = "ｱｲｳｴｵｶﾅﾞﾟｰ｡｣"  # half-width katakana: one byte in Shift_JIS
ASCII = "abcxyz0123456789 :-()%"
FIELD_NOISE = ["０１", "あ", "ｱ", "1あ", "７/", "*あ", "*ｱ"]


def width(text):
    return len(text.encode("cp932"))


def text_of(rng, columns):
    """A text of about `columns` Shift_JIS bytes, from all three kinds of characters."""
    out = ""
    while width(out) < columns:
        pool = rng.choice([WIDE, WIDE, NARROW, ASCII])
        out += rng.choice(pool)
    if rng.random() < 0.15:
        out += rng.choice(["誕生日", "の誕生日会", "誕生"])
    return out


def with_comma_at_byte_18(rng, head, text):
    """`text` with a comma put where it stands at byte 18 of the record's Shift_JIS form, when a
    character starts there; else a comma near it."""
    out = ""
    for char in text:
        if width(head + out) == 17:
            out += ","
        out += char
    if "," not in out:
        cut = rng.randrange(len(out) + 1)
        out = out[:cut] + "," + out[cut:]
    return out


def record_line(rng):
    prefix = "p" if rng.random() < 0.1 else ""
    roll = rng.random()
    if roll < 0.55:
        month = "%02d" % rng.randint(1, 13)
    elif roll < 0.85:
        month = "*" + rng.choice("0123456789./:;<A")
    else:
        month = rng.choice(FIELD_NOISE)
    separator = rng.choice("/" * 8 + "-あｱ")
    day = "%02d" % rng.randint(1, 31) if rng.random() < 0.9 else rng.choice(FIELD_NOISE)
    head = month + separator + day
    if width(head) != 5:
        head = (head.encode("cp932")[:5]).decode("cp932", errors="ignore")
        head = head + "0" * (5 - width(head))
    head += rng.choice(["  ", " ", "\t", ":", "x", "ｱ", "　", "　", "予", "あ"])  # byte 6
    text = text_of(rng, rng.randint(0, 30))
    if rng.random() < 0.3:
        text = with_comma_at_byte_18(rng, head, text)
    elif rng.random() < 0.2:
        cut = rng.randrange(len(text) + 1)
        text = text[:cut] + "," + text[cut:]
    return prefix + head + text


def schedule(rng, lines):
    out = []
    while len(out) < lines:
        roll = rng.random()
        if roll < 0.05:
            out.append(rng.choice(["", "# " + text_of(rng, 20), "; " + text_of(rng, 10)]))
            continue
        out.append(record_line(rng))
    ending = "\r\n" if rng.random() < 0.3 else "\n"
    return (ending.join(out) + ending).encode("cp932")


def run(program, path, words, today, piped=False):
    """The run over the file at `path`, or over its bytes down a pipe (/F/dev/stdin)."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
           "PIRSUT_TEST_TODAY": today}
    if piped:
        with subprocess.Popen(["cat", path], stdout=subprocess.PIPE) as cat:
            result = subprocess.run([program, "/F/dev/stdin"] + words, env=env, stdin=cat.stdout,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            cat.stdout.close()
    else:
        result = subprocess.run([program, "/F" + path] + words, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
    out = result.stdout
    if "--ics" in words:  # an event's UID is made from the line's own bytes
        out = b"".join(line for line in out.splitlines(True) if not line.startswith(b"UID:"))
    return result.returncode, out


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--files", type=int, default=12)
    parser.add_argument("--seed", type=int, default=12)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    runs = [["/D01/01", "/S0", "/E365", "/M"], ["/D01/01", "/S0", "/E365", "/M", "/B"],
            ["--check"], ["--json", "/D01/01", "/S0", "/E365"], ["--ics"]]
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as work:
        for index in range(args.files):
            # One file larger than the reader's block, so that its encoding is settled by a pass,
            # and larger than a pipe is held in memory, so that the listing and JSON read it once
            # from a pipe with its encoding open to the end.
            lines = 50000 if index == 0 else rng.randint(1, 300)
            shift_jis = os.path.join(work, "plan%d.sjis" % index)
            utf8 = os.path.join(work, "plan%d.utf8" % index)
            with open(shift_jis, "wb") as f:
                f.write(schedule(rng, lines))
            with open(utf8, "wb") as f:
                subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8", shift_jis], stdout=f,
                               check=True)
            # Windows past what one pass of a pipe's days holds, read from a pipe as well: the
            # stream must be kept for the passes after the first.
            long_runs = [["/D01/01", "/S0", "/E1024", "/M"], ["/D12/20", "/S-3", "/E1600", "/M"]]
            for words in runs + (long_runs if index == 0 else []):
                for today in ("2026-06-15", "2028-06-15"):
                    expected = run(args.program, shift_jis, words, today)
                    others = [("UTF-8", utf8, False)]
                    if index == 0:
                        others += [("Shift_JIS piped", shift_jis, True),
                                   ("UTF-8 piped", utf8, True)]
                    for name, path, piped in others:
                        checked += 1
                        actual = run(args.program, path, words, today, piped)
                        if actual == expected:
                            continue
                        failures += 1
                        at = first_difference(expected[1], actual[1])
                        print("FAIL file %d (%d lines), %s, today %s: status %d and %d; first "
                              "difference at byte %d\n  Shift_JIS: %r\n  %s: %r"
                              % (index, lines, " ".join(words), today, expected[0], actual[0],
                                 at, expected[1][max(0, at - 60):at + 60], name,
                                 actual[1][max(0, at - 60):at + 60]))
    print("%d of %d runs listed the same in both encodings" % (checked - failures, checked))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
