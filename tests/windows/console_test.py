#!/usr/bin/env python3
"""The Windows program in a console, as far as Wine has one: Wine gives a program started on a
terminal a console that passes its text to that terminal, so tmux shows what the console shows.

Usage: console_test.py WINE-RUN PROGRAM.exe CONSOLE-MODE.exe
  WINE-RUN      the build's wrapper around Wine (cmake/wine.cmake)
  PROGRAM.exe   the program, taking its Today from PIRSUT_TEST_TODAY
  CONSOLE-MODE  tests/windows/console_mode.cc, which prints the console's modes
Exits 77 (skipped) when tmux is not installed.

For each of the console's code pages 932, 65001 and 437 (set with chcp): the texts and a UTF-8
schedule file's entries come out right, in colour; a key answers the prompt without showing, an
arrow key answers it too and Escape, q or Q ends the run; the console's modes are as they were
before. In 932 and 65001 the month grid's columns stand where they should. Then a UTF-8 file
with characters of many scripts under each code page: its entries in the listing, in --json and
in --ics show as they are; into a file --json keeps its UTF-8 bytes and the listing is
Shift_JIS. Then keys from a file answer the prompts a byte each; standard error holds one
encoding on the console and in a file, for a failed write and a missing file with a Japanese
name. A program with a console of its own (started from Explorer) waits for a key at its end;
one started from cmd does not. Ctrl-C during the output ends the run with status 1, and
NO_COLOR leaves colour out; Ctrl-C inside a colour ends that colour, so the shell's text after
the run has none; into a pipe it adds nothing.
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

PROMPT = "キーをおしてね☆"
ABORT = "中断します☆"


def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


class Tmux:
    """A tmux server of its own for each run, so that one run's end cannot touch the next."""

    def __init__(self, name):
        self.name = name
        self.runs = 0
        self.socket = name

    def __call__(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=True,
                              stdout=subprocess.PIPE, timeout=20).stdout.decode("utf-8")

    def start(self, command):
        self.runs += 1
        self.socket = "%s-%d" % (self.name, self.runs)
        self("-f", "/dev/null", "new-session", "-d", "-s", "run", "-x", "100", "-y", "40", command)

    def stop(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL)

    def screen(self, escapes=False):
        return self("capture-pane", "-p", "-t", "run", *(["-e"] if escapes else []))

    def wait_for(self, text, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if text in self.screen():
                return True
            time.sleep(0.1)
        return False


def main():
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipped")
        return 77
    wine_run, program, console_mode = (os.path.abspath(a) for a in sys.argv[1:4])
    failures = []

    def check(condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="pirsut-console-") as work:
        schedule = os.path.join(work, "plan.dat")
        with open(schedule, "wb") as f:
            f.write("12/26 土曜日の予定、UTF-8\n".encode("utf-8"))
        tmux = Tmux("pirsut-console-test-%d" % os.getpid())
        for page in (932, 65001, 437):
            inside = "chcp %d >nul & %s & %s /S0 /E30 & %s" % (
                page, windows_path(console_mode), windows_path(program),
                windows_path(console_mode))
            command = ("cd %s && PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s cmd /c %s; "
                       "echo finished; sleep 30"
                       % (shlex.quote(work), shlex.quote(windows_path(schedule)),
                          shlex.quote(wine_run), shlex.quote(inside)))
            try:
                tmux.start(command)
                shown = tmux.wait_for(PROMPT)
                check(shown, "%d: the prompt shows" % page)
                if not shown:
                    print(tmux.screen())
                    continue
                rows = tmux.screen().split("\n")
                before = rows[0]
                check(("code page %d" % page) in before, "%d: the console: %r" % (page, before))
                check("ぺるねちゃんの予定表" in rows[1], "%d: the title line: %r" % (page, rows[1]))
                check(width(rows[1].rstrip()) == 78, "%d: the title line is 78 columns" % page)
                check(rows[2].strip() == "2026年12月20日  日曜日",
                      "%d: the first date line: %r" % (page, rows[2]))
                entry = [i for i, row in enumerate(rows) if "12月26日" in row]
                check(bool(entry) and rows[entry[0] + 1].strip() == "土曜日の予定、UTF-8",
                      "%d: the UTF-8 entry shows" % page)
                check(rows[23].strip() == PROMPT, "%d: the prompt after 21 lines" % page)
                coloured = tmux.screen(escapes=True).split("\n")
                check("\x1b[31m日曜日" in coloured[2], "%d: Sunday is red: %r" % (page, coloured[2]))
                check("\x1b[45m" in coloured[23], "%d: the prompt is on magenta" % page)

                tmux("send-keys", "-t", "run", "x")
                check(tmux.wait_for("2027年 1月 7日"), "%d: a key answers the prompt" % page)
                tmux("send-keys", "-t", "run", "Up")
                check(tmux.wait_for("2027年 1月16日"), "%d: an arrow key answers it too" % page)
                # Each code page ends the run with another of the keys that end it.
                end = {932: "Escape", 65001: "q", 437: "Q"}[page]
                tmux("send-keys", "-t", "run", end)
                check(tmux.wait_for("finished"), "%d: %s ends the run" % (page, end))
                rows = tmux.screen().split("\n")
                check(ABORT in "\n".join(rows), "%d: with the abort text" % page)
                check(PROMPT not in "\n".join(rows), "%d: each prompt was written over" % page)
                after = [row for row in rows if row.startswith("console modes:")][-1:]
                check(after == [before], "%d: the console's modes are back: %r, then %r"
                      % (page, before, after))
            finally:
                tmux.stop()

        # The month grid in the console's code page: December and January side by side, their
        # columns counted in the console's cells, the holidays under January's grid.
        for page in (932, 65001):
            inside = "chcp %d >nul & %s --month --holidays /M /D12/30 /S0 /E2" % (
                page, windows_path(program))
            command = ("cd %s && PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s cmd /c %s; "
                       "echo finished; sleep 30"
                       % (shlex.quote(work), shlex.quote(windows_path(schedule)),
                          shlex.quote(wine_run), shlex.quote(inside)))
            try:
                tmux.start(command)
                check(tmux.wait_for("finished"), "%d: the month grid: the run ends" % page)
                rows = [row.rstrip() for row in tmux.screen().split("\n")]
                check(rows[0] == "     2026年12月            2027年 1月",
                      "%d: the months' titles side by side: %r" % (page, rows[0]))
                check(rows[1] == "日 月 火 水 木 金 土  日 月 火 水 木 金 土",
                      "%d: the weekdays from Sunday: %r" % (page, rows[1]))
                january = [row for row in rows if row.strip() == "1日 元日"]
                check(len(january) == 1 and width(january[0]) == 31,
                      "%d: 元日 under January's grid: %r" % (page, january))
                coloured = tmux.screen(escapes=True).split("\n")
                check("\x1b[31m日" in coloured[1] and "\x1b[36m土" in coloured[1],
                      "%d: the weekend in its colours: %r" % (page, coloured[1]))
            finally:
                tmux.stop()

        # Characters that no one code page holds, under each: a UTF-8 file's entries in the
        # listing, and --json and --ics as text; --json into a file is its UTF-8 bytes, the same
        # as into a pipe, and the listing there is Shift_JIS.
        world = os.path.join(work, "world.dat")
        entries = ["café é ü ß ç", "한국어 简 ≈", "燃えないゴミの日"]
        with open(world, "wb") as f:
            f.write("".join("12/%d %s\n" % (21 + i, e) for i, e in enumerate(entries))
                    .encode("utf-8"))
        piped = subprocess.run([wine_run, program, "--json", "/S0", "/E10",
                                "/F" + windows_path(world)],
                               env=dict(os.environ, PIRSUT_TEST_TODAY="2026-12-20"),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, timeout=120).stdout
        check(all(e.encode("utf-8") in piped for e in entries), "--json into a pipe is UTF-8")
        for page in (932, 437, 65001):
            run = "%s %%s /S0 /E10 /F%s" % (windows_path(program), windows_path(world))
            inside = "chcp %d >nul & %s & %s & %s & %s > json-%d.txt & %s > list-%d.txt" % (
                page, run % "/M", run % "--json", run % "--ics", run % "--json", page, run % "/M",
                page)
            command = ("cd %s && PIRSUT_TEST_TODAY=2026-12-20 %s cmd /c %s; echo finished; "
                       "sleep 30" % (shlex.quote(work), shlex.quote(wine_run),
                                     shlex.quote(inside)))
            try:
                tmux.start(command)
                check(tmux.wait_for("finished"), "%d: the runs end" % page)
                screen = tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "run")
                rows = [row.strip() for row in screen.split("\n")]
                for entry in entries:
                    check(entry in rows, "%d: the listing shows %s" % (page, entry))
                    check(any(('"%s"' % entry) in row for row in rows),
                          "%d: --json shows %s" % (page, entry))
                    check(any(row.startswith("SUMMARY:") and entry in row for row in rows),
                          "%d: --ics shows %s" % (page, entry))
            finally:
                tmux.stop()
            with open(os.path.join(work, "json-%d.txt" % page), "rb") as f:
                check(f.read() == piped, "%d: --json into a file: the bytes of a pipe" % page)
            with open(os.path.join(work, "list-%d.txt" % page), "rb") as f:
                listed = f.read()
            check("燃えないゴミの日".encode("cp932") in listed and b"caf\xe9" not in listed
                  and b"\r\n" in listed, "%d: the listing into a file is Shift_JIS" % page)

        # Standard input a file, output the console: each prompt takes one byte; Ctrl-C (3) and
        # a lead byte (E0) go on like any other key, Escape at the third prompt ends the run.
        # An empty schedule: prompts after the date lines of 30 December and 20 January, and
        # after the separator of 9 January.
        empty = os.path.join(work, "empty.dat")
        open(empty, "wb").close()
        keys = os.path.join(work, "keys")
        with open(keys, "wb") as f:
            f.write(b"\x03\xe0\x1bzz")
        inside = "%s /S0 /E60 < keys & echo status=%%errorlevel%%" % windows_path(program)
        command = ("cd %s && PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s cmd /c %s; sleep 30"
                   % (shlex.quote(work), shlex.quote(windows_path(empty)),
                      shlex.quote(wine_run), shlex.quote(inside)))
        try:
            tmux.start(command)
            ended = tmux.wait_for("status=")
            screen = tmux.screen()
            check(ended and "status=0" in screen, "keys from a file: the run ends with 0")
            check(ABORT in screen, "keys from a file: Escape at a prompt ends the run")
            check("2027年 1月20日" in screen and "2027年 1月21日" not in screen,
                  "keys from a file: at the third prompt, after bytes 3 and E0")
        finally:
            tmux.stop()

        # Standard error in one encoding: on the console as the console shows it, in a file in
        # Shift_JIS like the rest, for a failed write (a full disk, whose reason the system gives
        # in Japanese) and for a missing file with a Japanese name.
        folder = os.path.join(work, "太郎")
        os.makedirs(folder)
        missing = windows_path(os.path.join(folder, "無い.dat"))
        runs = ("%s /M > Z:\\dev\\full %%s & %s /F%s %%s"
                % (windows_path(program), windows_path(program), missing))
        subprocess.run([wine_run, "cmd", "/c", runs % ("2> full.txt", "2> missing.txt")],
                       cwd=work, env=dict(os.environ, PIRSUT_TEST_TODAY="2026-12-20",
                                          PIRSUT=windows_path(schedule)),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=120)
        for name, expected in [("full.txt", "pirsut: cannot write the output: "),
                               ("missing.txt", "pirsut: cannot open %s: " % missing)]:
            with open(os.path.join(work, name), "rb") as f:
                text = f.read()
            try:
                line = text.decode("cp932")
            except UnicodeDecodeError:
                line = None
            check(line is not None and line.startswith(expected) and line.endswith("\r\n")
                  and any(ord(c) > 0x3000 for c in line[len(expected) - 30:]),
                  "standard error in a file, Shift_JIS: %r" % text[:120])
        command = ("cd %s && PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s cmd /c %s; "
                   "echo finished; sleep 30"
                   % (shlex.quote(work), shlex.quote(windows_path(schedule)),
                      shlex.quote(wine_run), shlex.quote(runs % ("", ""))))
        try:
            tmux.start(command)
            check(tmux.wait_for("finished"), "standard error on the console: the runs end")
            screen = tmux.screen()
            full = [row for row in screen.split("\n") if "cannot write the output" in row]
            check(len(full) == 1 and "\ufffd" not in full[0] and
                  any(ord(c) > 0x3000 for c in full[0]),
                  "a failed write's reason on the console: %r" % full)
            check(("pirsut: cannot open %s: " % missing) in screen.replace("\n", ""),
                  "a missing file's Japanese name on the console")
        finally:
            tmux.stop()

        # A console of its own, as Explorer gives a program started by a double click (and Wine
        # one started on a terminal without cmd): the run waits for a key after its end, with a
        # line that says so, and keeps its status. Started from cmd, which shares the console,
        # it does not wait.
        close = "(press a key to close this window)"
        for own in (True, False):
            run = "%s /M /S0 /E1" % windows_path(program)
            started = (shlex.quote(program) + " /M /S0 /E1" if own
                       else "cmd /c " + shlex.quote(run))
            command = ("cd %s && PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s %s; echo status=$?; "
                       "sleep 30" % (shlex.quote(work), shlex.quote(windows_path(schedule)),
                                     shlex.quote(wine_run), started))
            what = "a console of its own" if own else "cmd's console"
            try:
                tmux.start(command)
                if own:
                    check(tmux.wait_for(close), "%s: the line asks for a key" % what)
                    time.sleep(1)
                    check("status=" not in tmux.screen(), "%s: the run waits for it" % what)
                    tmux("send-keys", "-t", "run", "x")
                check(tmux.wait_for("status="), "%s: the run ends" % what)
                screen = tmux.screen()
                check("status=0" in screen, "%s: with status 0" % what)
                if not own:
                    check(close not in screen, "%s: no wait, no line" % what)
            finally:
                tmux.stop()

        # Ctrl-C while the lines go out; no colour with NO_COLOR.
        command = ("cd %s && NO_COLOR=1 PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s %s /M /S0 "
                   "/E30000; echo status=$?; sleep 30"
                   % (shlex.quote(work), shlex.quote(windows_path(schedule)),
                      shlex.quote(wine_run), shlex.quote(program)))
        try:
            tmux.start(command)
            # Any date line: the first ones may have scrolled away before the screen is read.
            check(tmux.wait_for("年"), "the long listing goes out")
            check("\x1b[3" not in tmux.screen(escapes=True), "NO_COLOR: no colour")
            tmux("send-keys", "-t", "run", "C-c")
            check(tmux.wait_for("status=1", 20), "Ctrl-C during the output ends it with 1")
            check("2109年" not in tmux.screen(), "before the listing's end")
        finally:
            tmux.stop()

        # Ctrl-C inside an entry's colour (white, each entry a megabyte long): the run ends the
        # colour before it ends, so the shell's text after it is in the console's own colours.
        # The screen is cleared first, so that capture-pane -e reads every cell from the first.
        long_entries = os.path.join(work, "long.dat")
        with open(long_entries, "wb") as f:
            f.write(b"".join(b"12/22 " + b"x" * 1000000 + b"\n" for _ in range(20)))
        command = ("cd %s && PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s %s /M /S2 /E2; "
                   "status=$?; clear; echo after status=$status; sleep 30"
                   % (shlex.quote(work), shlex.quote(windows_path(long_entries)),
                      shlex.quote(wine_run), shlex.quote(program)))
        try:
            tmux.start(command)
            check(tmux.wait_for("x" * 100), "colour: the long entries go out")
            check("\x1b[37m" in tmux.screen(escapes=True), "colour: the entries are white")
            tmux("send-keys", "-t", "run", "C-c")
            check(tmux.wait_for("after status=1", 20), "colour: Ctrl-C ends the run with 1")
            rows = tmux.screen(escapes=True).split("\n")
            check("\x1b[" not in "".join(rows),
                  "colour: the shell's text after the run has no colour: %r" % rows[:2])
        finally:
            tmux.stop()

        # The same into a pipe: the reader holds the run up until Ctrl-C has ended it, then takes
        # the rest, which ends where the run was cut off, with nothing added.
        rest = os.path.join(work, "rest.bin")
        ready = os.path.join(work, "ready")
        go_on = os.path.join(work, "go-on")
        command = ("cd %s && PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s %s /M /S2 /E2 | "
                   "{ trap '' INT; head -c 100 >/dev/null; touch ready; "
                   "while [ ! -e go-on ]; do sleep 0.1; done; cat > rest.bin; echo read; }; "
                   "sleep 30"
                   % (shlex.quote(work), shlex.quote(windows_path(long_entries)),
                      shlex.quote(wine_run), shlex.quote(program)))
        try:
            tmux.start(command)
            deadline = time.time() + 30
            while not os.path.exists(ready) and time.time() < deadline:
                time.sleep(0.1)
            check(os.path.exists(ready), "pipe: the listing goes out")
            time.sleep(0.5)  # the pipe fills, the run waits for the reader
            tmux("send-keys", "-t", "run", "C-c")
            time.sleep(2)
            open(go_on, "w").close()
            check(tmux.wait_for("read", 20), "pipe: the reader reads the rest")
            with open(rest, "rb") as f:
                cut = f.read()
            check(0 < len(cut) < 10000000 and cut.endswith(b"x"),
                  "pipe: Ctrl-C ended the run and added nothing: %r" % cut[-12:])
        finally:
            tmux.stop()

    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
