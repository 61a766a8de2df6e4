#!/usr/bin/env python3
"""The schedule file changing under the listing, end to end.

While one process rewrites the file in place (the same file, written over from its start, in
one write or in pieces of 64 KiB by turns) and another replaces it by renaming a new file over
it, each every 10 ms, the program lists a week of it many times. Every version of the file holds
entries of every listed day, spread over the whole file and naming their version, and the
versions differ in size. No run may fail; every listed day of a run that did not say the file
kept changing is exactly that day's entries of one version, and in a run that did, every listed
entry is still one of its day's. With renames alone no run may say so; with the rewrites too,
the runs that do are counted and may be a tenth of them at the most. Then cp writes a new
version over the file during the read, at moments from the run's start on, in each output (the
listing, --json, --check, --ics): each run gives one version's output whole, or says the file
kept changing.

  changing_file.py --program PIRSUT_E2E [--runs N] [--megabytes N]
"""
import argparse
import datetime
import json
import multiprocessing
import os
import shutil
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
            # The system sets the time of change as a write begins, so that one write of the
            # whole file, or a piece whose write waits for the disk, is not told from no write
            # while it lasts; pieces of 64 KiB leave the file half written between two writes.
            # The size is set first, so that nothing stamps a time once the bytes are written.
            piece = len(data) if turn % 2 else CHUNK
            with open(path, "r+b", buffering=0) as f:
                f.truncate(len(data))
                for at in range(0, len(data), piece):
                    f.write(data[at:at + piece])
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
    kept changing. A day that is not exactly one version's is noted in `problems`, unless its
    run said so and the day still lists only its own entries, in file order."""
    stop = multiprocessing.Event()
    versions = [data for data, _ in built]
    processes = [multiprocessing.Process(target=target, args=(path, versions, stop))
                 for target in writers]
    for process in processes:
        process.start()
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C",
           "PIRSUT_TEST_TODAY": TODAY.isoformat(), "PIRSUT": path}
    kept_changing = 0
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
                versions = sorted({entry.split()[1] for entry in listed["entries"]})
                if not result.stderr:
                    problems.append("run %d: %s mixes versions %s and said nothing" % (
                        run, day, ", ".join(versions)))
                    continue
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
    return kept_changing


def copied_version(number, megabytes):
    """A version for the runs that cp writes over: a few entries of each listed day and a few
    lines that --check finds fault with, among comments, so that every output is small."""
    lines = []
    size = 0
    at = 0
    while size < megabytes * 1024 * 1024:
        if at % 9973 == 0:
            day = DAYS[(at // 9973) % len(DAYS)]
            line = b"%02d/%02d version %d entry %d\n" % (day.month, day.day, number, at)
        elif at % 9973 == 4986:
            line = b"13/40 version %d fault %d\n" % (number, at)
        else:
            line = b"# a comment of version %d ........................................\n" % number
        lines.append(line)
        size += len(line)
        at += 1
    lines.append(b"# " + b"-" * (number * 7) + b"\n")
    return b"".join(lines)


DELAYS = (-6, -3, -1, 0, 1, 2, 3, 5, 7, 10, 15, 25)  # ms from the run's start to cp's
OUTPUTS = [["/M", "/S0", "/E6"], ["--json", "/S0", "/E6"], ["--check"], ["--ics", "/S0", "/E6"]]


def copied_over(program, work, megabytes, problems):
    """cp writes a new version over the file (cutting it to nothing, then writing it) at moments
    from the start of the run to after its read, for each output. The run lists one version
    whole, the old or the new, or says that the file kept changing; never what it read of the
    file while it was cut, an empty file, without that line. Gives how many runs said so."""
    path = os.path.join(work, "copied.dat")
    sources = []
    for number in (1, 2):
        sources.append(os.path.join(work, "version-%d.dat" % number))
        with open(sources[-1], "wb") as f:
            f.write(copied_version(number, megabytes))
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C",
           "PIRSUT_TEST_TODAY": TODAY.isoformat(), "PIRSUT": path}
    kept_changing = 0
    for args in OUTPUTS:
        whole = []
        for source in sources:
            whole.append(subprocess.run([program] + args + ["/F" + source], env=env,
                                        stdin=subprocess.DEVNULL, capture_output=True,
                                        timeout=60))
        if whole[0].stdout == whole[1].stdout:
            problems.append("%s: the two versions give one output" % " ".join(args))
        # Before 0, cp starts first: the run opens the file while it is being cut, when some
        # file systems show it empty with its old times.
        for delay in DELAYS:
            shutil.copyfile(sources[0], path)
            time.sleep(0.15)  # standing still, so that its times tell nothing
            def start():
                return subprocess.Popen([program] + args, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if delay >= 0:
                run = start()
                time.sleep(delay / 1000)
                cp = subprocess.Popen(["cp", sources[1], path])
            else:
                cp = subprocess.Popen(["cp", sources[1], path])
                time.sleep(-delay / 1000)
                run = start()
            stdout, stderr = run.communicate(timeout=60)
            if cp.wait() != 0:
                problems.append("cp failed")
            what = "%s, cp after %d ms" % (" ".join(args), delay)
            if stderr == b"pirsut: " + path.encode() + KEPT_CHANGING:
                kept_changing += 1  # what was read last, in which --check may find no fault
            elif run.returncode != whole[0].returncode:
                problems.append("%s: status %d, %r" % (what, run.returncode, stderr[:200]))
            elif stderr:
                problems.append("%s: standard error %r" % (what, stderr[:200]))
            elif stdout not in (whole[0].stdout, whole[1].stdout):
                problems.append("%s: %d bytes of output, neither version's (%d and %d bytes) "
                                "and nothing said" % (what, len(stdout), len(whole[0].stdout),
                                                      len(whole[1].stdout)))
    return kept_changing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--megabytes", type=int, default=30)
    options = parser.parse_args()
    built = [version(number, options.megabytes) for number in range(VERSIONS)]
    problems = []
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="pirsut-changing-") as work:
        path = os.path.join(work, "schedule.dat")
        with open(path, "wb") as f:
            f.write(built[0][0])
        # A file renamed over the one being read leaves what is read whole, and the open one is
        # written to no more: no run tries as often as it may.
        renamed = listing_runs(options.program, path, options.runs // 4, built,
                               [replace_by_rename], problems)
        if renamed:
            problems.append("with renames alone, %d runs said the file kept changing" % renamed)
        # Rewritten in place too: a pass that saw a change, or began too soon after one, is read
        # again once the open file stands still.
        kept_changing = listing_runs(options.program, path, options.runs, built,
                                     [rewrite_in_place, replace_by_rename], problems)
        if kept_changing > options.runs // 10:
            problems.append("%d of %d runs said the file kept changing" % (kept_changing,
                                                                           options.runs))
        copied = copied_over(options.program, work, options.megabytes, problems)
    print("%d runs over %d MB in %.1f s, rewritten in place and renamed over every %d ms: %d "
          "said the file kept changing; copied over by cp during %d runs: %d said so" % (
              options.runs, options.megabytes, time.monotonic() - started, INTERVAL * 1000,
              kept_changing, len(OUTPUTS) * len(DELAYS), copied))
    for problem in problems[:20]:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
