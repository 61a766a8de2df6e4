#!/usr/bin/env python3
"""The schedule file read once, end to end: the bytes that the real program reads from it.

The helper library (failing_read.cc, loaded with LD_PRELOAD) counts what the run reads from the
schedule file, by read and pread on every thread. A listing, or --json, of a window of one pass
reads the file once: the encoding is voted on by the pass that lists, each part of a large file
counting the lines that start in it. A file whose first block is in one encoding and whose lines
as a whole vote for the other is read again, in that one, and lists as the same bytes do from a
pipe, whose encoding is decided at its end. --check reads the file twice, the first time for the
days of the "*2" records, and that pass votes: where the vote turns, the first pass is read again
in the encoding voted for, before the pass that reports. --ics reads it once, again where the vote
turns, its calendar written in the encoding voted for.

Usage: file_read_once.py --program PROGRAM --failing-read LIBRARY
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

BLOCK = 64 * 1024  # what the program reads at a time, and the most it holds of a file in memory
PARTS_FROM = 1024 * 1024  # the least size of a file read in parts at once


def lines(encoding, count, name):
    """`count` lines in `encoding`, spread over the year's days, one in seven a comment; one in
    five has a full-width blank after its day, which a line of UTF-8 read as Shift_JIS shows as
    part of its text."""
    out = []
    for i in range(count):
        if i % 7 == 3:
            out.append(b"# comment %d\n" % i)
            continue
        blank = "\u3000" if i % 5 == 1 else " "
        text = "%02d/%02d%s予定 %s %d\n" % (i % 12 + 1, i % 28 + 1, blank, name, i)
        out.append(text.encode(encoding))
    return b"".join(out)


def stampless(output):
    """`output` without the lines of a calendar that hold the run's time."""
    return b"".join(line for line in output.splitlines(True) if not line.startswith(b"DTSTAMP:"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--failing-read", required=True)
    options = parser.parse_args()
    sj, u8 = "cp932", "utf-8"
    small, large = 12000, 120000  # lines: more than a block; more than a file read in parts
    files = {
        "Shift_JIS": (lines(sj, large, "s"), 1),
        "UTF-8": (lines(u8, large, "u"), 1),
        "small Shift_JIS": (lines(sj, small, "s"), 1),
        "small UTF-8": (lines(u8, small, "u"), 1),
        "held in memory": (lines(sj, 500, "s") + lines(u8, 1000, "u"), 1),
        # The first block votes for one encoding, the whole file for the other.
        "Shift_JIS first, UTF-8 most": (lines(sj, large // 3, "s") + lines(u8, large, "u"), 2),
        "UTF-8 first, Shift_JIS most": (lines(u8, large // 3, "u") + lines(sj, large, "s"), 2),
        "small, Shift_JIS first, UTF-8 most":
            (lines(sj, small // 3, "s") + lines(u8, small, "u"), 2),
        "small, UTF-8 first, Shift_JIS most":
            (lines(u8, small // 3, "u") + lines(sj, small, "s"), 2),
        # A "*2" record behind a byte-order mark names its day in UTF-8 only: read as Shift_JIS,
        # the line is a comment, and the "*1" record of that day is told to select the odd months.
        "a mark and a \"*2\" record, UTF-8 first, Shift_JIS most":
            (b"\xef\xbb\xbf*2/05 even\n" + lines(u8, small // 3, "u") + b"*1/05 odd\n"
             + lines(sj, small, "s"), 2),
    }
    problems = []
    with tempfile.TemporaryDirectory() as work:
        count_to = os.path.join(work, "count")
        for name, (data, times) in files.items():
            path = os.path.join(work, "schedule.dat")
            with open(path, "wb") as file:
                file.write(data)
            # A file is trusted once it has stood still for a while (for whole seconds where the
            # file system keeps no more): read sooner, it is read again.
            time.sleep(2.1 if os.stat(path).st_ctime_ns % 1_000_000_000 == 0 else 0.2)
            if (len(data) <= BLOCK) != (name == "held in memory"):
                problems.append("%s: %d bytes, not the size the row is about" % (name, len(data)))
            for words in (["/S0", "/E365"], ["--json", "/S0", "/E365"], ["/S-3", "/E30", "/M"],
                          ["--check"], ["--ics"]):
                for locale in ("C", "C.UTF-8"):
                    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": locale,
                           "PIRSUT_TEST_TODAY": "2026-12-20", "HOME": work, "TMPDIR": work}
                    what = "%s, %s, %s" % (name, " ".join(words), locale)
                    counted = dict(env, LD_PRELOAD=options.failing_read,
                                   ASAN_OPTIONS="verify_asan_link_order=0",
                                   PIRSUT_COUNT_READS_OF="/schedule.dat",
                                   PIRSUT_COUNT_READS_TO=count_to)
                    listed = subprocess.run([options.program, "/F" + path] + words, env=counted,
                                            stdin=subprocess.DEVNULL, capture_output=True,
                                            timeout=120)
                    with open(count_to) as file:
                        read = int(file.read())
                    os.unlink(count_to)
                    # Once is the file's bytes; in parts, its first block again (read as the
                    # file was opened) and a block at most past each edge between them, where
                    # the parts' reads of their last lines end.
                    # --check reads a file past a block in two passes, the first of them again
                    # where the vote turns; --check and --ics read in one pass each.
                    passes = times
                    if words == ["--check"] and len(data) > BLOCK:
                        passes += 1
                    listing = words not in (["--check"], ["--ics"])
                    edges = 3 * BLOCK if listing and len(data) >= PARTS_FROM else 0
                    least, most = passes * len(data), passes * (len(data) + edges)
                    if not least <= read <= most:
                        problems.append("%s: %d bytes read of %d, not %d times" % (
                            what, read, len(data), passes))
                    piped = subprocess.run([options.program, "/F/dev/stdin"] + words, env=env,
                                           input=data, capture_output=True, timeout=120)
                    if (listed.returncode, stampless(listed.stdout), listed.stderr) != (
                            piped.returncode, stampless(piped.stdout), piped.stderr):
                        problems.append("%s: the file lists otherwise than a pipe of it (status "
                                        "%d, %d bytes; from the pipe %d, %d bytes)" % (
                                            what, listed.returncode, len(listed.stdout),
                                            piped.returncode, len(piped.stdout)))
    for problem in problems:
        print(problem)
    print("%d problems" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
