#!/usr/bin/env python3
"""The hint after a listing that passed over lines that can never show: one line on standard
error when that is a terminal (here a pseudo-terminal), nothing when it is a pipe, and nothing
from the check or the outputs for other programs, which say so in their own way or not at all.

Usage: never_shown_hint.py --program PROGRAM
"""
import argparse
import os
import subprocess
import sys
import tempfile

# Two lines that show, a comment, and three that never do: a capital P, month 13, 30 February.
FAULTS = b"12/22 shows\n# a comment\nP12/22 capital\n13/01 month 13\n02/30 no such day\n12/23 shows\n"
ONE_FAULT = b"12/22 shows\n12/32 day 32\n"
CLEAN = b"12/22 shows\n# a comment\n12/23,switched off at byte 18\n"
HINT = b"pirsut: %d line%s of %s can never show; pirsut --check tells why\n"


def run(program, words, env, stdin_bytes, error_is_terminal):
    """Standard error of a run (its CR LF made LF where a terminal got it), and the status."""
    if error_is_terminal:
        master, slave = os.openpty()
        error = slave
    else:
        error = subprocess.PIPE
    result = subprocess.run([program] + words, env=env, input=stdin_bytes,
                            stdin=None if stdin_bytes is not None else subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=error, timeout=60)
    if not error_is_terminal:
        return result.stderr, result.returncode
    os.close(slave)
    got = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the other end closed
            break
        if not chunk:
            break
        got += chunk
    os.close(master)
    return got.replace(b"\r\n", b"\n"), result.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    options = parser.parse_args()
    failures = 0
    with tempfile.TemporaryDirectory(prefix="pirsut-never-shown-") as work:
        files = {}
        for name, data in (("faults.dat", FAULTS), ("one.dat", ONE_FAULT), ("clean.dat", CLEAN)):
            files[name] = os.path.join(work, name)
            with open(files[name], "wb") as f:
                f.write(data)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C",
               "PIRSUT_TEST_TODAY": "2026-12-20"}
        faults = files["faults.dat"].encode()
        # (what, words, standard input, standard error a terminal, expected standard error)
        cases = [
            ("three faults, a terminal", ["/M", "/F" + files["faults.dat"]], None, True,
             HINT % (3, b"s", faults)),
            ("three faults, a pipe", ["/M", "/F" + files["faults.dat"]], None, False, b""),
            ("one fault, a terminal", ["/M", "/F" + files["one.dat"]], None, True,
             HINT % (1, b"", files["one.dat"].encode())),
            ("no fault, a terminal", ["/M", "/F" + files["clean.dat"]], None, True, b""),
            ("a window of many passes", ["/M", "/S-2000", "/E2000", "/F" + files["faults.dat"]],
             None, True, HINT % (3, b"s", faults)),
            ("the schedule from a pipe", ["/M", "/F/dev/stdin"], FAULTS, True,
             HINT % (3, b"s", b"/dev/stdin")),
            # Longer than the 1 MiB the program holds of a pipe: read once, in both readings at once.
            ("a long UTF-8 schedule from a pipe", ["/M", "/F/dev/stdin"],
             FAULTS + b"# filler\n" * 250000 + "12/24 日本語\n".encode("utf-8"), True,
             HINT % (3, b"s", b"/dev/stdin")),
            ("a long Shift_JIS schedule from a pipe", ["/M", "/F/dev/stdin"],
             FAULTS + b"# filler\n" * 250000 + "12/24 日本語\n".encode("cp932"), True,
             HINT % (3, b"s", b"/dev/stdin")),
            ("the check says it its own way", ["--check", "/F" + files["faults.dat"]], None, True,
             b""),
            ("nor does --json", ["--json", "/F" + files["faults.dat"]], None, True, b""),
            ("nor does --ics", ["--ics", "/F" + files["faults.dat"]], None, True, b""),
        ]
        for what, words, stdin_bytes, terminal, expected in cases:
            errors, status = run(options.program, words, env, stdin_bytes, terminal)
            # The check's status counts the faults; every other run here ends with 0.
            ok = errors == expected and (status == 0 or words[0] == "--check")
            print(("ok   " if ok else "FAIL ") + what
                  + ("" if ok else ": status %d, standard error %r, expected %r"
                     % (status, errors, expected)))
            failures += 0 if ok else 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
