#!/usr/bin/env python3
"""The schedule file changing under the listing, end to end.

While one process rewrites the file in place (the same file, written over from its start) and
another replaces it by renaming a new file over it, each every 10 ms, the program lists a week
of it many times. Every version of the file holds entries of every listed day, spread over the
whole file and naming their version, and the versions differ in size. No run may fail, and every
listed entry is one of its day's. With renames alone every listed day is exactly one version's;
with the rewrites too, the days that are not are counted (see listing_runs).

  changing_file.py --program PIRSUT_E2E [--runs N] [--megabytes N]
"""
import argparse
import datetime
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time

TODAY = datetime.date(2026, 12, 20)
DAYS = [TODAY + datetime.timedelta(days=i) for i in range(7)]
VERSIONS = 4
INTERVAL = 0.010
CHUNK = 64 * 1024
KEPT_CHANGING = b" kept changing while it was read; what was read last is listed\n"


def version(number, megabytes):
    """The bytes of version `number` and, for each listed day, its entries in file order."""
    lines = []
    expected = {day: [] for day in DAYS}
    filler = b"01/15 filler of version %d, a record of another day .........\n" % number
    size = 0
    at = 0
    while size < megabytes * 1024 * 1024:
        if at % 997 == 0:
            day = DAYS[(at // 997) % len(DAYS)]
            text = "version %d entry %d" % (number, at)
            line = ("%02d/%02d %s\n" % (day.month, day.day, text)).encode()
            expected[day].append(text)
        else:
            line = filler
        lines.append(line)
        size += len(line)
        at += 1
    lines.append(b"# " + b"-" * (number * 7) + b"\n")  # no two versions of one size
    return b"".join(lines), expected


def rewrite_in_place(path, versions, stop):
    turn = 0
    while not stop.is_set():
        data = versions[turn % len(versions)]
        try:
            # In writes of 64 KiB, as programs write: the system sets the time of change as a
            # write begins, so one write of the whole file is not told from no write while it
            # lasts.
            with open(path, "r+b", buffering=0) as f:
                for at in range(0, len(data), CHUNK):
                    f.write(data[at:at + CHUNK])
                f.truncate()
        except FileNotFoundError:
            pass
        turn += 1
        time.sleep(INTERVAL)


def replace_by_rename(path, versions, stop):
    turn = 1
    new = path + ".new"
    while not stop.is_set():
        with open(new, "wb") as f:
            f.write(versions[turn % len(versions)])
        os.replace(new, path)
        turn += 1
        time.sleep(INTERVAL)


def listing_runs(program, path, runs, built, writers, problems):
    """Lists the file `runs` times while `writers` change it; gives how many runs said the file
    kept changing and how many days were not exactly one version's, each noted in `problems`
    where `strict`."""
    stop = multiprocessing.Event()
    versions = [data for data, _ in built]
    processes = [multiprocessing.Process(target=target, args=(path, versions, stop))
                 for target in writers]
    for process in processes:
        process.start()
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C",
           "PIRSUT_TEST_TODAY": TODAY.isoformat(), "PIRSUT": path}
    kept_changing = mixed = 0
    try:
        for run in range(runs):
            result = subprocess.run([program, "--json", "/S0", "/E6"], env=env,
                                    stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            if result.returncode != 0:
                problems.append("run %d: status %d, %r" % (run, result.returncode,
                                                           result.stderr[:200]))
                continue
            if result.stderr:
                if result.stderr != b"pirsut: " + path.encode() + KEPT_CHANGING:
                    problems.append("run %d: standard error %r" % (run, result.stderr[:200]))
                kept_changing += 1
            days = [json.loads(line) for line in result.stdout.splitlines()]
            if [day["date"] for day in days] != [day.isoformat() for day in DAYS]:
                problems.append("run %d: the days %r" % (run, [d["date"] for d in days]))
                continue
            for listed, day in zip(days, DAYS):
                if any(listed["entries"] == expected[day] for _, expected in built):
                    continue
                mixed += 1
                # Each entry is still one of the day's, of some version, in file order.
                known = {entry for _, expected in built for entry in expected[day]}
                numbers = [int(entry.split()[3]) for entry in listed["entries"]]
                if not set(listed["entries"]) <= known or numbers != sorted(numbers):
                    problems.append("run %d: %s lists entries of no version: %r" % (
                        run, day, listed["entries"][:5]))
    finally:
        stop.set()
        for process in processes:
            process.join()
    return kept_changing, mixed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=200)
    # 10 MB rather than 30, so that the test ends in about 10 s on a loaded machine.
    parser.add_argument("--megabytes", type=int, default=10)
    options = parser.parse_args()
    built = [version(number, options.megabytes) for number in range(VERSIONS)]
    problems = []
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="pirsut-changing-") as work:
        path = os.path.join(work, "schedule.dat")
        with open(path, "wb") as f:
            f.write(built[0][0])
        # A file renamed over the one being read leaves what is read whole: every day exact.
        renamed, mixed = listing_runs(options.program, path, options.runs // 4, built,
                                      [replace_by_rename], problems)
        if mixed or renamed:
            problems.append("with renames alone, %d days mixed versions and %d runs said the file "
                            "kept changing" % (mixed, renamed))
        # Rewritten in place too: a pass that saw a write is read again. A file caught half
        # rewritten by a writer that then stands still while it is read looks like a version of
        # its own, and a run that tried as often as it may lists what it read last: those days
        # are counted, not failed.
        kept_changing, mixed = listing_runs(options.program, path, options.runs, built,
                                            [rewrite_in_place, replace_by_rename], problems)
    print("%d runs over %d MB in %.1f s, rewritten in place and renamed over every %d ms: %d "
          "said the file kept changing; %d of %d listed days were not one version's" % (
              options.runs, options.megabytes, time.monotonic() - started, INTERVAL * 1000,
              kept_changing, mixed, options.runs * len(DAYS)))
    for problem in problems[:20]:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
