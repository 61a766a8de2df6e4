#!/usr/bin/env python3
"""What a person sees: the program in tmux on a UTF-8 terminal, read back with capture-pane.

Usage: tmux_test.py PROGRAM   (PROGRAM takes its Today from PIRSUT_TEST_TODAY)
Exits 77 (skipped) when tmux is not installed; under CI=true that fails (status 1).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

PROMPT = "キーをおしてね☆"


def width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


class Tmux:
    def __init__(self, socket):
        self.socket = socket

    def __call__(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=True,
                              stdout=subprocess.PIPE, timeout=20).stdout.decode("utf-8")

    def screen(self, escapes=False):
        return self("capture-pane", "-p", "-t", "run", *(["-e"] if escapes else []))

    def wait_for(self, text, present=True):
        deadline = time.time() + 10
        while time.time() < deadline:
            if (text in self.screen()) == present:
                return True
            time.sleep(0.05)
        return False


def process_state(pid):
    """The state letter of a process (R, S, T...), from /proc; "" when it has none."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return ""


def shell_window(tmux, name):
    """A window with an interactive shell, as a person has one; returns screen, wait_for, send."""
    tmux("new-window", "-t", "run", "-n", name,
         "env -i PATH=/usr/bin:/bin TERM=screen PS1='$ ' bash --norc --noprofile -i")
    target = "run:" + name

    def screen(escapes=False):
        return tmux("capture-pane", "-p", "-t", target, *(["-e"] if escapes else []))

    def wait_for(text):
        deadline = time.time() + 10
        while time.time() < deadline:
            if text in screen():
                return True
            time.sleep(0.02)
        return False

    def send(*keys):
        tmux("send-keys", "-t", target, *keys)

    return screen, wait_for, send


def keys_at_the_prompt(tmux, program, schedule, check):
    """Keys as the terminal sends them, by their names in tmux: those whose sequences begin with
    Escape go on to the next prompt, which q answers; Escape alone, q and Q end the run."""
    keys = [("Down", True), ("Up", True), ("NPage", True), ("PPage", True), ("Home", True),
            ("End", True), ("F1", True), ("IC", True), ("Escape", False), ("q", False),
            ("Q", False)]
    for number, (key, goes_on) in enumerate(keys):
        name = "key%d" % number
        tmux("new-window", "-t", "run", "-n", name,
             "env LC_ALL=C.UTF-8 PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s /S0 /E40; "
             "echo status=$?; sleep 30" % (schedule, program))
        target = "run:" + name

        def shows(text):
            deadline = time.time() + 10
            while time.time() < deadline:
                if text in tmux("capture-pane", "-p", "-t", target):
                    return True
                time.sleep(0.05)
            return False

        check(shows(PROMPT), "%s: the prompt shows" % key)
        time.sleep(0.2)
        tmux("send-keys", "-t", target, key)
        if goes_on:
            # The 42nd counted line, the date line of 9 January, and the second prompt below it.
            shown = shows("2027年 1月 9日")
            rows = tmux("capture-pane", "-p", "-t", target).split("\n")
            check(shown and PROMPT in "\n".join(rows) and "中断" not in "\n".join(rows),
                  "%s goes on to the next prompt: %r" % (key, rows[-8:]))
            time.sleep(0.2)
            tmux("send-keys", "-t", target, "q")
        check(shows("status=0"), "%s: the run ends with status 0" % key)
        shown = tmux("capture-pane", "-p", "-t", target)
        check("中断します☆" in shown, "%s: the abort text" % key)
        check(goes_on == ("2027年 1月 9日" in shown),
              "%s: %s" % (key, "went on" if goes_on else "ended at the first prompt"))
        tmux("kill-window", "-t", target)


def interrupt_in_a_colour(tmux, program, work, check):
    """Ctrl-C while long white entries are written: the shell's text after the run is in the
    terminal's own colours (capture-pane -e shows the attributes of each cell)."""
    schedule = os.path.join(work, "long.dat")
    with open(schedule, "wb") as f:
        f.write(b"".join(b"12/22 " + b"x" * 1000000 + b"\n" for _ in range(20)))
    screen, wait_for, send = shell_window(tmux, "colour")
    check(wait_for("$"), "colour: the interactive shell is ready")
    # The status on a line of its own: behind the ^C the terminal echoes it could wrap.
    send("clear; LC_ALL=C.UTF-8 PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s /S2 /E2 /M; "
         "printf '\\nstatus=%%d\\n' $?" % (schedule, program), "Enter")
    check(wait_for("x" * 100), "colour: the entries show")
    send("C-c")
    check(wait_for("status=1"), "colour: Ctrl-C ended the run with status 1: %r"
          % screen()[-240:])
    # A cleared screen is read back from its first cell, so that capture-pane -e shows the
    # colour every character after it is written in.
    send("clear; echo after", "Enter")
    check(wait_for("after"), "colour: the shell takes a command")
    rows = screen(escapes=True).split("\n")
    check("\x1b[" not in "".join(rows), "colour: the shell's text after the run has no colour: %r"
          % rows[:2])


def small_terminal(tmux, program, schedule, check):
    """A pane of 15 rows: the title, 13 counted lines and the prompt, nothing scrolled away."""
    # A session of its own, its size settled before the run starts in it.
    tmux("new-session", "-d", "-s", "small", "-x", "100", "-y", "15", "sleep 30")
    target = "small"
    height = tmux("display-message", "-p", "-t", target, "#{pane_height}").strip()
    check(height == "15", "small: the pane has 15 rows (%s)" % height)
    tmux("respawn-pane", "-k", "-t", target,
         "env LC_ALL=C.UTF-8 PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s /S0 /E40; sleep 30"
         % (schedule, program))
    deadline = time.time() + 10
    rows = []
    while time.time() < deadline:
        rows = tmux("capture-pane", "-p", "-t", target).split("\n")
        if any(PROMPT in row for row in rows):
            break
        time.sleep(0.05)
    check("ぺるねちゃんの予定表" in rows[0], "small: the title on the first row: %r" % rows[:2])
    check(rows[1].strip() == "2026年12月20日  日曜日", "small: the first date line: %r" % rows[1:2])
    check(len(rows) > 14 and rows[14].strip() == PROMPT,
          "small: the prompt on the last row: %r" % rows[-3:])
    tmux("kill-session", "-t", target)


def suspend_at_the_prompt(tmux, program, schedule, check):
    """Ctrl-Z at a prompt under an interactive shell with job control: the run stops, the shell
    has a sane terminal meanwhile, and after fg the prompt waits for its key again."""
    screen, wait_for, send = shell_window(tmux, "job")
    target = "run:job"

    # The terminal's line discipline, as the shell's commands find it.
    modes = ("echo modes=$(stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e echo -e isig"
             " -e -icanon -e -echo -e -isig | sort | tr '\\n' ,)")
    sane = "modes=echo,icanon,isig,"

    check(wait_for("$"), "job: the interactive shell is ready")
    # Three prompts come before the end of 40 days: the first is suspended at, the second
    # answered after fg, the third ended with Escape.
    send("clear; LC_ALL=C.UTF-8 PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s /S0 /E40"
         % (schedule, program), "Enter")
    check(wait_for(PROMPT), "job: the prompt shows")
    time.sleep(0.2)
    send("C-z")
    check(wait_for("Stopped"), "job: Ctrl-Z at the prompt stops the run: %r" % screen()[-240:])
    send("clear; echo pid=$(jobs -p); " + modes, "Enter")
    check(wait_for(sane), "job: the shell has a sane terminal meanwhile: %r" % screen()[-240:])
    shown = screen()
    pid = int(shown.split("pid=")[1].split()[0]) if "pid=" in shown else 0
    check(process_state(pid) == "T", "job: the run is stopped (state T)")
    send("clear; fg", "Enter")
    # Back in the key-reading mode, and waiting: asleep, nothing more written, no shell prompt.
    terminal = tmux("display-message", "-p", "-t", target, "#{pane_tty}").strip()

    def key_mode():
        found = subprocess.run(["stty", "-F", terminal, "-a"], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL).stdout.decode().split()
        return all(mode in found for mode in ("-icanon", "-echo", "isig"))

    deadline = time.time() + 10
    while not key_mode() and time.time() < deadline:
        time.sleep(0.05)
    check(key_mode(), "job: after fg the terminal is in the key-reading mode again")
    time.sleep(0.3)
    shown = screen()
    check(process_state(pid) == "S" and "$" not in shown.split("fg")[-1] and "2027" not in shown,
          "job: the prompt still waits after fg: %r" % shown[-240:])
    # The shell has written its lines meanwhile: below them, the prompt is drawn again.
    check(PROMPT in shown.split("fg")[-1], "job: the prompt is drawn again after fg: %r"
          % shown[-240:])
    send("x")
    check(wait_for("2027年 1月 9日"), "job: a key goes on to the next prompt: %r" % screen()[-240:])
    # The key erased the prompt drawn again, not the line the shell wrote above it for fg.
    shown = screen()
    check(shown.count(PROMPT) == 1 and "/E40" in shown.split("fg")[-1],
          "job: the key erased the prompt drawn after fg: %r" % shown[-400:])
    time.sleep(0.2)
    send("Escape")
    check(wait_for("中断します☆"), "job: Escape ends the run: %r" % screen()[-240:])
    send("echo status=$?; " + modes, "Enter")
    check(wait_for("status=0"), "job: the run's status is 0: %r" % screen()[-240:])
    check(wait_for(sane), "job: the terminal is sane after the run: %r" % screen()[-240:])


def main():
    if shutil.which("tmux") is None:
        # Under CI the skip fails: there it means that CI did not install tmux.
        if os.environ.get("CI") == "true":
            print("FAIL tmux is not installed, and CI=true")
            return 1
        print("tmux is not installed: skipped")
        return 77
    program = os.path.abspath(sys.argv[1])
    failures = []

    def check(condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="pirsut-tmux-") as work:
        schedule = os.path.join(work, "plan.dat")
        with open(schedule, "wb") as f:
            # Ten empty days, then the 21st counted line, the date line of 30 December, the
            # prompt, and an entry shorter than the prompt on the prompt's row.
            f.write("12/30 予定\n".encode("cp932"))
        tmux = Tmux("pirsut-test-%d" % os.getpid())
        command = ("env LC_ALL=C.UTF-8 PIRSUT_TEST_TODAY=2026-12-20 PIRSUT=%s %s /S0 /E11; "
                   "echo status=$?; sleep 30" % (schedule, program))
        try:
            tmux("-f", "/dev/null", "new-session", "-d", "-s", "run", "-x", "100", "-y", "30",
                 "-e", "LC_ALL=C.UTF-8", command)
            check(tmux.wait_for(PROMPT), "the prompt shows")
            rows = tmux.screen().split("\n")
            check("ぺるねちゃんの予定表" in rows[0], "the title line is in Japanese: %r" % rows[0])
            check(width(rows[0].rstrip()) == 78, "the title line is 78 columns wide")
            check(width(rows[2].rstrip()) == 78, "the separator line is 78 columns wide")
            check(rows[1].strip() == "2026年12月20日  日曜日", "the first date line: %r" % rows[1])
            check(rows[22].strip() == PROMPT, "the prompt comes after 21 counted lines")
            coloured = tmux.screen(escapes=True).split("\n")
            check("\x1b[31m日曜日" in coloured[1], "Sunday is red: %r" % coloured[1])
            saturday = [row for row in coloured if "12月26日" in row]
            check(bool(saturday) and "\x1b[36m土曜日" in saturday[0], "Saturday is cyan")
            check("\x1b[45m" in coloured[22], "the prompt is on magenta")

            tmux("send-keys", "-t", "run", "x")
            check(tmux.wait_for("status=0"), "the listing goes on after a key and ends with 0")
            rows = tmux.screen().split("\n")
            check(PROMPT not in "\n".join(rows), "the prompt was written over")
            check(rows[21].strip() == "2026年12月30日  水曜日", "the date line above the prompt")
            # Nothing of the prompt is left beside the shorter line (its tail would read "ね☆").
            check(rows[22].rstrip() == "        予定",
                  "the next line stands alone where the prompt was: %r" % rows[22])
            check("x" not in rows[22], "the key is not echoed")

            suspend_at_the_prompt(tmux, program, schedule, check)
            keys_at_the_prompt(tmux, program, schedule, check)
            interrupt_in_a_colour(tmux, program, work, check)
            small_terminal(tmux, program, schedule, check)
        finally:
            subprocess.run(["tmux", "-L", tmux.socket, "kill-server"], stderr=subprocess.DEVNULL)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
