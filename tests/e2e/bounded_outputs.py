#!/usr/bin/env python3
"""--check and --ics in bounded memory, with the report and the UIDs they always gave.

The rows: the UIDs of the calendar of a table of files (lines alike and not, many alike, long
ones alike, Shift_JIS and its UTF-8 copy, birthdays left out), against a rule of their own here:
the 64-bit FNV-1a hash of the line's UTF-8 text without its line end, then the event's place
among the events of that hash; --check on a file whose one long line has nothing to report,
where no temporary file can be made, as with one; --ics over a million lines and --check over a
line of 60 MB within an address space far below what holding them would take (but for a
sanitized build, which no such bound leaves room for).

  bounded_outputs.py --program PIRSUT_E2E
"""
import argparse
import os
import random
import resource
import subprocess
import sys
import tempfile

ADDRESS_SPACE = 24 * 1024 * 1024  # a run's bound: a million lines' UID counts took 43 MB
BIRTHDAY = "誕生日"


def sanitized(program):
    """Whether the program is built with AddressSanitizer."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def run(program, words, tmpdir, bounded=False, out=subprocess.PIPE):
    """The program's output, standard error and status for `words`, with TMPDIR `tmpdir`."""
    def limit():
        if bounded and not sanitized(program):
            resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))

    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C", "TMPDIR": tmpdir,
           "PIRSUT_TEST_TODAY": "2026-12-20"}
    result = subprocess.run([program] + words, stdout=out, stderr=subprocess.PIPE, env=env,
                            preexec_fn=limit, check=False)
    return result.stdout, result.stderr, result.returncode


def fnv1a(data):
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) & 0xffffffffffffffff
    return value


def expected_uids(lines, hide_birthdays):
    """The UIDs of `lines` (text, every one a record that shows), in order."""
    seen = {}
    uids = []
    for line in lines:
        if hide_birthdays and BIRTHDAY in line:
            continue
        text = line[:-1] if line.endswith("\n") else line
        text = text[:-1] if text.endswith("\r") else text
        value = fnv1a(text.encode("utf-8"))
        seen[value] = seen.get(value, 0) + 1
        uids.append(b"UID:%016x-%d@pirsut" % (value, seen[value]))
    return uids


def uids_of(calendar):
    return [line for line in calendar.split(b"\r\n") if line.startswith(b"UID:")]


def uid_rows():
    """(name, lines, encoding of the file, words after the file)"""
    alike = ["01/01 同じ行\n", "02/02 b\n", "01/01 同じ行\n", "03/03 c\r\n", "01/01 同じ行\r\n"]
    long_text = "05/05 " + "長い行" * 40000
    long_alike = [long_text + "\n", "05/06 x\n", long_text + "\r\n", long_text + "\n",
                  long_text[:-1] + "\n", long_text]
    pick = random.Random(5)
    keys = [pick.randrange(90000) for _ in range(150000)]  # alike lines all through the file
    many = ["%02d/%02d 行 %d\n" % (k % 12 + 1, k % 28 + 1, k) for k in keys]
    birthdays = ["07/07 母の" + BIRTHDAY + "\n", "07/07 会議\n", "07/07 母の" + BIRTHDAY + "\n",
                 "07/07 会議\n"]
    return [
        ("lines alike and not", alike, "utf-8", []),
        ("lines alike and not, Shift_JIS", alike, "shift_jis", []),
        ("one line many times", ["12/24 同じ\n"] * 20000, "shift_jis", []),
        ("long lines alike", long_alike, "shift_jis", []),
        ("long lines alike, UTF-8", long_alike, "utf-8", []),
        ("150,000 lines of 90,000 kinds", many, "shift_jis", []),
        ("birthdays", birthdays, "shift_jis", []),
        ("birthdays left out", birthdays, "shift_jis", ["/B"]),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    program = options.program
    failures = []
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "schedule.dat")
        for name, lines, encoding, words in uid_rows():
            with open(path, "wb") as f:
                f.write("".join(lines).encode(encoding))
            out, err, status = run(program, ["/F" + path, "--ics"] + words, work)
            hide = "/B" in words
            if status != 0 or err or uids_of(out) != expected_uids(lines, hide):
                got = uids_of(out)
                want = expected_uids(lines, hide)
                first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b),
                             min(len(got), len(want)))
                failures.append(f"UIDs, {name}: status {status}, {err[:200]!r}, {len(got)} UIDs "
                                f"for {len(want)}, the first wrong at {first}")

        # A long line with nothing to report needs no temporary file.
        with open(path, "wb") as f:
            f.write(b"# a plan\n01/05 " + b"x" * (2 << 20) + b"\n02/03 b\n")
        with_folder = run(program, ["/F" + path, "--check"], work)
        without = run(program, ["/F" + path, "--check"], "/nonexistent")
        if with_folder[2] != 0 or without != with_folder:
            failures.append(f"--check of a 2 MB line without a temporary file: status "
                            f"{without[2]}, {without[1][:200]!r}")

        # Bounded memory: a million lines' calendar, a 60 MB line's check.
        with open(path, "wb") as f:
            f.write(b"".join(b"%02d/%02d e%d\n" % (i % 12 + 1, i % 28 + 1, i)
                             for i in range(1000000)))
        _, err, status = run(program, ["/F" + path, "--ics"], work, bounded=True,
                             out=subprocess.DEVNULL)
        if status != 0 or err:
            failures.append(f"--ics over a million lines, bounded: status {status}, {err[:200]!r}")
        with open(path, "wb") as f:
            f.write(b"01/05 " + b"y" * (60 << 20) + b"\n")
        out, err, status = run(program, ["/F" + path, "--check"], "/nonexistent", bounded=True)
        if status != 0 or err or len(out.splitlines()) != 1:
            failures.append(f"--check over a 60 MB line, bounded: status {status}, {err[:200]!r}, "
                            f"{len(out.splitlines())} lines")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
