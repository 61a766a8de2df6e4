#!/usr/bin/env python3
"""The completions in the real shells: bash (with bash-completion), zsh and fish, each in tmux,
finding the scripts where the package installs them. For every case the test types the words,
presses Tab, and reads the command line or the offered list back with capture-pane.

Every long option that the program's --help lists must be in each script and offered after
"pirsut --" in each shell: a word added to the program and forgotten in a completion fails
here (the scripts are read even where the shells are not installed).

Usage: completion_test.py COMPLETIONS_DIR PROGRAM  (PROGRAM is put on PATH as pirsut: fish
loads the completions of a command it finds)
Exits 77 (skipped) when tmux, a shell or bash-completion is missing; under CI=true that fails.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
PROMPT = "READY> "
# A typed letter after the Tab: where the completion ended a word with a space, it stands apart.
MARK = "Z"

# (typed, what the command line then reads); the mark is typed after the Tab.
LINE_CASES = [
    ("pirsut --ch", "pirsut --check Z"),         # a long word, a space after it
    ("pirsut /M", "pirsut /M Z"),                # a word that is whole already
    ("pirsut /X", "pirsut /X" + MARK),           # no such option
    ("pirsut /Fot", "pirsut /Fother.txt Z"),     # a file name after /F, in the same word
    ("pirsut -fsub", "pirsut -fsubdir/Z"),       # a folder: its separator, no space
    ("pirsut /Fsubdir/in", "pirsut /Fsubdir/inner.dat Z"),
    ("pirsut /Mot", "pirsut /Mot" + MARK),       # no file name after a word without a value
    ("pirsut /Bsub", "pirsut /Bsub" + MARK),
    ("pirsut ot", "pirsut ot" + MARK),           # a word that is no option: no file name either
    ("pirsut --version --ch", "pirsut --version --ch" + MARK),  # the run ends at --version
    ("pirsut /? /M", "pirsut /? /M" + MARK),     # and at /?
]
# (typed, the words the offered list holds; zsh shows file names without the /F before them)
LIST_CASES = [
    ("pirsut /", ["/?", "/M", "/D", "/S", "/E", "/B", "/F"]),
    ("pirsut -", ["-?", "-m", "-d", "-s", "-e", "-b", "-f", "--help", "--version", "--check",
                  "--json", "--ics", "--holidays", "--month"]),
    ("pirsut /Fp", ["/Fplan.dat", "/Fplanets.dat"]),
]


SCRIPTS = ("pirsut.bash", "_pirsut", "pirsut.fish")


def long_options(program):
    """The long options that --help lists: the words beginning with "--" at the start of its
    lines, after the indent."""
    result = subprocess.run([program, "--help"], env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"},
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=20)
    return re.findall(rb"^ +(--[a-z][a-z-]*)", result.stdout, re.MULTILINE)


def missing_from_scripts(source, words):
    """(script, word) for each long option that a script does not name as a word of its own."""
    missing = []
    for name in SCRIPTS:
        with open(os.path.join(source, name), "rb") as f:
            text = f.read()
        for word in words:
            if not re.search(rb"(?<![\w-])" + re.escape(word) + rb"(?![\w-])", text):
                missing.append((name, word.decode()))
    return missing


class Tmux:
    def __init__(self, socket):
        self.socket = socket

    def __call__(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=True,
                              stdout=subprocess.PIPE, timeout=20).stdout.decode("utf-8")

    def screen(self, session):
        return self("capture-pane", "-p", "-t", session)

    def settled(self, session, want=None):
        """The screen once it has stopped changing (and holds `want`, when given)."""
        deadline = time.time() + 10
        last, since = None, time.time()
        while time.time() < deadline:
            screen = self.screen(session)
            if screen != last:
                last, since = screen, time.time()
            elif time.time() - since > 0.4 and (want is None or want in screen):
                return screen
            time.sleep(0.05)
        return last


def command_line(screen):
    # capture-pane leaves out the blanks at the end of a row, the prompt's own among them.
    lines = [line.rstrip() for line in screen.split("\n") if line.startswith(PROMPT.rstrip())]
    return lines[-1][len(PROMPT):] if lines else None


def shells(work, share, bin_folder):
    """Each shell's command and environment, set up as a user's would be with the package's
    scripts in their places under `share` (XDG_DATA_DIRS for bash-completion and fish, zsh's
    vendor folder in fpath as Debian's zsh puts /usr/share/zsh/vendor-completions)."""
    home = os.path.join(work, "home")
    os.makedirs(home)
    base = {"HOME": home, "TERM": "xterm-256color", "LC_ALL": "C.UTF-8",
            "PATH": bin_folder + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "XDG_DATA_DIRS": share + ":/usr/share", "XDG_DATA_HOME": os.path.join(work, "data"),
            "XDG_CONFIG_HOME": os.path.join(work, "config")}
    bashrc = os.path.join(work, "bashrc")
    with open(bashrc, "w") as f:
        f.write("PS1='%s'\n. %s\n" % (PROMPT, BASH_COMPLETION))
    zdot = os.path.join(work, "zdot")
    os.makedirs(zdot)
    with open(os.path.join(zdot, ".zshrc"), "w") as f:
        f.write("fpath=(%s $fpath)\nautoload -Uz compinit\ncompinit -u -d %s/zcompdump\n"
                "PS1='%s'\n" % (os.path.join(share, "zsh", "vendor-completions"), zdot, PROMPT))
    fish_config = os.path.join(work, "config", "fish")
    os.makedirs(fish_config)
    with open(os.path.join(fish_config, "config.fish"), "w") as f:
        f.write("set -g fish_greeting\nset -g fish_autosuggestion_enabled 0\n"
                "function fish_prompt; echo -n '%s'; end\n"
                "function fish_right_prompt; end\n" % PROMPT)
    return [
        ("bash", ["bash", "--noprofile", "--rcfile", bashrc, "-i"], dict(base)),
        ("zsh", ["zsh", "-i"], dict(base, ZDOTDIR=zdot)),
        ("fish", ["fish", "-i"], dict(base)),
    ]


def main():
    source = os.path.abspath(sys.argv[1])
    program = os.path.abspath(sys.argv[2])
    helped = long_options(program)
    if not helped:
        print("FAIL --help lists no long option")
        return 1
    lacking = missing_from_scripts(source, helped)
    for name, word in lacking:
        print("FAIL %s lacks %s, which --help lists" % (name, word))
    if lacking:
        return 1
    print("ok   every script names %s" % " ".join(word.decode() for word in helped))
    LIST_CASES.append(("pirsut --", [word.decode() for word in helped]))

    missing = [tool for tool in ("tmux", "bash", "zsh", "fish") if shutil.which(tool) is None]
    if not os.path.isfile(BASH_COMPLETION):
        missing.append("bash-completion")
    if missing:
        print("not installed: %s: skipped" % " ".join(missing))
        if os.environ.get("CI") == "true":
            print("FAIL CI=true: a check that cannot run fails the run")
            return 1
        return 77
    failures = []

    def check(condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="pirsut-completion-") as work:
        share = os.path.join(work, "share")
        for name, folder, installed in zip(SCRIPTS, ("bash-completion/completions",
                                                     "zsh/vendor-completions",
                                                     "fish/vendor_completions.d"),
                                           ("pirsut", "_pirsut", "pirsut.fish")):
            os.makedirs(os.path.join(share, folder))
            shutil.copy(os.path.join(source, name), os.path.join(share, folder, installed))
        files = os.path.join(work, "files")
        os.makedirs(os.path.join(files, "subdir"))
        for name in ("other.txt", "plan.dat", "planets.dat", "subdir/inner.dat"):
            open(os.path.join(files, name), "w").close()

        bin_folder = os.path.join(work, "bin")
        os.makedirs(bin_folder)
        os.symlink(program, os.path.join(bin_folder, "pirsut"))
        tmux = Tmux("pirsut-completion-%d" % os.getpid())
        number = 0
        try:
            # A session that outlives the cases' own, so that the server stays between them.
            tmux("-f", "/dev/null", "new-session", "-d", "-s", "keep", "sleep 600")
            for shell, command, env in shells(work, share, bin_folder):
                def start():
                    nonlocal number
                    number += 1
                    session = "s%d" % number
                    tmux("-f", "/dev/null", "new-session", "-d", "-s", session, "-x", "120",
                         "-y", "30", "-c", files,
                         "env -i " + " ".join("%s='%s'" % item for item in env.items()) + " "
                         + " ".join(command))
                    if command_line(tmux.settled(session, PROMPT.rstrip())) is None:
                        return None
                    return session
                for typed, expected in LINE_CASES:
                    session = start()
                    if session is None:
                        check(False, "%s starts with its prompt" % shell)
                        break
                    tmux("send-keys", "-t", session, "-l", typed)
                    tmux.settled(session, typed)
                    tmux("send-keys", "-t", session, "Tab")
                    tmux.settled(session)
                    tmux("send-keys", "-t", session, "-l", MARK)
                    line = command_line(tmux.settled(session, MARK))
                    check(line == expected, "%s: %r, Tab: %r (expected %r)"
                          % (shell, typed, line, expected))
                    tmux("kill-session", "-t", session)
                for typed, words in LIST_CASES:
                    session = start()
                    if session is None:
                        break
                    tmux("send-keys", "-t", session, "-l", typed)
                    tmux.settled(session, typed)
                    # Tab until the list shows: bash first completes what the words share, and
                    # lists them at the next Tab but one.
                    offered = set()
                    for _ in range(3):
                        tmux("send-keys", "-t", session, "Tab")
                        screen = tmux.settled(session)
                        for row in screen.split("\n"):
                            if not row.startswith(PROMPT.rstrip()):
                                offered.update(row.split())
                        if offered:
                            break
                    lacking = [word for word in words
                               if word not in offered and not (word.startswith("/F")
                                                               and word[2:] in offered)]
                    check(not lacking, "%s: %r, Tab: the list offers %s%s"
                          % (shell, typed, " ".join(words),
                             "" if not lacking else " (lacking %s; screen %r)" % (lacking, screen)))
                    tmux("kill-session", "-t", session)
        finally:
            subprocess.run(["tmux", "-L", tmux.socket, "kill-server"], stderr=subprocess.DEVNULL)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
