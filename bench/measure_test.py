#!/usr/bin/env python3
"""Checks what pirsut_measure reports apart from time: the temporary space, the pipes it sets
up, the exit status and the timeout. A watcher that misses a file would let the benchmark print
that a target on temporary space holds when it does not.

    measure_test.py PIRSUT_MEASURE
"""
import os
import subprocess
import sys
import tempfile

PYTHON = sys.executable

# A process that makes an unlinked file of 3,000,000 bytes in TMPDIR (O_TMPFILE, which never has
# a name in the folder) and holds it a while.
UNLINKED = [PYTHON, "-c", """
import os, time
fd = os.open(os.environ["TMPDIR"], os.O_TMPFILE | os.O_RDWR, 0o600)
os.write(fd, b"x" * 3000000)
time.sleep(0.3)
"""]
# Three unlinked files of 1,000,000 bytes at once, one of them open twice: 3,000,000 bytes.
SEVERAL = [PYTHON, "-c", """
import os, time
fds = [os.open(os.environ["TMPDIR"], os.O_TMPFILE | os.O_RDWR, 0o600) for _ in range(3)]
for fd in fds:
    os.write(fd, b"x" * 1000000)
again = os.dup(fds[0])
time.sleep(0.3)
"""]
# A file named in TMPDIR, written by a grandchild that has closed it long before the end.
# (The subshell opens it: the shell itself never has it open.)
NAMED = ["sh", "-c", '(head -c 200000 /dev/zero > "$TMPDIR/kept"); sleep 0.3; rm "$TMPDIR/kept"']
# A file outside TMPDIR is not temporary space, even in a folder whose name begins with it.
ELSEWHERE = [PYTHON, "-c", """
import os, tempfile, time
with tempfile.TemporaryFile(dir=os.environ["ELSEWHERE"]) as f:
    f.write(b"x" * 100000); f.flush(); time.sleep(0.3)
"""]

# (name, options (FOLDER: TMPDIR, SCHEDULE: a file), command,
#  expected report: (status, temporary bytes) or "timeout")
CASES = [
    ("unlinked temporary file", ["--watch", "FOLDER"], UNLINKED, (0, 3000000)),
    ("several files at once, each counted once", ["--watch", "FOLDER"], SEVERAL, (0, 3000000)),
    ("named file of a grandchild", ["--watch", "FOLDER"], NAMED, (0, 200000)),
    ("file outside the folder", ["--watch", "FOLDER"], ELSEWHERE, (0, 0)),
    ("no watch, no figure", [], UNLINKED, (0, 0)),
    ("standard input a pipe", ["--in-pipe", "SCHEDULE"], ["sh", "-c", "[ -p /dev/stdin ]"],
     (0, 0)),
    ("standard input a file", ["--in", "SCHEDULE"], ["sh", "-c", "[ -f /dev/stdin ]"], (0, 0)),
    ("standard output a pipe", ["--out-pipe"], ["sh", "-c", "[ -p /dev/stdout ]"], (0, 0)),
    ("exit status", [], ["sh", "-c", "exit 3"], (3, 0)),
    ("ended by a signal", [], ["sh", "-c", "kill -TERM $$"], (128 + 15, 0)),
    ("timeout", ["--timeout", "0.2"], ["sleep", "5"], "timeout"),
]


def main():
    measure = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "tmp")
        elsewhere = folder + "-elsewhere"
        os.mkdir(folder)
        os.mkdir(elsewhere)
        schedule = os.path.join(work, "schedule")
        with open(schedule, "wb") as f:
            f.write(b"01/01 x\n" * 10000)
        env = dict(os.environ, TMPDIR=folder, ELSEWHERE=elsewhere)
        for name, options, command, expected in CASES:
            options = [{"FOLDER": folder, "SCHEDULE": schedule}.get(o, o) for o in options]
            words = subprocess.run([measure] + options + ["--"] + command, env=env,
                                   stdout=subprocess.PIPE, check=True).stdout.split()
            got = "timeout" if words == [b"timeout"] else (int(words[2]), int(words[3]))
            if got != expected:
                print("FAIL %s: got %s, expected %s" % (name, got, expected))
                failures += 1
            if os.listdir(folder):
                print("FAIL %s: left %s" % (name, os.listdir(folder)))
                failures += 1
        # The piped input arrives whole.
        out = os.path.join(work, "count")
        subprocess.run([measure, "--in-pipe", schedule, "--out", out, "--", "wc", "-c"],
                       stdout=subprocess.DEVNULL, check=True)
        with open(out) as f:
            count = int(f.read())
        if count != os.path.getsize(schedule):
            print("FAIL piped input: %d bytes, expected %d" % (count, os.path.getsize(schedule)))
            failures += 1
    print("%d of %d checks failed" % (failures, len(CASES) + 1))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
