#!/usr/bin/env python3
"""Times the program beside the I/O floors and beside BSD calendar, remind and pal.

For every size of generated schedule and for windows of 9 and 366 days (/S0 /E8 and /S0 /E365,
with /M and the output to /dev/null), each tool is first run once with its output kept and
checked to print the expected number of entries, then timed over --runs runs. There are two
floors: one bare read(2) pass over the file per listed day ("floor"), and a single pass
("one-pass floor"), the limit that a design reading the file once approaches. The program also
lists each file from a pipe (cat FILE | pirsut /F/dev/stdin), for its memory, and with
--holidays, whose date lines name the national holidays, for its cost. A run that takes
longer than --timeout seconds is stopped and reported as not finished. Then the default run on
the sample file is timed beside /bin/true and `cat` of the sample. Prints Markdown tables and
whether the targets hold; missed targets are reported, not failed. The exit status is 1 only
when a tool printed other entries than expected, since then the figures compare unlike work.

bench/run builds the programs, installs the other tools when they are missing and calls this.
"""
import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

PEERS = ("calendar", "remind", "pal")
SUFFIXES = {"pirsut": ".dat", "calendar": ".calendar", "remind": ".rem", "pal": ".pal"}

MEMORY_LIMIT_KIB = 5 * 1024
PIPE_MEMORY_LIMIT_KIB = 8 * 1024
FLOOR_RATIO_LIMIT = 0.25
PEER_SPEEDUP = 10.0
TRUE_RATIO_LIMIT = 2.0
# A row where the program takes less than this many times its own start-up (the default run on
# the sample) is decided by starting the process, not by the program's work.
STARTUP_BOUND = 3.0
# The listing with --holidays takes at most this much longer than without.
HOLIDAYS_COST_LIMIT = 0.05


class Result:
    """The runs of one tool on one job."""

    def __init__(self, tool, size=0, note=None):
        self.tool = tool
        self.size = size  # bytes of the file it reads
        self.note = note  # why there are no times: "not finished", "not installed", ...
        self.times = []
        self.peak_kib = 0
        self.entries = None

    @property
    def median(self):
        return statistics.median(self.times) if self.times else None

    @property
    def minimum(self):
        return min(self.times) if self.times else None

    @property
    def unfinished(self):
        return bool(self.note) and self.note.startswith("not finished")

    @property
    def wrong(self):
        return bool(self.note) and self.note.startswith("wrong output")


class Bench:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.measure = os.path.join(args.build, "bench", "pirsut_measure")
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work}
        if "TZ" in os.environ:
            base["TZ"] = os.environ["TZ"]
        # The program's texts are bytes, so it runs in the C locale; the other tools read
        # their files as UTF-8 and need a locale that says so to print the entries at all.
        self.env = dict(base, LC_ALL="C")
        self.peer_env = dict(base, LC_ALL="C.UTF-8")

    def run_once(self, argv, env, out_path, err_path=os.devnull):
        """(seconds, peak resident KiB, exit status) of one run, or None when out of time."""
        report = subprocess.run(
            [self.measure, str(self.args.timeout), os.devnull, out_path, err_path] + argv,
            env=env, stdout=subprocess.PIPE, check=True).stdout.split()
        if report == [b"timeout"]:
            return None
        return float(report[0]), int(report[1]), int(report[2])

    def timed(self, result, argv, env, runs):
        for _ in range(runs):
            run = self.run_once(argv, env, os.devnull)
            if run is None:
                result.note, result.times = "not finished (> %g s)" % self.args.timeout, []
                return result
            if run[2] != 0:
                sys.exit("bench: %s ended with status %d" % (" ".join(argv), run[2]))
            result.times.append(run[0])
            result.peak_kib = max(result.peak_kib, run[1])
        return result

    def checked(self, tool, size, argv, env, count, expected):
        """Runs `argv` once and checks its entries with `count`, then times it."""
        result = Result(tool, size)
        out, err = (os.path.join(self.work, tool + suffix) for suffix in (".out", ".err"))
        first = self.run_once(argv, env, out, err)
        if first is None:
            result.note = "not finished (> %g s)" % self.args.timeout
            return result
        with open(out, "rb") as f:
            result.entries = count(f.read())
        if first[2] != 0 or result.entries != expected:
            with open(err, "rb") as f:
                complaint = f.read().decode("utf-8", "replace").strip().split("\n")[0]
            result.note = "wrong output: status %d, %d entries, expected %d %s" % (
                first[2], result.entries, expected, complaint)
            return result
        result.peak_kib = first[1]
        return self.timed(result, argv, env, self.args.runs)


# How many entries each tool printed, from its output.
def count_pirsut(out):
    return out.count(b"        \x1b[37m")  # the start of every entry line


def count_calendar(out):
    return sum(1 for line in out.split(b"\n") if b"\t" in line)


def count_remind(out):
    return sum(1 for line in out.split(b"\n")
               if line and line != b"No reminders." and not line.startswith(b"Reminders for "))


def count_pal(out):
    return sum(1 for line in out.split(b"\n") if line.startswith(b"* "))


PEER_COUNTS = {"calendar": count_calendar, "remind": count_remind, "pal": count_pal}


def peer_command(peer, path, first, days):
    """The tool's own way of listing `days` days from `first`."""
    if peer == "calendar":
        return ["calendar", "-f", path, "-t", first.strftime("%Y%m%d"),
                "-A", str(days - 1), "-B", "0"]
    if peer == "remind":
        return ["remind", "-q", path, first.isoformat(), "*%d" % days]
    conf = path + ".conf"
    with open(conf, "w") as f:
        f.write("file %s\n" % path)
    return ["pal", "-f", conf, "-d", first.strftime("%Y%m%d"), "-r", str(days),
            "--nocolor", "-c", "0"]


def benchmark_sizes(bench, pirsut, floor):
    args = bench.args
    first = datetime.date.today()
    # (lines, days, [Result]): the program, the floor, the one-pass floor, the program from a
    # pipe, the program with --holidays, then the peers
    rows = []
    for lines_wanted in args.sizes:
        lines = generate.generate(lines_wanted, args.seed)
        paths, sizes = {}, {}
        for fmt in generate.FORMATS:
            paths[fmt] = os.path.join(bench.work, "schedule-%d%s" % (lines_wanted, SUFFIXES[fmt]))
            with open(paths[fmt], "wb") as f:
                generate.write(fmt, lines, f)
            sizes[fmt] = os.path.getsize(paths[fmt])
        with open(paths["pirsut"], "rb") as f:
            feeds = f.read().count(b"\n")
        for days in args.windows:
            print("%d lines, %d days ..." % (lines_wanted, days), file=sys.stderr, flush=True)
            dates = generate.window(first, days)
            # /D pins the window to the date the other tools are given, whatever the clock does.
            argv = [pirsut, "/F" + paths["pirsut"], "/D" + first.strftime("%m/%d"),
                    "/S0", "/E%d" % (days - 1), "/M"]
            expected = generate.expected_entries("pirsut", lines, dates)
            piped = ["sh", "-c", 'cat "$0" | exec "$@"', paths["pirsut"]] + [
                pirsut, "/F/dev/stdin"] + argv[2:]
            results = [
                bench.checked("pirsut", sizes["pirsut"], argv, bench.env, count_pirsut, expected),
                bench.checked("floor", sizes["pirsut"], [floor, paths["pirsut"], str(days)],
                              bench.env, int, feeds * days),
                bench.checked("one-pass floor", sizes["pirsut"], [floor, paths["pirsut"], "1"],
                              bench.env, int, feeds),
                bench.checked("pirsut from a pipe", sizes["pirsut"], piped, bench.env,
                              count_pirsut, expected),
                bench.checked("pirsut --holidays", sizes["pirsut"], argv + ["--holidays"],
                              bench.env, count_pirsut, expected),
            ]
            for peer in args.peers:
                if shutil.which(peer) is None:
                    results.append(Result(peer, sizes[peer], "not installed"))
                    continue
                results.append(bench.checked(
                    peer, sizes[peer], peer_command(peer, paths[peer], first, days),
                    bench.peer_env, PEER_COUNTS[peer],
                    generate.expected_entries(peer, lines, dates)))
            rows.append((lines_wanted, days, results))
        for path in paths.values():
            os.unlink(path)
    return rows


def default_run(bench, pirsut, sample):
    """The default run on the sample file beside the program, /bin/true, cat of the sample."""
    results = []
    for tool, argv in (("pirsut", [pirsut]), ("/bin/true", ["/bin/true"]),
                       ("cat", ["cat", sample])):
        results.append(bench.timed(Result(tool), argv, bench.env, bench.args.short_runs))
    return results


def fmt_seconds(value):
    return "%.4f" % value if value < 1 else "%.3f" % value if value < 10 else "%.2f" % value


def machine():
    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((line.split(":", 1)[1].strip() for line in f
                        if line.startswith("model name")), "")
    except OSError:
        pass
    return "%d cores%s, %s %s" % (os.cpu_count(), " (%s)" % cpu if cpu else "",
                                  platform.system(), platform.release())


def print_tables(args, rows, defaults):
    print("%s on %s. Median and minimum of %d runs after one checked run; seconds; peak "
          "resident memory in MiB; pirsut ÷ tool compares the medians." % (
              datetime.date.today().isoformat(), machine(), args.runs))
    print()
    print("| lines | file | days | tool | median | min | pirsut ÷ tool | peak RSS | entries |")
    print("|---:|---:|---:|---|---:|---:|---:|---:|---:|")
    for lines, days, results in rows:
        ours = results[0]
        for result in results:
            if result.note:
                bound = ("< %.3g" % (ours.median / args.timeout)
                         if result.unfinished and ours.median else "")
                cells = [result.note, "", bound, "", ""]
            else:
                ratio = ("—" if result is ours or ours.median is None
                         else "%.3g" % (ours.median / result.median))
                cells = [fmt_seconds(result.median), fmt_seconds(result.minimum), ratio,
                         "%.1f" % (result.peak_kib / 1024), str(result.entries)]
            print("| %d | %.2f MB | %d | %s | %s |" % (
                lines, result.size / 1e6, days, result.tool, " | ".join(cells)))
    print()
    print("The default run (no options, the sample file beside the program, standard input "
          "from /dev/null), %d runs:" % args.short_runs)
    print()
    print("| run | median | min | pirsut ÷ run | peak RSS |")
    print("|---|---:|---:|---:|---:|")
    ours = defaults[0]
    for result in defaults:
        ratio = "—" if result is ours else "%.3g" % (ours.median / result.median)
        print("| %s | %.5f | %.5f | %s | %.1f |" % (result.tool, result.median, result.minimum,
                                                  ratio, result.peak_kib / 1024))
    print()
    print("Targets:")
    print()
    for name, held, figure in targets(args, rows, defaults):
        verdict = held if isinstance(held, str) else {
            True: "holds", False: "MISSED", None: "not decided"}[held]
        print("- %s: %s (%s)" % (name, verdict, figure))


def targets(args, rows, defaults):
    checks = []
    startup = defaults[0].median
    for lines, days, results in rows:
        ours, floor, one_pass, piped, holidays = results[:5]
        where = "%d lines × %d days" % (lines, days)
        if ours.median is None:
            checks.append(("pirsut on " + where, False, ours.note))
            continue
        checks.append(("peak RSS on %s at most %d MiB" % (where, MEMORY_LIMIT_KIB // 1024),
                       ours.peak_kib <= MEMORY_LIMIT_KIB, "%.1f MiB" % (ours.peak_kib / 1024)))
        if piped.median is not None:
            checks.append(("peak RSS on %s from a pipe at most %d MiB" % (
                where, PIPE_MEMORY_LIMIT_KIB // 1024), piped.peak_kib <= PIPE_MEMORY_LIMIT_KIB,
                "%.1f MiB (program and cat)" % (piped.peak_kib / 1024)))
        if days >= 366 and lines >= 100000 and floor.median is not None:
            ratio = ours.median / floor.median
            figure = "%.3f ×" % ratio
            if one_pass.median is not None:
                figure += "; %.2f × the one-pass floor" % (ours.median / one_pass.median)
            checks.append(("%s at most %g × the floor" % (where, FLOOR_RATIO_LIMIT),
                           ratio <= FLOOR_RATIO_LIMIT, figure))
        if holidays.median is not None:
            name = "%s with --holidays at most %d %% slower" % (
                where, round(HOLIDAYS_COST_LIMIT * 100))
            cost = holidays.median / ours.median - 1
            if ours.median < STARTUP_BOUND * startup:
                checks.append((name, "start-up decides", "%+.1f %%" % (cost * 100)))
            else:
                checks.append((name, cost <= HOLIDAYS_COST_LIMIT, "%+.1f %%" % (cost * 100)))
        if ours.median < STARTUP_BOUND * startup:
            checks.append(("%s against the peers" % where, "start-up decides",
                           "under %g × the default run's %.4f s: no peer target" % (
                               STARTUP_BOUND, startup)))
            continue
        for peer in results[5:]:
            name = "%s more than %g × faster than %s" % (where, PEER_SPEEDUP, peer.tool)
            if peer.unfinished:
                bound = args.timeout / ours.median
                held = True if bound > PEER_SPEEDUP else None  # None: cannot tell
                checks.append((name, held, "%s stopped at %g s: at least %.1f × faster" % (
                    peer.tool, args.timeout, bound)))
            elif peer.median is not None:
                figure = "%.1f × faster" % (peer.median / ours.median)
                if floor.median is not None:
                    figure += "; the floor itself is %.1f × faster" % (
                        peer.median / floor.median)
                checks.append((name, ours.median * PEER_SPEEDUP < peer.median, figure))
    ratio = defaults[0].median / defaults[1].median
    checks.append(("default run within %g × /bin/true" % TRUE_RATIO_LIMIT,
                   ratio <= TRUE_RATIO_LIMIT, "%.2f ×" % ratio))
    return checks


def numbers(text):
    return [int(n) for n in text.split(",") if n]


def peer_list(text):
    peers = [p for p in text.split(",") if p]
    unknown = [p for p in peers if p not in PEERS]
    if unknown:
        raise argparse.ArgumentTypeError("unknown: " + ",".join(unknown))
    return peers


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True,
                        help="build folder with pirsut and bench/ (configured with PIRSUT_BENCH)")
    parser.add_argument("--sizes", type=numbers, default=[1000, 100000, 1000000],
                        help="lines of the generated files, comma-separated")
    parser.add_argument("--windows", type=numbers, default=[9, 366],
                        help="days listed, comma-separated")
    parser.add_argument("--runs", type=int, default=5, help="timed runs of each tool")
    parser.add_argument("--short-runs", type=int, default=50,
                        help="timed runs of the default run and of what it is compared with")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds after which a run is stopped as not finished")
    parser.add_argument("--peers", type=peer_list, default=list(PEERS),
                        help="other tools to time, comma-separated: " + ",".join(PEERS))
    parser.add_argument("--seed", type=int, default=1, help="seed of the generated files")
    args = parser.parse_args()

    args.build = os.path.abspath(args.build)
    pirsut = os.path.join(args.build, "pirsut")
    floor = os.path.join(args.build, "bench", "pirsut_floor")
    sample = os.path.join(args.build, "Welmar.dat")
    with tempfile.TemporaryDirectory(prefix="pirsut-bench-") as work:
        bench = Bench(args, work)
        rows = benchmark_sizes(bench, pirsut, floor)
        defaults = default_run(bench, pirsut, sample)
    print_tables(args, rows, defaults)
    wrong = [(lines, days, result) for lines, days, results in rows for result in results
             if result.wrong]
    for lines, days, result in wrong:
        print("%s on %d lines × %d days: %s" % (result.tool, lines, days, result.note),
              file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
