#!/usr/bin/env python3
"""Runs the end-to-end cases: the real program on real files, exact bytes and exit status.

Each case is a folder under cases/. These files control the run; every other file of the case is
copied into a fresh temporary folder, which becomes the current directory:

  args          the command-line words, one per line (no file: no words)
  today         Today as YYYY-MM-DD (default 2026-12-20, a Sunday)
  env           extra environment, NAME=VALUE per line; $CASE stands for the temporary folder
  keys          standard input (no file: /dev/null)
  expected.out  the exact bytes expected on standard output
  expected.err  the exact bytes expected on standard error, $CASE standing for the temporary
                folder, $EXAMPLE for the installed sample schedule (--example) and, under a
                launcher, $APPDATA for the folder that Windows names so
                (Wine sets it from its prefix, whatever the environment) (no file: standard
                error stays empty)
  status        the expected exit status (no file: 0)
  program-folder  the folder, in the temporary one, that the program and the files of the
                case's bin/ are copied into (no file: bin)
  program-name  the name the program is copied under, without its extension (no file: pirsut)
  expected.windows.out, expected.windows.err
                what the Windows program writes instead, exactly (no file: made from
                expected.out and expected.err as --windows says)

The program is copied into bin/ of the temporary folder, so the schedule file it looks for
beside itself is bin/Welmar.dat. The environment is cleared but for PATH, LC_ALL=C and the
test's Today.

With --windows the program is a Windows one: its output has CR LF line ends where expected.out
and expected.err have line feeds (but for the standard output of --json and --ics, which are
their own bytes on every system), the hint on standard error names cmd's and PowerShell's ways
to set PIRSUT, and the cases named in --skip are not run. An expectation whose lines may end in
CR LF already (a schedule file's own CR kept in an entry) cannot be told from one with a CR too
many: such a case must have its Windows output written out in expected.windows.out and .err.
With --launcher, each run goes through that command (Wine, for a program cross-built on Linux);
a Unix path handed to the program then becomes the Z: path Wine gives it.
"""
import argparse
import datetime
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

CONTROL = {"args", "today", "env", "keys", "expected.out", "expected.err", "status",
           "program-folder", "program-name", "expected.windows.out", "expected.windows.err"}
DEFAULT_TODAY = "2026-12-20"
# The words that ask for machine output: written as it is, with no CR added on Windows.
MACHINE_OUTPUT = {"--json", "--ics"}
# The hint of a report on standard error names the variable in the syntax of the system's shell.
WINDOWS_HINT = (b"with PIRSUT=FILE or /FFILE",
                b"with set PIRSUT=FILE in cmd, $env:PIRSUT = \"FILE\" in PowerShell, or /FFILE")


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def program_path(path, options):
    """`path` as the program sees it: under Wine, on its Z: drive."""
    if options.launcher and path.startswith("/"):
        return "Z:" + path.replace("/", "\\")
    return path


def run_case(program, case_dir, work, options):
    program_folder = read(os.path.join(case_dir, "program-folder"), b"bin").decode("utf-8").strip()
    for name in os.listdir(case_dir):
        if name in CONTROL:
            continue
        source = os.path.join(case_dir, name)
        target = os.path.join(work, program_folder if name == "bin" else name)
        if os.path.isdir(source):
            shutil.copytree(source, target)
        else:
            shutil.copy(source, work)
    os.makedirs(os.path.join(work, program_folder), exist_ok=True)
    name = read(os.path.join(case_dir, "program-name"), b"pirsut").decode("utf-8").strip()
    binary = os.path.join(work, program_folder, name + os.path.splitext(program)[1])
    shutil.copy(program, binary)

    args_text = read(os.path.join(case_dir, "args"), b"").decode("utf-8")
    args = [line for line in args_text.split("\n")]
    if args and args[-1] == "":
        args.pop()
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C"}
    env["PIRSUT_TEST_TODAY"] = read(os.path.join(case_dir, "today"),
                                    DEFAULT_TODAY.encode()).decode().strip()
    for line in read(os.path.join(case_dir, "env"), b"").decode("utf-8").splitlines():
        if line:
            name, _, value = line.partition("=")
            env[name] = value.replace("$CASE", program_path(work, options))
    keys = read(os.path.join(case_dir, "keys"))
    result = subprocess.run(
        options.launcher + [binary] + args, cwd=work, env=env,
        input=keys, stdin=None if keys is not None else subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    # The folder as the program may name it: the path it was given, or the one the system
    # resolved for the program's own location.
    for folder in {work, os.path.realpath(work), program_path(work, options)}:
        result.stderr = result.stderr.replace(folder.encode(), b"$CASE")
    if options.appdata:
        result.stderr = result.stderr.replace(options.appdata, b"$APPDATA")
    if options.example:
        result.stderr = result.stderr.replace(options.example.encode(), b"$EXAMPLE")
    return result


def launcher_appdata(options):
    """The value of APPDATA that a program run through the launcher sees; nothing without one."""
    if not options.launcher:
        return b""
    result = subprocess.run(options.launcher + ["cmd", "/c", "echo %APPDATA%"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=120)
    value = result.stdout.strip()
    return b"" if value in (b"", b"%APPDATA%") else value


def describe_difference(expected, actual):
    for i, (a, b) in enumerate(zip(expected, actual)):
        if a != b:
            break
    else:
        i = min(len(expected), len(actual))
    start = max(0, i - 40)
    return ("first difference at byte %d\n  expected: %r\n  actual:   %r"
            % (i, expected[start:i + 40], actual[start:i + 40]))


# Monday to Sunday as the date line writes them, Saturday and Sunday in their colours.
WEEKDAYS = [b"\x8c\x8e", b"\x89\xce", b"\x90\x85", b"\x96\xd8", b"\x8b\xe0", b"\x1b[36m\x93\x79",
            b"\x1b[31m\x93\xfa"]


def check_shipped(shipped, options):
    """The shipped program against the real clock: its first date line is Today + 2, with its
    weekday."""
    with tempfile.TemporaryDirectory(prefix="pirsut-e2e-") as work:
        empty = os.path.join(work, "empty.dat")
        open(empty, "wb").close()
        env = {"PATH": os.environ.get("PATH", ""), "LC_ALL": "C",
               "PIRSUT": program_path(empty, options)}
        before = datetime.date.today()
        result = subprocess.run(options.launcher + [shipped], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, timeout=60)
        after = datetime.date.today()
    lines = result.stdout.split(b"\n")
    expected = set()
    for today in (before, after):
        day = today + datetime.timedelta(days=2)
        expected.add(b" " * 35 + b"%4d\x94\x4e%2d\x8c\x8e%2d\x93\xfa  " % (day.year, day.month, day.day)
                     + WEEKDAYS[day.weekday()] + b"\x97\x6a\x93\xfa")
    if result.returncode != 0 or len(lines) < 2 or not any(lines[1].startswith(e) for e in expected):
        print("FAIL shipped: status %d, first date line %r, expected one of %r"
              % (result.returncode, lines[1:2], sorted(expected)))
        return False
    print("ok   shipped program against the real clock")
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--shipped")
    parser.add_argument("--cases", required=True)
    parser.add_argument("--update", action="store_true",
                        help="write each case's expected.out, expected.err and status from what it gives")
    parser.add_argument("--windows", action="store_true",
                        help="a Windows program: CR LF line ends, the cases of --skip left out")
    parser.add_argument("--skip", help="a file of cases not to run: a name and the reason per line")
    parser.add_argument("--launcher", default="",
                        help="a command that runs each program, such as wine")
    parser.add_argument("--example", default="",
                        help="where the build says the sample schedule is installed")
    parser.add_argument("only", nargs="*", help="run just these cases")
    options = parser.parse_args()
    options.launcher = shlex.split(options.launcher)
    if options.launcher and "/" in options.launcher[0]:  # each run has its own folder
        options.launcher[0] = os.path.abspath(options.launcher[0])
    options.appdata = launcher_appdata(options)

    skipped = {}
    if options.skip:
        for line in read(options.skip).decode("utf-8").splitlines():
            if line.strip() and not line.startswith("#"):
                name, _, reason = line.strip().partition(" ")
                skipped[name] = reason.strip()

    passed = failed = skips = 0
    for name in sorted(os.listdir(options.cases)):
        if options.only and name not in options.only:
            continue
        if name in skipped:
            skips += 1
            print("skip %s: %s" % (name, skipped[name]))
            continue
        case_dir = os.path.join(options.cases, name)
        with tempfile.TemporaryDirectory(prefix="pirsut-e2e-") as work:
            result = run_case(options.program, case_dir, work, options)
        args = read(os.path.join(case_dir, "args"), b"").decode("utf-8").split("\n")
        text_output = options.windows and not MACHINE_OUTPUT & set(args)
        windows_out = os.path.join(case_dir, "expected.windows.out")
        windows_err = os.path.join(case_dir, "expected.windows.err")
        written_out = options.windows and (os.path.exists(windows_out)
                                           or os.path.exists(windows_err))
        if written_out and options.update:
            for path, data in ((windows_out, result.stdout), (windows_err, result.stderr)):
                with open(path, "wb") as f:
                    f.write(data)
            print("updated %s (Windows output)" % name)
            continue
        if options.windows and options.update:
            if text_output:
                result.stdout = result.stdout.replace(b"\r\n", b"\n")
            result.stderr = result.stderr.replace(b"\r\n", b"\n")
        if options.update:
            with open(os.path.join(case_dir, "expected.out"), "wb") as f:
                f.write(result.stdout)
            err_path = os.path.join(case_dir, "expected.err")
            if result.stderr:
                with open(err_path, "wb") as f:
                    f.write(result.stderr)
            elif os.path.exists(err_path):
                os.remove(err_path)
            status_path = os.path.join(case_dir, "status")
            if result.returncode != 0:
                with open(status_path, "w") as f:
                    f.write("%d\n" % result.returncode)
            elif os.path.exists(status_path):
                os.remove(status_path)
            print("updated %s (status %d)" % (name, result.returncode))
            continue
        expected = read(os.path.join(case_dir, "expected.out"), b"")
        expected_err = read(os.path.join(case_dir, "expected.err"), b"")
        problems = []
        if written_out:
            expected = read(windows_out, b"")
            expected_err = read(windows_err, b"")
        elif options.windows:
            if (text_output and b"\r\n" in expected) or b"\r\n" in expected_err:
                problems.append("lines that end in CR LF already: write the Windows output"
                                " out in expected.windows.out and expected.windows.err")
            if text_output:
                expected = expected.replace(b"\n", b"\r\n")
            expected_err = expected_err.replace(b"\n", b"\r\n").replace(*WINDOWS_HINT)
        status = int(read(os.path.join(case_dir, "status"), b"0").decode().strip())
        if result.returncode != status:
            problems.append("status %d, expected %d" % (result.returncode, status))
        if result.stdout != expected:
            problems.append(describe_difference(expected, result.stdout))
        if result.stderr != expected_err:
            problems.append("standard error %r, expected %r"
                            % (result.stderr[:300], expected_err[:300]))
        if problems:
            failed += 1
            print("FAIL %s: %s" % (name, "\n     ".join(problems)))
        else:
            passed += 1
            print("ok   %s" % name)
    if options.shipped and not options.only and not options.update:
        if check_shipped(options.shipped, options):
            passed += 1
        else:
            failed += 1
    unknown = sorted(set(skipped) - set(os.listdir(options.cases)))
    if unknown:
        failed += 1
        print("FAIL %s names cases that do not exist: %s" % (options.skip, " ".join(unknown)))
    print("%d passed, %d failed" % (passed, failed) + (", %d skipped" % skips if skips else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
