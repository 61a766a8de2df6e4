#!/usr/bin/env python3
"""Bad input, end to end: the real program against what a case folder cannot hold.

Each row runs the program and checks its exact output, its standard error and how it ended.
The rows here need files made at test time (too big, or random), a user without the right to
read, a limit of memory, or standard descriptors closed, full, non-blocking or cut off. The pager
prompts only when standard output is a terminal: the rows that need its key wait run with standard
output on a pseudo-terminal and standard input as the row says. The other rows of the same table
are elsewhere, so that nothing is tested twice:

  case folders (run_cases.py): missing-file, missing-directory, variable-empty (an empty
    PIRSUT), directory-as-file, empty-file, only-line-feeds, bad-bytes (zero bytes in an entry,
    invalid Shift_JIS), cr-only-line-ends, truncated-character-at-end
  on a real terminal (tests/pty): every signal that ends a key wait, the terminal's attributes
    restored; signals ignored from the start; a stop and a continue at the prompt; SIGINT during
    output; an Escape sequence at a prompt; output to a pipe or a file, which never waits
  a file that cannot be rewound: the case schedule-from-a-pipe (/F/dev/stdin) and the row here
    for a process substitution; schedule/schedule_file_test.cc reads a FIFO

Expected listings are put together here from the file's lines, as the file format describes
them, so that a generated file needs no expected output on disk.

  bad_input.py --program PIRSUT_E2E [ROW...]
"""
import argparse
import contextlib
import datetime
import errno
import fcntl
import hashlib
import os
import pwd
import random
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import tty

TODAY = datetime.date(2026, 12, 20)  # a Sunday


def sjis(text):
    return text.encode("cp932")


BANNER = b"Pirsut Ver.0.40 - schedule viewer\n"
NO_FILE = BANNER + sjis("ファイルが見つからない鴨\n")
TITLE = (b"\x1b[33m====\x1b[37m " + sjis("ぺるねちゃんの予定表") + b"(\xab Version 0.40 \x1b[33m"
         + b"=" * 37 + b"\x1b[m\n")
SEPARATOR = b"\x1b[33m" + b"=" * 78 + b"\x1b[m\n"
WEEKDAYS = [b"\x1b[31m" + sjis("日"), sjis("月"), sjis("火"), sjis("水"), sjis("木"), sjis("金"),
            b"\x1b[36m" + sjis("土")]  # Sunday first
PROMPT = b"\x1b[45m" + sjis("キーをおしてね☆") + b"\x1b[0m"  # the cursor waits behind it
PROMPT_ERASED = b"\r\x1b[K"  # back to the prompt line's start, and the line erased
PROMPT_BLANKED_OUT = b"\r" + b" " * 16 + b"\r"  # the same where TERM=dumb
ABORT = b"\x1b[43m" + sjis("中断します☆") + b"\x1b[0m    \n"
PAGE_LINES = 21


def uncoloured(output):
    """`output` without its colour sequences, as NO_COLOR has it."""
    return re.sub(rb"\x1b\[[0-9;]*m", b"", output)


def date_line(day):
    return (b" " * 35 + b"%4d" % day.year + sjis("年") + b"%2d" % day.month + sjis("月")
            + b"%2d" % day.day + sjis("日") + b"  " + WEEKDAYS[day.isoweekday() % 7]
            + sjis("曜日") + b"\x1b[m\n")


def records(schedule):
    """(month field, day field, entry text) of every line that can be a record."""
    parts = schedule.split(b"\n")
    lines = [part + b"\n" for part in parts[:-1]] + ([parts[-1]] if parts[-1] else [])
    found = []
    for line in lines:
        record = line[1:] if line.startswith(b"p") else line
        if len(record) < 5 or record[17:18] == b",":
            continue
        found.append((record[0:2], record[3:5], record[entry_start(record):].split(b"\0")[0]))
    return found


def entry_start(record):
    """Where the entry text of a Shift_JIS record starts: at byte 7, but where a two-byte
    character begins at byte 6, at byte 6, or behind it when it is the full-width blank."""
    lead, trail = record[5:6], record[6:7]
    if (lead and trail and (0x81 <= lead[0] <= 0x9f or 0xe0 <= lead[0] <= 0xfc)
            and (0x40 <= trail[0] <= 0x7e or 0x80 <= trail[0] <= 0xfc)):
        return 7 if record[5:7] == sjis("\u3000") else 5
    return 6


def conceals(parameters):
    """Whether the parameters of a colour sequence hide the text: an 8 that is no colour number
    (behind 38, 48 or 58 and 5, or 2 and three of them), nor in the form with colons."""
    numbers = parameters.split(b";")
    i = 0
    while i < len(numbers):
        number = numbers[i]
        i += 1
        if b":" in number:
            continue
        value = int(number or b"0")
        if value == 8:
            return True
        if value in (38, 48, 58) and i < len(numbers) and numbers[i] in (b"5", b"2"):
            i += 2 if numbers[i] == b"5" else 4
    return False


COLOUR_SEQUENCE = re.compile(rb"\x1b\[([0-9;:]*)m")


def shown_entry(text):
    """A Shift_JIS entry's text as it is written: only its characters and its colour act. A
    control byte (but the tab, the line feed and a carriage return before it) and 127 in caret
    form, "^M", "^?"; an escape that starts no colour sequence, or one that conceals, as "^["."""
    out = bytearray()
    at = 0
    while at < len(text):
        byte = text[at]
        # Matched where it stands, not in a copy of the rest: an entry may be megabytes long.
        colour = COLOUR_SEQUENCE.match(text, at) if byte == 0x1b else None
        if colour and not conceals(colour.group(1)):
            out += b"\x1b"
        elif byte == 0x0d and text[at + 1:at + 2] == b"\n":
            out += b"\r"
        elif (byte < 0x20 and byte not in (0x09, 0x0a)) or byte == 0x7f:
            out += b"^" + (b"?" if byte == 0x7f else bytes([byte + 0x40]))
        else:
            out.append(byte)
        at += 1
    return bytes(out)


def period_selects(period, month):
    if period == ord("1"):
        return month % 2 == 1
    divisor = abs(period - ord("0"))
    return divisor != 0 and month % divisor == 0


def listing(schedule, start, end, paged=False):
    """The output of a run over offsets start to end from TODAY whose key reads all find the
    input ended (paged) or that never pages (/M)."""
    table = records(schedule)
    out = [TITLE]
    counted = 0

    def count():
        nonlocal counted
        counted += 1
        if paged and counted % PAGE_LINES == 0:
            out.append(PROMPT + PROMPT_ERASED)

    for offset in range(start, end + 1):
        day = TODAY + datetime.timedelta(days=offset)
        out.append(date_line(day))
        count()
        month_text, day_text = b"%02d" % day.month, b"%02d" % day.day
        for month_field, day_field, text in table:
            if day_field != day_text:
                continue
            if month_field != month_text and not (
                    month_field[0] == ord("*") and period_selects(month_field[1], day.month)):
                continue
            out.append(b"        \x1b[37m" + shown_entry(text)
                       + (b"" if text.endswith(b"\n") else b"\n")
                       + b"\x1b[m")
            count()
        out.append(SEPARATOR)
        count()
    return b"".join(out)


class Skip(Exception):
    pass


class Rows:
    def __init__(self, program, work, failing_read=None):
        self.program = program
        self.work = work
        self.failing_read = failing_read

    def write(self, name, data):
        path = os.path.join(self.work, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def env(self, schedule):
        return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C",
                "PIRSUT_TEST_TODAY": TODAY.isoformat(), "PIRSUT": schedule}

    def run(self, schedule, args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, **extra):
        return subprocess.run([self.program] + args, env=self.env(schedule), stdin=stdin,
                              stdout=stdout, stderr=subprocess.PIPE, timeout=120, **extra)

    def start(self, schedule, args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=None,
              **extra):
        return subprocess.Popen([self.program] + args, env=env or self.env(schedule), stdin=stdin,
                                stdout=stdout, stderr=subprocess.PIPE, **extra)

    def start_on_terminal(self, schedule, args, stdin=subprocess.DEVNULL, **extra):
        """A run whose standard output is a terminal, where the pager prompts; its `stdout` reads
        that terminal's output as a pipe would be read."""
        output = TerminalOutput()
        child = self.start(schedule, args, stdin=stdin, stdout=output.terminal, **extra)
        output.started()
        child.stdout = output
        return child

    def run_on_terminal(self, schedule, args, stdin=subprocess.DEVNULL, **extra):
        child = self.start_on_terminal(schedule, args, stdin=stdin, **extra)
        stdout, stderr = communicate(child)
        return subprocess.CompletedProcess(child.args, child.returncode, stdout, stderr)


class TerminalOutput:
    """A pseudo-terminal for standard output, raw, so that the bytes written arrive unchanged
    (no CR added to a line feed). A thread reads it all as it comes, so that the run never waits
    for the test to read."""

    def __init__(self):
        self.master, self.terminal = os.openpty()
        tty.setraw(self.terminal)
        self.data = b""
        self.ended = False
        self.ready = threading.Condition()
        self.reader = threading.Thread(target=self._read_all, daemon=True)

    def started(self):
        os.close(self.terminal)  # the run holds the only other end: its end is the output's
        self.reader.start()

    def _read_all(self):
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # EIO: the other end is closed
                chunk = b""
            with self.ready:
                if not chunk:
                    self.ended = True
                    self.ready.notify_all()
                    return
                self.data += chunk
                self.ready.notify_all()

    def read1(self, size):
        with self.ready:
            while not self.data and not self.ended:
                self.ready.wait()
            chunk, self.data = self.data[:size], self.data[size:]
            return chunk

    def rest(self):
        self.reader.join(60)
        os.close(self.master)
        with self.ready:
            chunk, self.data = self.data, b""
            return chunk


def communicate(child, data=None, timeout=60):
    """Popen.communicate, for standard output on a terminal too."""
    if not isinstance(child.stdout, TerminalOutput):
        return child.communicate(data, timeout=timeout)
    if child.stdin:
        try:
            if data:
                child.stdin.write(data)
            child.stdin.close()
        except BrokenPipeError:
            pass
    stderr = child.stderr.read()
    child.wait(timeout=timeout)
    return child.stdout.rest(), stderr


def expect(problems, result, status, stdout, stderr=b""):
    if result.returncode != status:
        problems.append("status %d, expected %d" % (result.returncode, status))
    if stdout is not None and result.stdout != stdout:
        problems.append(difference(stdout, result.stdout))
    if stderr is not None and result.stderr != stderr:
        problems.append("standard error %r, expected %r" % (result.stderr[:300], stderr))


def difference(expected, actual):
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b),
              min(len(expected), len(actual)))
    return ("output differs at byte %d of %d (expected %d)\n  expected: %r\n  actual:   %r"
            % (at, len(actual), len(expected), expected[max(0, at - 40):at + 40],
               actual[max(0, at - 40):at + 40]))


HINT = b" (name the schedule file with PIRSUT=FILE or /FFILE)\n"


def cannot_open(path, reason):
    """The standard error of a run whose schedule file could not be opened."""
    return b"pirsut: cannot open " + path.encode() + b": " + reason + HINT


def one_line_naming(error):
    """The standard error of a run whose output could not be written."""
    return b"pirsut: cannot write the output: " + os.strerror(error).encode() + b"\n"


ROWS = []


def row(function):
    ROWS.append(function)
    return function


@row
def file_without_read_permission(rows, problems):
    """Reported like a missing file, for a user who may not read it."""
    os.chmod(rows.work, 0o755)
    program = os.path.join(rows.work, "pirsut")
    shutil.copy(rows.program, program)
    os.chmod(program, 0o755)
    secret = rows.write("secret.dat", b"12/22 secret\n")
    readable = rows.write("readable.dat", b"12/22 open\n")
    os.chmod(secret, 0)
    os.chmod(readable, 0o644)
    switch = {}
    if os.geteuid() == 0:
        try:
            nobody = pwd.getpwnam("nobody")
        except KeyError:
            raise Skip("running as root and there is no user nobody to run the program as")
        switch = {"user": nobody.pw_uid, "group": nobody.pw_gid, "extra_groups": []}
    elif os.access(secret, os.R_OK):
        raise Skip("this user may read a file of mode 000 and cannot run as another user")
    rows.program = program
    # The same user can read a readable file: the report below is about the permission alone.
    expect(problems, rows.run(readable, ["/M"], **switch), 0, listing(b"12/22 open\n", 2, 10))
    expect(problems, rows.run(secret, ["/M"], **switch), 1, NO_FILE,
           cannot_open(secret, b"Permission denied"))


@row
def five_megabyte_single_line(rows, problems):
    line = b"12/22 " + (b"0123456789abcdef" * (5 * 1024 * 1024 // 16)) + b"\n"
    schedule = line + b"12/22 after the long line\n"
    expect(problems, rows.run(rows.write("long.dat", schedule), ["/M"]), 0,
           listing(schedule, 2, 10))


MEMORY_LIMIT = 64 * 1024 * 1024


@contextlib.contextmanager
def folders_without_room(rows, name):
    """Yields the folders in which no file can grow past 1 MiB, each as (folder, setup for the
    child, the reason the program gives): the work folder under a file size limit (ulimit -f)
    with SIGXFSZ ignored, and, where the tests may mount one (as root), a full file system of
    1 MiB at `name` in it."""
    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1024 * 1024, 1024 * 1024))

    cases = [(rows.work, limit_file_size, os.strerror(errno.EFBIG))]
    full = os.path.join(rows.work, name)
    os.mkdir(full)
    mounted = os.geteuid() == 0 and subprocess.run(
        ["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", full], stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL).returncode == 0
    if mounted:
        cases.append((full, None, os.strerror(errno.ENOSPC)))
    try:
        yield cases
    finally:
        if mounted:
            subprocess.run(["umount", full])


def start_in_bounded_memory(rows, schedule, args):
    """Starts the program with its address space limited, where the build allows it (the
    sanitizers' runtime reserves far more address space than it uses). prlimit starts it, so
    that no copy of this process is counted in the child's peak resident size."""
    with open(rows.program, "rb") as f:
        sanitized = b"__asan_init" in f.read()
    limit = [] if sanitized else ["prlimit", "--as=%d" % MEMORY_LIMIT]
    return subprocess.Popen(limit + [rows.program] + args, env=rows.env(schedule),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)


def check_streamed_output(rows, problems, path, args, label, verb, expected, size):
    """Runs the program on `path` in bounded memory and compares its output, read as it comes,
    with `size` bytes hashed as `expected`; prints its peak RSS."""
    child = start_in_bounded_memory(rows, path, args)
    got = hashlib.sha256()
    got_size = 0
    rss = 0
    while True:
        chunk = child.stdout.read(1 << 20)
        if not chunk:
            break
        got.update(chunk)
        got_size += len(chunk)
        rss = max(rss, peak_rss(child))
    stderr = child.stderr.read()
    status = child.wait()
    print("  %s: peak RSS %d KiB" % (label, rss))
    if status != 0 or stderr:
        problems.append("status %d, standard error %r" % (status, stderr[:200]))
    if got_size != size or got.digest() != expected.digest():
        problems.append("%s %d bytes, expected %d, %s" % (
            verb, got_size, size, "the same hash" if got.digest() == expected.digest() else
            "another hash"))


def peak_rss(child):
    """The peak resident size in KiB of the program `child` runs so far (the process before it
    started the program does not count), or 0 once it has ended."""
    try:
        with open("/proc/%d/status" % child.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


@row
def two_hundred_megabyte_line_in_bounded_memory(rows, problems):
    # Made and compared a mebibyte at a time, so that the test holds no copy of the line either.
    unit = (b"0123456789abcdef" * 65536)
    units = 200
    path = os.path.join(rows.work, "long.dat")
    with open(path, "wb") as f:
        f.write(b"12/22 ")
        for _ in range(units):
            f.write(unit)
        f.write(b"\n12/22 after the long line\n")
    before, after = listing(b"12/22 @\n12/22 after the long line\n", 2, 10).split(b"@")
    expected = hashlib.sha256(before)
    for _ in range(units):
        expected.update(unit)
    expected.update(after)
    size = len(before) + units * len(unit) + len(after)
    check_streamed_output(rows, problems, path, ["/M"], "two-hundred-megabyte-line", "listed",
                          expected, size)


@row
def lines_longer_than_a_piece(rows, problems):
    # Read in pieces of 64 KiB: shown whole in the listing and in JSON, the last without a line
    # end too.
    long_line = b"x" * 200000 + b'"\\' + b"y" * 70000
    schedule = b"12/22 a\n12/22 " + long_line + b"\n12/22 " + b"z" * 100000
    expect(problems, rows.run(rows.write("long.dat", schedule), ["/M"]), 0,
           listing(schedule, 2, 10))
    entries = ",".join(['"a"', '"%s"' % long_line.decode().replace("\\", "\\\\").replace(
        '"', '\\"'), '"%s"' % ("z" * 100000)])
    expected = '{"date":"2026-12-22","weekday":2,"entries":[%s]}\n' % entries
    expect(problems, rows.run(rows.write("long.dat", schedule), ["--json", "/S2", "/E2"]), 0,
           expected.encode())
    # A colour sequence across the first piece's end still colours; other escapes are shown.
    for cut in range(1, 8):
        line = (b"12/22 " + b"x" * (65536 - 6 - cut) + b"\x1b[31;1mred\x1b[m \x1b]0;title\x07"
                + b"y" * 70000 + b"\x1b[2J\x1b\n")
        expect(problems, rows.run(rows.write("colour.dat", line), ["/M"]), 0,
               listing(line, 2, 10))


@row
def two_hundred_megabyte_line_checked_in_bounded_memory(rows, problems):
    """--check holds a fixed amount of a line too: a 200 MB line with two findings (no blank
    after its date, a byte that is no Shift_JIS) is reported whole behind each of them, under
    the same limit as the listing's row, and the line after it is counted."""
    unit = (b"0123456789abcdef" * 65536)
    units = 200
    path = os.path.join(rows.work, "long.dat")
    with open(path, "wb") as f:
        f.write(b"12/22x")
        for _ in range(units):
            f.write(unit)
        f.write(b"\x80\n12/22 after the long line\n")
    heads = [b"1" + sjis("行目 注意: 日付と本文の間には空白を入れます(6バイト目は表示しません): "),
             b"1" + sjis("行目 注意: Shift_JISとして読めないバイトがあります: ")]
    summary = sjis("2行を読みました: 表示できる 2行、表示されない 0行、カンマで消した 0行、"
                   "コメントと空行 0行\n")
    expected = hashlib.sha256()
    size = 0
    for head in heads:
        expected.update(head + b"12/22x")
        for _ in range(units):
            expected.update(unit)
        expected.update(b"\x80\n")
        size += len(head) + 6 + units * len(unit) + 2
    expected.update(summary)
    size += len(summary)
    check_streamed_output(rows, problems, path, ["--check"],
                          "two-hundred-megabyte-line, --check", "reported", expected, size)


@row
def endless_line_in_bounded_memory(rows, problems):
    # /dev/zero is one line without an end: read until interrupted, as cat would.
    child = start_in_bounded_memory(rows, "/dev/zero", ["/M"])
    time.sleep(3)
    if child.poll() is not None:
        problems.append("ended by itself, status %d: %r" % (child.returncode,
                                                            child.stderr.read()[:200]))
        return
    rss = peak_rss(child)
    child.send_signal(signal.SIGINT)
    child.stdout.read()
    stderr = child.stderr.read()
    status = child.wait()
    print("  endless-line: peak RSS %d KiB after 3 s" % rss)
    if status != 1 or stderr:
        problems.append("status %d, expected 1; standard error %r" % (status, stderr[:200]))


def random_schedule(rng, size):
    """Random bytes, with lines that look like records often enough for some to show."""
    pieces = []
    total = 0
    months = [b"12", b"01", b"02", b"*1", b"*2", b"*0", b"*/", b"13", b"1/", b"  "]
    while total < size:
        choice = rng.random()
        if choice < 0.4:
            piece = bytes(rng.randrange(256) for _ in range(rng.randrange(200)))
        else:
            tail = bytes(rng.choice(b"ab ,%\r\0\x1a\x1b\x81\x82\x92\xa0\xe0\xff")
                         for _ in range(rng.randrange(40)))
            piece = (rng.choice([b"", b"p", b"pp", b"P"]) + rng.choice(months)
                     + bytes([rng.randrange(32, 127)]) + b"%02d" % rng.randrange(0, 33)
                     + bytes([rng.randrange(256)]) + tail)
        piece += rng.choice([b"\n", b"\r\n", b"\n", b""])
        pieces.append(piece)
        total += len(piece)
    return b"".join(pieces)


def sanitized(program):
    """Whether the program is built with AddressSanitizer, whose shadow memory no limit of the
    address space leaves room for, and whose allocator ends a run that it refuses memory itself."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


OUT_OF_MEMORY = b"pirsut: out of memory\n"


def limited(kib):
    def set_limit():
        resource.setrlimit(resource.RLIMIT_AS, (kib * 1024, kib * 1024))
    return set_limit


@row
def out_of_memory(rows, problems):
    """Under a limit of the address space (ulimit -v), memory refused ends the run with status 1
    and one line, never an abort. The limits run up from one too small to load the program, past
    those at which an allocation fails, to the first at which the run goes through; and a line of
    200 MB under 64 MiB, which the run lists whole or ends with that line."""
    if sanitized(rows.program):
        return
    schedule = b"12/22 x\n*1/03 y\n"
    plan = rows.write("plan.dat", schedule)
    # A long window, whose days' room is one allocation of a few MiB: a limit between the one
    # that starts the program and the one that lets the run through is sure to refuse it.
    whole = listing(schedule, 0, 1000)
    failed_at = []
    loaded = False  # a limit let the loader start the program
    for kib in range(1024, 256 * 1024, 256):
        try:
            result = rows.run(plan, ["/M", "/S0", "/E1000"], preexec_fn=limited(kib))
        except OSError:
            continue  # too small for the system to start the program at all
        if result.returncode == 0 and result.stdout == whole and not result.stderr:
            break
        loader_failed = result.returncode == 127 and (
            b"error while loading shared libraries" in result.stderr
            or b"cannot allocate TLS data" in result.stderr)
        # Below every limit at which the loader says so, it may fault before it can say a word.
        faulted_loading = (not loaded and result.returncode == -signal.SIGSEGV
                           and not result.stdout and not result.stderr)
        loaded = loaded or not (loader_failed or faulted_loading)
        if result.returncode == 1 and result.stderr == OUT_OF_MEMORY:
            failed_at.append(kib)
        # The loader, too short of memory to start the program, says so in either words.
        elif not (loader_failed or faulted_loading):
            problems.append("ulimit -v %d: status %d, standard error %r"
                            % (kib, result.returncode, result.stderr[-300:]))
    else:
        problems.append("no limit up to 256 MiB lets the run go through")
    if not failed_at:
        problems.append("no limit made an allocation fail")
    # From 4 to 64 MiB, a step of 1 MiB at a time: over the small file, and over one large enough
    # to be read in parts, each on a thread of its own. Every limit below one ends the run with
    # that line (or, below those, does not let the loader start it), and every limit from it on
    # lets the run through: how many threads the limit let start changes nothing.
    comments = b"# " + b"-" * 61 + b"\n"
    large = b"12/22 x\n" + comments * (4 * 1024 * 1024 // len(comments)) + b"*1/03 y\n"
    for name, bytes_ in (("small", schedule), ("read in parts", large)):
        path = rows.write("stepped.dat", bytes_)
        outcomes = []
        for mib in range(4, 65):
            result = rows.run(path, ["/M", "/S0", "/E400"], preexec_fn=limited(mib * 1024))
            if result.returncode == 0 and result.stdout == listing(schedule, 0, 400) \
                    and not result.stderr:
                outcomes.append("listed")
            elif result.returncode == 1 and not result.stdout and result.stderr == OUT_OF_MEMORY:
                outcomes.append("out of memory")
            elif (result.returncode == 127 and (
                    b"error while loading shared libraries" in result.stderr
                    or b"cannot allocate TLS data" in result.stderr)) or (
                    result.returncode == -signal.SIGSEGV and not result.stdout
                    and not result.stderr):
                outcomes.append("not loaded")  # the loader, short of room to start it at all
            else:
                problems.append("%s file, ulimit -v %d MiB: status %d, standard error %r"
                                % (name, mib, result.returncode, result.stderr[-300:]))
                outcomes.append("other")
        loaded = next((at for at, outcome in enumerate(outcomes) if outcome != "not loaded"),
                      len(outcomes))
        first = outcomes.index("listed") if "listed" in outcomes else len(outcomes)
        if outcomes != (["not loaded"] * loaded + ["out of memory"] * (first - loaded)
                        + ["listed"] * (len(outcomes) - first)):
            problems.append("%s file, ulimit -v 4 to 64 MiB: %s" % (
                name, " ".join("%d:%s" % (mib, outcome[0])
                               for mib, outcome in zip(range(4, 65), outcomes))))
    line = b"12/22 " + b"x" * (200 * 1000 * 1000) + b"\n"
    big = rows.write("big.dat", line)
    del line
    result = rows.run(big, ["/M"], preexec_fn=limited(64 * 1024))
    ended = result.returncode == 1 and result.stderr == OUT_OF_MEMORY
    listed = (result.returncode == 0 and not result.stderr and len(result.stdout) > 200 * 1000 * 1000)
    if not (ended or listed):
        problems.append("200 MB line under 64 MiB: status %d, standard error %r"
                        % (result.returncode, result.stderr[-300:]))


@row
def no_room_for_the_copy_of_a_pipe(rows, problems):
    """A pipe larger than the program holds in memory is read once by the listing of a window of
    one pass, and not copied: what goes to the temporary file is only what overflows the days'
    buffers. Where that cannot be written, the run says so with status 1 after the title, no day
    listed: a file size limit (ulimit -f) with SIGXFSZ ignored, and, where the tests may mount one
    (as root), a full file system. Under the same limits, a pipe of as many megabytes whose
    window shows less than the limit lists whole."""
    schedule = b"".join(b"12/22 line %07d %s\n" % (i, b"x" * 80) for i in range(80000))  # 7.6 MB
    source = rows.write("plan.dat", schedule)
    # 7.6 MB too, of which the window shows about 2.5 MB over three days: what the days hold in
    # memory, and some 700 kB in the temporary file, within the limits only where what the two
    # readings of a line share is kept once.
    small = b"".join(b"%s line %07d %s\n" % (b"12/%02d" % (22 + i % 9) if i % 3 == 0 else b"01/05", i,
                                              b"x" * (76 + i % 9))
                     for i in range(80000))
    small_source = rows.write("small.dat", small)
    small_json = rows.run(small_source, ["--json"]).stdout

    def run(folder, setup, path=source, words=("/M",)):
        with subprocess.Popen(["cat", path], stdout=subprocess.PIPE) as cat:
            result = subprocess.run([rows.program, "/F/dev/stdin"] + list(words),
                                    env=dict(rows.env(""), TMPDIR=folder), stdin=cat.stdout,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                                    preexec_fn=setup)
            cat.stdout.close()
        return result

    with folders_without_room(rows, "full") as cases:
        for folder, setup, reason in cases:
            result = run(folder, setup)
            before = len(problems)
            expect(problems, result, 1, TITLE, b"pirsut: cannot keep a copy of the piped schedule in "
                   + folder.encode() + b": " + reason.encode() + b"\n")
            expect(problems, run(folder, setup, small_source), 0, listing(small, 2, 10))
            expect(problems, run(folder, setup, small_source, ["--json"]), 0, small_json)
            problems[before:] = ["%s: %s" % (reason, p) for p in problems[before:]]
    # With room for the copy, the same pipe lists whole.
    expect(problems, run(rows.work, None), 0, listing(schedule, 2, 10))


@row
def no_room_for_what_check_and_calendar_hold(rows, problems):
    """--check and --ics hold their output until the pass is over, past 1 MiB in a temporary
    file; a write to it that fails, here in the middle of a 3 MB line, ends the run with status
    1, nothing on standard output and the cause on standard error: a file size limit (ulimit -f)
    with SIGXFSZ ignored, and, where the tests may mount one (as root), a full file system."""
    schedule = b"12/22x" + b"y" * (3 * 1024 * 1024) + b"\n12/22 after\n"
    plan = rows.write("plan.dat", schedule)

    with folders_without_room(rows, "full-for-output") as cases:
        for args in (["--check"], ["--ics"]):
            for folder, setup, reason in cases:
                result = subprocess.run([rows.program] + args,
                                        env=dict(rows.env(plan), TMPDIR=folder),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=120, preexec_fn=setup)
                before = len(problems)
                expect(problems, result, 1, b"", b"pirsut: cannot write the temporary file in "
                       + folder.encode() + b": " + reason.encode() + b"\n")
                problems[before:] = ["%s, %s: %s" % (" ".join(args), reason, p)
                                     for p in problems[before:]]
            # With room, the same file is written whole.
            result = rows.run(plan, args)
            if result.returncode != 0 or result.stderr or len(result.stdout) < 3 * 1024 * 1024:
                problems.append("%s with room: status %d, %d bytes, standard error %r" % (
                    " ".join(args), result.returncode, len(result.stdout), result.stderr[:200]))


@row
def random_binary_bytes(rows, problems):
    # 200 kB: lines fall across the reader's blocks; the window passes two New Years.
    schedule = random_schedule(random.Random(20261220), 200 * 1024)
    expect(problems, rows.run(rows.write("random.dat", schedule), ["/S-30", "/E400", "/M"]), 0,
           listing(schedule, -30, 400))


@row
def ten_thousand_day_window(rows, problems):
    schedule = (b"*1/01 odd month\n*2/15 even month\n02/29 leap day\n12/31 last day\n"
                b"07/03 10:00-12:00,removed\n")
    expect(problems, rows.run(rows.write("plan.dat", schedule), ["/S0", "/E9999", "/M"]), 0,
           listing(schedule, 0, 9999))


@row
def standard_input_closed(rows, problems):
    """Every prompt goes on at once, and no key read takes bytes out of the schedule file."""
    head = b"".join(b"12/22 early %02d\n" % i for i in range(30))  # a prompt comes among these
    filler = b"# " + b"x" * (64 * 1024 - len(head) - 3) + b"\n"
    schedule = head + filler + b"12/22 after the first 64 kB\n" + b"12/23 next day\n"
    result = rows.run_on_terminal(rows.write("plan.dat", schedule), [], stdin=None,
                                  preexec_fn=lambda: os.close(0))
    expect(problems, result, 0, listing(schedule, 2, 10, paged=True))


@row
def keys_from_a_pipe(rows, problems):
    """Standard input a pipe, output a terminal: each prompt takes one byte, Escape, q and Q end
    the run with the abort text, and the prompts follow NO_COLOR and TERM=dumb like the rest
    (where TERM=dumb, blanks cover the prompt)."""
    schedule = b"".join(b"12/%02d entry %d\n" % (day, day) for day in range(20, 32))
    plan = rows.write("plan.dat", schedule)
    paged = listing(schedule, 0, 30, paged=True)
    second = paged.index(PROMPT, paged.index(PROMPT) + 1) + len(PROMPT)
    ended = paged[:second] + PROMPT_ERASED + ABORT
    for keys, extra, expected in [
            (b"a\x1bzzz", {}, ended),     # a key, then Escape at the second prompt
            (b"\x03\xe0", {}, paged),    # Ctrl-C and a lead byte are keys like any other
            (b"a\x1b", {"NO_COLOR": "1"}, uncoloured(ended)),
            (b"a\x1b", {"TERM": "dumb"},
             uncoloured(ended).replace(PROMPT_ERASED, PROMPT_BLANKED_OUT)),
            (b"aq", {}, ended),          # q and Q end the run as Escape does
            (b"aQ", {}, ended),
            (b"a\x1b", {"TERM": "xterm", "NO_COLOR": ""}, ended)]:
        child = rows.start_on_terminal(plan, ["/S0", "/E30"], stdin=subprocess.PIPE,
                                       env=dict(rows.env(plan), **extra))
        stdout, stderr = communicate(child, keys)
        if child.returncode != 0 or stderr or stdout != expected:
            problems.append("%r %r: status %d, standard error %r; %s"
                            % (keys, extra, child.returncode, stderr[:200],
                               difference(expected, stdout)))


@row
def standard_output_closed(rows, problems):
    result = rows.run(rows.write("plan.dat", b"12/22 x\n"), ["/M"], stdout=None,
                      preexec_fn=lambda: os.close(1))
    expect(problems, result, 1, None, one_line_naming(errno.EBADF))


@row
def output_to_dev_full(rows, problems):
    """Whatever the run would have written, and however it would have ended."""
    plan = rows.write("plan.dat", b"12/22 x\n")
    missing = os.path.join(rows.work, "missing.dat")
    not_an_option = b"pirsut: 'word' is not an option (options begin with / or -)\n"
    # The line that names the cause of an error report comes first: it is written at once,
    # the report with the rest of the output at the end of the run.
    for schedule, args, cause in [
            (plan, ["/M"], b""),                 # written at the end of the run
            (plan, ["/S0", "/E3000", "/M"], b""),  # written while listing
            (plan, ["/?"], b""),                 # the usage text, status 0
            (plan, ["word"], not_an_option),     # a word that is not an option, 2
            (missing, [], cannot_open(missing, b"No such file or directory"))]:  # no file, 1
        with open("/dev/full", "wb") as full:
            result = rows.run(schedule, args, stdout=full)
        before = len(problems)
        expect(problems, result, 1, None, cause + one_line_naming(errno.ENOSPC))
        problems[before:] = ["%s: %s" % (" ".join(args), p) for p in problems[before:]]


@row
def json_and_calendar_output_errors(rows, problems):
    """--json and --ics write as the listing does: a full disk or a closed output is status 1 and
    one line on standard error, a reader that goes away ends the run quietly; and a report that
    cannot be written to standard error, where they send it, fails as one on standard output."""
    plan = rows.write("plan.dat", b"12/22 x\n*1/01 y\n")
    for args in [["--json"], ["--json", "/S-32768", "/E32767"], ["--ics"]]:
        with open("/dev/full", "wb") as full:
            result = rows.run(plan, args, stdout=full)
        before = len(problems)
        expect(problems, result, 1, None, one_line_naming(errno.ENOSPC))
        result = rows.run(plan, args, stdout=None, preexec_fn=lambda: os.close(1))
        expect(problems, result, 1, None, one_line_naming(errno.EBADF))
        shell = subprocess.run(["sh", "-c", '"$0" "$@" | head -c 9', rows.program] + args,
                               env=rows.env(plan), stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        expect(problems, shell, 0, b'{"date":"' if args[0] == "--json" else b"BEGIN:VCA")
        problems[before:] = ["%s: %s" % (" ".join(args), p) for p in problems[before:]]
    with open("/dev/full", "wb") as full:
        result = subprocess.run([rows.program, "word", "--json"], env=rows.env(plan),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=full,
                                timeout=120)
    expect(problems, result, 1, b"", None)
    # The whole 16-bit range of offsets, one line per day.
    result = rows.run(plan, ["--json", "/S-32768", "/E32767"])
    lines = result.stdout.split(b"\n")
    if result.returncode != 0 or len(lines) != 65537 or lines[-1] != b"" or result.stderr:
        problems.append("whole range: status %d, %d lines" % (result.returncode, len(lines)))


@row
def non_blocking_standard_output(rows, problems):
    """A pipe handed over in non-blocking mode that fills up: the run waits for its reader."""
    schedule = b"12/22 x\n*1/01 y\n"
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    child = rows.start(rows.write("plan.dat", schedule), ["/M", "/S0", "/E3000"], stdout=writer)
    os.close(writer)
    time.sleep(0.3)  # the pipe is full long before this
    with os.fdopen(reader, "rb") as output:
        taken = output.read()
    _, stderr = child.communicate(timeout=60)
    expected = listing(schedule, 0, 3000)
    if taken != expected:
        problems.append(difference(expected, taken))
    if child.returncode != 0 or stderr:
        problems.append("status %d, standard error %r" % (child.returncode, stderr[:300]))


@row
def closed_pipe(rows, problems):
    """`pirsut /M | head -3` ends quietly, whether or not it was started with SIGPIPE ignored."""
    plan = rows.write("plan.dat", b"12/22 x\n")
    full = listing(b"12/22 x\n", 0, 3000)
    shell = subprocess.run(["sh", "-c", '"$0" /M /S0 /E3000 | head -3', rows.program],
                           env=rows.env(plan), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120)
    expect(problems, shell, 0, b"".join(full.splitlines(keepends=True)[:3]))

    def ignore_pipe_signal():
        signal.signal(signal.SIGPIPE, signal.SIG_IGN)

    for preexec, status in [(None, -signal.SIGPIPE), (ignore_pipe_signal, 1)]:
        child = rows.start(plan, ["/M", "/S0", "/E3000"], preexec_fn=preexec)
        taken = child.stdout.read(1000)
        child.stdout.close()
        _, stderr = child.communicate(timeout=60)
        if taken != full[:1000]:
            problems.append(difference(full[:1000], taken))
        if child.returncode != status or stderr:
            problems.append("%s: status %d, expected %d; standard error %r"
                            % ("SIGPIPE ignored" if preexec else "SIGPIPE default",
                               child.returncode, status, stderr[:300]))


F_GETPIPE_SZ = 1032  # Linux's; the fcntl module names it from Python 3.10 on
PIPE_ROOM = 1024 * 1024  # what the run asks a pipe of its long output to hold


@row
def pipe_of_a_long_output(rows, problems):
    """A pipe to a long output is asked to hold more once the output has passed as much; a
    pipe to a shorter one is left as it was, so a reader that goes early still finds the run
    writing."""
    plan = rows.write("plan.dat", b"12/22 x\n")
    with open("/proc/sys/fs/pipe-max-size") as f:
        widened = int(f.read()) >= PIPE_ROOM
    ends = os.pipe()
    before = fcntl.fcntl(ends[0], F_GETPIPE_SZ)  # what a pipe holds unless asked
    for end in ends:
        os.close(end)
    for args, long_output in [(["/M", "/S0", "/E3000"], False),
                              (["/M", "/S-32768", "/E32767"], True)]:
        child = rows.start(plan, args)
        out = child.stdout.read()
        after = fcntl.fcntl(child.stdout.fileno(), F_GETPIPE_SZ)
        _, stderr = child.communicate(timeout=60)
        if child.returncode != 0 or stderr:
            problems.append("%s: status %d, standard error %r" % (args, child.returncode, stderr))
        expected = PIPE_ROOM if long_output and widened else before
        if long_output != (len(out) > PIPE_ROOM) or after != expected:
            problems.append("%s: %d bytes out, the pipe held %d, then %d; expected %d"
                            % (args, len(out), before, after, expected))


@row
def interrupt_during_output_to_a_pipe(rows, problems):
    child = rows.start(rows.write("empty.dat", b""), ["/S-32768", "/E32767", "/M"])
    taken = child.stdout.read(256 * 1024)  # the run is now writing, or waiting for the reader
    child.send_signal(signal.SIGINT)
    rest, stderr = child.communicate(timeout=60)
    if child.returncode != 1 or stderr:
        problems.append("status %d, expected 1; standard error %r" % (child.returncode, stderr))
    if len(taken) + len(rest) >= len(listing(b"", -32768, 32767)):
        problems.append("the whole listing was written")


def read_until_prompt(child):
    page = b""
    while PROMPT not in page:  # written out before the wait begins
        chunk = child.stdout.read1(65536)
        if not chunk:
            break
        page += chunk
    return page


def signal_mask(pid, field):
    """The signals a process has in one of the masks of /proc/PID/status (SigCgt, SigIgn)."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                bits = int(line.split()[1], 16)
                return {number for number in range(1, 65) if bits >> (number - 1) & 1}
    return set()


def wait_for(condition, seconds=20):
    deadline = time.time() + seconds
    while not condition():
        if time.time() > deadline:
            return False
        time.sleep(0.002)
    return True


def finish(child, problems, what):
    """Waits for the run's end, its standard input left open: ended by it, the run would read
    the end of its input. One that does not end is killed and reported."""
    try:
        child.wait(timeout=20)
    except subprocess.TimeoutExpired:
        child.kill()
        problems.append("%s: the run did not end" % what)
    return communicate(child)


@row
def signals_during_a_key_wait_on_a_pipe(rows, problems):
    """Standard input that is not a terminal (output to one, where the pager waits): the run
    ends by the signal, as it came; a user interrupt with status 1."""
    for number, status in [(signal.SIGTERM, -signal.SIGTERM), (signal.SIGHUP, -signal.SIGHUP),
                           (signal.SIGINT, 1)]:
        child = rows.start_on_terminal(rows.write("empty.dat", b""), ["/S0", "/E40"],
                                       stdin=subprocess.PIPE)
        page = read_until_prompt(child)
        child.send_signal(number)
        rest, stderr = finish(child, problems, signal.Signals(number).name)
        if not page.endswith(PROMPT) or child.returncode != status or stderr or rest:
            problems.append("%s: status %d, standard error %r, output ends %r, then %r"
                            % (signal.Signals(number).name, child.returncode, stderr,
                               page[-60:], rest[:60]))


@row
def signals_ignored_from_the_start(rows, problems):
    """As nohup and a non-interactive shell's background jobs start a run: the program catches
    none of them, and the key wait goes on through them."""
    schedule = b"12/22 x\n"
    plan = rows.write("plan.dat", schedule)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE, signal.SIGXCPU,
                   signal.SIGPROF):
        child = rows.start_on_terminal(
            plan, ["/S0", "/E12"], stdin=subprocess.PIPE,
            preexec_fn=lambda number=number: signal.signal(number, signal.SIG_IGN))
        page = read_until_prompt(child)
        caught = signal_mask(child.pid, "SigCgt")
        child.send_signal(number)
        time.sleep(0.1)
        try:
            child.stdin.write(b"k")
            child.stdin.flush()
        except BrokenPipeError:
            pass  # the signal ended the run: reported below
        rest, stderr = finish(child, problems, signal.Signals(number).name)
        name = signal.Signals(number).name
        if number in caught:
            problems.append("%s: a handler is installed for it" % name)
        expected = listing(schedule, 0, 12, paged=True)
        if child.returncode != 0 or stderr or page + rest != expected:
            problems.append("%s: status %d, standard error %r; %s"
                            % (name, child.returncode, stderr, difference(expected, page + rest)))


@row
def interrupt_while_reading_the_schedule(rows, problems):
    """Ctrl-C while the run reads and writes nothing: an endless file (/F/dev/zero), and a FIFO
    whose writer has stalled after a line. The run ends with status 1, writing nothing."""
    env = dict(rows.env(""), TMPDIR=rows.work)  # where the endless file spills over
    fifo = os.path.join(rows.work, "stalled")
    os.mkfifo(fifo)
    for source, progress in [("/dev/zero", 1024 * 1024), (fifo, 8)]:
        writer = os.open(fifo, os.O_RDWR) if source == fifo else None  # never blocks
        try:
            if writer is not None:
                os.write(writer, b"12/22 x\n")  # and nothing more, the FIFO kept open
            child = subprocess.Popen([rows.program, "/F" + source, "/M"], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)

            def reading():
                with open("/proc/%d/io" % child.pid) as io:
                    taken = int(next(l for l in io if l.startswith("rchar:")).split()[1])
                return signal.SIGINT in signal_mask(child.pid, "SigCgt") and taken >= progress

            if not wait_for(reading):
                problems.append("%s: the run did not start reading" % source)
            child.send_signal(signal.SIGINT)
            stdout, stderr = finish(child, problems, source)
        finally:
            if writer is not None:
                os.close(writer)
        if child.returncode != 1 or stdout or stderr:
            problems.append("%s: status %d, expected 1; output %r, standard error %r"
                            % (source, child.returncode, stdout[:60], stderr[:300]))


@row
def file_that_cannot_be_rewound(rows, problems):
    """A process substitution, /F<(...): read once, and every listed day shows its records."""
    schedule = b"*2/22 every even month\n12/25 once a year\n*1/03 every odd month"
    plan = rows.write("plan.dat", schedule)
    result = subprocess.run(["bash", "-c", '"$0" "/F"<(cat "$1") /S0 /E400 /M', rows.program, plan],
                            env=rows.env(""), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=120)
    expect(problems, result, 0, listing(schedule, 0, 400))


@row
def file_that_changes_between_days(rows, problems):
    """The days after a key wait show what the file holds after it: the file is changed (in
    place, or by a rename over it) while the run waits at its first prompt, after seven days of
    three lines; the days from the eighth on list the new content."""
    old = b"".join(b"12/%02d old %d\n" % (day, day) for day in range(20, 32))
    shrunk = b"12/28 shrunk\n"
    grown = old + b"".join(b"12/%02d grown %d\n" % (day, day) for day in range(20, 32))
    # Saved by renaming a new file over the old one, of the same size and time: only the name
    # tells the file apart.
    renamed = old.replace(b"old 2", b"new 2")
    for change, later in [("shrinks", shrunk), ("grows", grown), ("disappears", old),
                          ("is replaced by a rename", renamed)]:
        plan = rows.write("plan.dat", old)
        child = rows.start_on_terminal(plan, ["/S0", "/E11"], stdin=subprocess.PIPE)
        page = b""
        while PROMPT not in page:
            chunk = child.stdout.read1(65536)
            if not chunk:
                break
            page += chunk
        if change == "disappears":
            os.unlink(plan)
        elif change == "is replaced by a rename":
            times = os.stat(plan)
            other = rows.write("other.dat", later)
            os.utime(other, ns=(times.st_atime_ns, times.st_mtime_ns))
            os.rename(other, plan)
        else:
            rows.write("plan.dat", later)
        rest, stderr = communicate(child, b"k")
        expected = (listing(old, 0, 6) + PROMPT + PROMPT_ERASED
                    + listing(later, 7, 11)[len(TITLE):])
        if child.returncode != 0 or stderr or page + rest != expected:
            problems.append("%s: status %d, standard error %r; %s"
                            % (change, child.returncode, stderr[:200],
                               difference(expected, page + rest)))


def spilling_schedule():
    """More entries on some days than the run holds in memory for all days (2 MiB): they go to
    the temporary file."""
    lines = [b"12/%02d entry %d of day %d\n" % (day, i, day) for i in range(35000)
             for day in (21, 24, 30)]
    return b"".join(lines) + b"*1/01 every odd month\n12/25 once\n"


def temporary_files_of(pid, folder):
    """The files in `folder` that the process holds open (their names gone or not)."""
    held = []
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith(folder + "/"):
            held.append(target)
    return held


@row
def temporary_file_that_cannot_be_made_or_written(rows, problems):
    """Without a temporary file the listing reads the file in passes of a fixed room: the same
    bytes, nothing on standard error, status 0. TMPDIR a missing folder or a file, a file-size
    limit, and (as root) a full file system; none of them leaves a file behind."""
    schedule = spilling_schedule()
    plan = rows.write("plan.dat", schedule)
    args = ["/S-400", "/E400", "/M"]
    expected = listing(schedule, -400, 400)
    rows.write("a-file", b"")
    small = os.path.join(rows.work, "small")
    os.mkdir(small)
    mounted = False
    if os.geteuid() == 0:
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", small],
                                 stderr=subprocess.DEVNULL).returncode == 0
    if not mounted and os.environ.get("CI") == "true" and os.geteuid() == 0:
        problems.append("cannot mount a small file system")

    def limited():
        import resource
        resource.setrlimit(resource.RLIMIT_FSIZE, (20000, resource.RLIM_INFINITY))

    try:
        ways = [("the folder", os.path.join(rows.work, "tmp"), None),
                ("a missing folder", os.path.join(rows.work, "missing"), None),
                ("a file", os.path.join(rows.work, "a-file"), None),
                ("a file-size limit", os.path.join(rows.work, "tmp"), limited)]
        if mounted:
            ways.append(("a full file system", small, None))
        os.mkdir(os.path.join(rows.work, "tmp"))
        for what, folder, before in ways:
            env = rows.env(plan)
            env["TMPDIR"] = folder
            result = subprocess.run([rows.program] + args, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                                    preexec_fn=before)
            before_count = len(problems)
            expect(problems, result, 0, expected)
            problems[before_count:] = ["%s: %s" % (what, p) for p in problems[before_count:]]
            if os.path.isdir(folder) and os.listdir(folder):
                problems.append("%s: left behind %s" % (what, os.listdir(folder)))
    finally:
        if mounted:
            subprocess.run(["umount", small])


@row
def pipe_without_a_temporary_file(rows, problems):
    """A pipe larger than the program holds in memory, where no temporary file can be made
    (TMPDIR a missing folder, or a file): over a window of one pass it is listed as the file is,
    its days' entries more than their buffers hold, in both encodings; a window of more, which
    would read it twice, cannot keep it, and the run ends with status 1, the title line and the
    one line that names the cause, never holding the pipe in more memory."""
    filler = b"# " + b"f" * 76 + b"\n"
    for encoding in ("cp932", "utf-8"):
        schedule = (spilling_schedule() + "12/24 日本の祝日\n".encode(encoding) * 40
                    + filler * (1200 * 1024 // len(filler)))
        source = rows.write("plan.dat", schedule)
        for folder in (os.path.join(rows.work, "missing"), rows.write("a-file", b"")):
            for args, start, end in [(["/M"], 2, 10), (["/S-400", "/E800", "/M"], -400, 800)]:
                with subprocess.Popen(["cat", source], stdout=subprocess.PIPE) as cat:
                    result = subprocess.run([rows.program, "/F/dev/stdin"] + args,
                                            env=dict(rows.env(""), TMPDIR=folder),
                                            stdin=cat.stdout, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, timeout=120)
                    cat.stdout.close()
                before = len(problems)
                listed = rows.run(source, args).stdout
                if end - start < 1024:
                    expect(problems, result, 0, listed)
                else:
                    reason = b"Not a directory" if folder.endswith("a-file") else (
                        b"No such file or directory")
                    expect(problems, result, 1, listed[:listed.index(b"\n") + 1],
                           b"pirsut: cannot keep a copy of the piped schedule in "
                           + folder.encode() + b": " + reason + b"\n")
                problems[before:] = ["%s, %s, %s: %s" % (encoding, folder, " ".join(args), p)
                                     for p in problems[before:]]


@row
def no_temporary_file_is_left_behind(rows, problems):
    """At a prompt the run holds its temporary files in TMPDIR with no name there (one, or one
    for each part of a file read in parts at once); however the run ends then (the rest of the
    listing, Escape, SIGINT, SIGTERM, SIGKILL), TMPDIR is empty after it."""
    schedule = spilling_schedule()
    plan = rows.write("plan.dat", schedule)
    folder = os.path.join(rows.work, "tmp")
    os.mkdir(folder)
    for end in ["keys", "escape", signal.SIGINT, signal.SIGTERM, signal.SIGKILL]:
        env = rows.env(plan)
        env["TMPDIR"] = folder
        child = rows.start_on_terminal(plan, ["/S0", "/E11"], stdin=subprocess.PIPE, env=env)
        read_until_prompt(child)
        held = temporary_files_of(child.pid, folder)
        if (not held or not all(name.endswith(" (deleted)") for name in held)
                or os.listdir(folder)):
            problems.append("%s: at the prompt the run holds %r, TMPDIR has %r"
                            % (end, held, os.listdir(folder)))
        data = None
        if end == "keys":
            data = b"k" * 10000
        elif end == "escape":
            data = b"\x1b"
        else:
            child.send_signal(end)
        try:
            communicate(child, data)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            problems.append("%s: the run did not end" % end)
        if os.listdir(folder):
            problems.append("%s: left behind %r" % (end, os.listdir(folder)))
    # Where every day fits in its buffer, no temporary file is made at all.
    env = rows.env(rows.write("small.dat", b"12/21 a\n12/22 b\n"))
    env["TMPDIR"] = folder
    child = rows.start_on_terminal(env["PIRSUT"], ["/S0", "/E11"], stdin=subprocess.PIPE,
                                   env=env)
    read_until_prompt(child)
    held = temporary_files_of(child.pid, folder)
    communicate(child, b"k" * 100)
    if held:
        problems.append("every day fits, and yet the run holds %r" % held)


@row
def killed_as_a_temporary_file_is_made(rows, problems):
    """SIGKILL leaves nothing in TMPDIR on every way the run makes a temporary file: the copy of a
    piped schedule (held for a window of more than one pass), the days that overflow the room (a
    long window, from a file and from a pipe) and what --check and --ics hold until their pass
    is over. The helper library kills the run right after it has made its first, second, ...
    file there, until a run goes through as one that nothing kills; once where the file system
    makes files without a name (O_TMPFILE), and once where it refuses them, so that the run makes
    one with a name and removes it."""
    if not rows.failing_read:
        raise Skip("no --failing-read library given")
    many = b"".join(b"12/%02d entry %d with a few words\n" % (i % 28 + 1, i) for i in range(200000))
    faulty = b"".join(b"13/40 not a day %d\n" % i for i in range(200000))
    sources = {"many": rows.write("many.dat", many), "faulty": rows.write("faulty.dat", faulty)}
    runs = [("many", ["/M", "/S0", "/E400"], False), ("many", ["/M", "/S0", "/E400"], True),
            ("many", ["/M", "/S0", "/E1100"], True),
            ("faulty", ["--check"], False), ("faulty", ["--check"], True),
            ("many", ["--ics"], False), ("many", ["--ics"], True),
            ("many", ["--json", "/S0", "/E400"], True)]
    folder = os.path.join(rows.work, "tmp")
    os.mkdir(folder)

    def run(name, args, piped, **env):
        env = dict(rows.env(sources[name]), TMPDIR=folder, LD_PRELOAD=rows.failing_read,
                   ASAN_OPTIONS="verify_asan_link_order=0", **env)
        if not piped:
            return subprocess.run([rows.program] + args, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
        with subprocess.Popen(["cat", sources[name]], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL) as cat:
            result = subprocess.run([rows.program] + args + ["/F/dev/stdin"], env=env,
                                    stdin=cat.stdout, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=120)
            cat.stdout.close()
        return result

    for unnamed in (True, False):
        refused = {} if unnamed else {"PIRSUT_NO_TMPFILE": "1"}
        for name, args, piped in runs:
            what = "%s%s%s" % (" ".join(args), " from a pipe" if piped else "",
                               "" if unnamed else ", no O_TMPFILE")
            expected = run(name, args, piped, **refused)
            killed = 0
            for nth in range(1, 20):
                result = run(name, args, piped, PIRSUT_KILL_AS_MADE=str(nth), **refused)
                # What the run started may still be on its way out.
                deadline = time.monotonic() + 5
                while os.listdir(folder) and time.monotonic() < deadline:
                    time.sleep(0.01)
                left = sorted(os.listdir(folder))
                if left:
                    problems.append("%s, killed after file %d: left %s" % (what, nth, left))
                    for entry in left:
                        os.unlink(os.path.join(folder, entry))
                if result.returncode != -signal.SIGKILL:
                    if (result.returncode, result.stderr) != (expected.returncode,
                                                              expected.stderr):
                        problems.append("%s, file %d: status %d, standard error %r" % (
                            what, nth, result.returncode, result.stderr[:200]))
                    break
                killed += 1
            if killed == 0:
                problems.append("%s: made no temporary file" % what)


@row
def read_that_fails_on_the_way(rows, problems):
    """A read of the schedule file that fails in the middle of it is no end of the file: the run
    ends with status 1 and the reason on standard error; the listing and --json list no day
    then, --check and --ics end where the failure came. The file is ASCII, so that the vote on
    its encoding reads it whole: the listing, --json and --ics count it in their one pass (reads 2
    to 6 after the first block), --check in its first pass (reads 2 to 6 too, its second pass
    after them)."""
    if not rows.failing_read:
        raise Skip("no --failing-read library given")
    schedule = (b"12/22 first\n" + b"".join(b"# filler line %d\n" % i for i in range(20000))
                + b"12/23 last\n")
    plan = rows.write("plan.dat", schedule)
    reason = b"pirsut: cannot read " + plan.encode() + b": Input/output error\n"
    for args, at in [(["/S0", "/E3", "/M"], 2),
                     (["/S0", "/E3", "/M"], 5), (["/S0", "/E3", "/M"], 12),
                     (["/S0", "/E3"], 4), (["--json", "/S0", "/E3"], 4), (["--check"], 4),
                     (["--check"], 12), (["--ics"], 4)]:
        env = rows.env(plan)
        env.update(LD_PRELOAD=rows.failing_read, PIRSUT_FAIL_READ_OF="/plan.dat",
                   PIRSUT_FAIL_READ_AT=str(at), ASAN_OPTIONS="verify_asan_link_order=0")
        result = subprocess.run([rows.program] + args, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        what = "%s, read %d" % (" ".join(args), at)
        if result.returncode != 1 or result.stderr != reason:
            problems.append("%s: status %d, standard error %r" % (what, result.returncode,
                                                                   result.stderr[:200]))
        if args[0] in ("--check", "--ics"):
            continue  # written as the file is read: what came before the failure is out
        if b"first" in result.stdout or b"12-22" in result.stdout or b"2026" + sjis("年") in result.stdout:
            problems.append("%s: a day was listed: %r" % (what, result.stdout[:200]))


@row
def file_written_to_during_check_and_calendar(rows, problems):
    """--check and --ics, as the listing, read a pass again when the file was written to in
    place during it (here by the helper library, which writes a new version over it before a
    chosen read: in the vote on its encoding, in --check's first pass, in the pass that writes),
    writing nothing of the pass before: the output is the new version's alone, as a run over
    it gives. A file written to during every try is reported as read last, said once."""
    if not rows.failing_read:
        raise Skip("no --failing-read library given")

    def version(name, extra=b""):
        return (b"12/22x " + name + b" first\n"
                + b"".join(b"# filler line %d\n" % i for i in range(20000))
                + b"P12/23 " + name + b" last\n12/23x " + name + b" last\n" + extra)

    old = version(b"old")
    plan = rows.write("plan.dat", old)
    changed = rows.write("new.dat", version(b"new", b"12/24 more\n"))
    kept_changing = (b"pirsut: " + plan.encode()
                     + b" kept changing while it was read; what was read last is listed\n")
    # The reads of the file: 1 and 2 load it, 3 to 9 are the vote, then a pass takes 7 reads.
    for args, reads in [(["--check"], [3, 12, 20]), (["--ics"], [3, 13]),
                        (["/M", "/S0", "/E5"], [3, 13])]:
        expected = rows.run(changed, args)
        for at, times in [(at, 1) for at in reads] + [(2, 1000)]:
            rows.write("plan.dat", old)
            env = rows.env(plan)
            env.update(LD_PRELOAD=rows.failing_read, PIRSUT_CHANGE_READ_OF="/plan.dat",
                       PIRSUT_CHANGE_READ_AT=str(at), PIRSUT_CHANGE_WITH=changed,
                       PIRSUT_CHANGE_TIMES=str(times), ASAN_OPTIONS="verify_asan_link_order=0")
            result = subprocess.run([rows.program] + args, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
            before = len(problems)
            if times == 1:
                expect(problems, result, expected.returncode, expected.stdout)
            elif (result.returncode != expected.returncode or result.stderr != kept_changing
                  or b"old" in result.stdout or b"new" not in result.stdout):
                problems.append("status %d, standard error %r, %s" % (
                    result.returncode, result.stderr[:200],
                    "the old version in it" if b"old" in result.stdout else "no old version"))
            problems[before:] = ["%s, written to from read %d, %d times: %s" % (
                " ".join(args), at, times, p) for p in problems[before:]]


@row
def locale_named_but_not_installed(rows, problems):
    """A locale that setlocale cannot load (an ssh login, a container) still names the console's
    character set. The xx_XX names are installed nowhere; ja_JP.UTF-8 is the usual case, and
    where it is installed the output is the same. C.UTF-8, installed, comes through LANG."""
    schedule = sjis("12/22 予定\n")
    plan = rows.write("plan.dat", schedule)
    shift_jis = listing(schedule, 0, 20)  # output to a pipe: no prompts

    def converted(codec):
        return shift_jis.decode("cp932").encode(codec)

    for variables, expected in [
            ({"LC_ALL": "", "LANG": "ja_JP.UTF-8"}, converted("utf-8")),
            ({"LC_ALL": "xx_XX.utf8"}, converted("utf-8")),
            ({"LC_ALL": "xx_XX.UTF-8@euro"}, converted("utf-8")),
            ({"LC_ALL": "", "LC_CTYPE": "xx_XX.eucJP", "LANG": "xx_XX.UTF-8"},
             converted("euc_jp")),  # LC_CTYPE comes before LANG
            ({"LC_ALL": "xx_XX.ujis", "LC_CTYPE": "C.UTF-8"}, converted("euc_jp")),
            ({"LANG": "xx_XX.SJIS"}, shift_jis),
            ({"LC_ALL": "", "LC_CTYPE": "", "LANG": "xx_XX.PCK"}, shift_jis),
            ({"LANG": "xx_XX.ISO-8859-1"}, shift_jis),  # any other name: the C locale
            ({"LANG": "xx_XX"}, shift_jis),
            ({"LC_ALL": "", "LANG": "C.UTF-8"}, converted("utf-8"))]:
        env = rows.env(plan)
        del env["LC_ALL"]
        env.update(variables)
        result = subprocess.run([rows.program, "/S0", "/E20"], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        before = len(problems)
        expect(problems, result, 0, expected)
        problems[before:] = ["%s: %s" % (variables, p) for p in problems[before:]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--failing-read", help="the library that makes a chosen read fail")
    parser.add_argument("only", nargs="*", help="run just these rows")
    options = parser.parse_args()
    failed = passed = skipped = 0
    for function in ROWS:
        name = function.__name__.replace("_", "-")
        if options.only and name not in options.only:
            continue
        problems = []
        with tempfile.TemporaryDirectory(prefix="pirsut-bad-input-") as work:
            try:
                function(Rows(os.path.abspath(options.program), work,
                              options.failing_read and os.path.abspath(options.failing_read)),
                         problems)
            except Skip as reason:
                # Under CI a row that cannot be set up fails: a green run must not hide it.
                if os.environ.get("CI") == "true":
                    failed += 1
                    print("FAIL %s: cannot run, and CI=true: %s" % (name, reason))
                else:
                    skipped += 1
                    print("skip %s: %s" % (name, reason))
                continue
            finally:
                for root, dirs, files in os.walk(work):  # so that the folder can be removed
                    for entry in dirs + files:
                        os.chmod(os.path.join(root, entry), stat.S_IRWXU)
        if problems:
            failed += 1
            print("FAIL %s: %s" % (name, "\n     ".join(problems)))
        else:
            passed += 1
            print("ok   %s" % name)
    print("%d passed, %d failed" % (passed, failed) + (", %d skipped" % skipped if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
