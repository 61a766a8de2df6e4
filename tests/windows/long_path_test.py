#!/usr/bin/env python3
"""A schedule file whose path is longer than 260 characters (MAX_PATH), named by /F and by
PIRSUT, under Wine; and the manifest in the programs that lets Windows open such a path.

Usage: long_path_test.py WINE-RUN PROGRAM.exe [SHIPPED.exe]
  WINE-RUN      the build's wrapper around Wine (cmake/wine.cmake)
  PROGRAM.exe   the program, taking its Today from PIRSUT_TEST_TODAY
  SHIPPED.exe   the shipped program, whose manifest is checked as well
"""
import os
import subprocess
import sys
import tempfile


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    wine_run, program = (os.path.abspath(a) for a in sys.argv[1:3])
    failures = []

    def check(condition, what):
        print(("ok   " if condition else "FAIL ") + what)
        if not condition:
            failures.append(what)

    for exe in sys.argv[2:]:
        with open(exe, "rb") as f:
            check(b"<ws2:longPathAware>true</ws2:longPathAware>" in f.read(),
                  "%s carries the longPathAware manifest" % os.path.basename(exe))

    with tempfile.TemporaryDirectory(prefix="pirsut-long-path-") as work:
        folder = work
        while len(windows_path(folder)) < 290:
            folder = os.path.join(folder, "予定のフォルダ" + "x" * 40)
        os.makedirs(folder)
        schedule = os.path.join(folder, "plan.dat")
        with open(schedule, "wb") as f:
            f.write("12/22 長い名前のファイル\n".encode("cp932"))
        name = windows_path(schedule)
        check(len(name) >= 300, "the path is %d characters long" % len(name))
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "PIRSUT_TEST_TODAY": "2026-12-20"}
        missing = name[:-len("plan.dat")] + "none.dat"
        for words, extra, status in [(["/M", "/F" + name], {}, 0), (["/M"], {"PIRSUT": name}, 0),
                                     (["/M", "/F" + missing], {}, 1)]:
            result = subprocess.run([wine_run, program] + words, env=dict(env, **extra),
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=120)
            what = "PIRSUT" if extra else "/F" if status == 0 else "a missing file"
            check(result.returncode == status, "%s: status %d" % (what, result.returncode))
            if status == 0:
                check("長い名前のファイル".encode("cp932") in result.stdout,
                      "%s: the entry of the file is listed" % what)
            else:
                # The whole path in the line on standard error, in Shift_JIS like the rest.
                check(missing.encode("cp932") in result.stderr,
                      "%s: standard error names the whole path: %r" % (what, result.stderr[:80]))
    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
