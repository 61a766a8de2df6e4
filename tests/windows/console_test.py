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
before. In 932 and 65001 the month grid's columns stand where they should. Then keys from a file
answer the prompts a byte each; standard error holds one encoding on the
console and in a file, for a failed write and a missing file with a Japanese name; Ctrl-C during
the output ends the run with status 1, and NO_COLOR leaves colour out.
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

        # Ctrl-C while the lines go out; no colour with NO_COLOR.
        command = ("cd %s && NO_COLOR=1 PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s %s /M /S0 "
                   "/E30000; echo status=$?; sleep 30"
                   % (shlex.quote(work), shlex.quote(windows_path(schedule)),
                      shlex.quote(wine_run), shlex.quote(program)))
        try:
            tmux.start(command)
            check(tmux.wait_for("2027年"), "the long listing goes out")
            check("\x1b[3" not in tmux.screen(escapes=True), "NO_COLOR: no colour")
            tmux("send-keys", "-t", "run", "C-c")
            check(tmux.wait_for("status=1", 20), "Ctrl-C during the output ends it with 1")
            check("2109年" not in tmux.screen(), "before the listing's end")
        finally:
            tmux.stop()

    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
