#!/usr/bin/env python3
"""Times the program beside the I/O floors, the limit of a pipe, and BSD calendar, remind and pal.

The rows, each chosen with --rows:

- grid: for every size of generated schedule (--sizes) and every window (--windows: 9 and 366
  days, /S0 /E8 and /S0 /E365 with /M), the program with its output to /dev/null, the program
  reading the file from a pipe (standard input, /F/dev/stdin), two floors and the other tools.
  The floor is one bare read(2) pass over the file per listed day; the one-pass floor a single
  pass, the least a design that reads the file once can cost. The program also lists the window
  with --holidays, whose date lines name the national holidays, and with --month, the grids of
  the window's months above the listing, for what each costs.
- pipe: 366 days over the --pipe-lines file with the output through a pipe (`| cat >/dev/null`),
  beside the limit: the file read once with `cat FILE >/dev/null` plus the program's output,
  saved once, written once through a pipe (`cat OUTPUT | cat >/dev/null`).
- large: 366 days over the --large-lines file four times over (about 125 MB for 1,000,000
  lines), compared with 366 days over that file once.
- twins: for every size of the grid, 366 days over the UTF-8 twin of its file (the same entries,
  converted from Shift_JIS as iconv -f CP932 -t UTF-8 does), compared with the Shift_JIS file.
- long: windows of --long-windows days (9 to 4000) over the --pipe-lines file, compared with
  366 days over it: the time should grow with the window's length, not faster; a straight line
  time = a + b × days fitted to them (least squares), and each window's distance from it.
- default: the default run on the sample file beside /bin/true and `cat` of the sample.

The program runs in both locales, LC_ALL=C (the output goes out as it is) and LC_ALL=C.UTF-8
(every byte of it is converted), with TMPDIR a fresh folder of its own. Each tool is first run
once with its output kept, its entries checked against the number the generator works out and,
for the program, the most temporary space it held at once taken (bench/measure.cc watches the
folder and the program's open files). Then the tools of a row are timed by turns, so that a change in
the machine's load falls on all of them alike: each over --runs runs, or fewer once its timed
runs add up to --budget seconds. A run longer than --timeout seconds is stopped and reported as not
finished; once the whole benchmark has taken --time-limit seconds, what is left is reported as
not run. The other tools come last.

Prints Markdown tables and whether each target holds; a missed target is reported, not failed.
The exit status is 1 only when a tool printed other entries than expected, or the program left a
file behind in its TMPDIR, since then the figures compare unlike work. --json writes the figures
to a file; --before reads such a file and adds the target that no row got slower.

bench/run builds the programs, installs the other tools when they are missing and calls this.
"""
import argparse
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402

PEERS = ("calendar", "remind", "pal")
SUFFIXES = {"pirsut": ".dat", "calendar": ".calendar", "remind": ".rem", "pal": ".pal",
            "utf8": ".utf8.dat"}
ROWS = ("grid", "pipe", "large", "twins", "long", "default")
LOCALES = ("C", "C.UTF-8")

MEMORY_LIMIT_KIB = 5 * 1024
UTF8_RATIO_LIMIT = 1.3
# 366-day rows of the grid: lines of the file -> at most this many times the one-pass floor, in
# C and in C.UTF-8
ONE_PASS_LIMITS = {1000000: (4.0, 5.0), 100000: (3.0, 3.5)}
PIPE_LIMIT = 2.0     # the row through a pipe, against its limit
LARGE_LIMIT = 4.5    # the file four times over, against the file once
LARGE_COPIES = 4
TWIN_LIMIT = 1.3     # the UTF-8 twin of a file, against the Shift_JIS file
LONG_LIMIT = 12.5    # 4000 days, against 366 days; a shorter window its share
LINE_LIMIT = 0.15    # every long window within this share of the line fitted to them all
LONG_WINDOWS = [9, 30, 100, 200, 366, 500, 700, 900, 1000, 1024, 1025, 1500, 2000, 3000, 4000]
FLOOR_RATIO_LIMIT = 0.25
PEER_SPEEDUP = 10.0
TRUE_RATIO_LIMIT = 1.3
BEFORE_TOLERANCE = 1.1  # --before: slower than this many times the earlier median is slower
# A row where the program takes less than this many times its own start-up (the default run on
# the sample) is decided by starting the process, not by the program's work.
STARTUP_BOUND = 3.0
# The listing with --holidays takes at most this much longer than without.
HOLIDAYS_COST_LIMIT = 0.05
# The listing under its month grids (--month) takes at most this much longer than without.
MONTH_COST_LIMIT = 0.2

# The program's kinds of run, which the targets on memory, temporary space and locale cover.
PROGRAM = "pirsut"
FROM_PIPE = "pirsut from a pipe"
THROUGH_PIPE = "pirsut through a pipe"
ONCE = "pirsut, the file once"
HOLIDAYS = "pirsut --holidays"
MONTH = "pirsut --month"
SHIFT_JIS = "pirsut, the Shift_JIS file"
YEAR = "pirsut, 366 days"
PROGRAMS = (PROGRAM, FROM_PIPE, THROUGH_PIPE, ONCE, HOLIDAYS, MONTH, SHIFT_JIS, YEAR)
ENTRY_MARK = b"        \x1b[37m"  # the start of every entry line of the program


class Result:
    """The runs of one tool in one locale on one job."""

    def __init__(self, tool, locale, size=0, note=None):
        self.tool = tool
        self.locale = locale
        self.size = size  # bytes of the file it reads
        self.note = note  # why there are no times: "not finished", "not installed", ...
        self.times = []
        self.peak_kib = 0
        self.entries = None
        self.temp_bytes = None  # the most temporary space held at once, for the program
        self.out_bytes = None   # the size of its output
        self.left = []          # files it left in its TMPDIR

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

    def record(self):
        return {"tool": self.tool, "locale": self.locale, "size": self.size, "note": self.note,
                "times": self.times, "median": self.median, "peak_kib": self.peak_kib,
                "entries": self.entries, "temp_bytes": self.temp_bytes,
                "out_bytes": self.out_bytes, "left": self.left}


class Row:
    def __init__(self, kind, lines, days, size, what):
        self.kind = kind
        self.lines = lines  # lines of the generated file (of one copy, for "large")
        self.days = days
        self.size = size
        self.what = what    # how the row differs from a grid row, or ""
        self.results = []

    @property
    def key(self):
        return "%s %d×%d" % (self.kind, self.lines, self.days)

    @property
    def title(self):
        return "%d days × %.2f MB%s" % (self.days, self.size / 1e6,
                                        ", " + self.what if self.what else "")

    def get(self, tool, locale=None):
        return next((r for r in self.results
                     if r.tool == tool and (locale is None or r.locale == locale)), None)


class Job:
    """A command and where its input and output go; or, with `parts`, several jobs one after
    the other, whose run is the sum of theirs."""

    def __init__(self, argv, in_path=os.devnull, in_pipe=False, out_pipe=False, parts=None):
        self.argv, self.in_path, self.in_pipe, self.out_pipe = argv, in_path, in_pipe, out_pipe
        self.parts = parts


class Bench:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.measure = os.path.join(args.build, "bench", "pirsut_measure")
        self.tmp = os.path.join(work, "tmp")
        os.mkdir(self.tmp)
        self.base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work,
                     "TMPDIR": self.tmp}
        if "TZ" in os.environ:
            self.base["TZ"] = os.environ["TZ"]
        self.deadline = (time.monotonic() + args.time_limit) if args.time_limit > 0 else None

    def out_of_time(self):
        return self.deadline is not None and time.monotonic() > self.deadline

    def run_once(self, job, locale, out_path=os.devnull, err_path=os.devnull, watch=False):
        """(seconds, peak resident KiB, exit status, temporary bytes, files left), or None
        when out of time."""
        if job.parts:
            runs = [self.run_once(part, locale) for part in job.parts]
            if any(run is None for run in runs):
                return None
            return (sum(run[0] for run in runs), max(run[1] for run in runs),
                    max(run[2] for run in runs), max(run[3] for run in runs),
                    [name for run in runs for name in run[4]])
        command = [self.measure, "--timeout", str(self.args.timeout), "--err", err_path]
        command += ["--in-pipe" if job.in_pipe else "--in", job.in_path]
        command += ["--out-pipe"] if job.out_pipe else ["--out", out_path]
        if watch:
            command += ["--watch", self.tmp]
        report = subprocess.run(command + ["--"] + job.argv, env=dict(self.base, LC_ALL=locale),
                                stdout=subprocess.PIPE, check=True).stdout.split()
        left = sorted(os.listdir(self.tmp))
        for name in left:  # clear it for the next run; the caller reports what was left
            path = os.path.join(self.tmp, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)
        if report == [b"timeout"]:
            return None
        return float(report[0]), int(report[1]), int(report[2]), int(report[3]), left

    def timed(self, pairs, runs):
        """Times each (Result, Job) up to `runs` times, taking turns, so that a change in the
        machine's load falls on all of them alike. A result is not run again once its timed
        runs add up to --budget seconds, nor after the time limit; one already noted (wrong
        output, not finished) not at all."""
        spent = {id(result): 0.0 for result, _ in pairs}
        for _ in range(runs):
            for result, job in pairs:
                if result.note:
                    continue
                if result.times and (spent[id(result)] >= self.args.budget or
                                     self.out_of_time()):
                    continue
                if not result.times and self.out_of_time():
                    result.note = "not run (time limit)"
                    continue
                run = self.run_once(job, result.locale)
                if run is None:
                    result.note, result.times = "not finished (> %g s)" % self.args.timeout, []
                    continue
                if run[2] != 0:  # the checked run ended well: the figures would mislead
                    result.note = "wrong output: status %d in a timed run" % run[2]
                    result.times = []
                    continue
                result.times.append(run[0])
                spent[id(result)] += run[0]
                result.peak_kib = max(result.peak_kib, run[1])
                result.left += run[4]
        return [result for result, _ in pairs]

    def checked(self, tool, locale, size, job, count, expected, keep=None):
        """A Result of `job` run once with its output kept (in `keep`, if given) and its
        entries checked with `count`; not yet timed."""
        result = Result(tool, locale, size)
        if self.out_of_time():
            result.note = "not run (time limit)"
            return result
        print("  checking %s, %s" % (tool, locale), file=sys.stderr, flush=True)
        out = keep or os.path.join(self.work, "output")
        err = os.path.join(self.work, "errors")
        kept = Job(job.argv, job.in_path, job.in_pipe, out_pipe=False)
        first = self.run_once(kept, locale, out, err, watch=tool in PROGRAMS)
        if first is None:
            result.note = "not finished (> %g s)" % self.args.timeout
            return result
        result.entries = count(out)
        result.out_bytes = os.path.getsize(out)
        if tool in PROGRAMS:
            result.temp_bytes = first[3]
            result.left = first[4]
        if keep is None:
            os.unlink(out)
        if first[2] != 0 or result.entries != expected:
            with open(err, "rb") as f:
                complaint = f.read().decode("utf-8", "replace").strip().split("\n")[0]
            result.note = "wrong output: status %d, %d entries, expected %d %s" % (
                first[2], result.entries, expected, complaint)
            return result
        result.peak_kib = first[1]
        return result


# How many entries each tool printed, from the file of its output.
def count_pirsut(path):
    count, tail = 0, b""
    with open(path, "rb") as f:
        while True:
            chunk = f.read(1 << 22)
            if not chunk:
                return count
            data = tail + chunk
            count += data.count(ENTRY_MARK)
            tail = data[-(len(ENTRY_MARK) - 1):]


def read_all(path):
    with open(path, "rb") as f:
        return f.read()


def count_calendar(path):
    return sum(1 for line in read_all(path).split(b"\n") if b"\t" in line)


def count_remind(path):
    return sum(1 for line in read_all(path).split(b"\n")
               if line and line != b"No reminders." and not line.startswith(b"Reminders for "))


def count_pal(path):
    return sum(1 for line in read_all(path).split(b"\n") if line.startswith(b"* "))


def count_number(path):
    return int(read_all(path))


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


class Files:
    """The generated schedules, each made once and kept for the whole benchmark."""

    def __init__(self, work, seed):
        self.work, self.seed = work, seed
        self.lines = {}  # lines wanted -> [generate.Line]
        self.paths = {}  # (lines wanted, format or "large") -> path

    def records(self, lines):
        if lines not in self.lines:
            print("generating %d lines ..." % lines, file=sys.stderr, flush=True)
            self.lines[lines] = generate.generate(lines, self.seed)
        return self.lines[lines]

    def path(self, lines, fmt):
        if (lines, fmt) not in self.paths:
            path = os.path.join(self.work, "schedule-%d%s" % (lines, SUFFIXES[fmt]))
            if fmt == "utf8":  # the twin of the program's own file
                once = read_all(self.path(lines, "pirsut"))
                with open(path, "wb") as f:
                    f.write(once.decode("cp932").encode("utf-8"))
            else:
                with open(path, "wb") as f:
                    generate.write(fmt, self.records(lines), f)
            self.paths[(lines, fmt)] = path
        return self.paths[(lines, fmt)]

    def large(self, lines):
        if (lines, "large") not in self.paths:
            once = read_all(self.path(lines, "pirsut"))
            path = os.path.join(self.work, "schedule-%dx%d.dat" % (lines, LARGE_COPIES))
            with open(path, "wb") as f:
                for _ in range(LARGE_COPIES):
                    f.write(once)
            self.paths[(lines, "large")] = path
        return self.paths[(lines, "large")]


class Plan:
    """Builds the rows and measures them."""

    def __init__(self, bench, files, pirsut, floor):
        self.bench, self.files, self.pirsut, self.floor = bench, files, pirsut, floor
        self.args = bench.args
        self.first = datetime.date.today()

    def argv(self, path, days):
        # /D pins the window to the date the other tools are given, whatever the clock does.
        return [self.pirsut, "/F" + path, "/D" + self.first.strftime("%m/%d"),
                "/S0", "/E%d" % (days - 1), "/M"]

    def expected(self, lines, days, copies=1):
        dates = generate.window(self.first, days)
        return copies * generate.expected_entries("pirsut", self.files.records(lines), dates)

    def programs(self, row, path, expected, tools=(PROGRAM, FROM_PIPE)):
        """The program's checked runs over `path` in both locales: [(Result, Job)]."""
        size = os.path.getsize(path)
        pairs = []
        for tool in tools:
            for locale in LOCALES:
                if tool == FROM_PIPE:
                    job = Job([self.pirsut, "/F/dev/stdin"] + self.argv(path, row.days)[2:],
                              in_path=path, in_pipe=True)
                elif tool == HOLIDAYS:
                    job = Job(self.argv(path, row.days) + ["--holidays"])
                elif tool == MONTH:
                    job = Job(self.argv(path, row.days) + ["--month"])
                else:
                    job = Job(self.argv(path, row.days))
                pairs.append((self.bench.checked(tool, locale, size, job, count_pirsut,
                                                 expected), job))
        return pairs

    def floors(self, row, path, per_day=True):
        with open(path, "rb") as f:
            feeds = f.read().count(b"\n")
        passes = ((("floor", row.days),) if per_day else ()) + (("one-pass floor", 1),)
        pairs = []
        for tool, count in passes:
            job = Job([self.floor, path, str(count)])
            pairs.append((self.bench.checked(tool, "C", row.size, job, count_number,
                                             feeds * count), job))
        return pairs

    def measured(self, row, pairs):
        print("%s: timing ..." % row.title, file=sys.stderr, flush=True)
        row.results += self.bench.timed(pairs, self.args.runs)
        return row

    def grid(self):
        rows = []
        for lines in self.args.sizes:
            path = self.files.path(lines, "pirsut")
            for days in self.args.windows:
                row = Row("grid", lines, days, os.path.getsize(path), "")
                print("%s:" % row.title, file=sys.stderr, flush=True)
                pairs = self.programs(row, path, self.expected(lines, days),
                                      tools=(PROGRAM, FROM_PIPE, HOLIDAYS, MONTH))
                rows.append(self.measured(row, pairs + self.floors(row, path)))
        return rows

    def twins(self):
        """366 days over the UTF-8 twin of each file of the grid, beside the Shift_JIS file."""
        rows, days = [], 366
        for lines in self.args.sizes:
            path = self.files.path(lines, "utf8")
            row = Row("twins", lines, days, os.path.getsize(path), "the UTF-8 twin")
            print("%s:" % row.title, file=sys.stderr, flush=True)
            pairs = self.programs(row, path, self.expected(lines, days))
            pairs += self.programs(row, self.files.path(lines, "pirsut"),
                                   self.expected(lines, days), tools=(SHIFT_JIS,))
            rows.append(self.measured(row, pairs + self.floors(row, path, per_day=False)))
        return rows

    def long(self):
        """Windows of --long-windows days over the --pipe-lines file, beside 366 days."""
        rows, lines = [], self.args.pipe_lines
        path = self.files.path(lines, "pirsut")
        for days in self.args.long_windows:
            row = Row("long", lines, days, os.path.getsize(path), "")
            print("%s:" % row.title, file=sys.stderr, flush=True)
            pairs = self.programs(row, path, self.expected(lines, days), tools=(PROGRAM,))
            for locale in LOCALES:
                job = Job(self.argv(path, 366))
                pairs.append((self.bench.checked(YEAR, locale, row.size, job, count_pirsut,
                                                 self.expected(lines, 366)), job))
            rows.append(self.measured(row, pairs))
        return rows

    def pipe(self):
        lines, days = self.args.pipe_lines, 366
        path = self.files.path(lines, "pirsut")
        row = Row("pipe", lines, days, os.path.getsize(path), "output through a pipe")
        print("%s:" % row.title, file=sys.stderr, flush=True)
        expected = self.expected(lines, days)
        pairs, outputs = [], []
        for locale in LOCALES:
            output = os.path.join(self.bench.work, "pipe-output-" + locale)
            job = Job(self.argv(path, days), out_pipe=True)
            ours = self.bench.checked(THROUGH_PIPE, locale, row.size, job, count_pirsut,
                                      expected, keep=output)
            pairs.append((ours, job))
            if os.path.exists(output):
                outputs.append(output)
                if not ours.note:
                    limit = Result("limit", locale, row.size)
                    limit.out_bytes = os.path.getsize(output)
                    pairs.append((limit, Job(None, parts=[
                        Job(["cat", path]), Job(["cat", output], out_pipe=True)])))
        self.measured(row, pairs)
        for output in outputs:
            os.unlink(output)
        return row

    def large(self, grid):
        lines, days = self.args.large_lines, 366
        path = self.files.large(lines)
        row = Row("large", lines, days, os.path.getsize(path),
                  "the %d-line file %d times" % (lines, LARGE_COPIES))
        print("%s:" % row.title, file=sys.stderr, flush=True)
        pairs = self.programs(row, path, self.expected(lines, days, LARGE_COPIES))
        pairs += self.floors(row, path, per_day=False)
        reference = next((r for r in grid
                          if r.kind == "grid" and r.lines == lines and r.days == days), None)
        if reference is None:  # the file once, for the comparison
            pairs += self.programs(row, self.files.path(lines, "pirsut"),
                                   self.expected(lines, days), tools=(ONCE,))
        return self.measured(row, pairs)

    def peers(self, rows):
        for row in rows:
            dates = generate.window(self.first, row.days)
            for peer in self.args.peers:
                path = self.files.path(row.lines, peer)
                size = os.path.getsize(path)
                if shutil.which(peer) is None:
                    row.results.append(Result(peer, "C.UTF-8", size, "not installed"))
                    continue
                print("%s: %s" % (row.title, peer), file=sys.stderr, flush=True)
                expected = generate.expected_entries(peer, self.files.records(row.lines), dates)
                # The other tools read their files as UTF-8 and need a locale that says so.
                job = Job(peer_command(peer, path, self.first, row.days))
                result = self.bench.checked(peer, "C.UTF-8", size, job, PEER_COUNTS[peer],
                                            expected)
                row.results += self.bench.timed([(result, job)], self.args.runs)

    def default_run(self, sample):
        """The default run on the sample file beside the program, /bin/true, cat of the
        sample."""
        jobs = [(PROGRAM, locale, [self.pirsut]) for locale in LOCALES]
        jobs += [("/bin/true", "C", ["/bin/true"]), ("cat", "C", ["cat", sample])]
        print("the default run: timing ...", file=sys.stderr, flush=True)
        return self.bench.timed([(Result(tool, locale), Job(argv)) for tool, locale, argv in jobs],
                                self.args.short_runs)


def fmt_seconds(value):
    if value is None:
        return ""
    return "%.4f" % value if value < 1 else "%.3f" % value if value < 10 else "%.2f" % value


def fmt_mib(kib):
    return "%.1f" % (kib / 1024)


def fmt_mb(size):
    return "%.1f" % (size / 1e6) if size >= 1e5 else "%.3f" % (size / 1e6)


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


def ratio(a, b):
    return a.median / b.median if a and b and a.median and b.median else None


def ratios(label, a, b, timeout):
    """(label, the ratio of the medians, the ratio of the minimums) of the runs a and b; when a
    did not finish, (label, the least the ratio can be, None, "at least")."""
    if a and b and a.unfinished and b.median:
        return label, timeout / b.median, None, "at least"
    if not (a and b and a.median and b.median):
        return label, None, None
    return label, a.median / b.median, a.minimum / b.minimum


def base_of(row, result):
    """What a result of the row is divided by in the table: the one-pass floor, or for the row
    through a pipe, the limit in the same locale."""
    if row.kind == "pipe":
        return row.get("limit", result.locale)
    return row.get("one-pass floor")


def tool_lines(row):
    """The results of a row, one line per tool: [(tool, {locale: Result})]."""
    lines = []
    for result in row.results:
        for tool, by_locale in lines:
            if tool == result.tool:
                by_locale[result.locale] = result
                break
        else:
            lines.append((result.tool, {result.locale: result}))
    return lines


def both(by_locale, cell):
    """A cell for each locale that has a result, "C / C.UTF-8" when both have."""
    cells = [cell(by_locale[locale]) for locale in LOCALES if locale in by_locale]
    return " / ".join(c for c in cells if c)


def print_tables(args, rows, defaults):
    print("%s on %s. Median and minimum of up to %d runs (fewer once they add up to %g s) after "
          "one checked run; seconds. Times in C and in C.UTF-8; the other cells give C / "
          "C.UTF-8 where the tool runs in both. ÷ base: the median over the one-pass floor, or "
          "in the row through a pipe over the limit. Peak resident memory in MiB; temp: the "
          "most temporary space the run held at once, in MB, beside the output's size." % (
              datetime.date.today().isoformat(), machine(), args.runs, args.budget))
    print()
    print("| row | tool | C median | C min | C.UTF-8 median | C.UTF-8 min | C.UTF-8 ÷ C "
          "| ÷ base | peak RSS | temp | output | entries |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for row in rows:
        for tool, by_locale in tool_lines(row):
            times = []
            for locale in LOCALES:
                result = by_locale.get(locale)
                if result is None:
                    times += ["", ""]
                elif result.note:
                    times += [result.note, ""]
                else:
                    times += [fmt_seconds(result.median), fmt_seconds(result.minimum)]
            utf8 = (ratio(by_locale.get("C.UTF-8"), by_locale.get("C")) if tool in PROGRAMS
                    else None)
            over = both(by_locale, lambda r: "%.3g" % ratio(r, base_of(row, r))
                        if ratio(r, base_of(row, r)) and r.tool != base_of(row, r).tool else "")
            peak = both(by_locale, lambda r: fmt_mib(r.peak_kib) if r.times else "")
            temp = both(by_locale, lambda r: "" if r.temp_bytes is None else fmt_mb(r.temp_bytes))
            output = both(by_locale, lambda r: fmt_mb(r.out_bytes)
                          if r.out_bytes is not None and r.tool in PROGRAMS + ("limit",) else "")
            entries = both(by_locale, lambda r: "" if r.entries is None else str(r.entries))
            print("| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                row.title, tool, " | ".join(times), "%.2f" % utf8 if utf8 else "", over, peak,
                temp, output, entries))
    if defaults:
        print()
        print("The default run (no options, the sample file beside the program, standard input "
              "from /dev/null), up to %d runs:" % args.short_runs)
        print()
        print("| run | locale | median | min | ÷ /bin/true | peak RSS |")
        print("|---|---|---:|---:|---:|---:|")
        true = next(r for r in defaults if r.tool == "/bin/true")
        for result in defaults:
            over = "—" if result is true else "%.3g" % ratio(result, true)
            print("| %s | %s | %.5f | %.5f | %s | %s |" % (
                result.tool, result.locale, result.median, result.minimum, over,
                fmt_mib(result.peak_kib)))


def verdict(held):
    return held if isinstance(held, str) else {
        True: "holds", False: "MISSED", None: "not decided"}[held]


def combined(parts):
    """One verdict from several: missed if any is, else not decided if any is."""
    if any(p is False for p in parts):
        return False
    return None if any(p is None for p in parts) else True


def per_locale(name, pairs, limit, unit="×", digits=3):
    """A target that holds for each of several runs: pairs are (label, figure or None), or
    (label, figure or None, figure of the minimums or None) for a ratio of two runs, where the
    figure decides and the ratio of the fastest runs is shown beside it."""
    def holds(pair):
        if pair[1] is None:
            return None
        if len(pair) > 3:  # a bound from below: it tells only when it is above the limit
            return False if pair[1] > limit else None
        return pair[1] <= limit

    held = combined([holds(pair) for pair in pairs])
    cells = []
    for pair in pairs:
        cell = "%s %s%s" % (pair[0], pair[3] + " " if len(pair) > 3 else "",
                            "not measured" if pair[1] is None
                            else "%.*g %s" % (digits, pair[1], unit))
        if len(pair) > 2 and pair[2] is not None:
            cell += " (min %.*g %s)" % (digits, pair[2], unit)
        cells.append(cell)
    return name, held, ", ".join(cells)


def targets(args, rows, defaults, before):
    checks = []
    startup = next((r.median for r in defaults if r.tool == PROGRAM and r.locale == "C"), None)
    grid = {(row.lines, row.days): row for row in rows if row.kind == "grid"}
    for row in rows:
        where = row.title
        # One line for each target on all the program's runs of the row: (label, figure).
        peaks, spaces, locales, left = [], [], [], set()
        for tool, by_locale in tool_lines(row):
            if tool not in PROGRAMS:
                continue
            label = "" if tool == PROGRAM else tool.replace(PROGRAM + " ", "").replace(
                PROGRAM + ", ", "") + " "
            for locale in LOCALES:
                r = by_locale.get(locale)
                if r is None:
                    continue
                peaks.append((label + locale, r.peak_kib / 1024 if r.times else None))
                spaces.append((label + locale, r.temp_bytes / r.out_bytes
                               if r.temp_bytes is not None and r.out_bytes else None))
                left.update(r.left)
            if "C" in by_locale and "C.UTF-8" in by_locale:
                c, utf8 = by_locale["C"], by_locale["C.UTF-8"]
                if c.out_bytes is not None and c.out_bytes == utf8.out_bytes:
                    # The weekdays alone differ: the locale is missing and the program fell
                    # back to C, so the comparison would say nothing.
                    checks.append(("%s: C.UTF-8 converts the output" % where, False,
                                   "as large as in C: is the locale C.UTF-8 installed?"))
                locales.append(ratios(label.strip() or PROGRAM, utf8, c, args.timeout))
        if peaks:
            checks.append(per_locale("%s: peak RSS at most %d MiB" % (
                where, MEMORY_LIMIT_KIB // 1024), peaks, MEMORY_LIMIT_KIB / 1024, "MiB", 2))
            checks.append(per_locale("%s: temporary space at most the output" % where, spaces,
                                     1.0, "× the output"))
        if locales:
            checks.append(per_locale("%s: C.UTF-8 within %g × C" % (where, UTF8_RATIO_LIMIT),
                                     locales, UTF8_RATIO_LIMIT))
        if left:
            checks.append(("%s: nothing left in TMPDIR" % where, False,
                           "left " + ", ".join(sorted(left))))
        one_pass = row.get("one-pass floor")
        if row.kind == "grid" and row.days >= 366 and row.lines in ONE_PASS_LIMITS:
            for locale, limit in zip(LOCALES, ONE_PASS_LIMITS[row.lines]):
                checks.append(per_locale(
                    "%s: at most %g × the one-pass floor in %s" % (where, limit, locale),
                    [ratios(locale, row.get(PROGRAM, locale), one_pass, args.timeout)], limit))
        if row.get(HOLIDAYS):
            checks.append(cost_target(row, startup, HOLIDAYS, HOLIDAYS_COST_LIMIT))
        if row.get(MONTH):
            checks.append(cost_target(row, startup, MONTH, MONTH_COST_LIMIT))
        floor = row.get("floor")
        if row.kind == "grid" and row.days >= 366 and row.lines >= 100000 and floor:
            checks.append(per_locale(
                "%s: at most %g × the floor" % (where, FLOOR_RATIO_LIMIT),
                [ratios(locale, row.get(PROGRAM, locale), floor, args.timeout)
                 for locale in LOCALES], FLOOR_RATIO_LIMIT))
        if row.kind == "pipe":
            checks.append(per_locale(
                "%s: at most %g × the limit" % (where, PIPE_LIMIT),
                [ratios(locale, row.get(THROUGH_PIPE, locale), row.get("limit", locale),
                        args.timeout) for locale in LOCALES], PIPE_LIMIT))
        if row.kind == "twins":
            checks.append(per_locale(
                "%s: at most %g × the Shift_JIS file" % (where, TWIN_LIMIT),
                [ratios(locale, row.get(PROGRAM, locale), row.get(SHIFT_JIS, locale),
                        args.timeout) for locale in LOCALES], TWIN_LIMIT))
        if row.kind == "long" and row.days > 366:
            limit = LONG_LIMIT * row.days / 4000
            checks.append(per_locale(
                "%s: at most %.3g × 366 days" % (where, limit),
                [ratios(locale, row.get(PROGRAM, locale), row.get(YEAR, locale),
                        args.timeout) for locale in LOCALES], limit))
        if row.kind == "large":
            once = grid.get((row.lines, row.days))
            pairs = []
            for locale in LOCALES:
                reference = once.get(PROGRAM, locale) if once else row.get(ONCE, locale)
                pairs.append(ratios(locale, row.get(PROGRAM, locale), reference, args.timeout))
            checks.append(per_locale("%s: at most %g × %d days × the file once" % (
                where, LARGE_LIMIT, row.days), pairs, LARGE_LIMIT))
        checks += peer_targets(args, row, startup)
    checks += line_target(rows)
    true = next((r for r in defaults if r.tool == "/bin/true"), None)
    if true:
        checks.append(per_locale(
            "the default run within %g × /bin/true" % TRUE_RATIO_LIMIT,
            [ratios(r.locale, r, true, args.timeout) for r in defaults if r.tool == PROGRAM],
            TRUE_RATIO_LIMIT))
    if before is not None:
        checks += before_targets(rows, defaults, before)
    return checks


def line_fit(points):
    """The straight line time = a + b × days nearest to (days, time) points: (a, b)."""
    n = len(points)
    mean_x = sum(x for x, _ in points) / n
    mean_y = sum(y for _, y in points) / n
    spread = sum((x - mean_x) ** 2 for x, _ in points)
    b = sum((x - mean_x) * (y - mean_y) for x, y in points) / spread
    return mean_y - b * mean_x, b


def line_target(rows):
    """The long windows' times on one straight line: the worst window's distance from the line
    fitted to them all, in each locale."""
    longs = sorted((row for row in rows if row.kind == "long"), key=lambda row: row.days)
    if len({row.days for row in longs}) < 3:
        return []
    pairs = []
    for locale in LOCALES:
        points = [(row.days, row.get(PROGRAM, locale).median) for row in longs
                  if row.get(PROGRAM, locale) and row.get(PROGRAM, locale).median]
        if len({x for x, _ in points}) < 3:
            pairs.append((locale, None))
            continue
        a, b = line_fit(points)
        worst, where = max((abs(y - (a + b * x)) / (a + b * x), x) for x, y in points)
        pairs.append(("%s (%.4f s + %.4f ms × days; worst %d days)" % (
            locale, a, 1000 * b, where), 100 * worst))
    name = "long windows of %d to %d days: each within %d %% of one straight line" % (
        longs[0].days, longs[-1].days, round(100 * LINE_LIMIT))
    return [per_locale(name, pairs, 100 * LINE_LIMIT, "%", 2)]


def cost_target(row, startup, tool, limit):
    """The run `tool`, the listing with one word more, at most `limit` slower than without it."""
    name = "%s: with %s at most %d %% slower" % (
        row.title, tool.split(" ", 1)[1], round(limit * 100))
    costs = []
    for locale in LOCALES:
        ours, other = row.get(PROGRAM, locale), row.get(tool, locale)
        costs.append((locale, 100 * (other.median / ours.median - 1)
                      if ours and other and ours.median and other.median else None))
    ours = row.get(PROGRAM, "C")
    if startup and ours and ours.median and ours.median < STARTUP_BOUND * startup:
        return (name, "start-up decides", ", ".join(
            "%s %+.1f %%" % (locale, cost) for locale, cost in costs if cost is not None))
    return per_locale(name, costs, 100 * limit, "%", 2)


def peer_targets(args, row, startup):
    ours = row.get(PROGRAM, "C.UTF-8")  # the peers run in C.UTF-8 too
    peers = [r for r in row.results if r.tool in PEERS]
    if not peers or ours is None or ours.median is None:
        return []
    where = row.title
    if startup and ours.median < STARTUP_BOUND * startup:
        return [("%s against the peers" % where, "start-up decides",
                 "under %g × the default run's %.4f s: no peer target" % (
                     STARTUP_BOUND, startup))]
    floor = row.get("floor")
    checks = []
    for peer in peers:
        name = "%s: more than %g × faster than %s (C.UTF-8)" % (where, PEER_SPEEDUP, peer.tool)
        if peer.unfinished:
            bound = args.timeout / ours.median
            checks.append((name, True if bound > PEER_SPEEDUP else None,
                           "%s stopped at %g s: at least %.1f × faster" % (
                               peer.tool, args.timeout, bound)))
        elif peer.median is not None:
            figure = "%.1f × faster" % (peer.median / ours.median)
            if floor and floor.median:
                figure += "; the floor itself is %.1f × faster" % (peer.median / floor.median)
            checks.append((name, ours.median * PEER_SPEEDUP < peer.median, figure))
    return checks


def before_targets(rows, defaults, before):
    """No run of the program slower than in the earlier run of --before."""
    earlier = {(r["row"], r["tool"], r["locale"]): r["median"] for r in before["results"]}
    checks = []
    runs = [(row.key, r) for row in rows for r in row.results] + [("default", r)
                                                                  for r in defaults]
    for key, result in runs:
        if result.tool not in PROGRAMS or result.median is None:
            continue
        then = earlier.get((key, result.tool, result.locale))
        if then:
            now = result.median / then
            checks.append(("%s, %s, %s: not slower than before" % (
                key, result.tool, result.locale), now <= BEFORE_TOLERANCE,
                "%.3g × the earlier %s s (noise allowed up to %g ×)" % (
                    now, fmt_seconds(then), BEFORE_TOLERANCE)))
    return checks


def write_json(path, args, rows, defaults):
    results = [dict(r.record(), row=row.key, title=row.title) for row in rows
               for r in row.results]
    results += [dict(r.record(), row="default", title="the default run") for r in defaults]
    with open(path, "w") as f:
        json.dump({"date": datetime.date.today().isoformat(), "machine": machine(),
                   "results": results}, f, indent=1, ensure_ascii=False)


def numbers(text):
    return [int(n) for n in text.split(",") if n]


def choices(allowed, aliases=None):
    def parse(text):
        words = []
        for word in (w for w in text.split(",") if w):
            words += (aliases or {}).get(word, [word])
        unknown = [w for w in words if w not in allowed]
        if unknown:
            raise argparse.ArgumentTypeError("unknown: " + ",".join(unknown))
        return words
    return parse


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True,
                        help="build folder with pirsut and bench/ (configured with PIRSUT_BENCH)")
    parser.add_argument("--rows", type=choices(ROWS, {"new": ["pipe", "large", "twins", "long",
                                                              "default"]}),
                        default=list(ROWS),
                        help="rows to run, comma-separated: %s; new is all but grid" %
                        ",".join(ROWS))
    parser.add_argument("--sizes", type=numbers, default=[1000, 100000, 1000000],
                        help="lines of the generated files of the grid, comma-separated")
    parser.add_argument("--windows", type=numbers, default=[9, 366],
                        help="days listed in the grid, comma-separated")
    parser.add_argument("--pipe-lines", type=int, default=1000000,
                        help="lines of the file of the row through a pipe and the long windows")
    parser.add_argument("--long-windows", type=numbers, default=LONG_WINDOWS,
                        help="days of the long windows, comma-separated")
    parser.add_argument("--large-lines", type=int, default=1000000,
                        help="lines of the file that the large row reads %d times" % LARGE_COPIES)
    parser.add_argument("--runs", type=int, default=9, help="timed runs of each tool at most")
    parser.add_argument("--budget", type=float, default=10.0,
                        help="seconds of timed runs after which a tool is not run again")
    parser.add_argument("--short-runs", type=int, default=50,
                        help="timed runs of the default run and of what it is compared with")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="seconds after which a run is stopped as not finished")
    parser.add_argument("--time-limit", type=float, default=1200.0,
                        help="seconds after which nothing more is started (0: no limit)")
    parser.add_argument("--peers", type=choices(PEERS), default=list(PEERS),
                        help="other tools to time, comma-separated: " + ",".join(PEERS))
    parser.add_argument("--seed", type=int, default=1, help="seed of the generated files")
    parser.add_argument("--json", help="file to write the figures to")
    parser.add_argument("--before", help="figures of an earlier run (--json) to compare with")
    args = parser.parse_args()

    before = None
    if args.before:
        with open(args.before) as f:
            before = json.load(f)
    args.build = os.path.abspath(args.build)
    pirsut = os.path.join(args.build, "pirsut")
    floor = os.path.join(args.build, "bench", "pirsut_floor")
    sample = os.path.join(args.build, "Welmar.dat")
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="pirsut-bench-") as work:
        bench = Bench(args, work)
        plan = Plan(bench, Files(work, args.seed), pirsut, floor)
        defaults = plan.default_run(sample) if "default" in args.rows else []
        rows = plan.grid() if "grid" in args.rows else []
        if "pipe" in args.rows:
            rows.append(plan.pipe())
        if "large" in args.rows:
            rows.append(plan.large(rows))
        if "twins" in args.rows:
            rows += plan.twins()
        if "long" in args.rows:
            rows += plan.long()
        plan.peers([row for row in rows if row.kind == "grid"])
    print_tables(args, rows, defaults)
    print()
    print("Targets:")
    print()
    for name, held, figure in targets(args, rows, defaults, before):
        print("- %s: %s (%s)" % (name, verdict(held), figure))
    print()
    print("The benchmark took %.0f s." % (time.monotonic() - started))
    if args.json:
        write_json(args.json, args, rows, defaults)
    status = 0
    for row in rows:
        for result in row.results:
            if result.wrong:
                print("%s on %s: %s" % (result.tool, row.title, result.note), file=sys.stderr)
                status = 1
            if result.left:
                print("%s on %s left in TMPDIR: %s" % (result.tool, row.title,
                                                       ", ".join(sorted(set(result.left)))),
                      file=sys.stderr)
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
